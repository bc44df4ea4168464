// Undo and Redo of what a person types into the text fields of the main
// window, with real input on a desktop with a window manager (the test runs
// under tests/Support/with-window-manager), over the sample document: in the
// details' notes and name and a place's notes, Undo takes back the last word
// and leaves the keys there, Redo gives it back, and a click elsewhere keeps
// what the field shows; an event's typing undone stays with that event when
// another is shown; a name with its last word undone keeps what it shows on
// Return, Tab, or a trip to another window; a place's name offers Redo of
// its typing, and another place nothing of it. Each picture of the screen
// is kept for a person to look at.
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/DocumentOpener.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/MonthPanel.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Details/DetailsPanel.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Interface/Places/PlacesPanel.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "STL/AppointmentRecord.h"
#include "planner/Mac/Interface/MainWindowTargets.h"
#include "planner/Mac/Interface/RealInput/ApplicationRealInputFixture.h"

#include <Carbon/Menus.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using Vantrell::Merrow::Interface::AppointmentDetails;
using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::TaskDetails;
using Vantrell::Merrow::Interface::WishList;

namespace {

using namespace RealInput;
using TestSupport::MenuText;
using Appointment = RefcountedReference<AppointmentRecord>;

class TypingUndoRealInput : public ApplicationRealInput {
protected:
    // The sample document in a window in front, its history empty.
    MerrowWindow& OpenSample() {
        MerrowDocument* document = mApplication->GetDocumentOpener().MakeNewDocument(true);
        auto* window = dynamic_cast<MerrowWindow*>(document->GetWindow());
        EXPECT_NE(window, nullptr);
        const Rect content{60, 40, 700, 1160};
        SetWindowBounds(window->GetWindowRef(), kWindowContentRgn, &content);
        SelectWindow(window->GetWindowRef());
        document->GetActionQueue().CantUndo();
        return *window;
    }

    // Global points a person clicks.
    static HIPoint Inside(MacFramework::Control& control, float x = 6, float y = 6) {
        return CarbonDriver::ToGlobal(control.GetControlRef(), CGPointMake(x, y));
    }
    // The task's colour strip, which selects it without opening its name.
    static HIPoint Strip(WishList& list, const Wish& wish) {
        const CGRect row = list.GetWishBounds(wish.GetWishID());
        return CarbonDriver::ToGlobal(list.GetControlRef(),
                                      CGPointMake(row.origin.x + 3, MidY(row)));
    }
    static HIPoint NameOf(WishList& list, const Wish& wish) {
        CGRect name = CGRectNull;
        list.GetWidgetBounds(wish, list.GetWishBounds(wish.GetWishID()), WishList::kName, name);
        return CarbonDriver::ToGlobal(list.GetControlRef(),
                                      CGPointMake(name.origin.x + 4, MidY(name)));
    }
    static HIPoint Tab(MacFramework::TabsControl& tabs, int page) {
        const std::optional<HIPoint> point = TestSupport::TabPoint(tabs, page);
        EXPECT_TRUE(point) << "no tab " << page;
        return CarbonDriver::ToGlobal(tabs.GetControlRef(), point.value_or(CGPointMake(0, 0)));
    }
    // A box of the event in the month on view.
    static HIPoint EventBox(MerrowWindow& window, const Appointment& event) {
        const auto boxes = TestSupport::EventBoxes(window, event.Get());
        EXPECT_FALSE(boxes.empty()) << "the event shows in no day of the month";
        if (boxes.empty()) {
            return CGPointMake(0, 0);
        }
        const auto& [list, box] = boxes.front();
        return CarbonDriver::ToGlobal(list, CGPointMake(MidX(box), MidY(box)));
    }
    // The month's title: a click there selects nothing.
    static HIPoint Elsewhere(MerrowWindow& window) {
        return Inside(window.GetMonthPanel().GetLabel(), 4, 4);
    }
    // The field has the keys and shows the text.
    template <typename Field>
    static std::function<bool()> Shows(Field& field, std::string expected) {
        return [&field, expected] {
            return field.HasKeyboardFocus() && field.GetText().to_utf8() == expected;
        };
    }
};

} // namespace

