// PrintingPanel: a tab of the main window over one printable view. The
// panel's modified flag, page setup and printing are the view's, and the
// view's page format is kept as one slot of the window's saved state.
#pragma once

#include "Engine/StorableObject.h"
#include "Interface/Layouts/VerticalLayout.h"

#include <cstdint>

namespace MacFramework {
class Printable;
class String;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class PrintingPanel : public MacFramework::VerticalLayout, public StorableObject {
public:
    // The slot's tag is the panel's own in the window's state.
    PrintingPanel(MacFramework::Control& parent, std::uint32_t pageFormatSlot);
    ~PrintingPanel() override;

    virtual bool IsModified() const;
    virtual void SetIsModified(bool modified);
    void PageSetup();
    // Names the print job (and so the PDF file a print proposes).
    void SetPrintJobName(const MacFramework::String& name);
    // Prints the view without a title.
    virtual void Print();

    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

protected:
    // The view that prints for the panel; the panel's constructor sets it
    // once the view is made, before anything above is used.
    void SetPrintable(MacFramework::Printable& printable) { mPrintable = &printable; }
    MacFramework::Printable& GetPrintable() const { return *mPrintable; }

private:
    const std::uint32_t mPageFormatSlot;
    MacFramework::Printable* mPrintable = nullptr;
};

} // namespace Vantrell::Merrow::Interface
