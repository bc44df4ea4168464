// The task record: notifying setters, their stamps, undo mementos and
// broadcasts, its slots, and the plain queries.
#include "Engine/WishRecord.h"
#include "Engine/ByteIOStream.h"
#include "Engine/FixedClock.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/ActionQueue.h"
#include "Platform/CFData.h"
#include "Platform/DualChannel.h"
#include "planner/support/TestAction.h"
#include "planner/support/WishRecorder.h"
#include "storage/DesktopContext.h"
#include "storage/DesktopWishRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using MacFramework::String;
using TestSupport::TestAction;
using TestSupport::WishRecorder;

namespace {
constexpr Time kNow{221000000};

// An alias record made elsewhere: carried as it is, never resolved.
VantPlatform::FileSystemAlias ForeignAlias(std::vector<unsigned char> bytes) {
    return VantPlatform::FileSystemAlias(
        Vantrell::CFData(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

// CFEqual compares the bytes, not the references, so an alias read back from a stream equals the
// one written. It must not be given a null reference, so both aliases need to hold data.
bool SameRecord(const VantPlatform::FileSystemAlias& a, const VantPlatform::FileSystemAlias& b) {
    return CFEqual(a.AsCFData(), b.AsCFData());
}

// The order of the members matters. The clock is set before the context and the record are made,
// so both see kNow as the present. The recorder comes last, so it does not hear the record being
// created, and it is destroyed before the context whose channel it was given.
class WishRecordTest : public ::testing::Test {
protected:
    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    Wish mWish = mContext.CreateBlankWish(0);
    WishRecorder mRecorder{mContext.GetWishUIChannel()};

    // Runs the work as an undoable action; returns the number of mementos
    // it attached.
    int Perform(std::function<void()> work) {
        // The -1 remains if the action never reports a count, which keeps work that did not run
        // apart from work that attached no memento.
        int mementos = -1;
        mContext.Perform(std::make_unique<TestAction>(std::move(work), &mementos));
        return mementos;
    }
};

struct SetterCase {
    // Also the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void(WishRecord&)> set;
    // Whether a change moves the modification stamp, which also decides whether a memento is
    // attached. It is independent of broadcasts: PrevDone stamps silently, and
    // PlaceWithoutModification broadcasts without stamping.
    bool stamps;
    const char* broadcasts;
};

class WishSetterTest : public WishRecordTest, public ::testing::WithParamInterface<SetterCase> {};
} // namespace

TEST_P(WishSetterTest, ChangedValueStampsOnceAndBroadcasts) {
    // The record was created under the current stamp. Without this step a setter that stamps would
    // leave the same number as one that does not.
    mContext.IncrementCurrentModificationStamp();
    const std::uint32_t before = mWish->GetModificationStamp();
    mRecorder.Take();
    const int mementos = Perform([&] { GetParam().set(*mWish); });
    EXPECT_EQ(mWish->GetModificationStamp(),
              GetParam().stamps ? mContext.GetCurrentModificationStamp() : before);
    EXPECT_EQ(mementos, GetParam().stamps ? 1 : 0);
    EXPECT_EQ(mRecorder.Take(), GetParam().broadcasts);
    if (GetParam().stamps) {
        // The memento must bring back the old stamp, not merely exist.
        mContext.GetActionQueue().Undo();
        EXPECT_EQ(mWish->GetModificationStamp(), before);
    }
}

TEST_P(WishSetterTest, SameValueAgainDoesNothing) {
    // The graphic alias is stored, stamped and broadcast whatever its value.
    if (std::string(GetParam().name) == "GraphicAlias") {
        GTEST_SKIP();
    }
    // The first call stores the value outside any action. The stamp is then moved on and the
    // recorder emptied, so a second call that wrongly counted as a change would show in the stamp,
    // the mementos or the broadcasts.
    GetParam().set(*mWish);
    mContext.IncrementCurrentModificationStamp();
    const std::uint32_t before = mWish->GetModificationStamp();
    mRecorder.Take();
    const int mementos = Perform([&] { GetParam().set(*mWish); });
    EXPECT_EQ(mWish->GetModificationStamp(), before);
    EXPECT_EQ(mementos, 0);
    EXPECT_EQ(mRecorder.Take(), "");
}

// Each entry runs through both tests above. A new entry needs a value that differs from the blank
// record's, because setting an equal value does nothing and the expected stamp or broadcast would
// not come.
INSTANTIATE_TEST_SUITE_P(
    Setters, WishSetterTest,
    ::testing::Values(
        SetterCase{"Done", [](WishRecord& w) { w.SetWishIsDone(true); }, true, "Done"},
        SetterCase{"Name", [](WishRecord& w) { w.SetName(String::UTF8("X")); }, true,
                   "Renaming Name"},
        SetterCase{"Importance", [](WishRecord& w) { w.SetWishImportance(0.5); }, true,
                   "Importance"},
        SetterCase{"Bullet", [](WishRecord& w) { w.SetWishBulletType(kBulletCollapsed); }, false,
                   ""},
        SetterCase{"Place", [](WishRecord& w) { w.SetWishPlaceID(7); }, true, "Place"},
        SetterCase{"PlaceWithoutModification",
                   [](WishRecord& w) { w.SetWishPlaceIDWithoutModification(7); }, false, "Place"},
        SetterCase{"Notes", [](WishRecord& w) { w.SetNotes(String::UTF8("n")); }, true, "Notes"},
        SetterCase{"Period", [](WishRecord& w) { w.SetWishPeriod(60); }, true, "Period"},
        SetterCase{"LeadTime", [](WishRecord& w) { w.SetWishLeadTime(60); }, true, "LeadTime"},
        SetterCase{"ScheduledTimeUnscheduled",
                   [](WishRecord& w) { w.SetWishScheduledTime(Time(5000)); }, false, "Schedule"},
        SetterCase{"LastDone", [](WishRecord& w) { w.SetWishLastDone(Time(5000)); }, true,
                   "LastDone"},
        SetterCase{"PrevDone", [](WishRecord& w) { w.SetWishPrevDone(Time(5000)); }, true, ""},
        SetterCase{"Credits", [](WishRecord& w) { w.SetWishCredits(Credits(2.0, kNow)); }, true,
                   ""},
        SetterCase{"PrevCredits", [](WishRecord& w) { w.SetWishPrevCredits(Credits(2.0, kNow)); },
                   true, ""},
        SetterCase{"DesiredCredits", [](WishRecord& w) { w.SetDesiredCredits(3.0); }, true, ""},
        SetterCase{"CreditIncrement", [](WishRecord& w) { w.SetCreditIncrement(2.0); }, true,
                   "Effort"},
        SetterCase{"DueFlag", [](WishRecord& w) { w.SetDueFlag(kDueFlagSkipped); }, false,
                   "DueFlag"},
        SetterCase{"Staged", [](WishRecord& w) { w.SetWishIsStaged(true); }, true, "Staged"},
        SetterCase{"Hue", [](WishRecord& w) { w.SetHue(1234); }, true, "Hue"},
        SetterCase{"HueIsUserDefined", [](WishRecord& w) { w.SetHueIsUserDefined(true); }, true,
                   ""},
        SetterCase{"GraphicAlias",
                   [](WishRecord& w) {
                       w.SetGraphicAlias(ForeignAlias({1, 2, 3}));
                   },
                   true, "GraphicAlias"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WishRecordTest, OneStampMementoPerRecordPerAction) {
    const Wish other = mContext.CreateBlankWish(0);
    // Both records now carry an older stamp. The first setter moves mWish to the current one and
    // attaches the memento; the next two find it already current and attach none.
    mContext.IncrementCurrentModificationStamp();
    EXPECT_EQ(Perform([&] {
                  mWish->SetName(String::UTF8("a"));
                  mWish->SetNotes(String::UTF8("b"));
                  mWish->SetWishImportance(0.25);
              }),
              1);
    // A second action, but the current stamp has not moved: mWish already carries it, so the
    // single memento is other's.
    EXPECT_EQ(Perform([&] {
                  mWish->SetName(String::UTF8("c"));
                  other->SetName(String::UTF8("d"));
              }),
              1);
    // With a new current stamp both records are out of date again, so the same kind of action now
    // attaches two mementos.
    mContext.IncrementCurrentModificationStamp();
    EXPECT_EQ(Perform([&] {
                  mWish->SetName(String::UTF8("e"));
                  other->SetName(String::UTF8("f"));
              }),
              2);
}

TEST_F(WishRecordTest, ScheduledTimeStampsOnlyADueDateTask) {
    // The type is set before the stamp moves on, so its own stamping cannot be mistaken for that
    // of the scheduled time.
    mWish->SetWishScheduleType(kScheduleByDueDate);
    mContext.IncrementCurrentModificationStamp();
    mWish->SetWishScheduledTime(Time(6000));
    EXPECT_EQ(mWish->GetModificationStamp(), mContext.GetCurrentModificationStamp());
}

TEST_F(WishRecordTest, ScheduleTypeSetsTheScheduledTime) {
    mWish->SetWishScheduledTime(Time(1000));
    // A routine task that was never done is scheduled for the present, whatever time it held
    // before.
    mWish->SetWishScheduleType(kScheduleRoutinely);
    EXPECT_EQ(mWish->GetScheduledTime(), kNow);
    // Back to no schedule first, so that choosing the routine type again is a change and computes
    // the time anew. It must come from the last time done plus the period, 200000000 + 720 =
    // 200000720, and not from the 1000 stored here.
    mWish->SetWishScheduleType(kScheduleNone);
    mWish->SetWishScheduledTime(Time(1000));
    mWish->SetWishLastDone(Time(200000000));
    mWish->SetWishPeriod(720);
    mWish->SetWishScheduleType(kScheduleRoutinely);
    EXPECT_EQ(mWish->GetScheduledTime(), Time(200000720));
    // Dropping the schedule resets the time to the present instead of leaving the routine's last
    // result behind.
    mWish->SetWishScheduleType(kScheduleNone);
    EXPECT_EQ(mWish->GetScheduledTime(), kNow);
    // A calendar task without appointments has no next occurrence.
    mWish->SetWishScheduleType(kScheduleByCalendar);
    EXPECT_EQ(mWish->GetScheduledTime(), Time());
}

TEST_F(WishRecordTest, BulletOfAParentIsKept) {
    mWish->SetWishHasChildren();
    EXPECT_EQ(mWish->GetBulletType(), kBulletCollapsed);
    mWish->SetWishBulletType(kBulletExpanded);
    // Being told again that it has children must not collapse a task the user has expanded. Only
    // losing its children resets the bullet.
    mWish->SetWishHasChildren();
    EXPECT_EQ(mWish->GetBulletType(), kBulletExpanded);
    mWish->SetWishNoChildren();
    EXPECT_EQ(mWish->GetBulletType(), kBulletNoChildren);
}

TEST_F(WishRecordTest, SyncStatus) {
    struct Case {
        RecordExistence existence;
        std::uint32_t stamp;
        int status;
    };
    // The record is made under stamp 1 and renamed under stamp 2. Each status is the sum of two
    // parts: 4 for existing, 16 for archived or 8 for the other states, plus 1 if the record's
    // stamp is newer than the one given, or 2 if not. An archived record asked about stamp 1 thus
    // gives 16 + 1 = 17.
    mContext.IncrementCurrentModificationStamp();
    mWish->SetName(String::UTF8("stamped 2"));
    for (const Case& c :
         {Case{kRecordExists, 2, 6}, Case{kRecordExists, 1, 5}, Case{kRecordArchived, 2, 18},
          Case{kRecordArchived, 1, 17}, Case{kRecordDeleted, 2, 10}, Case{kRecordDestroyed, 2, 10},
          Case{kRecordAnnotation, 2, 10}, Case{kRecordAnnotation, 1, 9}}) {
        mWish->StoreRecordExistence(c.existence);
        EXPECT_EQ(mWish->GetSyncStatus(c.stamp), c.status) << c.existence << " " << c.stamp;
    }
    // Renaming moved only the ordinary stamp. The structural one is still 1, newer than 0 but not
    // than 1. The loop left the record as an annotation, yet the structural status still uses the
    // 4 of an existing one.
    EXPECT_EQ(mWish->GetStructuralSyncStatus(0), 5);
    EXPECT_EQ(mWish->GetStructuralSyncStatus(1), 6);
}

TEST_F(WishRecordTest, CopyDataFromCopiesTheDueDateOnly) {
    const Wish source = mContext.CreateBlankWish(0);
    source->SetName(String::UTF8("source"));
    source->SetHue(999);
    source->SetWishScheduleType(kScheduleByCalendar);
    mWish->SetWishScheduleType(kScheduleByDueDate);
    mWish->SetWishScheduledTime(Time(777));
    mWish->SetWishBulletType(kBulletExpanded);
    mWish->CopyDataFrom(source);
    EXPECT_EQ(mWish->GetName(), String::UTF8("source"));
    EXPECT_EQ(mWish->GetHue(), 999);
    EXPECT_EQ(mWish->GetScheduleType(), kScheduleByCalendar);
    // The bullet is not part of the copied data: the target stays expanded although the source
    // never was.
    EXPECT_EQ(mWish->GetBulletType(), kBulletExpanded);

    // Once the source is a due date task, its scheduled time is copied as well.
    source->SetWishScheduleType(kScheduleByDueDate);
    source->SetWishScheduledTime(Time(888));
    mWish->CopyDataFrom(source);
    EXPECT_EQ(mWish->GetScheduledTime(), Time(888));
}

TEST_F(WishRecordTest, ReplacingAPlaceIsUndoable) {
    mWish->SetWishPlaceID(10);
    Perform([&] { mWish->ReplaceReferencesToPlace(10, 20); });
    EXPECT_EQ(mWish->GetPlaceID(), 20u);
    mContext.GetActionQueue().Undo();
    EXPECT_EQ(mWish->GetPlaceID(), 10u);
    // The task is at place 10, so replacing 11 must leave it alone; only a matching place is
    // changed.
    mWish->ReplaceReferencesToPlace(11, 30);
    EXPECT_EQ(mWish->GetPlaceID(), 10u);
}

namespace {
// The record's slots, as written.
std::vector<unsigned char> WriteRecord(WishRecord& wish) {
    VectorOutputStream stream;
    wish.Write(stream);
    return stream.GetData();
}

Wish ReadRecord(DesktopContext& context, const std::vector<unsigned char>& bytes) {
    ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return DesktopWishRecord::New(context, stream);
}

// Reads the most significant byte first: 00 00 01 02 gives 258. The casts come before the shifts
// because a byte of 0x80 or more, promoted to int, would run into the sign bit. The caller must
// make sure that four bytes are there.
std::uint32_t ReadU32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The slots with the first one's ('WIda') payload shortened by cut bytes.
std::vector<unsigned char> CutFirstSlot(const std::vector<unsigned char>& bytes,
                                        std::uint32_t cut) {
    // The tag takes bytes 0 to 3, the length 4 to 7, and the payload starts at 8. The cut must not
    // exceed the length, or the unsigned subtraction wraps around. With a length of 162 and a cut
    // of 5, the new length is 157, bytes 8 to 164 are kept, and copying goes on at 170, where the
    // next slot starts.
    const std::uint32_t length = ReadU32(bytes, 4);
    std::vector<unsigned char> result(bytes.begin(), bytes.begin() + 4);
    const std::uint32_t shorter = length - cut;
    for (int shift = 24; shift >= 0; shift -= 8) {
        result.push_back(static_cast<unsigned char>(shorter >> shift));
    }
    result.insert(result.end(), bytes.begin() + 8, bytes.begin() + 8 + shorter);
    result.insert(result.end(), bytes.begin() + 8 + length, bytes.end());
    return result;
}
} // namespace

TEST_F(WishRecordTest, SlotsKeepEveryField) {
    // The last character lies outside the basic plane and takes two UTF-16 units, so a length
    // counted in characters would come out short.
    mWish->SetName(String::UTF8("Write the report \xF0\x9F\x93\x9D"));
    mWish->SetNotes(String::UTF8("two\nlines"));
    mWish->SetWishImportance(0.75);
    mWish->SetWishIsStaged(true);
    mWish->SetWishScheduleType(kScheduleByDueDate);
    mWish->SetWishDueDate(Time(220000000), true);
    mWish->SetWishLastDone(Time(219000000));
    mWish->SetWishPrevDone(Time(218000000));
    mWish->SetWishLeadTime(120);
    mWish->SetWishPeriod(10080);
    mWish->SetWishPlaceID(0x1122334455667788ull);
    mWish->SetWishCredits(Credits(1.25, Time(219000000)));
    mWish->SetWishPrevCredits(Credits(0.5, Time(218000000)));
    mWish->SetDesiredCredits(2.5);
    mWish->SetCreditIncrement(3.0);
    mWish->SetHue(4321);
    mWish->SetHueIsUserDefined(true);
    mWish->SetGraphicAlias(ForeignAlias({9, 8, 7}));
    mWish->SetDueFlag(kDueFlagPostponed);
    mWish->SetWishBulletType(kBulletExpanded);
    mWish->SetDeletionStamp(7);
    mWish->StoreContextID(99);
    mWish->StoreStructuralModificationStamp(5);

    const std::vector<unsigned char> bytes = WriteRecord(*mWish);
    // 127 fixed bytes, two counts, the UTF-16 units, stamp and existence,
    // the four trailing fields and the due date's form.
    const std::uint32_t units = mWish->GetName().size() + mWish->GetNotes().size();
    EXPECT_EQ(ReadU32(bytes, 0), std::uint32_t('WIda'));
    // The name has 19 units and the notes 9, so the payload is 127 + 8 + 56 + 6 + 20 + 1 = 218
    // bytes.
    EXPECT_EQ(ReadU32(bytes, 4), 127 + 8 + 2 * units + 6 + 20 + 1);

    const Wish copy = ReadRecord(mContext, bytes);
    // Writing the copy again compares the whole record at once. The getters below check values
    // directly, which would reveal a field that is never written and so could not make the bytes
    // differ.
    EXPECT_EQ(WriteRecord(*copy), bytes);
    EXPECT_EQ(copy->GetName(), mWish->GetName());
    EXPECT_EQ(copy->GetCredits(), mWish->GetCredits());
    EXPECT_TRUE(SameRecord(copy->GetGraphicAlias(), mWish->GetGraphicAlias()));
    EXPECT_EQ(copy->GetDueFlag(), kDueFlagPostponed);
    EXPECT_EQ(copy->GetDueForm(), kDueFormDay);
    EXPECT_EQ(copy->GetContextID(), 99u);
}

TEST_F(WishRecordTest, ShortDataSlotReadsOptionalFieldsWithDefaults) {
    mContext.IncrementCurrentModificationStamp();
    mWish->SetDeletionStamp(7);
    mWish->StoreContextID(99);
    // Zero is a value the defaults cannot give here: a missing structural or creation stamp reads
    // as the current one, which is above zero by then.
    mWish->StoreStructuralModificationStamp(0);
    mWish->StoreCreationStamp(0);
    mWish->StoreScheduleType(kScheduleByDueDate);
    mWish->StoreDueForm(kDueFormTime);
    const std::vector<unsigned char> bytes = WriteRecord(*mWish);
    // Moves the current stamp past the one the record was written under, so a default taken at
    // reading differs from anything in the bytes.
    mContext.IncrementCurrentModificationStamp();
    const std::uint32_t current = mContext.GetCurrentModificationStamp();

    struct Case {
        std::uint32_t cut;
        std::uint32_t creation;
        std::uint32_t deletion;
        ContextID owner;
        std::uint32_t structural;
        DueForm form;
    };
    // Each cut drops one more field from the end: the due form (1 byte), the structural stamp (4),
    // the owner (8), the deletion stamp (4) and the creation stamp (4), which add up to 1, 5, 13,
    // 17 and 21. Fields before the cut must keep their written values.
    for (const Case& c :
         {Case{0, 0, 7, 99, 0, kDueFormTime}, Case{1, 0, 7, 99, 0, kDueFormUnstated},
          Case{5, 0, 7, 99, current, kDueFormUnstated},
          Case{13, 0, 7, 0, current, kDueFormUnstated},
          Case{17, 0, 0, 0, current, kDueFormUnstated},
          Case{21, current, 0, 0, current, kDueFormUnstated}}) {
        const Wish read = ReadRecord(mContext, CutFirstSlot(bytes, c.cut));
        EXPECT_EQ(read->GetCreationStamp(), c.creation) << c.cut;
        EXPECT_EQ(read->GetDeletionStamp(), c.deletion) << c.cut;
        EXPECT_EQ(read->GetContextID(), c.owner) << c.cut;
        EXPECT_EQ(read->GetStructuralModificationStamp(), c.structural) << c.cut;
        EXPECT_EQ(read->GetDueForm(), c.form) << c.cut;
        EXPECT_EQ(read->GetWishID(), mWish->GetWishID());
    }
}

TEST_F(WishRecordTest, ReadingARoutineTaskRecomputesItsSchedule) {
    mWish->SetWishLastDone(Time(200000000));
    mWish->SetWishScheduleType(kScheduleRoutinely);
    // Plants a wrong time after the type has computed the right one, so the bytes carry 5. Reading
    // must ignore it and work out 200000000 + 1440, the period a blank record starts with.
    mWish->StoreScheduledTime(Time(5));
    const Wish read = ReadRecord(mContext, WriteRecord(*mWish));
    EXPECT_EQ(read->GetScheduledTime(), Time(200001440));
}

TEST_F(WishRecordTest, DataSlotTooShortForItsFieldsIsRefused) {
    const std::vector<unsigned char> bytes = WriteRecord(*mWish);
    const std::uint32_t length = ReadU32(bytes, 4);
    // Leaves exactly 100 bytes, fewer than the 127 fixed ones. The length field is rewritten to
    // match, so it is the missing fields that are refused, not a broken slot; unlike the trailing
    // fields, these have no defaults.
    EXPECT_THROW(ReadRecord(mContext, CutFirstSlot(bytes, length - 100)),
                 StorableObject::DataFormatError);
}
