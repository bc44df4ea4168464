// The records an outline walk follows are the ones the links' IDs name, after
// every kind of change: editing actions with their undo and redo, a failed
// import taken back, records leaving and entering the data set while the
// records that link to them stay. Each case first walks every link, so that
// a record kept from before the change would be followed and caught (and,
// freed, caught by the address sanitizer).
#include "Engine/ByteIOStream.h"
#include "Engine/Context.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/XMLException.h>
#include <VantXML/XMLReader.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::OutlineFixture;
using TestSupport::OutlineProblems;

namespace {

constexpr const char* kOutline = "A1 B2 C3 D2 E1 F1 G2";

// The tasks that exist with their levels: undo leaves a new task behind,
// deleted.
std::string Existing(Context& context) {
    std::string text;
    for (Wish w = context.FindFirstExistingWish(); w; w = w->NextExisting()) {
        text += w->GetName().to_utf8() + std::to_string(w->GetLevel()) + " ";
    }
    return text;
}

TEST(FollowedOutlineLinks, AgreeWithTheIDsThroughActionsUndoAndRedo) {
    using Make = std::function<std::unique_ptr<Action>(Context&, const OutlineFixture&)>;
    const struct {
        const char* name;
        Make make;
    } cases[] = {
        {"new sibling",
         [](Context& c, const OutlineFixture& o) {
             return std::make_unique<NewWishAction>(c, o["C"], String::UTF8("N"), 0);
         }},
        {"new child",
         [](Context& c, const OutlineFixture& o) {
             return std::make_unique<NewWishAction>(c, o["E"], String::UTF8("N"), 1);
         }},
        {"new task up a level",
         [](Context& c, const OutlineFixture& o) {
             return std::make_unique<NewWishAction>(c, o["C"], String::UTF8("N"), -1);
         }},
        {"duplicate a section",
         [](Context& c, const OutlineFixture& o) {
             return std::make_unique<DuplicateWishSectionAction>(c, o["A"]);
         }},
        {"delete a section",
         [](Context& c, const OutlineFixture& o) {
             return std::make_unique<DeleteWishSectionAction>(c, o["B"]);
         }},
        {"archive a section",
         [](Context& c, const OutlineFixture& o) {
             return std::make_unique<ArchiveWishSectionAction>(c, o["F"]);
         }},
        {"move up",
         [](Context&, const OutlineFixture& o) {
             return std::make_unique<MoveTaskUpAction>(o["D"]);
         }},
        {"move down",
         [](Context&, const OutlineFixture& o) {
             return std::make_unique<MoveTaskDownAction>(o["A"]);
         }},
        {"move left",
         [](Context&, const OutlineFixture& o) {
             return std::make_unique<MoveTaskLeftAction>(o["C"]);
         }},
        {"move right",
         [](Context&, const OutlineFixture& o) {
             return std::make_unique<MoveTaskRightAction>(o["F"]);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopContext context(false);
        const OutlineFixture outline(context, kOutline);
        // Walks every link once, so that each record keeps what it found.
        ASSERT_EQ(OutlineProblems(context), "");
        const std::string before = Existing(context);
        context.Perform(String(), c.make(context, outline));
        const std::string after = Existing(context);
        EXPECT_NE(after, before);
        EXPECT_EQ(OutlineProblems(context), "") << "after do";
        for (int round = 0; round < 2; ++round) {
            context.GetActionQueue().Undo();
            EXPECT_EQ(Existing(context), before);
            EXPECT_EQ(OutlineProblems(context), "") << "after undo";
            context.GetActionQueue().Redo();
            EXPECT_EQ(Existing(context), after);
            EXPECT_EQ(OutlineProblems(context), "") << "after redo";
        }
    }
}

// A link whose record leaves the data set without the link being rewritten
// (the consistency check repairs such links) ends a walk, even once the
// record it named is freed; a record that enters under an ID a link names
// is found.
TEST(FollowedOutlineLinks, FollowTheIndexAsRecordsLeaveAndEnter) {
    DesktopContext context(false);
    Wish first = context.CreateBlankWish(0);
    Wish last;
    {
        Wish middle = context.CreateBlankWish(0);
        last = context.CreateBlankWish(0);
        ASSERT_EQ(first->Next(), middle);
        ASSERT_EQ(last->Prev(), middle);
        context.RemoveReferencesTo(middle.Get());
    }
    EXPECT_FALSE(first->Next());
    EXPECT_FALSE(last->Prev());

    const WishID missing = context.NewWishID();
    first->StoreNextWishID(missing);
    EXPECT_FALSE(first->Next());
    Wish entered = context.CreateBlankWish(missing);
    EXPECT_EQ(first->Next(), entered);
    EXPECT_EQ(entered->Prev(), last);
}

// The check at open hands each record the records its links lead to: they
// agree with the IDs once read, and after an edit and its undo.
TEST(FollowedOutlineLinks, AgreeWithTheIDsAfterOpening) {
    std::vector<unsigned char> bytes;
    {
        DesktopContext context(false);
        const OutlineFixture outline(context, kOutline);
        VectorOutputStream output;
        context.Write(output);
        bytes = output.GetData();
    }
    DesktopContext context(false);
    ByteInputStream input(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    context.Read(input);
    EXPECT_EQ(Existing(context), "A1 B2 C3 D2 E1 F1 G2 ");
    EXPECT_EQ(OutlineProblems(context), "");
    Wish d = context.FindFirstWish()->Next()->Next()->Next();
    context.Perform(String(), std::make_unique<MoveTaskUpAction>(d));
    EXPECT_EQ(OutlineProblems(context), "");
    context.GetActionQueue().Undo();
    EXPECT_EQ(Existing(context), "A1 B2 C3 D2 E1 F1 G2 ");
    EXPECT_EQ(OutlineProblems(context), "");
}

// An import that fails part way destroys the tasks it made: the records
// that linked to them follow the links as rewritten.
TEST(FollowedOutlineLinks, AgreeWithTheIDsAfterAFailedImport) {
    DesktopContext context(false);
    const OutlineFixture outline(context, kOutline);
    context.Select(outline["C"]);
    ASSERT_EQ(OutlineProblems(context), "");
    const std::string before = TestSupport::DescribeOutline(context);
    const std::string text =
        "<?xml version=\"1.0\"?><merrow-exchange "
        "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\"><outline>"
        "<task><name>X</name><task><name>Y</name></task></task><task><name>Z</name>";
    VantXML::StringInputStream input(text);
    VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    std::vector<Place> places;
    std::vector<Wish> wishes;
    struct : InsertExchangeFileErrorHandler {
        void XCalError(const String&, const String&, const String&, const String&) override {}
    } handler;
    EXPECT_ANY_THROW(context.InsertExchangeFile(reader, places, wishes, handler));
    EXPECT_EQ(TestSupport::DescribeOutline(context), before);
    EXPECT_EQ(OutlineProblems(context), "");
}

} // namespace
