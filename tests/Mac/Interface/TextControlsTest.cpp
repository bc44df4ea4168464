// Text fields, text views and clocks driven as a person types: undo steps
// in the owner's queue, filtering, commits, the Edit menu's texts, the text
// rectangle reported to the parent, and the clock's year limits and change
// reports.
#include "ControlFixture.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/FieldEdit.h"
#include "Interface/Controls/NumericEditText.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Text/TypingSteps.h"
#include "Platform/Action.h"
#include "Platform/ActionQueue.h"
#include "Platform/CheckSpellingSetting.h"
#include "Platform/Date.h"
#include "Platform/Minutes.h"
#include "Platform/Time.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/Compositing.h>
#include <Carbon/Drag.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HITextView.h>
#include <Carbon/Menus.h>
#include <Carbon/TextEditing.h>
#include <CoreFoundation/CFLocale.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using MacFramework::ClockControl;
using MacFramework::Control;
using MacFramework::EditText;
using MacFramework::kTypingPause;
using MacFramework::String;
using MacFramework::TextFontStyle;
using MacFramework::TextView;

namespace {

// The view that owns the fields: it undoes and redoes its queue and counts
// what its fields tell it.
class Pane : public Control {
public:
    Pane(Control& parent, ActionQueue& queue)
        : Control(parent, Carbon::CreateView())
        , mQueue(queue) {
        HIRect frame = CGRectMake(0, 0, 400, 300);
        HIViewSetFrame(GetControlRef(), &frame);
    }
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        if (command.commandID == 'undo') {
            mQueue.Undo();
            return noErr;
        }
        if (command.commandID == 'redo') {
            mQueue.Redo();
            return noErr;
        }
        return Control::ProcessCommand(command, modifiers);
    }
    void CommitFieldChanges(Control*) override { ++mCommits; }
    void DestinationRectChanged(Control*, const CGRect&) override { ++mRectChanges; }
    bool FilterKey(Control& target, std::u16string& text, UInt32& modifiers) override {
        return mFilter ? mFilter(text, modifiers) : Control::FilterKey(target, text, modifiers);
    }

    ActionQueue& mQueue;
    std::function<bool(std::u16string&, UInt32&)> mFilter;
    int mCommits = 0;
    int mRectChanges = 0;
};

class Spelling : public Vantrell::Interface::CheckSpellingSetting {
public:
    bool GetCheckSpellingAsYouType() override { return mValue; }
    void SetCheckSpellingAsYouType(bool value) override { mValue = value; }
    bool mValue = false;
};

// Another kind of edit in the same queue.
class OtherAction : public Action {
public:
    void Do() override {}
    void Undo() override {}
    void Redo() override {}
};

std::string Text(EditText& field) {
    return field.GetText().to_utf8();
}
std::string Text(TextView& view) {
    return view.GetText().to_utf8();
}

std::string UndoName(const ActionQueue& queue) {
    String name;
    return queue.CurrentUndoActionName(name) ? name.to_utf8() : std::string("(none)");
}

class TextControlsTest : public ::testing::Test {
protected:
    TextControlsTest() {
        EnsureGuiApplication();
        Carbon::InstallQtTextEditing();
        ClearCurrentScrap();
        mPane = std::make_unique<Pane>(mFixture.Root(), mQueue);
        CreateNewMenu(300, 0, &mEdit);
        const std::pair<const char*, MenuCommand> items[] = {
            {"Undo", 'undo'},  {"Redo", 'redo'},  {"Cut", 'cut '},        {"Copy", 'copy'},
            {"Paste", 'past'}, {"Clear", 'clea'}, {"Select All", 'sall'},
        };
        for (const auto& [text, command] : items) {
            Carbon::AppendMenuItemText(mEdit, text, 0, command, nullptr);
        }
    }
    ~TextControlsTest() override {
        mPane.reset();
        ReleaseMenu(mEdit);
    }

    std::unique_ptr<EditText> NewField(float top) {
        auto field = std::make_unique<EditText>(*mPane, mQueue, Style(), 0);
        HIRect frame = CGRectMake(10, top, 200, 20);
        HIViewSetFrame(field->GetControlRef(), &frame);
        return field;
    }
    static TextFontStyle Style() { return TextFontStyle(kThemeApplicationFont, RGBColor{0, 0, 0}); }
    std::unique_ptr<TextView> NewTextView(short lines) {
        auto view = std::make_unique<TextView>(*mPane, mQueue, Style(), mSpelling, 0, lines, 0);
        HIRect frame = CGRectMake(10, 100, 200, 80);
        HIViewSetFrame(view->GetControlRef(), &frame);
        return view;
    }
    // Picks the Edit menu's item with the command; false when it is disabled.
    bool Choose(MenuCommand command) {
        MenuRef menu = nullptr;
        MenuItemIndex item = 0;
        GetIndMenuItemWithCommandID(mEdit, command, 1, &menu, &item);
        return mFixture.Driver().ChooseMenuItem(mEdit, item);
    }
    std::string MenuText(MenuCommand command) {
        Carbon::UpdateMenuItemsStatus(mEdit);
        MenuRef menu = nullptr;
        MenuItemIndex item = 0;
        GetIndMenuItemWithCommandID(mEdit, command, 1, &menu, &item);
        return Carbon::GetMenuItemText(mEdit, item);
    }
    void Paste(const std::u16string& text) {
        Carbon::SetClipboardText(text);
        ASSERT_TRUE(Choose('past'));
    }
    CarbonDriver& Driver() { return mFixture.Driver(); }

    ControlFixture mFixture;
    ActionQueue mQueue{20};
    Spelling mSpelling;
    std::unique_ptr<Pane> mPane;
    MenuRef mEdit = nullptr;
};

// Edit text.

