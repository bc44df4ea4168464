// The desktop data set: its slot stream, documents written and read back,
// slots it carries unread, the selection it restores, the damaged documents
// it repairs on reading and the ones it refuses.
#include "storage/DesktopContext.h"
#include "Engine/AppointmentEnumerator.h"
#include "Engine/ByteIOStream.h"
#include "Engine/FixedClock.h"
#include "Engine/MWApplicationPrefs.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/ScriptedChecker.h"
#include "storage/DesktopWishDatabase.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using MacFramework::String;
using TestSupport::DescribeOutline;
using TestSupport::LinkProblems;
using TestSupport::OutlineFixture;
using TestSupport::ScriptedChecker;

namespace {
// Each FixedClock here starts at this time, so documents compared within a test don't differ by
// the moment they were made.
constexpr Time kNow{221000000};
using Bytes = std::vector<unsigned char>;

Bytes Write(DesktopContext& context) {
    VectorOutputStream stream;
    context.Write(stream);
    return stream.GetData();
}

// Fills a data set the caller made, so that a test can pass a CheckedOnRead with its answers
// already set, and lets what reading throws through to the test.
void Read(DesktopContext& context, const Bytes& bytes) {
    ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    context.Read(stream);
}

// High byte first, as the slot stream stores numbers: 0, 0, 0, 40 gives 40. All four bytes from
// the position on must exist.
std::uint32_t U32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The payload leaves out the eight bytes of tag and length; Join works out the length again from
// its size.
struct Slot {
    std::string tag;
    Bytes payload;
};

// The top-level slots of an object.
std::vector<Slot> Slots(const Bytes& bytes) {
    std::vector<Slot> slots;
    // A zero tag ends an object, so the bytes must hold one. An empty object is just those four
    // zero bytes and gives no slots.
    for (std::size_t at = 0; U32(bytes, at) != 0;) {
        const std::uint32_t tag = U32(bytes, at);
        const std::uint32_t length = U32(bytes, at + 4);
        std::string name;
        // Takes the tag's bytes from the highest down, which gives the characters in the order
        // they stand in the stream.
        for (int shift = 24; shift >= 0; shift -= 8) {
            name += static_cast<char>(tag >> shift);
        }
        slots.push_back({name, Bytes(bytes.begin() + at + 8, bytes.begin() + at + 8 + length)});
        at += 8 + length;
    }
    return slots;
}

// Names the top level only. A database's payload is an object of its own, so its inner tags are
// seen by passing that payload.
std::string Tags(const Bytes& bytes) {
    std::string tags;
    for (const Slot& slot : Slots(bytes)) {
        tags += (tags.empty() ? "" : " ") + slot.tag;
    }
    return tags;
}

// The reverse of Slots: a test takes a document apart, changes, adds or moves slots, and joins
// them again. Lengths follow the payloads, so a replacement may have another size, and the zero
// tag that Slots stops at is put back.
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

// Builds a payload for CXse, which names the selected task, place and appointment in this order,
// with 0 for none.
Bytes U64Bytes(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    VectorOutputStream stream;
    stream << a << b << c;
    return stream.GetData();
}

// Gives the first slot with the tag, as a reference into the vector that lasts only until slots
// are added or removed. A missing tag fails the test but still returns the first slot, so the
// vector must not be empty.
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
    // Three IDs of eight bytes, all 0: nothing is selected.
    EXPECT_EQ(Find(slots, "CXse").payload, Bytes(24, 0));
    for (const char* empty : {"CXAD", "CXRD", "CXCD"}) {
        // Four zero bytes are the end mark alone, so these databases write no slot of their own
        // while they are empty.
        EXPECT_EQ(Find(slots, empty).payload, Bytes(4, 0)) << empty;
    }
    // The places, tasks and sync databases write slots of their own even in a new data set.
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
    // Deleted and archived tasks stay in the document as records; the outline read back shows them
    // with a minus and a tilde.
    outline["Kitchen"]->DeleteSection(true);
    outline["Mail"]->ArchiveSection(false);
    outline["Work"]->SetHueIsUserDefined(true);
    outline["Work"]->SetHue(1000);
    context.IncrementCurrentModificationStamp();
    context.AddAnnotation(outline["Mow"].Get(), 0x0102030405060708ull);
    context.LookupSyncInfo(77)->UpdateStamps(1, 5);
    // The second lookup of 77 has to find the record the first one gave, or the stamps and the
    // description would end up on different records.
    context.LookupSyncInfo(77)->SetRemoteDescription(String::UTF8("phone"));
    context.SetCreditHalfLife(10080, 2);
    context.SetRemindersOn(true);
    context.Select(outline["Report"]);

