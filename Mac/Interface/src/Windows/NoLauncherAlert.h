// The alerts for a link or a page that this computer has no program to open:
// each says in words what is missing, names what should have opened, and
// says what to install. Opening goes through the desktop's launcher
// (xdg-open, from the xdg-utils package), which hands the page to the web
// browser.
#pragma once

namespace MacFramework {

class String;

// The launcher itself is missing. message: what could not be opened
// ("Merrow could not open its help."); target: the link or the file's path,
// for the user to open by hand.
void ShowNoLauncherAlert(const String& message, const String& target);
// The launcher ran but found no web browser to open the target with.
void ShowNoBrowserAlert(const String& message, const String& target);

// From now on, a link or page that the launcher, once started, found nothing
// to open with is told by ShowNoBrowserAlert, on the main thread; and the
// notice that a page is opening goes when the launcher ends.
void WatchForLinksWithoutLauncher();

} // namespace MacFramework
