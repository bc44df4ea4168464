// New Task in the To Do list, through the application's menu bar and keys on
// a desktop with a window manager (the test runs under
// tests/Support/with-window-manager), driven with real input: Ctrl-K after
// a click on a task, a name typed and Return, with the list locked and open.
// The name field opens on the new task's own row and every key typed after
// Ctrl-K lands in it. Each picture of the screen is kept for a person to
// look at.
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "planner/Mac/Interface/RealInput/ApplicationRealInputFixture.h"
#include "planner/support/OutlineFixture.h"

#include <Carbon/Menus.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::ToDoListPanel;
using Vantrell::Merrow::Interface::WishList;

namespace {

using namespace RealInput;

class NewTaskRealInput : public ApplicationRealInput {
protected:
    // A new document of the two tasks One and Two, its window in front
    // showing the To Do list, locked or open and worked out.
    MerrowWindow& Open(bool locked) {
        MerrowDocument* document = mApplication->GetDocumentOpener().MakeNewDocument(false);
        mTasks.emplace(document->GetDataSet(), "One1 Two1");
        auto* window = dynamic_cast<MerrowWindow*>(document->GetWindow());
        EXPECT_NE(window, nullptr);
        const Rect content{80, 60, 620, 900};
        SetWindowBounds(window->GetWindowRef(), kWindowContentRgn, &content);
        window->GetLeftTabs().ShowPage(MerrowWindow::kToDoListPage);
        ToDoListPanel& panel = window->GetToDoListPanel();
        panel.GetLockToggle().SetIsLocked(locked);
        panel.Update();
        SelectWindow(window->GetWindowRef());
        return *window;
    }

    Wish Task(const std::string& name) { return (*mTasks)[name]; }

    // The global point in the middle of the task's colour strip, which
    // selects it without opening its name.
    static HIPoint Strip(WishList& list, const Wish& wish) {
        const CGRect row = list.GetWishBounds(wish.GetWishID());
        return CarbonDriver::ToGlobal(list.GetControlRef(),
                                      CGPointMake(row.origin.x + 3, MidY(row)));
    }
    // The row's rectangle in the window's content.
    static CGRect RowInWindow(WishList& list, const Wish& wish) {
        CGRect row = list.GetWishBounds(wish.GetWishID());
        HIViewConvertRect(&row, list.GetControlRef(), nullptr);
        return row;
    }

    std::optional<TestSupport::OutlineFixture> mTasks;
};

} // namespace

TEST_F(NewTaskRealInput, CtrlKInTheToDoListTakesTheTypedNameOnTheNewTasksRow) {
    for (const bool locked : {true, false}) {
        const std::string state = locked ? "locked" : "open";
        SCOPED_TRACE(state);
        MerrowWindow& window = Open(locked);
        MerrowDocument& document = window.GetMerrowDocument();
        ToDoListPanel& panel = window.GetToDoListPanel();
        WishList& list = panel.GetWishList();
        const Wish two = Task("Two");
        Wish made;
        EXPECT_TRUE(Drive(
            {Step(ClickAt(Strip(list, two)),
                  [&] { return document.GetSelectedWish() == two && list.HasKeyboardFocus(); }),
             // The name field opens at once, on a row of its own after Two's.
             Step({"key", "ctrl+k"},
                  [&] {
                      made = document.GetSelectedWish();
                      return made && made != two && list.GetEditingWish() == made &&
                             list.GetTextField().HasKeyboardFocus();
                  }),
             Step({"type", "--delay", "20", "Three"},
                  [&] { return list.GetTextField().GetText().to_utf8() == "Three"; })}))
            << list.GetTextField().GetText().to_utf8();
        ASSERT_TRUE(made);
        const CGRect row = list.GetWishBounds(made.GetWishID());
        EXPECT_EQ(CGRectGetMinY(row), CGRectGetMaxY(list.GetWishBounds(two.GetWishID())));
        // The field lies on that row and leaves Two's uncovered.
        HIRect field{};
        HIViewGetFrame(list.GetTextField().GetControlRef(), &field);
        EXPECT_TRUE(CGRectContainsPoint(row, CGPointMake(MidX(field), MidY(field))));
        EXPECT_FALSE(CGRectIntersectsRect(field, list.GetWishBounds(two.GetWishID())));
        Keep(window.GetWindowRef(), "new-task-typing-" + state);

        EXPECT_TRUE(Drive({Step({"key", "Return"})}, [&] {
            return TestSupport::DescribeExisting(document.GetDataSet()) == "One Two Three" &&
                   !panel.IsUpdatePending() && list.GetCursor()->Contains(made);
        })) << TestSupport::DescribeExisting(document.GetDataSet());
        EXPECT_EQ(made->GetName().to_utf8(), "Three");
        Keep(window.GetWindowRef(), "new-task-named-" + state);
        EXPECT_GT(DarkPixels(mLastGrab, RowInWindow(list, made)), 20);
    }
}

