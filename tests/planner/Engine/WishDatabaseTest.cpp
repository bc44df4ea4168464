// The task database: creating tasks at the end of the outline, annotations,
// creation times and its slots.
#include "Engine/ByteIOStream.h"
#include "Engine/FixedClock.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/WishRecorder.h"
#include "storage/DesktopContext.h"
#include "storage/DesktopWishDatabase.h"

#include <gtest/gtest.h>

using TestSupport::OutlineFixture;

namespace {
constexpr Time kNow{221000000};

std::vector<unsigned char> WriteDatabase(WishDatabase& database) {
    VectorOutputStream stream;
    database.Write(stream);
    return stream.GetData();
}

void ReadDatabase(WishDatabase& database, const std::vector<unsigned char>& bytes) {
    ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    database.Read(stream);
}

// The enumerator is taken over and run to its end, so each count needs a fresh one. One that is
// invalid from the start counts as 0.
int Count(std::unique_ptr<WishEnumerator> wishes) {
    int count = 0;
    for (; wishes->IsValid(); wishes->Next()) {
        ++count;
    }
    return count;
}
} // namespace

TEST(WishDatabase, CreateAppendsAtTheEnd) {
    DesktopContext context(false);
    WishDatabase& database = context.GetWishDB();
    // An ID of 0 leaves the choice to the database, while the 77 given further down becomes the
    // record's own ID. A lone record must be both first and last before the second one shows that
    // creation links at the end.
    const Wish first = database.Create(0);
    EXPECT_EQ(database.GetFirstWishID(), first->GetWishID());
    EXPECT_EQ(database.GetLastWishID(), first->GetWishID());
    const Wish second = database.Create(0);
    EXPECT_EQ(first->GetNextWishID(), second->GetWishID());
    EXPECT_EQ(second->GetPrevWishID(), first->GetWishID());
    // Both tasks stand at level 1, so the task that follows in the outline is also the next
    // section.
    EXPECT_EQ(first->GetNextSectionID(), second->GetWishID());
    EXPECT_EQ(database.GetLastWishID(), second->GetWishID());
    EXPECT_EQ(second->GetLevel(), 1);

    // The default is taken up when a record is created. 0.25 has an exact binary form, so
    // comparing for equality is sound here.
    context.SetDefaultImportance(0.25);
    EXPECT_EQ(database.Create(77)->GetImportance(), 0.25);
    EXPECT_EQ(database.Find(77)->GetWishID(), 77u);
}

TEST(WishDatabase, CountsRecordsOfEveryExistence) {
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C1 D1");
    outline["B"]->DeleteSection(false);
    outline["C"]->ArchiveSection(false);
    WishDatabase& database = context.GetWishDB();
    // Deleting B and archiving C leaves both in the database: four records are counted, but only A
    // and D exist.
    EXPECT_EQ(database.CountRecords(), 4u);
    EXPECT_EQ(database.CountExisting(), 2u);
    EXPECT_EQ(Count(database.AllWishes()), 4);
    // In ascending WishID order.
    WishID previous = 0;
    // Starting from 0 with a strict comparison also rules out a first ID of 0 and any ID that
    // appears twice.
    for (std::uint32_t i = 0; i < database.Count(); ++i) {
        EXPECT_GT(database.FindByIndex(i)->GetWishID(), previous);
        previous = database.FindByIndex(i)->GetWishID();
    }
}

TEST(WishDatabase, AnnotationsPerPartner) {
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B1");
    WishDatabase& database = context.GetWishDB();
    outline["A"]->SetNotes(MacFramework::String::UTF8("notes"));
    // Made after the notes are set, so that their broadcast is not recorded and the empty string
    // below speaks for AddAnnotation alone.
    TestSupport::WishRecorder recorder(context.GetWishUIChannel());
    database.AddAnnotation(outline["A"], 1);
    EXPECT_EQ(recorder.Take(), "");
    database.AddAnnotation(outline["A"], 2);
    database.AddAnnotation(outline["B"], 2);
    EXPECT_EQ(Count(database.FindAnnotations(outline["A"]->GetWishID())), 2);
    // A has no annotation for partner 3, so this removal must change nothing: A with 1, A with 2
    // and B with 2 still make three.
    database.RemoveAnnotation(outline["A"], 3);
    EXPECT_EQ(Count(database.AllAnnotations()), 3);
    database.RemoveAnnotation(outline["A"], 1);
    EXPECT_FALSE(database.FindAnnotation(outline["A"]->GetWishID(), 1));
    EXPECT_TRUE(database.FindAnnotation(outline["A"]->GetWishID(), 2));
    // With A's annotation for 1 gone, the two that remain both belong to 2, so this empties the
    // annotations. The two tasks stay, since annotations are not counted as records.
    database.DestroyAnnotationsForContext(2);
    EXPECT_FALSE(database.HasAnyAnnotations());
    EXPECT_EQ(database.CountRecords(), 2u);
}

