// MacFramework::PageSetupDialog: paper and orientation for a printable's
// page format, as a sheet on its window (else modal). An accepted change
// marks the printable modified.
#pragma once

#include "Interface/Documents/PrintableDialog.h"

namespace MacFramework {

class PageSetupDialog : public PrintableDialog {
public:
    explicit PageSetupDialog(Printable& printable);

    // Shows the dialog; the dialog deletes itself once answered.
    void Do();
    void InternalDone(PMPrintSession session, WindowRef window, Boolean accepted) override;
};

} // namespace MacFramework