// In the details' notes and name and in a place's notes, Undo takes back the
// last word typed and the keys stay in the field; Redo gives it back; Undo
// again and a click elsewhere keep what the field shows, as one step.
TEST_F(TypingUndoRealInput, UndoInTheDetailsTakesBackTheLastWordAndRedoGivesItBack) {
    enum class Field { kTaskNotes, kTaskName, kPlaceNotes };
    for (const Field field : {Field::kTaskNotes, Field::kTaskName, Field::kPlaceNotes}) {
        const char* name = field == Field::kTaskNotes  ? "task-notes"
                           : field == Field::kTaskName ? "task-name"
                                                       : "place-notes";
        SCOPED_TRACE(name);
        MerrowWindow& window = OpenSample();
        MerrowDocument& document = window.GetMerrowDocument();
        auto& details = window.GetDetailsPanel();
        WishList& outline = window.GetOutlinePanel().GetOutline();
        const Wish meditate = document.FindWishByName("Meditate");
        const Place home = document.GetDataSet().FindPlace(MacFramework::String::UTF8("Home"));
        ASSERT_TRUE(meditate && home);
        std::vector<Step> open;
        MacFramework::TextView* text = nullptr;
        std::function<std::string()> saved;
        if (field == Field::kPlaceNotes) {
            auto& page = details.GetPlaceDetails();
            text = &page.GetNotesView();
            saved = [home] { return home->GetNotes().to_utf8(); };
            open = {Step(ClickAt(Tab(window.GetLeftTabs(), MerrowWindow::kPlacesPage)),
                         [&window] {
                             return MerrowWindow::GetShownPage(window.GetLeftTabs()) ==
                                    MerrowWindow::kPlacesPage;
                         }),
                    Step(
                        [&window, home] {
                            const CGRect row =
                                window.GetPlacesPanel().GetPlaceList().GetPlaceBounds(home);
                            return ClickAt(CarbonDriver::ToGlobal(
                                window.GetPlacesPanel().GetPlaceList().GetControlRef(),
                                CGPointMake(row.origin.x + 30, MidY(row))));
                        },
                        [&document, home] { return document.GetSelectedPlace() == home; }),
                    Step(ClickAt(Tab(page.GetTabs(), 2)))};
        } else {
            auto& page = details.GetTaskDetails();
            const bool notes = field == Field::kTaskNotes;
            MacFramework::TextView& view = notes ? page.GetNotesView() : page.GetNameView();
            text = &view;
            saved = [meditate, notes] {
                return (notes ? meditate->GetNotes() : meditate->GetName()).to_utf8();
            };
            open = {Step(ClickAt(Strip(outline, meditate)),
                         [&document, meditate] { return document.GetSelectedWish() == meditate; })};
            if (notes) {
                open.push_back(Step(ClickAt(Tab(page.GetTabs(), TaskDetails::kNoteTab))));
            }
        }
        ASSERT_TRUE(Drive(std::move(open)));
        EXPECT_TRUE(
            Drive({Step(ClickAt(Inside(*text)), [text] { return text->HasKeyboardFocus(); }),
                   Step({"key", "ctrl+a"}),
                   Step({"type", "--delay", "20", "First"}, Shows(*text, "First")),
                   Step({"type", "--delay", "20", " Second"}, Shows(*text, "First Second")),
                   // The last word goes; the keys stay in the field.
                   Step({"key", "ctrl+z"}, Shows(*text, "First "))}));
        EXPECT_EQ(MenuText('redo'), "Redo Typing");
        Keep(window.GetWindowRef(), std::string("typing-undone-") + name);
        EXPECT_TRUE(
            Drive({Step({"key", "ctrl+shift+z"}, Shows(*text, "First Second")),
                   Step({"key", "ctrl+z"}, Shows(*text, "First ")),
                   Step(ClickAt(Elsewhere(window)), [&saved] { return saved() == "First "; })}))
            << saved();
        EXPECT_EQ(text->GetText().to_utf8(), "First ");
        EXPECT_NE(MenuText('undo'), "Undo Typing");
        EXPECT_EQ(MenuText('redo'), "Can't Redo");
        Keep(window.GetWindowRef(), std::string("typing-kept-") + name);
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }
}

