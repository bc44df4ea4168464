// The alert for a link or a page that this computer has no program to open:
// it says so in words, names what should have opened, and says what to
// install. Opening goes through the desktop's launcher (xdg-open), which
// the xdg-utils package provides.
#pragma once

namespace MacFramework {

class String;

// message: what could not be opened ("Merrow could not open its help.");
// target: the link or the file's path, for the user to open by hand.
void ShowNoLauncherAlert(const String& message, const String& target);

// From now on, a link or page that the launcher, once started, found nothing
// to open with is told by the same alert, on the main thread.
void WatchForLinksWithoutLauncher();

} // namespace MacFramework