// Undo and Redo of the typing in a new task's open name, with real keys:
// Redo gives back what Undo took, as often as they alternate, and Return
// then keeps it.
TEST_F(NewTaskRealInput, RedoGivesBackTheTypingUndoTookFromAnOpenName) {
    MerrowWindow& window = Open(true);
    MerrowDocument& document = window.GetMerrowDocument();
    WishList& list = window.GetToDoListPanel().GetWishList();
    const Wish two = Task("Two");
    Wish made;
    const auto shows = [&](const char* text) {
        return [&list, text] {
            return list.GetTextField().HasKeyboardFocus() &&
                   list.GetTextField().GetText().to_utf8() == text;
        };
    };
    EXPECT_TRUE(Drive(
        {Step(ClickAt(Strip(list, two)),
              [&] { return document.GetSelectedWish() == two && list.HasKeyboardFocus(); }),
         Step({"key", "ctrl+k"},
              [&] {
                  made = document.GetSelectedWish();
                  return made && made != two && list.GetEditingWish() == made &&
                         list.GetTextField().HasKeyboardFocus();
              }),
         Step({"type", "--delay", "20", "Lime"}, shows("Lime")),
         Step({"key", "ctrl+z"}, shows("New task")), Step({"key", "ctrl+shift+z"}, shows("Lime")),
         Step({"key", "ctrl+z"}, shows("New task")), Step({"key", "ctrl+shift+z"}, shows("Lime")),
         Step({"key", "Return"}, [&] { return made && made->GetName().to_utf8() == "Lime"; })}))
        << list.GetTextField().GetText().to_utf8();
}

// Redo of a name's typing on the task it was typed for, with real keys:
// the typing and then the new task undone, the task redone, another task's
// name opened by a click: Redo then gives the new task its typed name and
// leaves the open name alone. The keys' Undo and Redo are commands: Escape
// after them keeps the task made.
TEST_F(NewTaskRealInput, RedoOfANamesTypingActsOnTheTaskItWasTypedFor) {
    MerrowWindow& window = Open(true);
    MerrowDocument& document = window.GetMerrowDocument();
    WishList& list = window.GetToDoListPanel().GetWishList();
    const Wish one = Task("One");
    const Wish two = Task("Two");
    Wish made;
    const auto open = [&](const Wish& wish, const char* text) {
        return [&list, wish, text] {
            return list.GetEditingWish() == wish && list.GetTextField().HasKeyboardFocus() &&
                   list.GetTextField().GetText().to_utf8() == text;
        };
    };
    const auto redo = [&] {
        MacFramework::String name;
        return document.GetActionQueue().CurrentRedoActionName(name) ? name.to_utf8()
                                                                     : std::string();
    };
    EXPECT_TRUE(
        Drive({Step(ClickAt(Strip(list, two)),
                    [&] { return document.GetSelectedWish() == two && list.HasKeyboardFocus(); }),
               Step({"key", "ctrl+k"},
                    [&] {
                        made = document.GetSelectedWish();
                        return made && made != two && list.GetEditingWish() == made &&
                               list.GetTextField().HasKeyboardFocus();
                    }),
               Step({"type", "--delay", "20", "Lime"}, [&] { return open(made, "Lime")(); }),
               Step({"key", "ctrl+z"}, [&] { return open(made, "New task")(); }),
               Step({"key", "ctrl+z"}, [&] { return made && !made->Exists(); }),
               Step({"key", "ctrl+shift+z"}, [&] { return made && made->Exists(); })}));
    ASSERT_TRUE(made);
    window.GetToDoListPanel().Update();
    CGRect name = CGRectNull;
    ASSERT_TRUE(
        list.GetWidgetBounds(one, list.GetWishBounds(one.GetWishID()), WishList::kName, name));
    const HIPoint click = CarbonDriver::ToGlobal(
        list.GetControlRef(), CGPointMake(name.origin.x + 4, name.origin.y + name.size.height / 2));
    EXPECT_TRUE(Drive({Step(ClickAt(click), open(one, "One"))}));
    EXPECT_EQ(redo(), "Change Name");
    EXPECT_TRUE(Drive({Step({"key", "ctrl+shift+z"}), Step({"key", "Return"})},
                      [&] { return !list.GetTextField().HasKeyboardFocus(); }));
    EXPECT_EQ(one->GetName().to_utf8(), "One");
    EXPECT_EQ(made->GetName().to_utf8(), "Lime");

    // Undo and Redo by keys, then Escape: the task made stays.
    Wish second;
    EXPECT_TRUE(
        Drive({Step(ClickAt(Strip(list, two)),
                    [&] { return document.GetSelectedWish() == two && list.HasKeyboardFocus(); }),
               Step({"key", "ctrl+k"},
                    [&] {
                        second = document.GetSelectedWish();
                        return second && second != two && second != made &&
                               list.GetEditingWish() == second;
                    }),
               Step({"type", "--delay", "20", "Kiwi"}, [&] { return open(second, "Kiwi")(); }),
               Step({"key", "ctrl+z"}, [&] { return open(second, "New task")(); }),
               Step({"key", "ctrl+shift+z"}, [&] { return open(second, "Kiwi")(); }),
               Step({"key", "Escape"}, [&] { return !list.GetTextField().HasKeyboardFocus(); })}));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->Exists()) << "Escape took the task after Undo and Redo";
}
