// The phone sync server's delegate in the application: a document the phone
// sends opens in a main window of its own, cascaded on the main screen at
// its ideal size, its interface state marked modified so that closing asks
// to save it.
#pragma once

#include "Mac/Sources/MacDocumentDelegate.h"

#include <functional>

class MerrowDocument;

namespace MacFramework {
class Window;
}

namespace http::server {

class MacWindowedDocumentDelegate : public MacDocumentDelegate {
public:
    // Makes the (hidden) main window of the document with its interface
    // state modified or not, its To Do list up to date; the application's
    // main window.
    using WindowFactory =
        std::function<MacFramework::Window&(MerrowDocument& document, bool uiStateModified)>;

    MacWindowedDocumentDelegate(DocumentFactory documents, WindowFactory windows);

protected:
    Vantrell::Merrow::SyncedDocument&
    NewDocumentInternal(const std::filesystem::path& path) override;

private:
    WindowFactory mWindows;
};

} // namespace http::server
