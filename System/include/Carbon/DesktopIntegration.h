// The desktop's side of two Mac services, installed by the Qt layer: the
// Finder's reveal and open events ('misc'/'mvis' shows an item in its
// folder, 'aevt'/'odoc' opens a folder, 'misc'/'actv' is taken as done),
// answered through the freedesktop file manager's D-Bus interface when the
// session offers it, else by opening the folder with the desktop's handler
// for its URL, never through a shell; and the Notification Manager's
// attention requests, shown by marking the program's windows.
#pragma once

#include <string>

namespace Carbon {

// What an event asks of the file manager: show the item selected in its
// folder, or open the folder.
struct FinderRequest {
    bool showItem = false;
    std::string path;
};
// Sees each request first: true takes it (nothing else happens). Null
// removes it. A test hook.
using FinderRequestHook = bool (*)(void* context, const FinderRequest& request);
void SetFinderRequestHook(FinderRequestHook hook, void* context);

// Both done by EnsureGuiApplication.
void InstallQtFinderHandler();
void InstallQtAttentionRequester();

} // namespace Carbon
