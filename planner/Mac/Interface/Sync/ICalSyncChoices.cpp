/*
 * Compares the old pairing of calendars and projects, read from the database, with the edited
 * groups in the sheet's group view, and records an Ambiguity for each changed pair that needs an
 * answer. The constructor does this in one go, so it has to run before the new group numbers are
 * saved over the old ones. The answer goes into mChosen, and the queries then search the entries
 * by task ID; while mChosen is 0, an entry has no influence.
 */
#include "Mac/Interface/Sync/ICalSyncChoices.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/Sync/ICalSyncSettingsSheet.h"
#include "Mac/Sources/MerrowDocument.h"
#include "STL/AppointmentRecord.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalProject.h"
#include "storage/ICalRecord.h"

namespace Vantrell::Merrow::Interface {

namespace {

// Whether the task's calendar task record, else the event record of one of
// its appointments, lives in the calendar.
bool LivesIn(MerrowDocument& document, ICalCalendarDB& database, const Wish& wish,
             const ICalCalendar& calendar) {
    // A task record in another calendar does not settle the question; the appointments are still
    // checked, as an event may be in this calendar all the same.
    if (const ICalRecord* record = database.FindRecord(wish.GetWishID())) {
        if (record->GetCalendarID() == calendar.GetIdentifier()) {
            return true;
        }
    }
    for (auto it = document.AppointmentsForWish(wish.GetWishID()); it->IsValid(); it->Next()) {
        const ICalRecord* event =
            database.FindRecord(it->GetAppointment()->GetAppointmentID(), kICalEventRecord);
        if (event != nullptr && event->GetCalendarID() == calendar.GetIdentifier()) {
            return true;
        }
    }
    return false;
}

} // namespace

ICalSyncChoices::Ambiguity::Ambiguity(ICalCalendar* oldCalendar, const Wish& oldProject,
                                      ICalCalendar* newCalendar, const Wish& newProject,
                                      const std::vector<Wish>& affected, Choices possible)
    : mOldCalendar(oldCalendar)
    , mOldProject(oldProject)
    , mNewCalendar(newCalendar)
    , mNewProject(newProject)
    , mAffected(affected)
    , mPossible(possible) {
    // Built once from the list, so a later change to mAffected would not be seen by Affects.
    for (const Wish& wish : mAffected) {
        mAffectedIDs.insert(wish.GetWishID());
    }
}

bool ICalSyncChoices::Ambiguity::Affects(const Wish& wish) const {
    return wish && mAffectedIDs.count(wish.GetWishID()) != 0;
}

ICalSyncChoices::ICalSyncChoices(MerrowDocument& document, ICalSyncSettingsSheet& sheet)
    : mDocument(document)
    , mSheet(sheet) {
    ICalCalendarDB& database = document.GetICalCalendarDB();
    ICalSyncGroupView& groups = sheet.GetGroupView();
    // Runs on from the ungrouped calendars through the grouped ones; a group number below 1 means
    // there was no old pairing to compare.
    for (auto c = database.UngroupedCalendarsBegin(); c != database.GroupedCalendarsEnd(); ++c) {
        ICalCalendar* calendar = c->second.Get();
        const std::int32_t group = calendar->GetGroupNumber();
        if (group < 1) {
            continue;
        }
        for (auto p = database.ProjectsInGroupBegin(group); p != database.ProjectsInGroupEnd(group);
             ++p) {
            const WishID id = p->second->GetWishID();
            const Wish project = id == 0 ? Wish() : document.FindWish(id);
            if (!project) {
                continue;
            }
            ICalCalendar* newCalendar = groups.FindNewCalendarForProject(project, calendar);
            const Wish newProject = groups.FindNewProjectForCalendar(calendar, project);
            // Zero means nothing to ask. With neither a new project nor a new calendar the offer
            // is 4 + 8 + 16 = 28; with a different one of each it is 1 + 2 = 3. If either side
            // still finds its old partner, the offer stays 0.
            Choices offered = 0;
            if (!newProject) {
                offered = newCalendar == nullptr
                              ? kDeleteFromCalendar | kDeleteFromProject | kKeepBoth
                          : newCalendar != calendar ? kChangeCalendar | kDeleteFromProject
                                                    : 0;
            } else if (newProject != project) {
                offered = newCalendar == nullptr    ? kChangeProject | kDeleteFromCalendar
                          : newCalendar != calendar ? kChangeCalendar | kChangeProject
                                                    : 0;
            }
            if (offered == 0) {
                continue;
            }
            std::vector<Wish> affected;
            const Wish end = project->NextExistingSection();
            for (OutlineWalk wish(project->NextExisting()); wish && *wish != end;) {
                // A nested section with a group of its own in the database is skipped with
                // everything below it, since it is handled under that group's pairing.
                if (database.ProjectToGroupNumber(wish->GetWishID()) >= 1) {
                    wish.MoveTo(wish->NextExistingSection());
                    continue;
                }
                if (LivesIn(document, database, *wish, *calendar)) {
                    affected.push_back(*wish);
                }
                wish.MoveTo(wish->NextExisting());
            }
            // When no task below the project lives in the calendar, the changed pairing leaves
            // nothing to decide.
            if (!affected.empty()) {
                mAmbiguities.emplace_back(calendar, project, newCalendar, newProject, affected,
                                          offered);
            }
        }
    }
}

ICalSyncChoices::~ICalSyncChoices() = default;

bool ICalSyncChoices::AnsweredAffects(const Wish& wish, Choices choices) const {
    for (const Ambiguity& ambiguity : mAmbiguities) {
        if ((ambiguity.mChosen & choices) != 0 && ambiguity.Affects(wish)) {
            return true;
        }
    }
    return false;
}

// kKeepBoth is in this mask and in that of ShouldPushDeleteToICal, so with that answer neither
// side's deletion reaches the other.
bool ICalSyncChoices::ShouldIgnoreDeleteFromICal(Wish wish) {
    return AnsweredAffects(wish, kDeleteFromCalendar | kKeepBoth);
}

// Deletions are pushed by default, also for tasks in no ambiguity; only the two answers in the
// mask hold them back.
bool ICalSyncChoices::ShouldPushDeleteToICal(Wish wish) {
    return !AnsweredAffects(wish, kDeleteFromProject | kKeepBoth);
}

Wish ICalSyncChoices::GetNewProjectFor(const Wish& wish) const {
    for (const Ambiguity& ambiguity : mAmbiguities) {
        // Compared as a whole value, not as a mask, so mChosen has to hold a single answer. The
        // first match wins, and an empty result means no new project was chosen.
        if (ambiguity.mChosen == kChangeProject && ambiguity.Affects(wish)) {
            return ambiguity.mNewProject;
        }
    }
    return Wish();
}

bool ICalSyncChoices::ShouldDelete(const Wish& wish) const {
    return AnsweredAffects(wish, kDeleteFromProject);
}

} // namespace Vantrell::Merrow::Interface