    const Bytes first = Write(context);
    DesktopContext read(false);
    Read(read, first);
    // Covers every field that is written, without naming it. The checks after it catch what a
    // matching gap in writing and reading would hide, as both documents would then lack the same
    // thing.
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
    // An object with one unknown slot: tag PLxx, length 1, the byte 9, then the end mark, 13 bytes
    // in all.
    const Bytes places = {'P', 'L', 'x', 'x', 0, 0, 0, 1, 9, 0, 0, 0, 0};
    Find(slots, "CXPD").payload = places;
    Find(slots, "CXCD").payload = {'C', 'O', 'x', 'x', 0, 0, 0, 0, 0, 0, 0, 0};
    // The document now has two CXAD slots, the empty one it was written with and this one at the
    // very end, after CXCD.
    slots.push_back(Slot{"CXAD", {'A', 'P', 'x', 'x', 0, 0, 0, 0, 0, 0, 0, 0}});

    DesktopContext read(false);
    Read(read, Join(slots));
    const Bytes written = Write(read);
    // ZZzz was read first but is written after the data set's own three leading slots and before
    // the databases. CXAD appears once, although it was read twice.
    EXPECT_EQ(Tags(written), "CXda MWda MWal ZZzz CXPD CXWD CXAD CXSD CXRD CXse CXCD");
    std::vector<Slot> out = Slots(written);
    EXPECT_EQ(Find(out, "ZZzz").payload, Bytes({1, 2, 3}));
    // The databases write the slots they do not know after their own.
    Bytes placesWritten = {'P', 'D', 'r', 'p', 0, 0, 0, 40};
    // The eight bytes above are the header of PDrp with its length, 40. Growing to 48 adds a
    // payload of 40 zeros, and the 13 bytes of the unknown slot and end mark follow, 61 in all.
    placesWritten.resize(8 + 40, 0);
    placesWritten.insert(placesWritten.end(), places.begin(), places.end());
    EXPECT_EQ(Find(out, "CXPD").payload, placesWritten);
    // With no completions the database has no slot of its own to put first, so its payload comes
    // back byte for byte.
    EXPECT_EQ(Find(out, "CXCD").payload, Find(slots, "CXCD").payload);
    // A database slot read twice is read into the same database.
    EXPECT_EQ(Find(out, "CXAD").payload, slots.back().payload);

    DesktopContext again(false);
    Read(again, written);
    // The first pass moved ZZzz and merged the two CXAD slots. A second pass must change nothing
    // more, or a document would shift each time it is saved.
    EXPECT_EQ(Write(again), written);
}

TEST(DesktopContext, SelectionRestoresOnlyWhatStillExists) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C1");
    // Takes B along, which lies inside A, and leaves C, a section of its own on the first level.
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
        // Overwrites the slot the case before has set, so each document names one task and neither
        // place nor appointment.
        Find(slots, "CXse").payload = U64Bytes(c.wish, 0, 0);
        DesktopContext read(false);
        Read(read, Join(slots));
        // An ID that names no task leaves the selection empty and doesn't stop the document from
        // loading.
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
    // IDs that could not be resolved are dropped, unlike unknown slots, which are carried along
    // and written again.
    EXPECT_EQ(Find(written, "CXse").payload, U64Bytes(0, 0, 0));

    read.Select(read.FindWishByName("B"));
    written = Slots(Write(read));
    // The ID comes from the first data set's outline: tasks keep their IDs through writing and
    // reading. The other two numbers stay 0 for a selected task.
    EXPECT_EQ(Find(written, "CXse").payload, U64Bytes(outline["B"]->GetWishID(), 0, 0));
}

namespace {
// A data set that checks what it reads with a scripted checker, as a
// document with its own checker does.
class CheckedOnRead : public DesktopContext {
public:
    CheckedOnRead()
        : DesktopContext(false) {}
    // Public, as a test sets its answers before reading and asks for the problems afterwards.
    // Without set answers the repairs are made.
    ScriptedChecker mChecker;

protected:
    // Runs while the data set is being read and takes the place of its own check, so the problems
    // found go to the scripted checker.
    void SanityCheckReadData() override { SanityCheck(mChecker); }
};
} // namespace

