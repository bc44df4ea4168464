// What the new sync groups leave open: for each calendar and project that
// were paired and have synced tasks, whose pairing the edited groups
// change, the answers on offer and the one the user picks. Afterwards it
// tells the settings sheet which tasks to delete or move, and the calendar
// synchronizer which deletions to send or obey during the sync that
// follows.
#pragma once

#include "Engine/Wish.h"
#include "Mac/Sources/ICalDeletionChoices.h"
#include "storage/ICalCalendar.h"

#include <cstdint>
#include <set>
#include <vector>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class ICalSyncSettingsSheet;

class ICalSyncChoices : public Vantrell::Merrow::ICalDeletionChoices {
public:
    using Choices = std::uint32_t;
    enum : Choices {
        kChangeCalendar = 1,
        kChangeProject = 2,
        kDeleteFromCalendar = 4,
        kDeleteFromProject = 8,
        kKeepBoth = 16,
    };

    class Ambiguity {
    public:
        Ambiguity(ICalCalendar* oldCalendar, const Wish& oldProject, ICalCalendar* newCalendar,
                  const Wish& newProject, const std::vector<Wish>& affected, Choices possible);

        bool Affects(const Wish& wish) const;

        ICalCalendarReference mOldCalendar;
        Wish mOldProject;
        ICalCalendarReference mNewCalendar;
        Wish mNewProject;
        std::vector<Wish> mAffected;
        Choices mPossible = 0;
        Choices mChosen = 0;

    private:
        // The affected tasks' IDs, for the queries over many tasks.
        std::set<WishID> mAffectedIDs;
    };

    ICalSyncChoices(MerrowDocument& document, ICalSyncSettingsSheet& sheet);
    ~ICalSyncChoices() override;

    bool ShouldIgnoreDeleteFromICal(Wish wish) override;
    bool ShouldPushDeleteToICal(Wish wish) override;
    Wish GetNewProjectFor(const Wish& wish) const;
    bool ShouldDelete(const Wish& wish) const;

    std::vector<Ambiguity>& GetAmbiguities() { return mAmbiguities; }

private:
    // Whether an ambiguity answered with one of the choices lists the task.
    bool AnsweredAffects(const Wish& wish, Choices choices) const;

    MerrowDocument& mDocument;
    ICalSyncSettingsSheet& mSheet;
    std::vector<Ambiguity> mAmbiguities;
};

} // namespace Vantrell::Merrow::Interface
