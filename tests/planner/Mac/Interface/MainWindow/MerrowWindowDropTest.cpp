// What the main window's text views take from drags: text dropped from
// another program lands in a note as typing, while a task dragged from the
// outline (which carries its text too) is refused there.
#include "Engine/WishRecord.h"
#include "Interface/Controls/TextView.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Platform/ActionQueue.h"
#include "planner/Mac/Interface/MainWindow/MerrowWindowFixture.h"

#include <Carbon/Drag.h>

#include <gtest/gtest.h>

using Vantrell::Merrow::Interface::WishList;

namespace {

class MerrowWindowDropTest : public MerrowWindowFixture {
protected:
    // The sample document's window with the task's note in view.
    MacFramework::TextView& NoteOf(const char* name) {
        Open();
        Show();
        const Wish task = mDocument->FindWishByName(name);
        // ASSERT_TRUE returns without a value and cannot be used in a function that returns a
        // reference, so a missing task is only recorded here.
        EXPECT_TRUE(task) << name;
        mDocument->Select(task);
        mWindow->DisplayWishNotesPanel(task);
        mDriver.Pump();
        MacFramework::TextView& note = mWindow->GetDetailsPanel().GetTaskDetails().GetNotesView();
        // Gives the note a known text, so the tests do not depend on what the sample says.
        note.SetText(CFSTR("the door"));
        return note;
    }
    // A point just inside the view's top left corner, in global coordinates, so that a drop there
    // goes in before the first character.
    HIPoint StartOf(MacFramework::TextView& note) {
        return CarbonDriver::ToGlobal(note.GetControlRef(), CGPointMake(1, 5));
    }
};

TEST_F(MerrowWindowDropTest, TextFromAnotherProgramLandsInTheNoteAsTyping) {
    MacFramework::TextView& note = NoteOf("Install Merrow");
    // The dropped text ends in a space, so in front of "the door" it makes "Paint the door".
    EXPECT_EQ(Carbon::DropText(mWindow->GetWindowRef(), StartOf(note), u"Paint "), noErr);
    EXPECT_EQ(note.GetText().to_utf8(), "Paint the door");
    MacFramework::String undo;
    ASSERT_TRUE(mDocument->GetActionQueue().CurrentUndoActionName(undo));
    EXPECT_EQ(undo.to_utf8(), "Typing");
}

TEST_F(MerrowWindowDropTest, ATaskDraggedOntoANoteIsRefused) {
    MacFramework::TextView& note = NoteOf("Install Merrow");
    // The names in outline order, one to a line, so a task that was moved, added or lost would
    // change the text.
    const std::string outlineBefore = [&] {
        std::string names;
        for (Wish wish = mDocument->FindFirstWish(); wish; ++wish) {
            names += wish->GetName().to_utf8() + "\n";
        }
        return names;
    }();
    WishList& outline = mWindow->GetOutlinePanel().GetOutline();
    const Wish task = mDocument->FindWishByName("Install Merrow");
    CGRect bullet{};
    ASSERT_TRUE(outline.GetWidgetBounds(task, outline.GetWishBounds(task.GetWishID()),
                                        WishList::kSubclassWidget, bullet));
    const HIViewRef view = outline.GetControlRef();
    // The middle of the bullet: with an origin of 10 and a width of 16, x is 18.
    const CGPoint press = CGPointMake(bullet.origin.x + bullet.size.width / 2,
                                      bullet.origin.y + bullet.size.height / 2);
    mDriver.QueueMouse(kEventMouseDown, CarbonDriver::ToGlobal(view, press));
    // The first move stays in the outline's coordinates, 30 points down, so the drag begins there
    // before it goes to the note.
    mDriver.QueueMouse(kEventMouseDragged, CarbonDriver::ToGlobal(view, {press.x, press.y + 30}));
    // Without the refusal the note would take the task's text.
    mDriver.QueueMouse(kEventMouseDragged, StartOf(note));
    mDriver.QueueMouse(kEventMouseUp, StartOf(note));
    // The queued mouse events are played here, from press to release.
    mDriver.Pump();
    EXPECT_EQ(note.GetText().to_utf8(), "the door");
    std::string outlineAfter;
    for (Wish wish = mDocument->FindFirstWish(); wish; ++wish) {
        outlineAfter += wish->GetName().to_utf8() + "\n";
    }
    EXPECT_EQ(outlineAfter, outlineBefore);
}

} // namespace
