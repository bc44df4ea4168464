// Vantrell::Merrow::Interface::AboutWindow: the About Merrow window, with the
// program's icon, name, version and copyright. One shows at a time; asking
// again brings it to the front.
#pragma once

#include "Interface/Windows/Window.h"

#include <memory>

namespace MacFramework {
class IconControl;
class StaticText;
class VerticalLayout;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class AboutWindow : public MacFramework::Window {
public:
    static void Show();
    // The window showing, or null.
    static AboutWindow* GetCurrentWindow() { return sCurrentWindow; }

    // The version line as the window shows it, from the bundle's Info.
    static MacFramework::String GetVersionText();

protected:
    ~AboutWindow() override;

private:
    AboutWindow();

    static AboutWindow* sCurrentWindow;

    std::unique_ptr<MacFramework::VerticalLayout> mLayout;
    std::unique_ptr<MacFramework::IconControl> mIcon;
    std::unique_ptr<MacFramework::StaticText> mName;
    std::unique_ptr<MacFramework::StaticText> mVersion;
    std::unique_ptr<MacFramework::StaticText> mCopyright;
};

} // namespace Vantrell::Merrow::Interface
