// A task whose name runs to hundreds of thousands of characters: its row
// shows the first few lines, ending in an ellipsis, and measuring and
// drawing it lay out no more for a million characters than for a short
// paragraph; the name itself stays whole, and the field that edits it
// takes typing and gives it back on undo.
#include "WishListFixture.h"

#include "Engine/SetWishPropertyAction.h"
#include "Interface/Text/TextFit.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"

#include <Carbon/TextWork.h>
#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::WishListFixture;
using Vantrell::Merrow::Interface::WishList;

namespace {

constexpr UInt32 kReturnCode = 0x24;

String Repeat(std::u16string_view unit, std::size_t length) {
    std::u16string text;
    text.reserve(length + unit.size());
    while (text.size() < length) {
        text += unit;
    }
    text.resize(length);
    return String(reinterpret_cast<const UniChar*>(text.data()),
                  static_cast<std::int32_t>(text.size()));
}

struct Shape {
    const char* name;
    std::u16string_view unit;
};

const Shape kShapes[] = {
    {"one word", u"abcdefghijklmnopqrstuvwxyz"},
    {"words", u"garden "},
    {"marks", u"e\u0301\u0323\u0308"},
    {"right to left", u"\u05e9\u05dc\u05d5\u05dd "},
    {"outside the basic plane", u"\U0001F600\U0001F331"},
};

void Rename(Context& context, const Wish& wish, const String& name) {
    context.Perform(std::make_unique<SetWishNameAction>(wish, name));
}

} // namespace

TEST(WishListLongName, ARowShowsAFewLinesOfANameOfAnyLength) {
    WishListFixture f("A1 L1 B1");
    const std::int32_t line = f.mList->GetRowHeight();
    // The row's measures (its name's width, its one-line and wrapped
    // heights) and its drawing: each piece no longer than the largest
    // measure takes, and as many as ten lines and those measures need.
    const auto show = [&](const String& name) {
        Carbon::ResetTextWork();
        Rename(f.Data(), f["L"], name);
        const CGRect row = f.mList->GetWishBounds(f["L"].GetWishID());
        EXPECT_TRUE(f.Render());
        const Carbon::TextWork work = Carbon::GetTextWork();
        EXPECT_LE(work.units, 500'000u);
        EXPECT_LE(work.longestPiece, 65'536u);
        EXPECT_GE(row.size.height, (MacFramework::kMostRowLines - 1) * line);
        EXPECT_LE(row.size.height, (MacFramework::kMostRowLines + 1) * line);
        EXPECT_EQ(f.mList->GetWishBounds(f["B"].GetWishID()).origin.y, CGRectGetMaxY(row));
        EXPECT_EQ(CFStringGetLength(f["L"]->GetName().Get()), CFStringGetLength(name.Get()))
            << "the name is kept whole";
        return work;
    };
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        show(Repeat(shape.unit, 300'000));
    }
    // A million characters cost what 300,000 do.
    const Carbon::TextWork shorter = show(Repeat(kShapes[0].unit, 26 * 11'539));
    const Carbon::TextWork longer = show(Repeat(kShapes[0].unit, 26 * 38'462));
    EXPECT_EQ(longer.units, shorter.units);
    // An ordinary name has its row as before.
    Rename(f.Data(), f["L"], String::UTF8("Lunch"));
    EXPECT_EQ(f.mList->GetWishBounds(f["L"].GetWishID()).size.height, line);
}

TEST(WishListLongName, TheFieldEditsALongNameAndUndoGivesItBack) {
    WishListFixture f("A1 L1 B1");
    const String name = Repeat(u"abcdefghijklmnopqrstuvwxyz", 300'000);
    Rename(f.Data(), f["L"], name);
    f.Click(f.WidgetPoint(f["L"], WishList::kName));
    ASSERT_TRUE(f.mList->GetTextField().HasKeyboardFocus());
    Carbon::ResetTextWork();
    f.mDriver.Type("xy");
    EXPECT_TRUE(f.Render());
    EXPECT_LE(Carbon::GetTextWork().longestPiece, 4096u) << "the field draws what is in sight";
    f.mDriver.PressKey(kReturnCode, 13);
    EXPECT_EQ(CFStringGetLength(f["L"]->GetName().Get()), 300'002);
    f.Data().GetActionQueue().Undo();
    EXPECT_TRUE(CFEqual(f["L"]->GetName().Get(), name.Get()));
}
