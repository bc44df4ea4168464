// ReconciliationSheet: asks which version of a record a list keeps when a
// sync could not decide between the document's and a partner's changes. One
// radio button per version; OK hands the chosen version back to the list,
// which alone knows what the record is.
#pragma once

#include "Engine/RecordTypes.h"
#include "Interface/Windows/SheetWindow.h"
#include "Platform/String.h"

#include <memory>
#include <vector>

class Context;

namespace MacFramework {
class PushButton;
class PushButtonRowLayout;
class RadioButton;
class RadioGroup;
class StaticText;
class VerticalLayout;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class ReconciliationSheet : public MacFramework::SheetWindow {
public:
    // The list that asks. A target that goes while its sheet shows cancels
    // the sheet, so the sheet never calls a list that is gone.
    class Target {
    public:
        Target() = default;
        Target(const Target&) = delete;
        Target& operator=(const Target&) = delete;
        virtual ~Target();

        // Keeps the version of the partner (or the document's own).
        virtual void Reconcile(ContextID version) = 0;
        // The version's name as a choice: the document or the partner.
        virtual MacFramework::String GetContextString(ContextID version) = 0;

    private:
        friend class ReconciliationSheet;
        std::vector<ReconciliationSheet*> mOpenSheets;
    };

    // A partner's version as a choice: the description its sync left in the
    // context's partner record, else (a partner that left none) the words
    // "Another copy" with its identity, so that no choice is blank. Makes
    // no partner record.
    static MacFramework::String DescribePartner(Context& context, ContextID partner);

    // Builds the sheet for the object (its kind, then its name) and the
    // versions in the order given, and shows it on the parent. Made on the
    // heap and forgotten: the sheet closes itself once answered.
    ReconciliationSheet(MacFramework::Window& parent, Target& target, MacFramework::String kind,
                        MacFramework::String name, const std::vector<ContextID>& versions);

    // 'ok  ' reconciles with the chosen version, if any; 'not!' does not.
    // Both close the sheet.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    // The radio button of each version, in order.
    std::size_t CountChoices() const { return mChoiceButtons.size(); }
    MacFramework::RadioButton& GetChoiceButton(std::size_t index) const {
        return *mChoiceButtons.at(index);
    }

protected:
    ~ReconciliationSheet() override;

private:
    // Lets go of the target and closes the sheet.
    void Finish();

    Target* mTarget;
    std::vector<ContextID> mContextIDs;
    std::unique_ptr<MacFramework::VerticalLayout> mLayout;
    std::unique_ptr<MacFramework::StaticText> mMessage;
    std::unique_ptr<MacFramework::RadioGroup> mChoices;
    std::vector<std::unique_ptr<MacFramework::RadioButton>> mChoiceButtons;
    std::unique_ptr<MacFramework::PushButtonRowLayout> mButtons;
    std::unique_ptr<MacFramework::PushButton> mCancelButton;
    std::unique_ptr<MacFramework::PushButton> mOKButton;
};

} // namespace Vantrell::Merrow::Interface
