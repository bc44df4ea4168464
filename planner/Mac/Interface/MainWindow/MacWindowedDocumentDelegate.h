// The phone sync server's delegate in the application: a document the phone
// sends opens in a main window of its own, cascaded on the main screen at
// its ideal size, its interface state marked modified so that closing asks
// to save it. The work the phone asks for shows its progress as the
// program's other long work does (WorkProgress): after a moment, a window
// says what goes on, how far it is, and offers Stop while stopping leaves
// the documents as they were; a quit asked for meanwhile stops it too, and
// waits for it to end.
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
    // Called with true as a work of the phone's begins on the main thread,
    // and with false as it ends: a quit asked for in between waits until
    // then (the work stops for it).
    using WorkHold = std::function<void(bool working)>;

    MacWindowedDocumentDelegate(DocumentFactory documents, WindowFactory windows,
                                WorkHold hold = {});

    // The work's progress, shown after a moment in a window of its own.
    // While it lives, only that window draws and takes input: the
    // program's other windows keep their picture, and what the person does
    // there, the timers and the scripts wait until the work has ended.
    std::unique_ptr<PhoneWorkProgress>
    NewWorkProgress(PhoneWork work, Vantrell::Merrow::SyncedDocument& document) override;

protected:
    Vantrell::Merrow::SyncedDocument&
    NewDocumentInternal(const std::filesystem::path& path) override;

private:
    WindowFactory mWindows;
    WorkHold mHold;
};

} // namespace http::server
