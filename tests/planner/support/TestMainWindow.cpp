#include "planner/support/TestMainWindow.h"

#include "Mac/Sources/MerrowDocument.h"

#include <Carbon/MacWindows.h>

namespace TestSupport {

TestMainWindow::TestMainWindow(MerrowDocument* document, bool* gone)
    : DocumentWindow(document, kDocumentWindowClass)
    , mUIState(std::make_unique<StorableObject>())
    , mHideControl(GetWindowRef())
    , mGone(gone) {}

TestMainWindow::~TestMainWindow() {
    while (!mViews.empty()) {
        mViews.pop_back();
    }
    mAppointmentCheck.reset();
    if (mGone != nullptr) {
        *mGone = true;
    }
}

} // namespace TestSupport