// An event's notes: typing undone stays with that event when another is
// shown, and an Undo there leaves the other event's notes alone, also once
// a click goes into them and out; typing half undone is kept, as shown, on
// the event it was typed for.
TEST_F(TypingUndoRealInput, AnEventsTypingStaysWithThatEvent) {
    MerrowWindow& window = OpenSample();
    MerrowDocument& document = window.GetMerrowDocument();
    AppointmentDetails& page = window.GetDetailsPanel().GetAppointmentDetails();
    MacFramework::TextView& notes = page.GetNotesView();
    const Wish meetings = document.FindWishByName("Attend weekly project meetings");
    const Wish party = document.FindWishByName("Have a dinner party once a month");
    ASSERT_TRUE(meetings && party);
    std::vector<Appointment> of;
    document.GetDataSet().ExistingAppointmentsForWish(meetings.GetWishID(), of);
    ASSERT_FALSE(of.empty());
    const Appointment first = of.front();
    of.clear();
    document.GetDataSet().ExistingAppointmentsForWish(party.GetWishID(), of);
    ASSERT_FALSE(of.empty());
    const Appointment second = of.front();
    const std::string firstNotes = first->GetNotes().to_utf8();
    const std::string secondNotes = second->GetNotes().to_utf8();
    const auto selected = [&document](const Appointment& event) {
        return [&document, event] { return document.GetSelection().GetAppointment() == event; };
    };
    ASSERT_TRUE(Drive({Step(ClickAt(EventBox(window, first)), selected(first)),
                       Step(ClickAt(Tab(page.GetTabs(), AppointmentDetails::kNoteTab)))}));
    EXPECT_TRUE(Drive(
        {Step(ClickAt(Inside(notes)), [&notes] { return notes.HasKeyboardFocus(); }),
         Step({"key", "ctrl+End"}), Step({"type", "--delay", "20", " more"}),
         // The word goes; the blank before it is a step of its own.
         Step({"key", "ctrl+z"}, [&] { return notes.GetText().to_utf8() == firstNotes + " "; }),
         Step(ClickAt(EventBox(window, second)), selected(second))}));
    EXPECT_EQ(notes.GetText().to_utf8(), secondNotes);
    EXPECT_NE(MenuText('undo'), "Undo Typing");
    EXPECT_TRUE(Drive(
        {Step({"key", "ctrl+z"}), Step(ClickAt(Inside(notes))), Step(ClickAt(Elsewhere(window)))}));
    EXPECT_EQ(second->GetNotes().to_utf8(), secondNotes) << "the other event's notes";
    EXPECT_EQ(first->GetNotes().to_utf8(), firstNotes);
    Keep(window.GetWindowRef(), "event-notes-left-alone");

    // "Alpha note" with its last word undone, then another event shown:
    // "Alpha " is the first event's.
    EXPECT_TRUE(Drive(
        {Step(ClickAt(EventBox(window, first)), selected(first)),
         Step(ClickAt(Inside(notes)), [&notes] { return notes.HasKeyboardFocus(); }),
         Step({"key", "ctrl+a"}), Step({"type", "--delay", "20", "Alpha note"}),
         Step({"key", "ctrl+z"}, [&] { return notes.GetText().to_utf8() == "Alpha "; }),
         Step(ClickAt(EventBox(window, second)), selected(second)), Step({"key", "ctrl+shift+z"})},
        [&] { return first->GetNotes().to_utf8() == "Alpha "; }))
        << first->GetNotes().to_utf8();
    EXPECT_EQ(second->GetNotes().to_utf8(), secondNotes);
    Keep(window.GetWindowRef(), "event-notes-kept-as-shown");
}