// A document whose outline or task fields were damaged loads, repaired by
// the check at opening, with its messages; the selection it names is
// restored.
TEST(DesktopContext, DamagedDocumentsLoadRepaired) {
    // Each case damages a sound outline and lists the problems in the order the check reports
    // them. Repeats count: two tasks with a wrong level give the same message twice.
    struct Case {
        const char* name;
        std::function<void(DesktopContext&, OutlineFixture&)> corrupt;
        const char* problems;
    };
    // The cases damage links through the Store methods, which put a bad value where the check on
    // reading has to find it. IDs are looked up by name at that moment, as each case builds its
    // own outline.
    const auto id = [](OutlineFixture& o, const char* name) { return o[name]->GetWishID(); };
    const Case cases[] = {
        {"NextLinksCircle",
         [&](DesktopContext&, OutlineFixture& o) { o["E"]->StoreNextWishID(id(o, "A")); },
         "Circular next links; Incorrect next link"},
        {"NextLinkToItself",
         [&](DesktopContext&, OutlineFixture& o) { o["C"]->StoreNextWishID(id(o, "C")); },
         "Circular next links; Tasks missing from next chain; Incorrect next link"},
        {"PreviousLinksCircle",
         [&](DesktopContext&, OutlineFixture& o) { o["A"]->StorePrevWishID(id(o, "E")); },
         "Incorrect prev link"},
        {"NextAndPreviousDisagree",
         [&](DesktopContext&, OutlineFixture& o) { o["D"]->StorePrevWishID(id(o, "A")); },
         "Incorrect prev link"},
        {"ParentLinksCircle",
         [&](DesktopContext&, OutlineFixture& o) { o["B"]->StoreParentID(id(o, "C")); },
         "Parent links are circular; Incorrect task level; Incorrect task level; "
         "Incorrect next link; Incorrect prev link; Incorrect next link; Incorrect prev link; "
         "Incorrect next link; Incorrect prev link; Incorrect next section link; "
         "Incorrect next section link; Incorrect next section link; Incorrect next section link"},
        {"LoopOfNextAndParentLinks",
         [&](DesktopContext&, OutlineFixture& o) {
             // Two loops that share tasks. The next links run B, C, D, E and back to B, and the
             // parent links from A to C, B and back to A. A walk that follows either kind would
             // not end.
             o["E"]->StoreNextWishID(id(o, "B"));
             o["A"]->StoreParentID(id(o, "C"));
         },
         "Parent links are circular; Circular next links; Incorrect next link"},
        {"NextSectionBackwards",
         [&](DesktopContext&, OutlineFixture& o) { o["D"]->StoreNextSectionID(id(o, "A")); },
         "Incorrect next section link"},
        {"MissingParent",
         [&](DesktopContext&, OutlineFixture& o) { o["C"]->StoreParentID(424242); },
         "Invalid parent link; Incorrect task level; Incorrect next link; Incorrect prev link; "
         "Incorrect next link; Incorrect prev link; Incorrect next link; Incorrect prev link; "
         "Incorrect next section link; Incorrect next section link; "
         "Incorrect next section link"},
        {"MissingNext",
         [&](DesktopContext&, OutlineFixture& o) { o["A"]->StoreNextWishID(424242); },
         "Invalid next link; Tasks missing from next chain; Incorrect next link"},
        {"MissingFirst", [&](DesktopContext& c, OutlineFixture&) { c.SetFirstWishID(424242); },
         "Invalid first link; Tasks missing from next chain; Incorrect first link"},
        {"LowestLevel", [&](DesktopContext&, OutlineFixture& o) { o["C"]->StoreLevel(-32768); },
         "Incorrect task level"},
        {"ImportanceNotANumber",
         [&](DesktopContext&, OutlineFixture& o) {
             // Every ordered comparison with NaN is false, so a test for being too small or too
             // large would let it pass.
             o["C"]->StoreImportance(std::numeric_limits<double>::quiet_NaN());
         },
         "Task importance invalid."},
        {"ImportanceMinusInfinity",
         [&](DesktopContext&, OutlineFixture& o) {
             // Unlike NaN, infinity does compare, and lies below any finite lower bound.
             o["C"]->StoreImportance(-std::numeric_limits<double>::infinity());
         },
         "Task importance invalid."},
        {"ScheduleTypeOutOfRange",
         [&](DesktopContext&, OutlineFixture& o) {
             o["C"]->StoreScheduleType(static_cast<ScheduleType>(0xFFFF));
         },
         "Task schedule type invalid."},
        {"PlaceThatDoesNotExist",
         [&](DesktopContext&, OutlineFixture& o) { o["C"]->StorePlaceID(424242); },
         "Task refers to non-existent place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedClock clock(kNow);
        DesktopContext context(false);
        OutlineFixture outline(context, "A1 B2 C3 D2 E1");
        // C is selected in every case, also where C is the damaged task, and before the damage is
        // done, so that the written document names it.
        context.Select(outline["C"]);
        c.corrupt(context, outline);
        const Bytes bytes = Write(context);

        CheckedOnRead checked;
        Read(checked, bytes);
        // Compares the whole text, so a problem too many, one missing or another order fails the
        // case as well.
        EXPECT_EQ(checked.mChecker.ProblemText(), c.problems);
        EXPECT_EQ(LinkProblems(checked), "");
        // A repair may move a task or relink it but must not lose one: all five are still there.
        EXPECT_EQ(checked.CountWishes(), 5u);
        EXPECT_EQ(checked.GetSelectedWish().GetWishID(), outline["C"]->GetWishID());

        // The data set's own check repairs the same way.
        DesktopContext read(false);
        Read(read, bytes);
        EXPECT_EQ(LinkProblems(read), "");
        // Equal bytes mean the same repair in every written field, not just links that happen to
        // be sound in both.
        EXPECT_EQ(Write(read), Write(checked));
    }
}

// Only what no repair can make walkable is refused: a cycle whose repair
// the checker declined. A declined link to a missing task is walkable and
// loads. A record without an ID, which no link can name, and records that
// share one take new ones as they are read, and the check places them: the
// document holds every task, and no longer what its file does.
TEST(DesktopContext, DocumentsThatCannotBeWalkedAreRefused) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C3 D2 E1");
    const WishID e = outline["E"]->GetWishID();
    const WishID d = outline["D"]->GetWishID();
    const Context::Appointment event = context.CreateAppointment(e, kNow, true, 0);
    // Task and event both get 0, so the event still refers to the task, but by an ID that names
    // none.
    outline["E"]->StoreWishID(0);
    event->StoreWishID(0);
    const Bytes withoutIdentity = Write(context);
    // Now E bears the ID of D, while the event names E's former ID, which no task in this document
    // has.
    outline["E"]->StoreWishID(d);
    event->StoreWishID(e);
    const Bytes twice = Write(context);
    // Both documents are already written; this only gives the outline in memory its distinct IDs
    // back.
    outline["E"]->StoreWishID(e);
    for (const auto& [name, bytes] : {std::pair{"without an ID", &withoutIdentity},
                                      std::pair{"under the ID of another", &twice}}) {
        SCOPED_TRACE(name);
        DesktopContext read(false);
        Read(read, *bytes);
        EXPECT_EQ(LinkProblems(read), "");
        EXPECT_EQ(read.CountWishes(), 5u);
        for (const char* task : {"A", "B", "C", "D", "E"}) {
            ASSERT_TRUE(read.FindWishByName(task)) << task;
        }
        // Had the two kept one ID, a lookup by ID could reach only one of them.
        EXPECT_NE(read.FindWishByName("D")->GetWishID(), read.FindWishByName("E")->GetWishID());
        EXPECT_TRUE(read.OutlineRepairedOnRead());
    }
    {
        // The task without an ID keeps its event.
        DesktopContext read(false);
        // E has a new ID by now. Finding the event under it shows that the event's reference was
        // changed along with the task.
        Read(read, withoutIdentity);
        const auto events = read.AppointmentsForWish(read.FindWishByName("E")->GetWishID());
        EXPECT_TRUE(events->IsValid());
    }

    DesktopContext circle(false);
    OutlineFixture circular(circle, "A1 B2 C3 D2 E1");
    // The last task leads back to the first, so the next chain has no end.
    circular["E"]->StoreNextWishID(circular["A"]->GetWishID());
    {
        CheckedOnRead read;
        // Has to come before reading, as the check asks its questions while the document is read.
        read.mChecker.AnswerAll(false);
        EXPECT_THROW(Read(read, Write(circle)), StorableObject::DataFormatError);
    }

    DesktopContext missing(false);
    OutlineFixture missingNext(missing, "A1 B2 C3 D2 E1");
    // E is the last task, so the chain passes all five before it meets the missing one. That is
    // why only the link is reported, and no tasks missing from the chain as when A's link is
    // broken.
    missingNext["E"]->StoreNextWishID(424242);
    CheckedOnRead read;
    read.mChecker.AnswerAll(false);
    Read(read, Write(missing));
    EXPECT_EQ(read.mChecker.ProblemText(), "Invalid next link");
    // The bad link is still there, as its repair was declined, and a walk ends at it as at the end
    // of the outline.
    EXPECT_EQ(DescribeOutline(read), "A1 B2 C3 D2 E1");
}