TEST(WishDatabase, CreationTimes) {
    // The clock comes before the context, so that kNow is already the present when the context is
    // made and index 4 gets its time.
    FixedClock clock(kNow);
    DesktopContext context(false);
    EXPECT_EQ(context.GetCreationTime(4), kNow);
    EXPECT_EQ(context.GetCreationTime(9), Time());
    // Index 9 has not been set yet and reads as Time() instead of failing. Storing there must
    // leave the indexes in between, 5 to 8, reading as unset.
    context.SetCreationTime(9, Time(5));
    for (int i = 5; i < 9; ++i) {
        EXPECT_EQ(context.GetCreationTime(i), Time());
    }
    EXPECT_EQ(context.GetCreationTime(9), Time(5));
}

TEST(WishDatabase, ShortCreationTimesSlotGetsThePresentAtIndexFour) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    VectorOutputStream object;
    // A slot is a tag, a length in bytes and its payload. The 8 bytes here hold two 32-bit times,
    // for indexes 0 and 1, and the final zero stands where the next tag would be. Indexes 2 and 3
    // then read as unset, but index 4 gets the present.
    object << std::uint32_t('WDcr') << std::uint32_t(8) << std::int32_t(1) << std::int32_t(2)
           << std::uint32_t(0);
    ReadDatabase(context.GetWishDB(), object.GetData());
    EXPECT_EQ(context.GetCreationTime(0), Time(1));
    EXPECT_EQ(context.GetCreationTime(1), Time(2));
    EXPECT_EQ(context.GetCreationTime(2), Time());
    EXPECT_EQ(context.GetCreationTime(3), Time());
    EXPECT_EQ(context.GetCreationTime(4), kNow);
}

TEST(WishDatabase, WrittenAndReadBackTheSame) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C1");
    context.AddAnnotation(outline["B"].Get(), 9);
    context.SetCreationTime(2, kNow + 100000);
    const std::vector<unsigned char> bytes = WriteDatabase(context.GetWishDB());

    DesktopContext other(false);
    ReadDatabase(other.GetWishDB(), bytes);
    EXPECT_EQ(other.GetFirstWishID(), outline["A"]->GetWishID());
    EXPECT_EQ(other.GetLastWishID(), outline["C"]->GetWishID());
    EXPECT_TRUE(other.FindAnnotation(outline["B"]->GetWishID(), 9));
    EXPECT_EQ(TestSupport::DescribeOutline(other), "A1 B2 C1");
    // A creation time in the future comes back as the present.
    EXPECT_EQ(other.GetCreationTime(2), kNow);
    // The other context now holds kNow at index 2, so the original must hold it too, or the two
    // outputs would differ in that slot. The byte comparison then covers whatever the checks above
    // leave out.
    context.SetCreationTime(2, kNow);
    EXPECT_EQ(WriteDatabase(other.GetWishDB()), WriteDatabase(context.GetWishDB()));
}

TEST(WishDatabase, ReadBodyReadsWhatReadReadsWhateverTheCount) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C2 D1");
    const std::vector<unsigned char> bytes = WriteDatabase(context.GetWishDB());
    // The same record twice: the count finds five records where four IDs
    // are held, and the later copy replaces the earlier one.
    std::vector<unsigned char> repeated;
    {
        VectorOutputStream stream;
        WishDatabase& database = context.GetWishDB();
        // The payload of 16 bytes is two 64-bit IDs, the first and the last task. The records
        // follow as objects of their own, and a zero ends the whole.
        stream << std::uint32_t('WDda') << std::uint32_t(16) << database.GetFirstWishID()
               << database.GetLastWishID();
        for (auto wishes = database.AllWishes(); wishes->IsValid(); wishes->Next()) {
            wishes->GetWish()->WriteObject(stream, 'WDWI');
        }
        outline["B"]->WriteObject(stream, 'WDWI');
        stream << std::uint32_t(0);
        repeated = stream.GetData();
    }
    struct Case {
        const char* name;
        const std::vector<unsigned char>* bytes;
        // The length handed to ReadBody, chosen apart from the number of bytes the stream really
        // holds; count is what Count() must give afterwards.
        std::uint32_t length;
        std::uint32_t count;
    };
    const Case cases[] = {
        {"the body's own length", &bytes, static_cast<std::uint32_t>(bytes.size()), 4},
        {"a length of nothing", &bytes, 0, 4},
        {"a length beyond the data", &bytes, 0xFFFFFFF0u, 4},
        // The second takes a new identity, outside the outline until the
        // check places it.
        {"a record repeated", &repeated, static_cast<std::uint32_t>(repeated.size()), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopContext other(false);
        ByteInputStream stream(c.bytes->data(), static_cast<std::uint32_t>(c.bytes->size()));
        // The end of the body must be found from the data, not from the length: 0 must not stop
        // the reading early, and 0xFFFFFFF0, close to the 32-bit limit, must not carry it past the
        // end. The marker check proves that the stream was used up exactly.
        other.GetWishDB().ReadBody(stream, c.length);
        EXPECT_EQ(TestSupport::DescribeOutline(other), "A1 B2 C2 D1");
        EXPECT_EQ(other.GetWishDB().Count(), c.count);
        EXPECT_EQ(stream.GetMarker(), c.bytes->size());
    }
}
