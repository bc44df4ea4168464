/*
 * Hands the panel's modified flag, page setup and printing on to the view set with SetPrintable,
 * and stores that view's page format under the panel's slot tag. The methods need SetPrintable to
 * have been called first, reading and writing the saved state included.
 */
#include "Mac/Interface/Common/PrintingPanel.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Interface/Documents/PageFormatStreaming.h"
#include "Interface/Documents/Printable.h"
#include "Platform/String.h"

namespace Vantrell::Merrow::Interface {

PrintingPanel::PrintingPanel(MacFramework::Control& parent, std::uint32_t pageFormatSlot)
    : VerticalLayout(parent, 0)
    , StorableObject()
    , mPageFormatSlot(pageFormatSlot) {}

PrintingPanel::~PrintingPanel() = default;

bool PrintingPanel::IsModified() const {
    return mPrintable->IsModified();
}

void PrintingPanel::SetIsModified(bool modified) {
    mPrintable->SetIsModified(modified);
}

void PrintingPanel::PageSetup() {
    mPrintable->DoPageSetup();
}

void PrintingPanel::SetPrintJobName(const MacFramework::String& name) {
    mPrintable->SetJobName(name);
}

void PrintingPanel::Print() {
    mPrintable->DoPrint(MacFramework::String());
}

void PrintingPanel::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag != mPageFormatSlot) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    PMPageFormat format = nullptr;
    stream >> format;
    mPrintable->GetPageFormat().Adopt(format);
}

void PrintingPanel::WriteSlots(DataOutputStream& stream) {
    {
        // The block ends the SlotWriter before the base class writes its own slots, so these
        // follow this slot instead of falling inside it.
        const SlotWriter slot(stream, mPageFormatSlot);
        stream << mPrintable->GetPageFormat().Get();
    }
    StorableObject::WriteSlots(stream);
}

} // namespace Vantrell::Merrow::Interface
