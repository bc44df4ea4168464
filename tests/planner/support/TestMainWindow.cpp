#include "planner/support/TestMainWindow.h"

#include "Mac/Interface/Balance/MerrowPieChart.h"
#include "Mac/Sources/MerrowDocument.h"

#include <Carbon/MacWindows.h>

using Vantrell::Merrow::Interface::MerrowPieChart;

namespace TestSupport {

TestMainWindow::TestMainWindow(MerrowDocument* document, bool* gone)
    : DocumentWindow(document, kDocumentWindowClass)
    , mUIState(std::make_unique<StorableObject>())
    , mHideControl(GetWindowRef())
    , mSectionGraphics(*document)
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

// The charts are the window's views: only their place in the view tree is
// needed here, so the test support does not link the views' library.
void TestMainWindow::RegisterPieChart(MerrowPieChart* chart) {
    mSectionGraphics.RegisterPieChart(chart);
}

void TestMainWindow::UnregisterPieChart(MerrowPieChart* chart) {
    mSectionGraphics.UnregisterPieChart(chart);
}

Vantrell::Image* TestMainWindow::GetToplevelGraphic(int index) {
    return mSectionGraphics.GetToplevelGraphic(index);
}

} // namespace TestSupport
