#include "Mac/Interface/MainWindow/MacWindowedDocumentDelegate.h"

#include "Interface/Windows/Window.h"
#include "Mac/Sources/MerrowDocument.h"

#include <Carbon/MacWindows.h>

#include <utility>

namespace http::server {

MacWindowedDocumentDelegate::MacWindowedDocumentDelegate(DocumentFactory documents,
                                                         WindowFactory windows)
    : MacDocumentDelegate(std::move(documents))
    , mWindows(std::move(windows)) {}

Vantrell::Merrow::SyncedDocument&
MacWindowedDocumentDelegate::NewDocumentInternal(const std::filesystem::path& path) {
    Vantrell::Merrow::SyncedDocument& document = MacDocumentDelegate::NewDocumentInternal(path);
    if (auto* merrow = dynamic_cast<MerrowDocument*>(&document)) {
        MacFramework::Window& window = mWindows(*merrow, true);
        try {
            window.InitialDisplay(kWindowCascadeOnMainScreen, true);
        } catch (...) {
            // Not shown, it goes with its document.
            window.Close();
            throw;
        }
    }
    return document;
}

} // namespace http::server
