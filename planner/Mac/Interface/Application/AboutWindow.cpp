#include "Mac/Interface/Application/AboutWindow.h"

#include "Interface/Application/Application.h"
#include "Interface/Controls/IconControl.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/String.h"

#include <Carbon/Icons.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFBundle.h>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// A Rect runs top, left, bottom, right, so this is 200 high and 300 wide; kTextWidth leaves 40 of
// that width free.
constexpr Rect kInitialBounds{100, 100, 300, 400};
constexpr short kLayoutGap = 8;
constexpr short kIconSize = 64;
constexpr UInt32 kSignature = 'Dara';
// Texts centred in the window's width; long ones wrap at this width.
constexpr short kCentered = 1;
constexpr float kTextWidth = 260.0f;

} // namespace

AboutWindow* AboutWindow::sCurrentWindow = nullptr;

void AboutWindow::Show() {
    if (sCurrentWindow != nullptr) {
        SelectWindow(sCurrentWindow->GetWindowRef());
        return;
    }
    // No owner is kept here: the window outlives this call, and sCurrentWindow only refers to it.
    auto* window = new AboutWindow();
    window->InitialDisplay(kWindowCenterOnMainScreen, true);
    SelectWindow(window->GetWindowRef());
}

String AboutWindow::GetVersionText() {
    return String::Format(String::Localized("Version %@", "version line of the About window"),
                          MacFramework::Application::GetInfoPlistString(kCFBundleVersionKey));
}

AboutWindow::AboutWindow()
    : Window(kDocumentWindowClass, kWindowCloseBoxAttribute | kWindowStandardHandlerAttribute,
             &kInitialBounds) {
    using namespace MacFramework;
    const String name = Application::GetInfoPlistString(kCFBundleNameKey);
    SetWindowTitleWithCFString(
        GetWindowRef(),
        String::Format(String::Localized("About %@", "title of the About window"), name).Get());
    GetRootControl().SetStandardMargins(true);
    // Declared before the controls placed in it, the layout is destroyed after them.
    mLayout = std::make_unique<VerticalLayout>(GetRootControl(), kLayoutGap);
    // The program's own icon: its signature and the application type.
    mIcon = std::make_unique<IconControl>(*mLayout, kSignature, kApplicationIconType);
    mIcon->SetSize(kIconSize);
    mName = std::make_unique<StaticText>(
        *mLayout, name, TextFontStyle(kThemeEmphasizedSystemFont, kThemeTextColorBlack), kCentered);
    mVersion = std::make_unique<StaticText>(
        *mLayout, GetVersionText(), TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack),
        kCentered);
    mCopyright = std::make_unique<StaticText>(
        *mLayout,
        String::Localized("Copyright © Vantrell Software. All rights reserved.",
                          "copyright line of the About window"),
        TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), kCentered);
    mCopyright->SetIdealWrappingWidth(kTextWidth);
    // Set last: had an earlier step thrown, the destructor would not run, and a pointer set sooner
    // would be left dangling.
    sCurrentWindow = this;
}

AboutWindow::~AboutWindow() {
    // Only the window that is registered clears the pointer.
    if (sCurrentWindow == this) {
        sCurrentWindow = nullptr;
    }
}

} // namespace Vantrell::Merrow::Interface
