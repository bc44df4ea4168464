// The desktop data set: its slot stream, documents written and read back,
// slots it carries unread, the selection it restores and the documents it
// refuses.
#include "storage/DesktopContext.h"
#include "Engine/ByteIOStream.h"
#include "Engine/FixedClock.h"
#include "Engine/MWApplicationPrefs.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopWishDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::DescribeOutline;
using TestSupport::OutlineFixture;

namespace {
constexpr Time kNow{221000000};
using Bytes = std::vector<unsigned char>;

Bytes Write(DesktopContext& context) {
    VectorOutputStream stream;
    context.Write(stream);
    return stream.GetData();
}

void Read(DesktopContext& context, const Bytes& bytes) {
    ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    context.Read(stream);
}

std::uint32_t U32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

struct Slot {
    std::string tag;
    Bytes payload;
};

// The top-level slots of an object.
std::vector<Slot> Slots(const Bytes& bytes) {
    std::vector<Slot> slots;
    for (std::size_t at = 0; U32(bytes, at) != 0;) {
        const std::uint32_t tag = U32(bytes, at);
        const std::uint32_t length = U32(bytes, at + 4);
        std::string name;
        for (int shift = 24; shift >= 0; shift -= 8) {
            name += static_cast<char>(tag >> shift);
        }
        slots.push_back({name, Bytes(bytes.begin() + at + 8, bytes.begin() + at + 8 + length)});
        at += 8 + length;
    }
    return slots;
}

std::string Tags(const Bytes& bytes) {
    std::string tags;
    for (const Slot& slot : Slots(bytes)) {
        tags += (tags.empty() ? "" : " ") + slot.tag;
    }
    return tags;
}

Bytes Join(const std::vector<Slot>& slots) {
    VectorOutputStream stream;
    for (const Slot& slot : slots) {
        for (char c : slot.tag) {
            stream << static_cast<unsigned char>(c);
        }
        stream << static_cast<std::uint32_t>(slot.payload.size());
        stream.WriteData(slot.payload.data(), static_cast<std::uint32_t>(slot.payload.size()));
    }
    stream << std::uint32_t(0);
    return stream.GetData();
}

Bytes U64Bytes(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    VectorOutputStream stream;
    stream << a << b << c;
    return stream.GetData();
}

Slot& Find(std::vector<Slot>& slots, const std::string& tag) {
    for (Slot& slot : slots) {
        if (slot.tag == tag) {
            return slot;
        }
    }
    ADD_FAILURE() << "no slot " << tag;
    return slots.front();
}
} // namespace

TEST(DesktopContext, NewDataSetWritesEverySlotInOrder) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    const Bytes bytes = Write(context);
    EXPECT_EQ(Tags(bytes), "CXda MWda MWal CXPD CXWD CXAD CXSD CXRD CXse CXCD");
    std::vector<Slot> slots = Slots(bytes);
    VectorOutputStream id;
    id << context.GetContextID();
    EXPECT_EQ(Find(slots, "CXda").payload, id.GetData());
    EXPECT_EQ(Find(slots, "CXse").payload, Bytes(24, 0));
    for (const char* empty : {"CXAD", "CXRD", "CXCD"}) {
        EXPECT_EQ(Find(slots, empty).payload, Bytes(4, 0)) << empty;
    }
    EXPECT_EQ(Tags(Find(slots, "CXPD").payload), "PDrp");
    EXPECT_EQ(Tags(Find(slots, "CXWD").payload), "WDda WDcr");
    EXPECT_EQ(Tags(Find(slots, "CXSD").payload), "SDda");
}

