// A task monitor for tests that writes down every notification it hears, by
// name, with the task's name where there is one.
#pragma once

#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/FocusedChannel.h"
#include "Platform/String.h"

#include <string>
#include <vector>

namespace TestSupport {

class WishRecorder : public WishMonitor {
public:
    explicit WishRecorder(FocusedChannel<WishMonitor>& channel)
        : WishMonitor(channel) {}

    std::vector<std::string> mHeard;

    // The notifications heard, joined by spaces; clears the list.
    std::string Take() {
        std::string text;
        for (const std::string& name : mHeard) {
            text += (text.empty() ? "" : " ") + name;
        }
        mHeard.clear();
        return text;
    }

    void RenamingWish(Wish, MacFramework::String) override { mHeard.push_back("Renaming"); }
    void ChangedWishName(Wish) override { mHeard.push_back("Name"); }
    void PurgedWishes() override { mHeard.push_back("Purged"); }
    void ChangedWishCredits(Wish) override { mHeard.push_back("Credits"); }
    void ChangedDesiredCredits() override { mHeard.push_back("DesiredCredits"); }
    void ChangedWishDone(Wish) override { mHeard.push_back("Done"); }
    void ChangedWishLastDone(Wish) override { mHeard.push_back("LastDone"); }
    void ChangedWishPlace(Wish, PlaceID) override { mHeard.push_back("Place"); }
    void ChangedWishImportance(Wish) override { mHeard.push_back("Importance"); }
    void ChangedWishNotes(Wish) override { mHeard.push_back("Notes"); }
    void ChangedWishEffort(Wish) override { mHeard.push_back("Effort"); }
    void ChangedWishHue(Wish) override { mHeard.push_back("Hue"); }
    void ChangedWishGraphicAlias(Wish) override { mHeard.push_back("GraphicAlias"); }
    void ChangedWishSchedule(Wish) override { mHeard.push_back("Schedule"); }
    void ChangedWishPeriod(Wish) override { mHeard.push_back("Period"); }
    void ChangedWishLeadTime(Wish) override { mHeard.push_back("LeadTime"); }
    void ChangedWishIsStaged(Wish) override { mHeard.push_back("Staged"); }
    void ChangedWishDueFlag(Wish) override { mHeard.push_back("DueFlag"); }
    void ImportedWishes() override { mHeard.push_back("Imported"); }
    void MovedWishSection(Wish) override { mHeard.push_back("Moved"); }
    void ChangingWishSectionExistence(Wish w, RecordExistence from, RecordExistence to) override {
        mHeard.push_back("Changing(" + w->GetName().to_utf8() + "," + std::to_string(from) + "," +
                         std::to_string(to) + ")");
    }
    void ChangedWishSectionExistence(Wish w, RecordExistence from, RecordExistence to) override {
        mHeard.push_back("Changed(" + w->GetName().to_utf8() + "," + std::to_string(from) + "," +
                         std::to_string(to) + ")");
    }
    void ChangedWishes() override { mHeard.push_back("Changes"); }
};

} // namespace TestSupport
