// The Find sheet: the find string it offers (also one another program put
// on the find pasteboard), Find and Return searching, an empty text, not
// found saying so in the sheet, and Undo and Redo of its field's typing.
#include "Mac/Interface/Sheets/FindSheet.h"

#include "Engine/Selection.h"
#include "Engine/WishRecord.h"
#include "Interface/Events/CarbonEvent.h"
#include "Mac/Interface/Sheets/FindString.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

#include <Carbon/Sound.h>

#include <CoreFoundation/CFData.h>

using Vantrell::Merrow::Interface::FindSheet;
using Vantrell::Merrow::Interface::FindString;

namespace {

using MacFramework::String;

class FindSheetTest : public SheetsFixture {
protected:
    void SetUp() override {
        SheetsFixture::SetUp();
        Carbon::SetBeepRecorder([this](short) { ++mBeeps; });
        mSheet = new FindSheet(*mDocument, mFindString);
    }
    void TearDown() override {
        Carbon::SetBeepRecorder({});
        if (!mGone) {
            mSheet->Close();
        }
        SheetsFixture::TearDown();
    }
    void Show() {
        mSheet->ShowSheet(*mWindow);
        mDriver.Pump();
    }
    void Type(const char* text) {
        mDriver.Type(text);
        mDriver.Pump();
    }
    // The Edit menu's command, as it reaches the field with the keys.
    void Command(UInt32 id) {
        HICommand command{};
        command.commandID = id;
        MacFramework::CarbonEvent event(kEventClassCommand, kEventCommandProcess);
        event.AddParameter(kEventParamDirectObject, command);
        event.SendTo(mSheet->GetField().GetControlRef());
        mDriver.Pump();
    }
    std::string Selected() {
        const Wish wish = DataSet().GetSelectedWish();
        return wish ? wish->GetName().to_utf8() : "";
    }

    FindString mFindString;
    FindSheet* mSheet = nullptr;
    int mBeeps = 0;
};

TEST_F(FindSheetTest, OffersTheFindStringAllSelected) {
    mFindString.Set(String::Constant("groceries"));
    Show();
    EXPECT_TRUE(SheetShows());
    EXPECT_EQ(mSheet->GetField().GetText().to_utf8(), "groceries");
    EXPECT_TRUE(mSheet->GetField().HasKeyboardFocus());
    short start = 0;
    short end = 0;
    mSheet->GetField().GetSelection(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 9);
    Press(mSheet->GetWindowRef(), "Cancel");
    EXPECT_FALSE(SheetShows());

    // Another program puts a text on the find pasteboard.
    PasteboardRef other = nullptr;
    ASSERT_EQ(PasteboardCreate(kPasteboardFind, &other), noErr);
    ASSERT_EQ(PasteboardClear(other), noErr);
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("laundry"), 7);
    PasteboardPutItemFlavor(other, reinterpret_cast<PasteboardItemID>(1),
                            CFSTR("public.utf8-plain-text"), data, kPasteboardFlavorNoFlags);
    CFRelease(data);
    CFRelease(other);
    Show();
    EXPECT_EQ(mSheet->GetField().GetText().to_utf8(), "laundry");
}

TEST_F(FindSheetTest, FindAndReturnSelectTheNextMatch) {
    Show();
    Type("laundry");
    Press(mSheet->GetWindowRef(), "Find");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(Selected(), "Do laundry");
    EXPECT_EQ(mFindString.Get().to_utf8(), "laundry");

    // Return searches at once and never enters the field; so does Enter.
    for (UniChar end : {UniChar{'\r'}, UniChar{3}}) {
        SCOPED_TRACE(end);
        DataSet().Select(Selection());
        Show();
        Type("groceries");
        mDriver.PressKey(end == '\r' ? kVK_Return : kVK_ANSI_KeypadEnter, end);
        mDriver.Pump();
        EXPECT_FALSE(SheetShows());
        EXPECT_EQ(Selected(), "Buy groceries");
        EXPECT_EQ(mSheet->GetField().GetText().to_utf8(), "groceries");
        EXPECT_EQ(mFindString.Get().to_utf8(), "groceries");
    }
    EXPECT_EQ(mBeeps, 0);
}

TEST_F(FindSheetTest, AnEmptyTextOnlyHidesAndClearsTheFindString) {
    mFindString.Set(String::Constant("Vacuum"));
    DataSet().Select(DataSet().FindWishByName("Wash dishes"));
    Show();
    mDriver.PressKey(0x33, 8); // Delete
    Press(mSheet->GetWindowRef(), "Find");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(mFindString.Get().to_utf8(), "");
    EXPECT_EQ(Selected(), "Wash dishes");
    EXPECT_EQ(mBeeps, 0);
}

// Nothing found: one beep, the selection as it was, and the sheet stays,
// saying so, with the text selected for another try that finds.
TEST_F(FindSheetTest, NotFoundSaysSoAndKeepsTheSheet) {
    DataSet().Select(DataSet().FindWishByName("Wash dishes"));
    Show();
    EXPECT_EQ(mSheet->GetMessage().to_utf8(), "");
    Type("zzqx");
    Press(mSheet->GetWindowRef(), "Find");
    EXPECT_EQ(mBeeps, 1);
    EXPECT_TRUE(SheetShows());
    EXPECT_EQ(mSheet->GetMessage().to_utf8(), "\u201Czzqx\u201D was not found.");
    EXPECT_EQ(Selected(), "Wash dishes");
    EXPECT_TRUE(mSheet->GetField().HasKeyboardFocus());
    short start = 0;
    short end = 0;
    mSheet->GetField().GetSelection(start, end);
    EXPECT_EQ(end - start, 4);

    Type("laundry");
    Press(mSheet->GetWindowRef(), "Find");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(Selected(), "Do laundry");
    Show();
    EXPECT_EQ(mSheet->GetMessage().to_utf8(), "") << "a new search starts without it";
}

// Undo and Redo in the field act on its own typing; shown again, the sheet
// holds nothing of the earlier showing to undo.
TEST_F(FindSheetTest, UndoAndRedoActOnTheTypingOfThisShowing) {
    mFindString.Set(String::Constant("groceries"));
    Show();
    Type("milk");
    Command('undo');
    EXPECT_EQ(mSheet->GetField().GetText().to_utf8(), "groceries");
    Command('redo');
    EXPECT_EQ(mSheet->GetField().GetText().to_utf8(), "milk");
    Press(mSheet->GetWindowRef(), "Cancel");
    Show();
    EXPECT_EQ(mSheet->GetField().GetText().to_utf8(), "groceries");
    Command('undo');
    EXPECT_EQ(mSheet->GetField().GetText().to_utf8(), "groceries");
    Press(mSheet->GetWindowRef(), "Cancel");
}

} // namespace