TEST(DesktopContext, DocumentRoundTripsToTheSameBytes) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture outline(context, "Home1 Garden2 Weed3 Mow3 Kitchen2 Work1 Report2 Mail2");
    outline["Weed"]->SetWishScheduleType(kScheduleRoutinely);
    outline["Weed"]->SetWishPeriod(10080);
    outline["Weed"]->ToggleWishDone(context);
    outline["Report"]->SetWishScheduleType(kScheduleByDueDate);
    outline["Report"]->SetWishScheduledTime(kNow + 2880);
    outline["Report"]->SetNotes(String::UTF8("Quarterly numbers\nfor the board"));
    outline["Kitchen"]->DeleteSection(true);
    outline["Mail"]->ArchiveSection(false);
    outline["Work"]->SetHueIsUserDefined(true);
    outline["Work"]->SetHue(1000);
    context.IncrementCurrentModificationStamp();
    context.AddAnnotation(outline["Mow"].Get(), 0x0102030405060708ull);
    context.LookupSyncInfo(77)->UpdateStamps(1, 5);
    context.LookupSyncInfo(77)->SetRemoteDescription(String::UTF8("phone"));
    context.SetCreditHalfLife(10080, 2);
    context.mRemindersOn = true;
    context.Select(outline["Report"]);

    const Bytes first = Write(context);
    DesktopContext read(false);
    Read(read, first);
    EXPECT_EQ(Write(read), first);

    EXPECT_EQ(read.GetContextID(), context.GetContextID());
    EXPECT_EQ(DescribeOutline(read), "Home1 Garden2 Weed3 Mow3 Kitchen2- Work1 Report2 Mail2~");
    EXPECT_EQ(TestSupport::OutlineProblems(read), "");
    EXPECT_EQ(read.GetSelectedWish()->GetWishID(), outline["Report"]->GetWishID());
    EXPECT_EQ(read.GetCreditHalfLife(), 10080);
    EXPECT_EQ(read.LookupSyncInfo(77)->GetRemoteDescription(), String::UTF8("phone"));
    EXPECT_TRUE(read.HasAnyWishAnnotations());
    EXPECT_EQ(read.GetCurrentModificationStamp(), 2u);
}

TEST(DesktopContext, SlotsItDoesNotReadComeBackUnchanged) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2");
    std::vector<Slot> slots = Slots(Write(context));
    // A slot of a later version before everything else, and databases whose
    // records this data set does not hold yet.
    slots.insert(slots.begin(), Slot{"ZZzz", {1, 2, 3}});
    const Bytes places = {'P', 'L', 'x', 'x', 0, 0, 0, 1, 9, 0, 0, 0, 0};
    Find(slots, "CXPD").payload = places;
    Find(slots, "CXCD").payload = {'C', 'O', 'x', 'x', 0, 0, 0, 0, 0, 0, 0, 0};
    slots.push_back(Slot{"CXAD", {'A', 'P', 'x', 'x', 0, 0, 0, 0, 0, 0, 0, 0}});

    DesktopContext read(false);
    Read(read, Join(slots));
    const Bytes written = Write(read);
    EXPECT_EQ(Tags(written), "CXda MWda MWal ZZzz CXPD CXWD CXAD CXSD CXRD CXse CXCD");
    std::vector<Slot> out = Slots(written);
    EXPECT_EQ(Find(out, "ZZzz").payload, Bytes({1, 2, 3}));
    // The databases write the slots they do not know after their own.
    Bytes placesWritten = {'P', 'D', 'r', 'p', 0, 0, 0, 40};
    placesWritten.resize(8 + 40, 0);
    placesWritten.insert(placesWritten.end(), places.begin(), places.end());
    EXPECT_EQ(Find(out, "CXPD").payload, placesWritten);
    EXPECT_EQ(Find(out, "CXCD").payload, Find(slots, "CXCD").payload);
    // A database slot read twice is read into the same database.
    EXPECT_EQ(Find(out, "CXAD").payload, slots.back().payload);

    DesktopContext again(false);
    Read(again, written);
    EXPECT_EQ(Write(again), written);
}

TEST(DesktopContext, SelectionRestoresOnlyWhatStillExists) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C1");
    outline["A"]->DeleteSection(false);
    std::vector<Slot> slots = Slots(Write(context));

    struct Case {
        const char* name;
        WishID wish;
        bool selected;
    };
    for (const Case& c : {Case{"Existing", outline["C"]->GetWishID(), true},
                          Case{"InsideDeletedSection", outline["B"]->GetWishID(), false},
                          Case{"Missing", 12345, false}}) {
        Find(slots, "CXse").payload = U64Bytes(c.wish, 0, 0);
        DesktopContext read(false);
        Read(read, Join(slots));
        EXPECT_EQ(bool(read.GetSelectedWish()), c.selected) << c.name;
    }
}