// A name with its last word undone keeps what it shows when Return, Tab, or
// a trip to another window and Return end the edit: a new task's name and
// one typed on after a task's name.
TEST_F(TypingUndoRealInput, ANameWithItsLastWordUndoneKeepsWhatItShows) {
    enum class End { kReturn, kTab, kOtherWindow };
    for (const bool made : {true, false}) {
        for (const End end : {End::kReturn, End::kTab, End::kOtherWindow}) {
            const std::string name =
                std::string(made ? "new" : "existing") + (end == End::kReturn ? "-return"
                                                          : end == End::kTab  ? "-tab"
                                                                              : "-other-window");
            SCOPED_TRACE(name);
            MerrowWindow& window = OpenSample();
            MerrowDocument& document = window.GetMerrowDocument();
            WishList& outline = window.GetOutlinePanel().GetOutline();
            MacFramework::TextView& field = outline.GetTextField();
            const Wish meditate = document.FindWishByName("Meditate");
            ASSERT_TRUE(meditate);
            Wish task = meditate;
            std::vector<Step> steps;
            if (made) {
                steps = {Step(ClickAt(Strip(outline, meditate)),
                              [&] { return document.GetSelectedWish() == meditate; }),
                         Step({"key", "ctrl+k"}, [&] {
                             task = document.GetSelectedWish();
                             return task && task != meditate && field.HasKeyboardFocus();
                         })};
            } else {
                steps = {Step(ClickAt(NameOf(outline, meditate)),
                              [&] { return field.HasKeyboardFocus(); }),
                         Step({"key", "End"})};
            }
            const std::string before = made ? "" : "Meditate ";
            steps.push_back(Step({"type", "--delay", "20", made ? "Moss" : " Moss"}));
            steps.push_back(Step({"type", "--delay", "20", " Dent"}));
            steps.push_back(Step({"key", "ctrl+z"}, [&field, before] {
                return field.GetText().to_utf8() == (before.empty() ? "Moss " : before + "Moss ");
            }));
            ASSERT_TRUE(Drive(std::move(steps)));
            const std::string shown = field.GetText().to_utf8();
            std::vector<Step> ending;
            switch (end) {
            case End::kReturn:
                ending = {Step({"key", "Return"})};
                break;
            case End::kTab:
                ending = {Step({"key", "Tab"})};
                break;
            case End::kOtherWindow: {
                Rect structure{}, content{};
                GetWindowBounds(window.GetWindowRef(), kWindowStructureRgn, &structure);
                GetWindowBounds(window.GetWindowRef(), kWindowContentRgn, &content);
                // The right end of the title bar: the new window opens at
                // the screen's left.
                const HIPoint title =
                    CGPointMake(structure.right - 60, (structure.top + content.top) / 2.0);
                WindowRef first = window.GetWindowRef();
                ending = {
                    Step({"key", "ctrl+n"}, [first] { return FrontNonFloatingWindow() != first; }),
                    Step(ClickAt(title), [first] { return FrontNonFloatingWindow() == first; }),
                    Step({"key", "Return"})};
                break;
            }
            }
            EXPECT_TRUE(
                Drive(std::move(ending), [&] { return task->GetName().to_utf8() == shown; }))
                << task->GetName().to_utf8() << " saved, " << shown << " shown";
            Keep(window.GetWindowRef(), "name-kept-" + name);
            MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        }
    }
}

// A place's name: Undo takes its typing and Redo is offered and gives it
// back; another place shown offers nothing of it.
TEST_F(TypingUndoRealInput, APlacesNameOffersRedoOfItsTypingAndOtherPlacesNothing) {
    MerrowWindow& window = OpenSample();
    MerrowDocument& document = window.GetMerrowDocument();
    auto& page = window.GetDetailsPanel().GetPlaceDetails();
    MacFramework::EditText& field = page.GetNameField();
    const Place home = document.GetDataSet().FindPlace(MacFramework::String::UTF8("Home"));
    const Place office = document.GetDataSet().FindPlace(MacFramework::String::UTF8("Office"));
    ASSERT_TRUE(home && office);
    const auto place = [&window](const Place& which) {
        return [&window, which] {
            const CGRect row = window.GetPlacesPanel().GetPlaceList().GetPlaceBounds(which);
            return ClickAt(
                CarbonDriver::ToGlobal(window.GetPlacesPanel().GetPlaceList().GetControlRef(),
                                       CGPointMake(row.origin.x + 30, MidY(row))));
        };
    };
    ASSERT_TRUE(Drive({Step(ClickAt(Tab(window.GetLeftTabs(), MerrowWindow::kPlacesPage))),
                       Step(place(home), [&] { return document.GetSelectedPlace() == home; }),
                       Step(ClickAt(Inside(field)), [&] { return field.HasKeyboardFocus(); }),
                       Step({"key", "ctrl+a"}),
                       Step({"type", "--delay", "20", "Cottage"}, Shows(field, "Cottage")),
                       Step({"key", "ctrl+z"}, Shows(field, "Home"))}));
    EXPECT_EQ(MenuText('redo'), "Redo Typing");
    EXPECT_TRUE(Drive({Step({"key", "ctrl+shift+z"}, Shows(field, "Cottage")),
                       Step({"key", "ctrl+z"}, Shows(field, "Home")), Step(place(office), [&] {
                           return document.GetSelectedPlace() == office;
                       })}));
    EXPECT_NE(MenuText('undo'), "Undo Typing");
    EXPECT_NE(MenuText('redo'), "Redo Typing");
    EXPECT_TRUE(Drive({Step({"key", "ctrl+z"}), Step({"key", "ctrl+shift+z"})}));
    EXPECT_EQ(field.GetText().to_utf8(), "Office");
    EXPECT_EQ(office->GetName().to_utf8(), "Office");
    EXPECT_EQ(home->GetName().to_utf8(), "Home");
    Keep(window.GetWindowRef(), "place-name-other-place");
}
