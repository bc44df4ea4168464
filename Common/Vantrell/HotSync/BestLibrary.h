// Choosing the HotSync user library of the process: loaded into it when it
// can be, else through HotSyncBridge.
#pragma once

#include "Vantrell/HotSync/LibraryProtocol.h"

#include <filesystem>
#include <memory>

namespace Vantrell::HotSync {

// A new library object, never null: the library loaded into this process
// when that works; else HotSyncBridge, installed with our programs, when it
// starts and answers; else the unavailable in-process library.
[[nodiscard]] std::unique_ptr<LibraryProtocol> CreateBestLibrary();
// The process's one library object, made by CreateBestLibrary on the first
// call (thread-safely) and destroyed when the process exits.
LibraryProtocol& GetBestLibrary();

// The choice itself, given the in-process library and the path of
// HotSyncBridge (empty when there is none): the in-process library when it
// is available; else a ProxyLibrary of the bridge when a program is at the
// path and the proxy is available; else the in-process library.
[[nodiscard]] std::unique_ptr<LibraryProtocol>
ChooseLibrary(std::unique_ptr<LibraryProtocol> inProcess, const std::filesystem::path& bridge);

} // namespace Vantrell::HotSync