TEST(DesktopContext, DocumentDescriptionNamesMachineUserAndFile) {
    const std::string description =
        DesktopContext::GetDocumentDescription(String::UTF8("Plan.mwd")).to_utf8();
    // A backward search from position 0 can match only at the start, so this tests the beginning.
    // Machine and user name differ from one computer to the next, so only the fixed text around
    // them is compared.
    EXPECT_EQ(description.rfind("Macintosh: ", 0), 0u) << description;
    EXPECT_NE(description.find(", user: "), std::string::npos) << description;
    EXPECT_NE(description.find(", file Plan.mwd"), std::string::npos) << description;
}

// Two equal draws from a uniform 64-bit source have odds of one in 2 to the 64th, so a failure
// here points to the source and not to chance.
TEST(DesktopContext, RandomSourceGivesDifferentNumbers) {
    const std::uint64_t a = MWApplicationPrefs::Get().GetRandomUInt64();
    const std::uint64_t b = MWApplicationPrefs::Get().GetRandomUInt64();
    EXPECT_NE(a, b);
}

// Numbers come from a pool refilled many times over here: none repeats.
TEST(DesktopContext, RandomSourceRepeatsNoNumberAcrossRefills) {
    std::set<std::uint64_t> drawn;
    for (int i = 0; i < 1000; ++i) {
        drawn.insert(MWApplicationPrefs::Get().GetRandomUInt64());
    }
    // The set drops repeats, so a single one among the 1000 draws would leave 999.
    EXPECT_EQ(drawn.size(), 1000u);
}