TEST(DesktopContext, TheSelectionSlotNamesWhatIsSelected) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B1");
    std::vector<Slot> slots = Slots(Write(context));
    // A place and an appointment that the data set does not hold.
    Find(slots, "CXse").payload = U64Bytes(0, 0x55, 0x66);

    DesktopContext read(false);
    Read(read, Join(slots));
    EXPECT_TRUE(read.GetSelection().IsEmpty());
    std::vector<Slot> written = Slots(Write(read));
    EXPECT_EQ(Find(written, "CXse").payload, U64Bytes(0, 0, 0));

    read.Select(read.FindWishByName("B"));
    written = Slots(Write(read));
    EXPECT_EQ(Find(written, "CXse").payload, U64Bytes(outline["B"]->GetWishID(), 0, 0));
}

TEST(DesktopContext, DocumentsWhoseOutlineLinksCannotBeWalkedAreRefused) {
    struct Case {
        const char* name;
        std::function<void(DesktopContext&, OutlineFixture&)> corrupt;
    };
    const auto id = [](OutlineFixture& o, const char* name) { return o[name]->GetWishID(); };
    const Case cases[] = {
        {"NextLinksCircle",
         [&](DesktopContext&, OutlineFixture& o) { o["E"]->StoreNextWishID(id(o, "A")); }},
        {"NextLinkToItself",
         [&](DesktopContext&, OutlineFixture& o) { o["C"]->StoreNextWishID(id(o, "C")); }},
        {"PreviousLinksCircle",
         [&](DesktopContext&, OutlineFixture& o) { o["A"]->StorePrevWishID(id(o, "E")); }},
        {"ParentLinksCircle",
         [&](DesktopContext&, OutlineFixture& o) { o["B"]->StoreParentID(id(o, "C")); }},
        {"NextSectionBackwards",
         [&](DesktopContext&, OutlineFixture& o) { o["D"]->StoreNextSectionID(id(o, "A")); }},
        {"MissingParent",
         [&](DesktopContext&, OutlineFixture& o) { o["C"]->StoreParentID(424242); }},
        {"MissingNext",
         [&](DesktopContext&, OutlineFixture& o) { o["A"]->StoreNextWishID(424242); }},
        {"MissingFirst", [&](DesktopContext& c, OutlineFixture&) { c.SetFirstWishID(424242); }},
        {"RecordWithoutIdentity",
         [&](DesktopContext&, OutlineFixture& o) { o["E"]->StoreWishID(0); }},
    };
    for (const Case& c : cases) {
        FixedClock clock(kNow);
        DesktopContext context(false);
        OutlineFixture outline(context, "A1 B2 C3 D2 E1");
        Wish c3 = outline["C"];
        context.Select(c3);
        c.corrupt(context, outline);
        const Bytes bytes = Write(context);
        DesktopContext read(false);
        EXPECT_THROW(Read(read, bytes), StorableObject::DataFormatError) << c.name;
    }
}

TEST(DesktopContext, DocumentDescriptionNamesMachineUserAndFile) {
    const std::string description =
        DesktopContext::GetDocumentDescription(String::UTF8("Plan.mwd")).to_utf8();
    EXPECT_EQ(description.rfind("Macintosh: ", 0), 0u) << description;
    EXPECT_NE(description.find(", user: "), std::string::npos) << description;
    EXPECT_NE(description.find(", file Plan.mwd"), std::string::npos) << description;
}

TEST(DesktopContext, RandomSourceGivesDifferentNumbers) {
    const std::uint64_t a = MWApplicationPrefs::Get().GetRandomUInt64();
    const std::uint64_t b = MWApplicationPrefs::Get().GetRandomUInt64();
    EXPECT_NE(a, b);
}
