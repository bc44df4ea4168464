// The To Do list panel in a document window: updates that coalesce and
// respect the lock, the place filter and its replacements, the saved state,
// and the panel as scripts see it.
#include "Mac/Interface/WishList/ToDoListPanel.h"

#include "Engine/ByteIOStream.h"
#include "Engine/NewPlaceAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Mac/Sources/AEPlace.h"
#include "Mac/Sources/AETask.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/PopplerTools.h"
#include "planner/Mac/Sources/TestApplication.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Printing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::PlacesPopupButton;
using Vantrell::Merrow::Interface::ToDoListPanel;
using Vantrell::Merrow::Interface::WishList;

using MacFramework::String;

namespace {

// Runs the call and gives the code of the ErrorCodeException it throws; 0
// when it throws none.
template <typename F>
std::int32_t ErrorOf(F&& call) {
    try {
        call();
    } catch (const ErrorCodeException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

AppleEventWrappers::Desc Bool(bool value) {
    const Boolean byte = value ? 1 : 0;
    return AppleEventWrappers::Desc(typeBoolean, &byte, sizeof byte);
}

// A document window showing a To Do list panel over the outline's tasks.
class ToDoListPanelTest : public ::testing::Test {
protected:
    explicit ToDoListPanelTest(std::string_view outline = "A1 B1 C1 D1")
        : mDocument((Carbon::EnsureGuiApplication(), new MerrowDocument(false)))
        , mOutline(mDocument->GetDataSet(), outline)
        , mWindow(new TestSupport::TestMainWindow(mDocument, &mWindowGone)) {
        mPanel = &mWindow->AddView<ToDoListPanel>(*mDocument, *mWindow);
        InstallUpdateCounter();
        Frame(*mPanel);
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
        mDriver.Pump();
    }
    ~ToDoListPanelTest() override {
        if (!mWindowGone) {
            mWindow->Close();
        }
        mDriver.Pump();
    }

    static void Frame(ToDoListPanel& panel) {
        panel.SetBounds(CGRectMake(0, 0, 400, 300));
        panel.SetHorizontalFrame(0, 400);
        panel.SetVerticalFrame(0, 300);
    }

    // Counts the 'Updt' commands that reach the panel, ahead of it.
    void InstallUpdateCounter() {
        static const EventTypeSpec kProcess{kEventClassCommand, kEventCommandProcess};
        InstallEventHandler(
            GetControlEventTarget(mPanel->GetControlRef()),
            [](EventHandlerCallRef, EventRef event, void* data) -> OSStatus {
                HICommand command{};
                GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
                                  sizeof command, nullptr, &command);
                if (command.commandID == ToDoListPanel::kUpdateCommand) {
                    ++*static_cast<int*>(data);
                }
                return eventNotHandledErr;
            },
            1, &kProcess, &mUpdates, nullptr);
    }

    // The names of the list's tasks in its order, joined by blanks.
    std::string Listed() {
        std::string names;
        const std::unique_ptr<WishCursor> cursor = mPanel->GetWishList().GetCursor()->Clone();
        for (cursor->GotoFirst(); cursor->IsCursorValid(); cursor->Next()) {
            names += (names.empty() ? "" : " ") + cursor->GetWish()->GetName().to_utf8();
        }
        return names;
    }

    void Click(MacFramework::Control& control) {
        CGRect bounds{};
        control.GetSelfRelativeBounds(bounds);
        mDriver.Click(control.GetControlRef(),
                      CGPointMake(bounds.origin.x + bounds.size.width / 2,
                                  bounds.origin.y + bounds.size.height / 2));
    }

    void Unlock() {
        Click(mPanel->GetLockToggle());
        ASSERT_FALSE(mPanel->IsLocked());
        mDriver.Pump();
        mUpdates = 0;
    }

    Context& Data() { return mDocument->GetDataSet(); }

    // Reads a saved state of the settings slot alone into the panel.
    void Restore(PlaceID place, bool locked = true, bool include = true) {
        VectorOutputStream state;
        state << ToDoListPanel::kSettingsSlot << std::uint32_t(10)
              << static_cast<unsigned char>(locked) << std::uint64_t(place)
              << static_cast<unsigned char>(include) << std::uint32_t(0);
        Read(*mPanel, state);
    }
    static void Read(ToDoListPanel& panel, const VectorOutputStream& state) {
        ByteInputStream in(state.GetData().data(), std::uint32_t(state.GetData().size()));
        panel.Read(in);
    }

    // Opens the popup with the mouse and lets go over the item (items 20
    // points high, separators 10).
    void Choose(MenuItemIndex item) {
        PlacesPopupButton& popup = mPanel->GetPlacePopup();
        const MenuItemIndex current = std::max<MenuItemIndex>(popup.SelectedMenuItemIndex(), 1);
        CGFloat offset = 0;
        for (MenuItemIndex i = std::min(item, current); i < std::max(item, current); ++i) {
            MenuItemAttributes attributes = 0;
            GetMenuItemAttributes(popup.GetMenu(), i, &attributes);
            const CGFloat height = (attributes & kMenuItemAttrSeparator) ? 10 : 20;
            offset += item > current ? height : -height;
        }
        HIRect frame;
        HIViewGetBounds(popup.GetControlRef(), &frame);
        const HIPoint start = CGPointMake(frame.size.width / 2, frame.size.height / 2);
        mDriver.Drag(popup.GetControlRef(), {start, CGPointMake(start.x, start.y + offset / 2),
                                             CGPointMake(start.x, start.y + offset)});
        mDriver.Pump();
    }

    // A new place, with the tasks at it.
    PlaceID AddPlace(const char* name, std::initializer_list<const char*> tasks) {
        const Place place = Data().CreatePlace(String::UTF8(name), 0);
        for (const char* task : tasks) {
            mOutline[task]->SetWishPlaceID(place.GetPlaceID());
        }
        return place.GetPlaceID();
    }

    CarbonDriver mDriver;
    MerrowDocument* mDocument;
    TestSupport::OutlineFixture mOutline;
    bool mWindowGone = false;
    TestSupport::TestMainWindow* mWindow;
    ToDoListPanel* mPanel = nullptr;
    int mUpdates = 0;
};

} // namespace

// An update replaces the list's cursor: the data set then lists the new
// cursor alone, so a later sync never reaches the one that was deleted.
TEST_F(ToDoListPanelTest, TheDataSetListsTheListsCurrentCursorOnly) {
    const std::vector<WishCursor*>& registered = mDocument->GetDataSet().GetListCursors();
    EXPECT_EQ(registered, std::vector<WishCursor*>{mPanel->GetWishList().GetCursor()});
    mPanel->Update();
    EXPECT_EQ(registered, std::vector<WishCursor*>{mPanel->GetWishList().GetCursor()});
}

TEST_F(ToDoListPanelTest, ManyChangesWhileUnlockedGiveOneUpdate) {
    EXPECT_TRUE(mPanel->IsLocked());
    mOutline["A"]->SetWishImportance(2);
    mDriver.Pump();
    EXPECT_EQ(mUpdates, 0) << "locked";

    Unlock();
    for (const char* name : {"A", "B", "C", "D", "A"}) {
        mOutline[name]->SetWishImportance(3);
    }
    EXPECT_TRUE(mPanel->IsUpdatePending());
    mDriver.Pump();
    EXPECT_EQ(mUpdates, 1);
    EXPECT_FALSE(mPanel->IsUpdatePending());
    // A rename is no reason to recompute.
    mOutline["B"]->SetName(String::UTF8("Bee"));
    mDriver.Pump();
    EXPECT_EQ(mUpdates, 1);
}

TEST_F(ToDoListPanelTest, WhileLockedATickKeepsTheOrderUntilUpdate) {
    mPanel->Update();
    mPanel->SetIsModified(false);
    EXPECT_EQ(Listed(), "A B C D");
    mOutline["D"]->SetWishImportance(5);
    WishList& list = mPanel->GetWishList();
    CGRect widget{};
    ASSERT_TRUE(list.GetWidgetBounds(mOutline["A"], list.GetWishBounds(mOutline["A"].GetWishID()),
                                     WishList::kCheckBox, widget));
    mDriver.Click(list.GetControlRef(), CGPointMake(widget.origin.x + widget.size.width / 2,
                                                    widget.origin.y + widget.size.height / 2));
    mDriver.Pump();
    EXPECT_TRUE(mOutline["A"]->IsDone());
    EXPECT_EQ(Listed(), "A B C D");
    EXPECT_EQ(mUpdates, 0);
    EXPECT_FALSE(mPanel->IsModified());

    Click(mPanel->GetUpdateButton());
    mDriver.Pump();
    EXPECT_EQ(mUpdates, 1);
    EXPECT_EQ(Listed(), "D B C");
    EXPECT_TRUE(mPanel->IsModified()) << "the frozen order is saved";
}

TEST_F(ToDoListPanelTest, OpeningTheLockQueuesAnUpdateAndClosingItDoesNot) {
    mOutline["C"]->SetWishImportance(5);
    Click(mPanel->GetLockToggle());
    EXPECT_TRUE(mPanel->IsModified());
    mDriver.Pump();
    EXPECT_EQ(mUpdates, 1);
    EXPECT_EQ(Listed(), "C A B D");
    Click(mPanel->GetLockToggle());
    mDriver.Pump();
    EXPECT_TRUE(mPanel->IsLocked());
    EXPECT_EQ(mUpdates, 1);
}

// Choosing a place filters the list at once, without a new computation.
TEST_F(ToDoListPanelTest, APlaceChosenInThePopupFiltersAtOnce) {
    // Tasks that can be done anywhere show at every place.
    const PlaceID office = AddPlace("Office", {"B"});
    AddPlace("Spare", {"D"});
    mPanel->Update();
    mPanel->SetIsModified(false);
    mUpdates = 0;
    Choose(4); // All places, Anywhere, a separator, then the places
    EXPECT_EQ(mPanel->GetPlaceID(), office);
    EXPECT_EQ(Listed(), "A B C");
    Choose(2);
    EXPECT_EQ(mPanel->GetPlaceID(), kPlaceAnywhere);
    EXPECT_EQ(Listed(), "A C");
    EXPECT_EQ(mUpdates, 0);
    EXPECT_TRUE(mPanel->IsModified());
}

// A deleted place hands the list on to its replacement; a cycle of
// replacements, which only a damaged file holds, ends nowhere instead of
// hanging: "Anywhere" after a change of places, "All places" when shown.
TEST_F(ToDoListPanelTest, APlaceThatGoesAwayIsFollowedToItsReplacement) {
    const PlaceID office = AddPlace("Office", {"B"});
    const PlaceID home = AddPlace("Home", {"C"});
    const PlaceID mall = AddPlace("Mall", {});
    const PlaceID spare = AddPlace("Spare", {});
    Choose(6); // Office (the places are in name order: Home, Mall, Office, Spare)
    ASSERT_EQ(mPanel->GetPlaceID(), office);
    Data().Perform(std::make_unique<DeletePlaceAction>(Data(), Data().FindPlace(office), home));
    EXPECT_EQ(mPanel->GetPlaceID(), home);

    Data().FindPlace(mall)->Delete(spare);
    Data().FindPlace(spare)->Delete(mall);
    struct Row {
        const char* name;
        bool shown; // settled by showing it, else by a change of places
        PlaceID start;
        PlaceID expected;
    };
    const Row rows[] = {
        {"changed places, a cycle", false, mall, kPlaceAnywhere},
        {"changed places, gone", false, 0x7777777, kPlaceAnywhere},
        {"changed places, anywhere", false, kPlaceAnywhere, kPlaceAnywhere},
        {"shown, a cycle", true, mall, kPlaceAnyOpen},
        {"shown, gone", true, 0x7777777, kPlaceAnyOpen},
        {"shown, anywhere", true, kPlaceAnywhere, kPlaceAnywhere},
        {"shown, existing", true, home, home},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Restore(row.start);
        if (row.shown) {
            mPanel->InitialDisplay();
        } else {
            Data().GetPlaceUIChannel().Broadcast(&PlaceMonitor::ChangedPlaces);
        }
        EXPECT_EQ(mPanel->GetPlaceID(), row.expected);
    }
}

// The saved state as bytes: the settings, the page format (none: a count of
// 0), and a slot of a later version carried through unchanged.
TEST_F(ToDoListPanelTest, TheSavedStateKeepsASlotItDoesNotKnow) {
    EXPECT_FALSE(mPanel->HasReadSavedState());
    VectorOutputStream state;
    state << ToDoListPanel::kSettingsSlot << std::uint32_t(10) << static_cast<unsigned char>(0)
          << std::uint64_t(kPlaceAnywhere) << static_cast<unsigned char>(0);
    state << std::uint32_t('Zzzz') << std::uint32_t(3) << 'a' << 'b' << 'c' << std::uint32_t(0);
    Read(*mPanel, state);
    EXPECT_TRUE(mPanel->HasReadSavedState());
    EXPECT_FALSE(mPanel->IsLocked());
    EXPECT_EQ(mPanel->GetIncludeClosedCheckBox().GetValue(), 0);

    VectorOutputStream written;
    mPanel->Write(written);
    const std::vector<unsigned char> expected = {
        'T', 'D', 'd', 'a', 0, 0, 0, 10, 0,   0,   0,   0,
        0,   0,   0,   0,   0, 0,                          // unlocked, anywhere, excluded
        'T', 'D', 'm', 'p', 0, 0, 0, 4,  0,   0,   0,   0, // no page format
        'Z', 'z', 'z', 'z', 0, 0, 0, 3,  'a', 'b', 'c',    // kept
        0,   0,   0,   0};
    EXPECT_EQ(written.GetData(), expected);
}

// Saved while locked, the order is frozen into the state; a panel that
// reads it shows that order, although the data have changed since, until
// the lock is opened.
TEST_F(ToDoListPanelTest, ALockedStateReopensInTheSameOrder) {
    const PlaceID office = AddPlace("Office", {"B", "D"});
    AddPlace("Spare", {"A"});
    Choose(4);
    ASSERT_EQ(mPanel->GetPlaceID(), office);
    mOutline["C"]->SetWishImportance(5);
    mPanel->Update();
    ASSERT_EQ(Listed(), "C B D");
    VectorOutputStream state;
    mPanel->Write(state);

    mOutline["D"]->SetWishImportance(9);
    ToDoListPanel& reopened = mWindow->AddView<ToDoListPanel>(*mDocument, *mWindow);
    Frame(reopened);
    Read(reopened, state);
    reopened.InitialDisplay();
    reopened.UpdateIfUnlocked();
    mDriver.Pump();
    ToDoListPanel* first = mPanel;
    mPanel = &reopened;
    EXPECT_TRUE(reopened.IsLocked());
    EXPECT_EQ(reopened.GetPlaceID(), office);
    EXPECT_EQ(reopened.GetPlacePopup().GetPlaceID(), office);
    EXPECT_EQ(Listed(), "C B D") << "the frozen order, at the office";
    Click(reopened.GetLockToggle());
    mDriver.Pump();
    EXPECT_EQ(Listed(), "D C B");
    mPanel = first;
}

// A list that holds no order of its own shows the tasks once shown: a new
// document's list opens unlocked and follows the tasks as they change; a
// locked one saved before it was ever worked out is worked out once. The
// document does not need saving for either.
TEST_F(ToDoListPanelTest, AListWithoutAnOrderIsWorkedOutWhenShown) {
    struct Case {
        const char* name;
        bool saved;      // a saved state, locked, without a frozen order
        bool emptyOrder; // ... with an empty one
        bool locked;
    };
    const Case cases[] = {
        {"new document", false, false, false},
        {"locked, never worked out", true, false, true},
        {"locked, an empty order", true, true, true},
    };
    ToDoListPanel* first = mPanel;
    mOutline["C"]->SetWishImportance(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mOutline["B"]->SetWishImportance(1);
        ToDoListPanel& opened = mWindow->AddView<ToDoListPanel>(*mDocument, *mWindow);
        Frame(opened);
        if (c.saved) {
            VectorOutputStream state;
            state << ToDoListPanel::kSettingsSlot << std::uint32_t(10)
                  << static_cast<unsigned char>(1) << std::uint64_t(kPlaceAnyOpen)
                  << static_cast<unsigned char>(1);
            if (c.emptyOrder) {
                state << ToDoListPanel::kPrioritiesSlot << std::uint32_t(0);
            }
            state << std::uint32_t(0);
            Read(opened, state);
        }
        opened.InitialDisplay();
        opened.UpdateIfUnlocked();
        mDriver.Pump();
        mPanel = &opened;
        EXPECT_EQ(opened.IsLocked(), c.locked);
        EXPECT_EQ(Listed(), "C A B D");
        EXPECT_FALSE(opened.IsModified());
        // Locked, the order stays; unlocked, it follows.
        mOutline["B"]->SetWishImportance(9);
        mDriver.Pump();
        EXPECT_EQ(Listed(), c.locked ? "C A B D" : "B C A D");
    }
    mPanel = first;
}

TEST_F(ToDoListPanelTest, ThePageFormatIsSavedAndReadBack) {
    PMPrintSession session = nullptr;
    PMPageFormat format = nullptr;
    ASSERT_EQ(PMCreateSession(&session), noErr);
    ASSERT_EQ(PMCreatePageFormat(&format), noErr);
    ASSERT_EQ(PMSessionDefaultPageFormat(session, format), noErr);
    ASSERT_EQ(PMSetOrientation(format, kPMLandscape, false), noErr);
    mPanel->GetWishList().GetPageFormat().Adopt(format);
    PMRelease(session);
    VectorOutputStream state;
    mPanel->Write(state);

    ToDoListPanel& reopened = mWindow->AddView<ToDoListPanel>(*mDocument, *mWindow);
    Read(reopened, state);
    PMOrientation orientation = kPMPortrait;
    ASSERT_NE(reopened.GetWishList().GetPageFormat().Get(), nullptr);
    EXPECT_EQ(PMGetOrientation(reopened.GetWishList().GetPageFormat(), &orientation), noErr);
    EXPECT_EQ(orientation, kPMLandscape);
}

// A boolean property's value as a script gets it: "true", "false", or "?"
// for anything else.
std::string BoolProperty(ToDoListPanel& panel, std::uint32_t code) {
    AppleEventWrappers::Stream stream;
    panel.GetProperty(code, stream, typeWildCard);
    AEDesc value{typeNull, nullptr};
    stream.Close(&value);
    Boolean flag = 2;
    if (value.descriptorType == typeBoolean && AEGetDescDataSize(&value) == 1) {
        AEGetDescData(&value, &flag, 1);
    }
    AEDisposeDesc(&value);
    return flag == 1 ? "true" : flag == 0 ? "false" : "?";
}

TEST_F(ToDoListPanelTest, ScriptsUpdateUnlockAndChooseThePlace) {
    TestApplication application;
    const PlaceID office = AddPlace("Office", {"B"});
    MerrowDocument* other = new MerrowDocument(false);
    const Place elsewhere = other->GetDataSet().CreatePlace(String::UTF8("Elsewhere"), 0);
    auto specifierOf = [](Vantrell::Merrow::AEPlace* place) {
        AppleEventWrappers::ObjectReference held(place);
        AEDesc specifier{typeNull, nullptr};
        place->CreateObjectSpecifier(&specifier);
        AppleEventWrappers::Desc owned(&specifier);
        AEDisposeDesc(&specifier);
        return owned;
    };
    const AppleEventWrappers::Desc officeSpecifier =
        specifierOf(new Vantrell::Merrow::AEPlace(Data().FindPlace(office).Get()));
    const AppleEventWrappers::Desc otherSpecifier =
        specifierOf(new Vantrell::Merrow::AEPlace(elsewhere.Get()));
    mOutline["D"]->SetWishImportance(5);
    const AppleEventWrappers::Desc yes = Bool(true);
    const AppleEventWrappers::Desc no = Bool(false);

    struct Case {
        const char* name;
        std::function<void()> call;
        std::int32_t error;
        bool modified;
    };
    const Case cases[] = {
        {"update while locked",
         [&] {
             ASSERT_EQ(mPanel->HandleAppleEventAsDirectObject('Dara', 'Upda', nullptr, nullptr),
                       noErr);
             EXPECT_EQ(Listed(), "D A B C");
         },
         0, true},
        {"automatic: as it is", [&] { mPanel->SetProperty('Auto', &no); }, 0, false},
        {"include closed: as it is", [&] { mPanel->SetProperty('InCP', &yes); }, 0, false},
        {"current place: not a place", [&] { mPanel->SetProperty('CurP', &yes); },
         errAENotAnObjSpec, false},
        {"current place: another document's", [&] { mPanel->SetProperty('CurP', &otherSpecifier); },
         paramErr, false},
        {"current place",
         [&] {
             mPanel->SetProperty('CurP', &officeSpecifier);
             EXPECT_EQ(mPanel->GetPlaceID(), office);
             EXPECT_EQ(mPanel->GetPlacePopup().GetPlaceID(), office);
         },
         0, true},
        {"automatic: on",
         [&] {
             mPanel->SetProperty('Auto', &yes);
             EXPECT_FALSE(mPanel->IsLocked());
             EXPECT_TRUE(mPanel->IsUpdatePending());
             EXPECT_EQ(BoolProperty(*mPanel, 'Auto'), "true");
             EXPECT_EQ(BoolProperty(*mPanel, 'InCP'), "true");
         },
         0, true},
        {"a task past the end",
         [&] { delete mPanel->FindElementByIndex('Task', mPanel->CountElements('Task')); },
         errAENoSuchObject, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mPanel->SetIsModified(false);
        EXPECT_EQ(ErrorOf(c.call), c.error);
        EXPECT_EQ(mPanel->IsModified(), c.modified);
    }
    EXPECT_EQ(mPanel->CountElements('Task'), 4);
    AppleEventWrappers::ObjectReference first(mPanel->FindElementByIndex('Task', 0));
    EXPECT_EQ(dynamic_cast<Vantrell::Merrow::AETask*>(first.Get())->GetWish(), mOutline["D"]);
    other->Close();
}

// The printed list is titled with the place and whether closed places are
// in it.
TEST_F(ToDoListPanelTest, ThePrintedListNamesThePlaceAndClosedPlaces) {
    AddPlace("Garden", {"B"});
    Choose(4);
    Click(mPanel->GetIncludeClosedCheckBox());
    ASSERT_FALSE(mPanel->IncludesClosedPlaces());
    mPanel->Update();
    char folder[] = "/tmp/merrow-todo-print-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string pdf = std::string(folder) + "/todo.pdf";
    mPanel->Print();
    mDriver.Pump();
    Carbon::PrintDialogAnswer answer;
    answer.path = pdf;
    EXPECT_TRUE(mDriver.AnswerPrintDialog(mWindow->GetWindowRef(), answer));
    mDriver.Pump();
    const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' - 2>&1");
    std::filesystem::remove_all(folder);
    EXPECT_NE(text.find("Place: Garden, excludes closed places"), std::string::npos) << text;
}

// An update queued just before the window closes finds no panel: the event
// goes nowhere (the sanitizers watch for a panel used after it went).
TEST_F(ToDoListPanelTest, AnUpdateQueuedForAClosedWindowDoesNothing) {
    Unlock();
    mOutline["A"]->SetWishImportance(4);
    ASSERT_TRUE(mPanel->IsUpdatePending());
    mWindow->Close();
    ASSERT_TRUE(mWindowGone);
    mDriver.Pump();
    EXPECT_EQ(mUpdates, 0);
}

namespace {

// More tasks than 16 bits count: 65,537, named in letters (the outline's
// form reads digits as the level), under one parent, which the list leaves
// out (top-level tasks cost the data set a walk over them all each).
std::string ManyTasks() {
    std::string outline = "Parent1 ";
    for (int i = 0; i < 65537; ++i) {
        std::string name = "T";
        for (int n = i, k = 0; k < 4; ++k, n /= 26) {
            name += char('a' + n % 26);
        }
        outline += name + "2 ";
    }
    return outline;
}

class ToDoListPanelSlow : public ToDoListPanelTest {
protected:
    ToDoListPanelSlow()
        : ToDoListPanelTest(ManyTasks()) {}
};

} // namespace

// Task 65,537 is itself, not task 1 again, and one past it is no task.
TEST_F(ToDoListPanelSlow, TasksAreCountedAndFoundBeyondSixteenBits) {
    mPanel->Update();
    ASSERT_EQ(mPanel->CountElements('Task'), 65537);
    const std::unique_ptr<WishCursor> cursor = mPanel->GetWishList().GetCursor()->Clone();
    cursor->GotoFirst();
    const Wish first = cursor->GetWish();
    Wish last;
    for (; cursor->IsCursorValid(); cursor->Next()) {
        last = cursor->GetWish();
    }
    AppleEventWrappers::ObjectReference found(mPanel->FindElementByIndex('Task', 65536));
    const Wish wish = dynamic_cast<Vantrell::Merrow::AETask*>(found.Get())->GetWish();
    EXPECT_EQ(wish, last);
    EXPECT_NE(wish, first);
    EXPECT_EQ(ErrorOf([&] { delete mPanel->FindElementByIndex('Task', 65537); }),
              errAENoSuchObject);
}