// A forked child must not hand out the numbers its parent's pool still
// holds: records made in both would share identities.
TEST(DesktopContext, ForkedChildDrawsOtherNumbersThanItsParent) {
    // Drawing before the fork leaves a filled pool for both processes to inherit; without it each
    // might fill its own and the test would show nothing.
    MWApplicationPrefs::Get().GetRandomUInt64(); // the pool is now partly used
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    std::array<std::uint64_t, 4> child{};
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    // The child only draws its numbers and sends them. The comparison happens in the parent, as a
    // failure recorded in the child would be lost with it.
    if (pid == 0) {
        for (std::uint64_t& number : child) {
            number = MWApplicationPrefs::Get().GetRandomUInt64();
        }
        const bool sent =
            write(channel[1], child.data(), sizeof child) == static_cast<ssize_t>(sizeof child);
        // Leaves at once, without exit handlers or flushing output buffers copied from the parent.
        // Returning instead would run the remaining tests a second time in the child.
        _exit(sent ? 0 : 1);
    }
    // The parent must give up its own writing end, or reading would wait forever if the child
    // ended without sending: a pipe reports its end only once no writer is left.
    close(channel[1]);
    std::size_t received = 0;
    while (received < sizeof child) {
        // A read may bring fewer than the 32 bytes, so each goes on where the last one stopped. An
        // end or an error leaves the loop, and the count is checked below.
        const ssize_t got = read(channel[0], reinterpret_cast<char*>(child.data()) + received,
                                 sizeof child - received);
        if (got <= 0) {
            break;
        }
        received += static_cast<std::size_t>(got);
    }
    close(channel[0]);
    int status = 0;
    // Collects the child, so that it doesn't remain as a zombie, and gets the status that tells
    // whether all numbers were sent.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(received, sizeof child);
    // The parent draws as many as the child did. Had both used the same inherited pool, these
    // would be the very same four numbers.
    const std::set<std::uint64_t> parent = {
        MWApplicationPrefs::Get().GetRandomUInt64(), MWApplicationPrefs::Get().GetRandomUInt64(),
        MWApplicationPrefs::Get().GetRandomUInt64(), MWApplicationPrefs::Get().GetRandomUInt64()};
    for (const std::uint64_t number : child) {
        EXPECT_EQ(parent.count(number), 0u);
    }
}