TEST_F(TextControlsTest, TypingInOneFieldIsOneStepThatUndoesAndRedoesWhole) {
    auto field = NewField(10);
    field->SetText(String::UTF8("xy"));
    field->SetSelection(2, 2);
    field->GrabKeyboardFocus();
    Driver().Type("abc");
    EXPECT_EQ(Text(*field), "xyabc");
    EXPECT_EQ(UndoName(mQueue), "Typing");
    ASSERT_TRUE(Choose('undo'));
    EXPECT_EQ(Text(*field), "xy");
    short start = -1, end = -1;
    field->GetSelection(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(UndoName(mQueue), "(none)");
    ASSERT_TRUE(Choose('redo'));
    EXPECT_EQ(Text(*field), "xyabc");
}

// While the typing goes on, Undo takes back the last word, or what was
// typed since a pause; once the edit ends the burst is one step, which its
// owner may replace with one edit of its own. A field and a text
// view alike; a number is one step.
TEST_F(TextControlsTest, TypingIsUndoneAWordOrAPauseAtATimeUntilTheEditEnds) {
    struct Kind {
        const char* name;
        std::function<std::function<std::string()>()> make;
    };
    std::unique_ptr<EditText> field;
    std::unique_ptr<TextView> view;
    const Kind kinds[] = {
        {"field",
         [&]() -> std::function<std::string()> {
             field = NewField(10);
             field->GrabKeyboardFocus();
             return [&] { return Text(*field); };
         }},
        {"text view",
         [&]() -> std::function<std::string()> {
             view = NewTextView(0);
             view->GrabKeyboardFocus();
             return [&] { return Text(*view); };
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::function<std::string()> text = kind.make();
        Driver().Type("buy fresh milk");
        Driver().AdvanceClock(kTypingPause);
        Driver().Type("!");
        ASSERT_EQ(text(), "buy fresh milk!");
        EXPECT_EQ(UndoName(mQueue), "Typing");
        const std::string steps[] = {"buy fresh milk", "buy fresh ", "buy ", ""};
        for (const std::string& left : steps) {
            ASSERT_TRUE(Choose('undo'));
            EXPECT_EQ(text(), left);
        }
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(Choose('redo'));
        }
        EXPECT_EQ(text(), "buy fresh milk!");

        // Another edit ends the burst (as the owner's own step does when
        // the keys leave): one step for the whole of it.
        mQueue.Perform(String::UTF8("Other"), std::make_unique<OtherAction>());
        mQueue.Undo();
        ASSERT_TRUE(Choose('undo'));
        EXPECT_EQ(text(), "");
        EXPECT_EQ(UndoName(mQueue), "(none)");

        // A word taken back, then the keys leave: what is left is one step.
        Driver().Type("red apples");
        ASSERT_TRUE(Choose('undo'));
        EXPECT_EQ(text(), "red ");
        auto after = NewField(200);
        after->GrabKeyboardFocus();
        EXPECT_EQ(UndoName(mQueue), "Typing");
        mQueue.Undo();
        EXPECT_EQ(text(), "");
        EXPECT_EQ(UndoName(mQueue), "(none)");
        after.reset();
        field.reset();
        view.reset();
    }

    auto number = NewField(10);
    number->UseNumericKeyFilter();
    number->GrabKeyboardFocus();
    Driver().Type("12");
    Driver().AdvanceClock(kTypingPause);
    Driver().Type("34");
    ASSERT_TRUE(Choose('undo'));
    EXPECT_EQ(Text(*number), "");
}

TEST_F(TextControlsTest, TabbingToAnotherFieldEndsTheStep) {
    auto a = NewField(10);
    auto b = NewField(40);
    a->GrabKeyboardFocus();
    Driver().Type("one\ttwo");
    EXPECT_EQ(Text(*a), "one");
    EXPECT_EQ(Text(*b), "two");
    EXPECT_GE(mPane->mCommits, 1);
    mQueue.Undo();
    EXPECT_EQ(Text(*a), "one");
    EXPECT_EQ(Text(*b), "");
    mQueue.Undo();
    EXPECT_EQ(Text(*a), "");
}

TEST_F(TextControlsTest, PastedTextIsValidated) {
    struct Case {
        const char* name;
        bool numeric;
        std::u16string pasted;
        const char* kept;
    };
    const Case cases[] = {
        {"numeric keeps digits", true, u"12ab3", "123"},
        {"one line keeps the first line", false, u"first\rsecond", "first"},
        {"line feed ends the line too", false, u"first\nsecond", "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = NewField(10);
        c.numeric ? field->UseNumericKeyFilter() : field->UseOneLine();
        field->GrabKeyboardFocus();
        Paste(c.pasted);
        EXPECT_EQ(Text(*field), c.kept);
        EXPECT_EQ(UndoName(mQueue), "Paste");
        mQueue.Undo();
        EXPECT_EQ(Text(*field), "");
    }
}

TEST_F(TextControlsTest, NumericFieldBlocksLettersAndReturnMovesOnAndCommits) {
    auto field = NewField(10);
    auto next = NewField(40);
    field->UseNumericKeyFilter();
    field->GrabKeyboardFocus();
    Driver().Type("a");
    EXPECT_EQ(Text(*field), "");
    EXPECT_EQ(UndoName(mQueue), "(none)") << "a blocked key opens no step";
    Driver().Type("12");
    Driver().PressKey(0x33, kBackspaceCharCode);
    EXPECT_EQ(Text(*field), "1");
    Driver().PressKey(0x7B, kLeftArrowCharCode);
    Driver().Type("9");
    EXPECT_EQ(Text(*field), "91");
    int commits = mPane->mCommits;
    Driver().PressKey(kVK_Return, kReturnCharCode);
    EXPECT_TRUE(next->HasKeyboardFocus());
    EXPECT_GT(mPane->mCommits, commits);
    EXPECT_EQ(mQueue.GetPendingAction(), nullptr) << "the typing step is finished";
}

// Every key a number field does not take beeps, one beep a key: a digit
// past its length, a letter, a sign. Keys it takes are silent.
TEST_F(TextControlsTest, NumberFieldBeepsAtEveryKeyItRefuses) {
    struct Row {
        const char* typed;
        const char* kept;
        std::size_t beeps;
    };
    const Row rows[] = {
        {"12345678901", "1234", 7}, {"12ab", "12", 2},   {"-5", "5", 1},
        {"3.5", "35", 1},           {"0042", "0042", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        auto field = NewField(10);
        field->UseNumericKeyFilter();
        field->SetMaximumLength(4);
        field->GrabKeyboardFocus();
        const std::size_t beeps = Driver().GetBeeps().size();
        Driver().Type(row.typed);
        EXPECT_EQ(Text(*field), row.kept);
        EXPECT_EQ(Driver().GetBeeps().size() - beeps, row.beeps);
    }
}

TEST_F(TextControlsTest, CommandKeyPassesTheFilterWithoutATypingStep) {
    auto field = NewField(10);
    field->GrabKeyboardFocus();
    std::u16string text = u"x";
    UInt32 modifiers = cmdKey;
    EXPECT_TRUE(field->FilterText(*field, text, modifiers));
    Driver().PressKey(7, 'x', cmdKey);
    EXPECT_EQ(Text(*field), "");
    EXPECT_EQ(UndoName(mQueue), "(none)");
}

TEST_F(TextControlsTest, CharactersOutsideTheBasicPlaneSurviveTheKeyFilter) {
    auto field = NewField(10);
    field->GrabKeyboardFocus();
    Driver().Type("é😀ü");
    EXPECT_EQ(Text(*field), "é😀ü");
    Driver().PressKey(0x33, kBackspaceCharCode);
    Driver().PressKey(0x33, kBackspaceCharCode);
    EXPECT_EQ(Text(*field), "é") << "backspace takes the whole pair";
}

TEST_F(TextControlsTest, UndoAfterTheFieldIsGoneDoesNothing) {
    auto field = NewField(10);
    field->GrabKeyboardFocus();
    Driver().Type("abc");
    mQueue.FinishPendingAction(nullptr);
    field.reset();
    mQueue.Undo();
    mQueue.Redo();
    EXPECT_EQ(UndoName(mQueue), "Typing");
}

TEST_F(TextControlsTest, NumericFieldReadsAndWritesNumbers) {
    MacFramework::NumericEditText field(*mPane, mQueue, Style(), CFSTR("#####"));
    struct Case {
        const char* text;
        int value;
    };
    for (const Case& c : {Case{"12.9", 12}, Case{"-3.7", -3}, Case{"42", 42}}) {
        field.SetText(String::UTF8(c.text));
        EXPECT_EQ(field.GetInteger(), c.value) << c.text;
    }
    field.Set(314);
    EXPECT_EQ(Text(field), "314");
    const MacFramework::Geometry& geometry = field.GetGeometry();
    EXPECT_EQ(geometry.mMinWidth, geometry.mMaxWidth) << "five digits wide, fixed";
}

// Text views.

TEST_F(TextControlsTest, TextViewUndoesTypingWithTheMenuTexts) {
    auto view = NewTextView(0);
    view->GrabKeyboardFocus();
    Driver().Type("abc");
    EXPECT_EQ(MenuText('undo'), "Undo Typing");
    EXPECT_EQ(MenuText('redo'), "Can't Redo");
    ASSERT_TRUE(Choose('undo'));
    EXPECT_EQ(Text(*view), "");
    EXPECT_EQ(MenuText('redo'), "Redo Typing");
    EXPECT_EQ(MenuText('undo'), "Can't Undo");
    ASSERT_TRUE(Choose('redo'));
    EXPECT_EQ(Text(*view), "abc");
}

TEST_F(TextControlsTest, TextViewTypingThenCutUndoesInTwoSteps) {
    auto view = NewTextView(0);
    view->GrabKeyboardFocus();
    EXPECT_FALSE(Choose('cut ')) << "nothing selected";
    Driver().Type("hello");
    ASSERT_TRUE(Choose('sall'));
    ASSERT_TRUE(Choose('cut '));
    EXPECT_EQ(Text(*view), "");
    std::u16string clipboard;
    EXPECT_TRUE(Carbon::GetClipboardText(clipboard));
    EXPECT_EQ(clipboard, u"hello");
    mQueue.Undo();
    EXPECT_EQ(Text(*view), "hello");
    mQueue.Undo();
    EXPECT_EQ(Text(*view), "");
}

// Text dropped from another program lands where it is dropped, as one
// undoable step of typing; a view with its drag and drop off takes none.
TEST_F(TextControlsTest, TextDroppedOnATextViewIsInsertedThereAsTyping) {
    SetAutomaticControlDragTrackingEnabledForWindow(mFixture.Window(), true);
    auto view = NewTextView(0);
    view->SetText(CFSTR("the door"));
    // At the start of the text.
    const HIPoint global = mFixture.Global(view->GetControlRef(), CGPointMake(1, 5));
    EXPECT_EQ(Carbon::DropText(mFixture.Window(), global, u"Paint\r"), noErr);
    EXPECT_EQ(Text(*view), "Paint\rthe door");
    EXPECT_EQ(UndoName(mQueue), "Typing");
    mQueue.Undo();
    EXPECT_EQ(Text(*view), "the door");

    TXNControlTag tag = kTXNDisableDragAndDropTag;
    TXNControlData off{};
    off.uValue = 1;
    TXNSetTXNObjectControls(view->GetTXNObject(), false, 1, &tag, &off);
    EXPECT_EQ(Carbon::DropText(mFixture.Window(), global, u"Paint\r"), userCanceledErr);
    EXPECT_EQ(Text(*view), "the door");
}

TEST_F(TextControlsTest, TextViewSetTextIsNotUndoableAndNotReported) {
    auto view = NewTextView(0);
    view->SetText(CFSTR("one\rtwo\rthree"));
    EXPECT_EQ(Text(*view), "one\rtwo\rthree");
    EXPECT_EQ(UndoName(mQueue), "(none)");
    EXPECT_EQ(mPane->mRectChanges, 0);
}

TEST_F(TextControlsTest, SingleLineTextViewDropsTypedReturnButKeepsPasted) {
    auto view = NewTextView(1);
    view->GrabKeyboardFocus();
    Driver().Type("a\rb");
    EXPECT_EQ(Text(*view), "ab");
    Paste(u"x\ry");
    EXPECT_EQ(Text(*view), "abx\ry");
}

TEST_F(TextControlsTest, FieldsTypeWhatTheOwnersFilterLeavesWithItsModifiers) {
    // The owner types b for a, and turns shift-right-arrow into a plain
    // right arrow: the caret moves on instead of selecting.
    mPane->mFilter = [](std::u16string& text, UInt32& modifiers) {
        std::replace(text.begin(), text.end(), u'a', u'b');
        if (text == std::u16string(1, char16_t{kRightArrowCharCode})) {
            modifiers &= ~UInt32{shiftKey};
        }
        return true;
    };
    auto field = NewField(10);
    field->SetText(String::UTF8("xy"));
    field->SetSelection(0, 0);
    field->GrabKeyboardFocus();
    Driver().PressKey(0, kRightArrowCharCode, shiftKey);
    Driver().Type("a");
    EXPECT_EQ(Text(*field), "xby");

    auto view = NewTextView(0);
    view->SetText(CFSTR("xy"));
    view->Select(0, 0);
    view->GrabKeyboardFocus();
    Driver().PressKey(0, kRightArrowCharCode, shiftKey);
    Driver().Type("a");
    EXPECT_EQ(Text(*view), "xby");
}

TEST_F(TextControlsTest, TabIsTypedInATextViewAndMovesOnFromAField) {
    auto field = NewField(10);
    auto view = NewTextView(0);
    view->GrabKeyboardFocus();
    Driver().Type("a");
    Driver().PressKey(kVK_Tab, '\t');
    Driver().Type("b");
    EXPECT_EQ(Text(*view), "a\tb");
    ControlRef focus = nullptr;
    GetKeyboardFocus(mFixture.Window(), &focus);
    EXPECT_EQ(focus, view->GetControlRef());
    // Shift-Tab still leaves the view.
    Driver().PressKey(kVK_Tab, '\t', shiftKey);
    GetKeyboardFocus(mFixture.Window(), &focus);
    EXPECT_NE(focus, view->GetControlRef());
    EXPECT_EQ(Text(*view), "a\tb");
}

TEST_F(TextControlsTest, TextViewReportsANewLineOnceAndLayoutNever) {
    auto view = NewTextView(0);
    view->GrabKeyboardFocus();
    Driver().Type("a");
    EXPECT_EQ(mPane->mRectChanges, 0);
    Driver().Type("\r");
    EXPECT_EQ(mPane->mRectChanges, 1);
    Driver().Type("b");
    EXPECT_EQ(mPane->mRectChanges, 1);
    view->SetHorizontalFrame(10, 60); // narrower: the text wraps
    view->SetVerticalFrame(100, 300);
    Driver().Type("c");
    EXPECT_EQ(mPane->mRectChanges, 1);
}

TEST_F(TextControlsTest, TextViewBurstsSeparatedByAnotherEditUndoOneAtATime) {
    auto view = NewTextView(0);
    view->GrabKeyboardFocus();
    Driver().Type("ab");
    mQueue.Perform(String::UTF8("Other"), std::make_unique<OtherAction>());
    Driver().Type("c");
    mQueue.Undo();
    EXPECT_EQ(Text(*view), "ab");
}

TEST_F(TextControlsTest, TextViewUndoAfterTheViewIsGoneDoesNothing) {
    auto view = NewTextView(0);
    view->GrabKeyboardFocus();
    Driver().Type("abc");
    view.reset();
    mQueue.Undo();
    mQueue.Redo();
    EXPECT_EQ(UndoName(mQueue), "Typing");
}

// Fields on records.

// A record with one text, and the step that stores a text in it.
struct Note {
    std::string text;
    int changes = 0;
};
class StoreNoteAction : public Action {
public:
    StoreNoteAction(Note& note, std::string text)
        : mNote(note)
        , mOld(note.text)
        , mNew(std::move(text)) {}
    void Do() override { Set(mNew); }
    void Redo() override { Set(mNew); }
    void Undo() override { Set(mOld); }

private:
    void Set(const std::string& text) {
        mNote.text = text;
        ++mNote.changes;
    }
    Note& mNote;
    std::string mOld;
    std::string mNew;
};

MacFramework::FieldEdit::Record RecordOf(std::uint64_t id, Note& note) {
    return {id, [&note] { return std::optional<String>(String::UTF8(note.text)); },
            [&note](const String& text) -> std::unique_ptr<Action> {
                if (text.to_utf8().empty()) {
                    return nullptr; // a note keeps a text
                }
                return std::make_unique<StoreNoteAction>(note, text.to_utf8());
            },
            String::UTF8("Change Note")};
}

// Every way an edit of a field on a record ends keeps what the field shows,
// as one step on that record in place of the typing steps, also with the
// last word undone; a field and a text view alike.
TEST_F(TextControlsTest, AnEditOnARecordKeepsWhatTheFieldShowsAsOneStepOnIt) {
    struct Kind {
        const char* name;
        std::function<MacFramework::TypedField&()> make;
    };
    std::unique_ptr<EditText> field;
    std::unique_ptr<TextView> view;
    const Kind kinds[] = {
        {"field", [&]() -> MacFramework::TypedField& { return *(field = NewField(10)); }},
        {"text view", [&]() -> MacFramework::TypedField& { return *(view = NewTextView(0)); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        MacFramework::TypedField& typed = kind.make();
        Control& control = typed.GetFieldControl();
        Note oak{"Oak"};
        Note elm{"Elm"};
        typed.GetEdit().Show(RecordOf(1, oak));
        EXPECT_EQ(typed.GetText().to_utf8(), "Oak");
        control.GrabKeyboardFocus();
        ASSERT_TRUE(Choose('sall'));
        Driver().Type("red apples");
        ASSERT_TRUE(Choose('undo'));
        EXPECT_EQ(typed.GetText().to_utf8(), "red ");
        EXPECT_TRUE(typed.GetEdit().IsOpen());
        // A refresh of the stored text leaves what is typed.
        typed.GetEdit().Refresh();
        EXPECT_EQ(typed.GetText().to_utf8(), "red ");
        // Another record shown: the text goes to the first.
        typed.GetEdit().Show(RecordOf(2, elm));
        EXPECT_EQ(oak.text, "red ");
        EXPECT_EQ(typed.GetText().to_utf8(), "Elm");
        EXPECT_EQ(UndoName(mQueue), "Change Note");
        String redo;
        EXPECT_FALSE(mQueue.CurrentRedoActionName(redo));

        // The keys leaving end it too; Undo then undoes the record's step.
        Driver().Type("s");
        auto after = NewField(200);
        after->GrabKeyboardFocus();
        EXPECT_EQ(elm.text, "Elms");
        EXPECT_FALSE(typed.GetEdit().IsOpen());
        mQueue.Undo();
        EXPECT_EQ(elm.text, "Elm");
        after.reset();

        // An empty text refused: the field shows the stored text again, and
        // nothing of the edit stays.
        control.GrabKeyboardFocus();
        ASSERT_TRUE(Choose('sall'));
        ASSERT_TRUE(Choose('clea'));
        const int changes = elm.changes;
        typed.GetEdit().End();
        EXPECT_EQ(typed.GetText().to_utf8(), "Elm");
        EXPECT_EQ(elm.changes, changes);
        EXPECT_NE(UndoName(mQueue), "Clear");
        // Not typed into, nothing to keep: a refresh shows the stored text.
        elm.text = "Ash";
        typed.GetEdit().Refresh();
        EXPECT_EQ(typed.GetText().to_utf8(), "Ash");
        typed.GetEdit().End();
        EXPECT_EQ(elm.text, "Ash");
        field.reset();
        view.reset();
    }
}

// Undo past a field's typing, all undone, leaves it as one step on its
// record to redo after the step before it; Redo of everything comes back to
// the end.
TEST_F(TextControlsTest, UndoPastTheTypingLeavesItToRedoOnTheRecord) {
    auto view = NewTextView(0);
    Note note{"Oak"};
    mQueue.Perform(String::UTF8("Other"), std::make_unique<OtherAction>());
    view->GetEdit().Show(RecordOf(1, note));
    view->GrabKeyboardFocus();
    ASSERT_TRUE(Choose('sall'));
    Driver().Type("red apples");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Choose('undo'));
    }
    EXPECT_EQ(UndoName(mQueue), "(none)");
    EXPECT_FALSE(view->GetEdit().IsOpen());
    EXPECT_EQ(note.text, "Oak");
    EXPECT_EQ(MenuText('redo'), "Redo Other");
    ASSERT_TRUE(Choose('redo'));
    EXPECT_EQ(MenuText('redo'), "Redo Change Note");
    ASSERT_TRUE(Choose('redo'));
    EXPECT_EQ(note.text, "red apples");
    EXPECT_EQ(MenuText('redo'), "Can't Redo");
}

// Clocks.

LongDateRec DateOf(ClockControl& clock) {
    LongDateRec date{};
    GetControlData(clock.GetControlRef(), kControlNoPart, kControlClockLongDateTag, sizeof(date),
                   &date, nullptr);
    return date;
}

TEST_F(TextControlsTest, ClockHoldsTheYearWithinItsRange) {
    ClockControl clock(*mPane, kControlClockTypeMonthDayYear, 0);
    for (auto [shown, held] : {std::pair<SInt16, SInt16>{1500, 1601}, {6000, 5000}, {2010, 2010}}) {
        LongDateRec date{};
        date.year = shown;
        date.month = 3;
        date.day = 5;
        SetControlData(clock.GetControlRef(), kControlNoPart, kControlClockLongDateTag,
                       sizeof(date), &date);
        LongDateRec read{};
        clock.GetDate(read);
        EXPECT_EQ(read.year, held);
        EXPECT_EQ(DateOf(clock).year, held) << "the control shows the held year";
    }
    clock.SetDate(static_cast<Time>(Date(2010, 3, 5, 14, 20)));
    EXPECT_EQ(clock.GetDate(), static_cast<Time>(Date(2010, 3, 5, 0, 0)));
}

TEST_F(TextControlsTest, ClockShowsItsFrameAndNoDigitsUntilADateIsSet) {
    Carbon::EnsureGuiApplication(); // theme text for the fields
    ClockControl clock(*mPane, kControlClockTypeMonthDayYear, 0);
    clock.SetBounds(CGRectMake(20, 20, 120, 22));
    auto drawn = [this] {
        CGContextRef context = Carbon::CreateRecordingContext(400, 322);
        Carbon::RenderWholeWindow(mFixture.Window(), context);
        std::string text = Carbon::GetRecording(context);
        CGContextRelease(context);
        return text;
    };
    auto digits = [](const std::string& recording) {
        std::string shown;
        for (std::size_t at = recording.find("text \""); at != std::string::npos;
             at = recording.find("text \"", at + 1)) {
            const std::size_t from = at + 6;
            shown += recording.substr(from, recording.find('"', from) - from);
        }
        return shown.find_first_of("0123456789") != std::string::npos;
    };
    const std::string unset = drawn();
    EXPECT_FALSE(digits(unset)) << unset;
    // The field's frame line lies just outside the bounds and is not cut off.
    const std::string frame = "stroke width 1 rgba(0.56,0.56,0.56,1) clip ";
    const std::size_t line = unset.find(frame);
    ASSERT_NE(line, std::string::npos) << unset;
    double x = 0, y = 0, w = 0, h = 0, left = 0, top = 0;
    ASSERT_EQ(std::sscanf(unset.c_str() + line + frame.size(), "%lf,%lf,%lf,%lf M %lf,%lf", &x, &y,
                          &w, &h, &left, &top),
              6);
    EXPECT_GE(left - 0.5, x);
    EXPECT_GE(top - 0.5, y);

    clock.SetDate(static_cast<Time>(Date(2010, 3, 5, 0, 0)));
    const std::string set = drawn();
    EXPECT_NE(set.find("text \"2010\""), std::string::npos) << set;
}

TEST_F(TextControlsTest, ClockReportsAChangeOnceWhenReturnEndsTheEdit) {
    ClockControl clock(*mPane, kControlClockTypeMonthDayYear, 0);
    int calls = 0;
    clock.SetChangeCallback([&calls] { ++calls; });
    clock.SetDate(static_cast<Time>(Date(2010, 3, 5, 0, 0)));
    clock.SendCommandIfValueChanged();
    EXPECT_EQ(calls, 0) << "a value the program set";
    clock.GrabKeyboardFocus();
    Driver().PressKey(0x7C, kRightArrowCharCode); // from the month to the day
    Driver().Type("17");
    EXPECT_EQ(calls, 0) << "keys alone report nothing";
    EXPECT_EQ(DateOf(clock).day, 17);
    Driver().PressKey(kVK_Return, kReturnCharCode);
    EXPECT_EQ(calls, 1);
    Driver().PressKey(kVK_Return, kReturnCharCode);
    EXPECT_EQ(calls, 1);
}

// Tab leaves the clock from whichever field the keys are in, with one
// report; Shift-Tab comes back into its first field.
TEST_F(TextControlsTest, ClockTabLeavesFromAnyFieldWithOneReport) {
    ClockControl clock(*mPane, kControlClockTypeHourMinute, 0);
    auto after = NewField(60);
    int calls = 0;
    clock.SetChangeCallback([&calls] { ++calls; });
    clock.SetTime(Minutes(90));
    EXPECT_EQ(DateOf(clock).hour, 1);
    EXPECT_EQ(DateOf(clock).minute, 30);
    EXPECT_EQ(static_cast<std::int32_t>(clock.GetTime()), 90);
    clock.GrabKeyboardFocus();
    Driver().Type("7");
    EXPECT_EQ(calls, 0);
    Driver().Type("\t");
    EXPECT_TRUE(after->HasKeyboardFocus());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(static_cast<std::int32_t>(clock.GetTime()), 7 * 60 + 30);
    Driver().PressKey(kVK_Tab, kTabCharCode, shiftKey);
    ControlPartCode part = 0;
    HIViewGetFocusPart(clock.GetControlRef(), &part);
    EXPECT_EQ(part, kControlClockHourDayPart);
}

// What a date or time field holds once the keys leave it, typed or pasted
// in each locale's order and separators, and what the person was told: a
// beep for a part the field cannot hold, which alone takes back the value it
// had, the rest typed staying. A value typed is read alike when it is read
// while the keys are still in the field (as a sheet's button reads it): then
// it is not yet reported.
TEST_F(TextControlsTest, ClockReadsTypedAndPastedValuesInTheLocalesOrder) {
    struct Row {
        const char* locale;
        UInt16 type;
        const char* input;
        bool paste;
        int year, month, day, hour, minute; // what the clock holds
        std::size_t beeps;
        int reports; // once the keys left
    };
    const Row rows[] = {
        // Dates typed, each part's digits followed by the separator.
        {"en_US", kControlClockTypeMonthDayYear, "12/18/2026", false, 2026, 12, 18, 0, 0, 0, 1},
        {"en_US", kControlClockTypeMonthDayYear, "12/18/26", false, 2026, 12, 18, 0, 0, 0, 1},
        {"en_US", kControlClockTypeMonthDayYear, "12-18-2026", false, 2026, 12, 18, 0, 0, 0, 1},
        {"en_GB", kControlClockTypeMonthDayYear, "18/12/2026", false, 2026, 12, 18, 0, 0, 0, 1},
        {"de_DE", kControlClockTypeMonthDayYear, "18.12.2026", false, 2026, 12, 18, 0, 0, 0, 1},
        {"sv_SE", kControlClockTypeMonthDayYear, "2026-12-18", false, 2026, 12, 18, 0, 0, 0, 1},
        // A part it cannot hold is refused at once and keeps its value.
        {"en_US", kControlClockTypeMonthDayYear, "16", false, 2026, 6, 15, 0, 0, 1, 0},
        {"en_US", kControlClockTypeMonthDayYear, "0/5/2026", false, 2026, 6, 5, 0, 0, 1, 1},
        {"en_US", kControlClockTypeMonthDayYear, "12x", false, 2026, 12, 15, 0, 0, 1, 1},
        // A day its month does not have goes back alone (to the month's
        // last day when the one it had is not in the month either), and a
        // year out of range alone: the rest typed stays.
        {"en_US", kControlClockTypeMonthDayYear, "2/30/2026", false, 2026, 2, 15, 0, 0, 1, 1},
        {"en_US", kControlClockTypeMonthDayYear, "4/31/2027", false, 2027, 4, 15, 0, 0, 1, 1},
        {"en_GB", kControlClockTypeMonthDayYear, "30/2/2028", false, 2028, 2, 15, 0, 0, 1, 1},
        {"en_US", kControlClockTypeMonthDayYear, "1/1/1500", false, 2026, 1, 1, 0, 0, 1, 1},
        {"en_US", kControlClockTypeMonthDayYear, "2/29/6000", false, 2026, 2, 28, 0, 0, 1, 1},
        // The year part: one or two digits are the year of that ending
        // nearest today (80 years back to 19 ahead), four are the year; three,
        // or four outside 1601 to 5000, are refused.
        {"en_US", kControlClockTypeMonthDayYear, "12/15/17", false, 2017, 12, 15, 0, 0, 0, 1},
        {"en_US", kControlClockTypeMonthDayYear, "12/15/7", false, 2007, 12, 15, 0, 0, 0, 1},
        {"en_US", kControlClockTypeMonthDayYear, "12/15/00", false, 2000, 12, 15, 0, 0, 0, 1},
        {"en_US", kControlClockTypeMonthDayYear, "12/15/99", false, 1999, 12, 15, 0, 0, 0, 1},
        {"en_US", kControlClockTypeMonthDayYear, "12/15/2017", false, 2017, 12, 15, 0, 0, 0, 1},
        {"en_US", kControlClockTypeMonthDayYear, "12/15/201", false, 2026, 12, 15, 0, 0, 1, 1},
        {"en_US", kControlClockTypeMonthDayYear, "12/15/1600", false, 2026, 12, 15, 0, 0, 1, 1},
        {"en_US", kControlClockTypeMonthDayYear, "12/15/5001", false, 2026, 12, 15, 0, 0, 1, 1},
        {"de_DE", kControlClockTypeMonthDayYear, "15.12.17", false, 2017, 12, 15, 0, 0, 0, 1},
        {"sv_SE", kControlClockTypeMonthDayYear, "17-12-15", false, 2017, 12, 15, 0, 0, 0, 1},
        // Pasted whole.
        {"en_US", kControlClockTypeMonthDayYear, "12/18/2026", true, 2026, 12, 18, 0, 0, 0, 1},
        {"de_DE", kControlClockTypeMonthDayYear, "18.12.26", true, 2026, 12, 18, 0, 0, 0, 1},
        {"en_US", kControlClockTypeMonthDayYear, "next Friday", true, 2026, 6, 15, 0, 0, 1, 0},
        {"en_US", kControlClockTypeMonthDayYear, "2/29/2026", true, 2026, 6, 15, 0, 0, 1, 0},
        // Times, on a 24-hour clock.
        {"en_US", kControlClockTypeHourMinute, "9:05", false, 2026, 6, 15, 9, 5, 0, 1},
        {"fi_FI", kControlClockTypeHourMinute, "9.05", false, 2026, 6, 15, 9, 5, 0, 1},
        {"en_US", kControlClockTypeHourMinute, "25", false, 2026, 6, 15, 14, 20, 1, 0},
        {"en_US", kControlClockTypeHourMinute, "18:30", true, 2026, 6, 15, 18, 30, 0, 1},
    };
    for (const Row& row : rows) {
        for (const bool leave : {true, false}) {
            if (row.paste && !leave) {
                continue;
            }
            SCOPED_TRACE(std::string(row.locale) + " " + row.input +
                         (leave ? ", then Tab" : ", read while typing"));
            CFLocaleSetCurrentIdentifier(row.locale);
            {
                ClockControl clock(*mPane, row.type, 0);
                auto after = NewField(60);
                int reports = 0;
                clock.SetChangeCallback([&reports] { ++reports; });
                clock.SetDate(static_cast<Time>(Date(2026, 6, 15, 14, 20)));
                const std::size_t beeps = Driver().GetBeeps().size();
                clock.GrabKeyboardFocus();
                if (row.paste) {
                    const std::string input = row.input; // ASCII
                    Paste(std::u16string(input.begin(), input.end()));
                } else {
                    Driver().Type(row.input);
                }
                LongDateRec held{};
                if (leave) {
                    Driver().Type("\t");
                    EXPECT_TRUE(after->HasKeyboardFocus());
                    held = DateOf(clock);
                    EXPECT_EQ(reports, row.reports);
                } else {
                    clock.GetDate(held);
                    EXPECT_TRUE(clock.HasKeyboardFocus());
                    EXPECT_EQ(reports, 0);
                    const LongDateRec shown = DateOf(clock);
                    EXPECT_TRUE(ClockControl::Equal(shown, held));
                }
                EXPECT_EQ(held.year, row.year);
                EXPECT_EQ(held.month, row.month);
                EXPECT_EQ(held.day, row.day);
                if (row.type == kControlClockTypeHourMinute) {
                    EXPECT_EQ(held.hour, row.hour);
                    EXPECT_EQ(held.minute, row.minute);
                }
                EXPECT_EQ(Driver().GetBeeps().size() - beeps, row.beeps);
            }
            CFLocaleSetCurrentIdentifier(nullptr);
        }
    }
}

// A commit that leaves the keys in the clock (as Save does) reads what is
// being typed as leaving it would: a two-digit year near now.
TEST_F(TextControlsTest, ClockCommittedWhileTypingReadsAsIfLeft) {
    CFLocaleSetCurrentIdentifier("en_US");
    {
        ClockControl clock(*mPane, kControlClockTypeMonthDayYear, 0);
        int reports = 0;
        clock.SetChangeCallback([&reports] { ++reports; });
        clock.SetDate(static_cast<Time>(Date(2026, 6, 15, 0, 0)));
        clock.GrabKeyboardFocus();
        Driver().Type("12/18/26");
        clock.CommitFieldChanges(&clock);
        EXPECT_TRUE(clock.HasKeyboardFocus());
        EXPECT_EQ(clock.GetDate(), static_cast<Time>(Date(2026, 12, 18, 0, 0)));
        EXPECT_EQ(reports, 1);
    }
    CFLocaleSetCurrentIdentifier(nullptr);
}

// Every way of leaving a date field, and of ending its edit, reads what was
// typed alike: a refused part (a year outside 1601 to 5000, a day its month
// does not have) comes back alone with one beep and the rest typed stays; a
// two-digit year is read near today. Leaving the field, or a commit that
// leaves the keys in it (Save), reports what it then holds; Return and Enter
// report nothing of a refused edit, so that the person sees what came back
// before anything acts on it, and keep the keys in the field.
TEST_F(TextControlsTest, EveryWayOutOfADateReadsItAlike) {
    enum class Door { kTab, kShiftTab, kClickElsewhere, kCommit, kReturn, kEnter };
    const struct {
        const char* name;
        Door door;
    } doors[] = {
        {"Tab", Door::kTab},
        {"Shift-Tab", Door::kShiftTab},
        {"a click in another field", Door::kClickElsewhere},
        {"a commit with the keys in it", Door::kCommit},
        {"Return", Door::kReturn},
        {"Enter", Door::kEnter},
    };
    const struct {
        const char* typed;
        int month, day, year;
        bool refused;
    } inputs[] = {
        {"12/20/207", 12, 20, 2026, true},
        {"12/20/6000", 12, 20, 2026, true},
        {"2/30/2027", 2, 15, 2027, true},
        {"12/20/27", 12, 20, 2027, false},
    };
    CFLocaleSetCurrentIdentifier("en_US");
    for (const auto& door : doors) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(door.name) + ", " + input.typed);
            auto before = NewField(10);
            ClockControl clock(*mPane, kControlClockTypeMonthDayYear, 0);
            clock.SetBounds(CGRectMake(10, 35, 120, 22));
            auto after = NewField(70);
            int reports = 0;
            clock.SetChangeCallback([&reports] { ++reports; });
            clock.SetDate(static_cast<Time>(Date(2026, 6, 15, 0, 0)));
            const std::size_t beeps = Driver().GetBeeps().size();
            clock.GrabKeyboardFocus();
            Driver().Type(input.typed);
            const bool leaves = door.door == Door::kTab || door.door == Door::kShiftTab ||
                                door.door == Door::kClickElsewhere;
            switch (door.door) {
            case Door::kTab:
                Driver().PressKey(kVK_Tab, kTabCharCode);
                break;
            case Door::kShiftTab:
                Driver().PressKey(kVK_Tab, kTabCharCode, shiftKey);
                break;
            case Door::kClickElsewhere:
                Driver().Click(after->GetControlRef(), CGPointMake(20, 10));
                break;
            case Door::kCommit:
                clock.CommitFieldChanges(&clock);
                break;
            case Door::kReturn:
                Driver().PressKey(kVK_Return, kReturnCharCode);
                break;
            case Door::kEnter:
                Driver().PressKey(kVK_ANSI_KeypadEnter, kEnterCharCode);
                break;
            }
            EXPECT_EQ(clock.HasKeyboardFocus(), !leaves);
            const LongDateRec shown = DateOf(clock);
            EXPECT_EQ(shown.month, input.month);
            EXPECT_EQ(shown.day, input.day);
            EXPECT_EQ(shown.year, input.year);
            EXPECT_EQ(Driver().GetBeeps().size() - beeps, input.refused ? 1u : 0u);
            const bool confirms = door.door == Door::kReturn || door.door == Door::kEnter;
            EXPECT_EQ(reports, confirms && input.refused ? 0 : 1);
            if (confirms && input.refused) {
                // Confirmed again, the date shown counts.
                Driver().PressKey(kVK_Return, kReturnCharCode);
                EXPECT_EQ(reports, 1);
                EXPECT_EQ(clock.GetDate(),
                          static_cast<Time>(Date(input.year, input.month, input.day, 0, 0)));
            }
        }
    }
    CFLocaleSetCurrentIdentifier(nullptr);
}

// The fields show in the locale's order with its separator; Copy gives them
// as shown.
TEST_F(TextControlsTest, ClockCopiesWhatItShows) {
    for (auto [locale, shown] :
         {std::pair{"en_US", "12/18/2026"}, {"de_DE", "18.12.2026"}, {"sv_SE", "2026-12-18"}}) {
        SCOPED_TRACE(locale);
        CFLocaleSetCurrentIdentifier(locale);
        {
            ClockControl clock(*mPane, kControlClockTypeMonthDayYear, 0);
            clock.SetDate(static_cast<Time>(Date(2026, 12, 18, 0, 0)));
            clock.GrabKeyboardFocus();
            ASSERT_TRUE(Choose('copy'));
            std::u16string copied;
            ASSERT_TRUE(Carbon::GetClipboardText(copied));
            EXPECT_EQ(std::string(copied.begin(), copied.end()), shown); // ASCII
        }
        CFLocaleSetCurrentIdentifier(nullptr);
    }
}

} // namespace

