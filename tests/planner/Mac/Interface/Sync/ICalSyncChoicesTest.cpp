// The questions that edited sync groups raise for synced tasks: which
// answers each pairing change offers, which tasks it concerns, and how the
// answers steer the moves, deletions and the sync that follows.
#include "Mac/Interface/Sync/ICalSyncChoices.h"

#include "planner/Mac/Interface/Sync/ICalSyncFixture.h"

namespace {

using Vantrell::Merrow::Interface::ICalSyncChoices;
using Vantrell::Merrow::Interface::ICalSyncGroupView;
using Vantrell::Merrow::Interface::ICalSyncSettingsSheet;

// One edited group: calendar identifiers and project names.
struct EditedGroup {
    std::vector<const char*> calendars;
    std::vector<std::string> projects;
};

class ICalSyncChoicesTest : public ICalSyncFixture {
protected:
    ICalSyncSettingsSheet* Open() {
        mSheet = OpenSheet();
        return mSheet;
    }
    // Replaces the sheet's groups by the edited ones, as drags would.
    void Edit(const std::vector<EditedGroup>& groups) {
        ICalSyncGroupView& view = mSheet->GetGroupView();
        for (long n = 1; n <= view.CountGroups(); ++n) {
            view.GetGroup(n).mCalendars.clear();
            view.GetGroup(n).mProjects.clear();
        }
        long n = 1;
        for (const EditedGroup& edited : groups) {
            ICalSyncGroupView::Group& group = view.GetGroup(n++);
            for (const char* id : edited.calendars) {
                group.mCalendars.push_back({Vantrell::Merrow::ICalCalendarReference(Calendar(id)),
                                            std::uint64_t(1000 + n * 10 + group.mCalendars.size()),
                                            {}});
            }
            for (const std::string& name : edited.projects) {
                group.mProjects.push_back({Task(name),
                                           std::uint64_t(2000 + n * 10 + group.mProjects.size()),
                                           {},
                                           {},
                                           {}});
            }
        }
    }
    static std::string Names(const std::vector<Wish>& wishes) {
        std::string text;
        for (const Wish& wish : wishes) {
            text += (text.empty() ? "" : " ") + wish->GetName().to_utf8();
        }
        return text;
    }

    ICalSyncSettingsSheet* mSheet = nullptr;
};

// Stored: Work with the calendar "Work", its task Report synced there.
TEST_F(ICalSyncChoicesTest, EachChangeOfPairingOffersItsAnswers) {
    StoreGroup(1, {"cal-work"}, {"Work"});
    SyncedTask("Report", "cal-work");
    Open();
    struct Row {
        const char* name;
        std::vector<EditedGroup> groups;
        ICalSyncChoices::Choices offered; // 0: no question
    };
    const Row rows[] = {
        {"both ungrouped", {}, 4 | 8 | 16},
        {"project with another calendar", {{{"cal-home"}, {"Work"}}}, 1 | 8},
        {"calendar alone, project still with it",
         {{{"cal-work"}, {}}, {{"cal-work"}, {"Work"}}},
         0},
        {"unchanged", {{{"cal-work"}, {"Work"}}}, 0},
        {"calendar with another project", {{{"cal-work"}, {"Home"}}}, 2 | 4},
        {"calendar first with another project, project still with it",
         {{{"cal-work"}, {"Home"}}, {{"cal-work"}, {"Work"}}},
         0},
        {"both elsewhere", {{{"cal-work"}, {"Home"}}, {{"cal-home"}, {"Work"}}}, 1 | 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Edit(row.groups);
        ICalSyncChoices choices(*mDocument, *mSheet);
        if (row.offered == 0) {
            EXPECT_TRUE(choices.GetAmbiguities().empty());
            continue;
        }
        ASSERT_EQ(choices.GetAmbiguities().size(), 1U);
        const ICalSyncChoices::Ambiguity& ambiguity = choices.GetAmbiguities().front();
        EXPECT_EQ(ambiguity.mPossible, row.offered);
        EXPECT_EQ(ambiguity.mOldCalendar.Get(), Calendar("cal-work"));
        EXPECT_EQ(ambiguity.mOldProject, Task("Work"));
        EXPECT_EQ(Names(ambiguity.mAffected), "Report");
    }
}

TEST_F(ICalSyncChoicesTest, OnlyTheProjectsOwnSyncedTasksAreAffected) {
    StoreGroup(1, {"cal-work"}, {"Work"});
    StoreGroup(2, {"cal-home"}, {"Clients"});
    // Acme lies in the grouped Clients, which has its own entry; Budget was
    // never synced.
    SyncedTask("Draft", "cal-work");
    SyncedTask("Acme", "cal-work");
    Open();
    Edit({{{"cal-home"}, {"Clients"}}});
    ICalSyncChoices choices(*mDocument, *mSheet);
    ASSERT_EQ(choices.GetAmbiguities().size(), 1U);
    EXPECT_EQ(Names(choices.GetAmbiguities().front().mAffected), "Draft");

    // A pairing whose tasks were never synced raises no question.
    StoreGroup(3, {"cal-errands"}, {"Home"});
    mSheet->ProcessCommand(HICommand{0, kHICommandCancel, {}}, 0);
    Open();
    Edit({{{"cal-home"}, {"Clients"}}, {{"cal-work"}, {"Work"}}});
    EXPECT_TRUE(ICalSyncChoices(*mDocument, *mSheet).GetAmbiguities().empty());
}

TEST_F(ICalSyncChoicesTest, TheAnswersSteerTheQueries) {
    StoreGroup(1, {"cal-work"}, {"Work"});
    SyncedTask("Report", "cal-work");
    Open();
    Edit({});
    ICalSyncChoices choices(*mDocument, *mSheet);
    ASSERT_EQ(choices.GetAmbiguities().size(), 1U);
    const Wish report = Task("Report");
    const Wish budget = Task("Budget");
    // Unanswered: no deletion, no move, deletions pushed and obeyed.
    EXPECT_FALSE(choices.ShouldDelete(report));
    EXPECT_FALSE(choices.GetNewProjectFor(report));
    EXPECT_TRUE(choices.ShouldPushDeleteToICal(report));
    EXPECT_FALSE(choices.ShouldIgnoreDeleteFromICal(report));

    struct Row {
        ICalSyncChoices::Choices chosen;
        bool remove, push, ignore;
    };
    for (const Row& row :
         {Row{4, false, true, true}, Row{8, true, false, false}, Row{16, false, false, true}}) {
        SCOPED_TRACE(row.chosen);
        choices.GetAmbiguities().front().mChosen = row.chosen;
        EXPECT_EQ(choices.ShouldDelete(report), row.remove);
        EXPECT_EQ(choices.ShouldPushDeleteToICal(report), row.push);
        EXPECT_EQ(choices.ShouldIgnoreDeleteFromICal(report), row.ignore);
        // A task the ambiguity does not list is untouched.
        EXPECT_FALSE(choices.ShouldDelete(budget));
        EXPECT_TRUE(choices.ShouldPushDeleteToICal(budget));
    }

    // A task in two ambiguities answered 2 goes to the first one's project.
    auto& ambiguities = choices.GetAmbiguities();
    ambiguities.front().mChosen = ICalSyncChoices::kChangeProject;
    ambiguities.front().mNewProject = Task("Home");
    ambiguities.push_back(ambiguities.front());
    ambiguities.back().mNewProject = Task("Clients");
    EXPECT_EQ(choices.GetNewProjectFor(report), Task("Home"));
}

} // namespace
