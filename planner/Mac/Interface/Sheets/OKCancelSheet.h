// OKCancelSheet: a sheet answered with OK or Cancel. Cancel hides and
// closes it; OK carries out Confirm and then does the same, unless Confirm
// refused what was entered: the sheet then stays for the user to correct.
#pragma once

#include "Interface/Windows/SheetWindow.h"

namespace Vantrell::Merrow::Interface {

class OKCancelSheet : public MacFramework::SheetWindow {
public:
    using SheetWindow::SheetWindow;

    // 'ok  ' confirms, 'not!' cancels; other commands go to the window.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

protected:
    ~OKCancelSheet() override = default;

    // What OK does; false keeps the sheet open.
    virtual bool Confirm() = 0;
    // Hides and closes the sheet, which deletes it.
    void Finish();
};

} // namespace Vantrell::Merrow::Interface