// Home and End reach every kind of field, the number fields among them, and
// Escape goes on past a field to the window's Cancel button.
TEST_F(TextControlsTest, HomeAndEndMoveInEveryFieldAndEscapeReachesCancel) {
    struct Case {
        const char* name;
        bool numeric;
        const char* text;
        UInt32 code;
        UniChar key;
        const char* expected;
    };
    const Case cases[] = {
        {"Home in a number field", true, "123", 0x73, kHomeCharCode, "9123"},
        {"End in a number field", true, "123", 0x77, kEndCharCode, "1239"},
        {"Home in a text field", false, "123", 0x73, kHomeCharCode, "9123"},
        {"End in a text field", false, "123", 0x77, kEndCharCode, "1239"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = NewField(10);
        if (c.numeric) {
            field->UseNumericKeyFilter();
        }
        field->SetText(String::UTF8(c.text));
        field->SetSelection(1, 1);
        field->GrabKeyboardFocus();
        Driver().PressKey(c.code, c.key);
        Driver().Type("9");
        EXPECT_EQ(Text(*field), c.expected);
    }

    struct CancelCounter : Control {
        explicit CancelCounter(Control& parent)
            : Control(parent, Carbon::CreateView()) {}
        OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
            if (command.commandID == kHICommandCancel) {
                ++mCancels;
                return noErr;
            }
            return Control::ProcessCommand(command, modifiers);
        }
        int mCancels = 0;
    } counter(*mPane);
    MacFramework::PushButton cancel(counter, CFSTR("Cancel"), kHICommandCancel, false);
    for (bool numeric : {true, false}) {
        SCOPED_TRACE(numeric ? "number field" : "text field");
        auto field = NewField(10);
        if (numeric) {
            field->UseNumericKeyFilter();
        }
        field->GrabKeyboardFocus();
        const int before = counter.mCancels;
        Driver().PressKey(kVK_Escape, kEscapeCharCode);
        EXPECT_EQ(counter.mCancels, before + 1);
        EXPECT_EQ(Text(*field), "");
    }
}
