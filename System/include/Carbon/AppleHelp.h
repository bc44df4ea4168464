// Apple Help: a program's help book is a folder of HTML pages in its bundle,
// named by the bundle's Info keys CFBundleHelpBookFolder (the folder, inside
// the bundle) and CFBundleHelpBookName (the name pages are asked by). A page
// is shown by the desktop's launcher for its file URL (ICLaunchURL, which
// starts xdg-open), never through a shell.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <MacTypes.h>

struct FSRef;

enum : OSStatus {
    kAHInternalErr = -10790,
};

// Registers the help book of the bundle folder. paramErr without a folder,
// fnfErr when the folder is no bundle or names no help book folder inside it.
OSStatus AHRegisterHelpBook(const FSRef* appBundleRef);
// Shows the page (a path inside the book's folder; null: index.html) of the
// registered book, at the anchor when one is given. kAHInternalErr for a
// book that is not registered or a page the viewer could not show, fnfErr
// for a page that is not a file inside the book's folder, and
// icConfigNotFoundErr when this computer has no launcher (xdg-open).
OSStatus AHGotoPage(CFStringRef bookName, CFStringRef path, CFStringRef anchor);

namespace Carbon {

// Takes the URL of each page shown instead of the desktop's viewer (a test
// hook; null restores the viewer). The answer says whether it was shown.
using HelpPageViewer = bool (*)(void* context, const char* url);
void SetHelpPageViewer(HelpPageViewer viewer, void* context);
// Whether a page shown goes to the desktop's launcher, which starts the
// browser in the background (no viewer is set).
bool HelpPagesGoToTheLauncher();

} // namespace Carbon
