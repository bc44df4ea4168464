/*
 * Checks how a single place record reacts to changes: which ones stamp it and broadcast, how
 * deletion redirects references in other records, what undo restores, and how its slots are
 * written and read. The fixture makes Home and Office, raises the modification stamp and empties
 * the log, so later changes stand out by stamp and by event. Undo tests wrap their changes in a
 * FunctionAction and run it through the context. Reading tests pass bytes to ReadBack, either from
 * Slots for a real record or from DataSlot for a payload built by hand.
 */
#include "planner/storage/PlaceEventLog.h"

#include "Engine/ByteIOStream.h"
#include "Engine/PlaceRecord.h"
#include "Engine/TimeStreaming.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Platform/Action.h"
#include "Platform/ActionQueue.h"
#include "storage/DesktopContext.h"
#include "storage/DesktopPlaceDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

using MacFramework::String;
using Strings = std::vector<std::string>;

// Runs a function as the Do of an undoable action.
class FunctionAction : public Action {
public:
    explicit FunctionAction(std::function<void()> function)
        : mFunction(std::move(function)) {}
    void Do() override { mFunction(); }
    void Redo() override { mFunction(); }
    // Does nothing itself, so whatever an undo brings back in these tests comes from what was
    // recorded while Do ran.
    void Undo() override {}

private:
    std::function<void()> mFunction;
};

class PlaceRecordTest : public ::testing::Test {
protected:
    PlaceRecordTest() {
        mContext.IncrementCurrentModificationStamp();
        mHome = mContext.CreatePlace(String::UTF8("Home"), 0);
        mOffice = mContext.CreatePlace(String::UTF8("Office"), 0);
        // Without this second step the places would already carry the current stamp, and a change
        // could not be told from their creation.
        mContext.IncrementCurrentModificationStamp();
        // The log is a member and so already listens while this body runs; this drops the events
        // of creating the two places.
        mLog.Take();
    }

    DesktopContext mContext{false};
    Place mHome;
    Place mOffice;
    // Declared after mContext because it is constructed from it.
    PlaceEventLog mLog{mContext};
};

TEST_F(PlaceRecordTest, AddingAPlaceThatCannotBeIncludedChangesNothing) {
    const std::uint32_t stamp = mHome->GetModificationStamp();
    // Neither 0 nor the place's own ID may enter the set. Removing a place that is not in it is
    // ignored in the same way.
    for (PlaceID id : {PlaceID(0), mHome.GetPlaceID()}) {
        mHome->AddIncludedPlace(id);
    }
    mHome->RemoveIncludedPlace(mOffice.GetPlaceID());
    EXPECT_TRUE(mHome->GetIncludedPlaces().empty());
    EXPECT_EQ(stamp, mHome->GetModificationStamp());
    EXPECT_TRUE(mLog.Take().empty());

    mHome->AddIncludedPlace(mOffice.GetPlaceID());
    EXPECT_EQ(mContext.GetCurrentModificationStamp(), mHome->GetModificationStamp());
    EXPECT_EQ(Strings{"Included Home"}, mLog.Take());
    // Raises the stamp so that adding the same place again would be visible if it stamped the
    // record.
    mContext.IncrementCurrentModificationStamp();
    mHome->AddIncludedPlace(mOffice.GetPlaceID());
    EXPECT_NE(mContext.GetCurrentModificationStamp(), mHome->GetModificationStamp());
    EXPECT_TRUE(mLog.Take().empty());

    // Two places may include each other.
    mOffice->AddIncludedPlace(mHome.GetPlaceID());
    EXPECT_TRUE(mHome->IncludesPlace(mOffice.GetPlaceID()));
    EXPECT_TRUE(mOffice->IncludesPlace(mHome.GetPlaceID()));
    // A place counts as including 0 and itself although neither can be stored in its set. The
    // special ID 1 gets no such treatment.
    EXPECT_TRUE(mOffice->IncludesPlace(0));
    EXPECT_TRUE(mOffice->IncludesPlace(mOffice.GetPlaceID()));
    EXPECT_FALSE(mOffice->IncludesPlace(1));
}

TEST_F(PlaceRecordTest, SettersBroadcastOnlyChanges) {
    // All three values equal what the record holds already: its name, and the empty notes and
    // default hours of a new place.
    mHome->SetName(String::UTF8("Home"));
    mHome->SetNotes(String());
    mHome->SetHours(Hours());
    EXPECT_TRUE(mLog.Take().empty());

    mHome->SetName(String::UTF8("House"));
    Hours hours;
    hours.SetRange(1, 5, 9 * 60, 17 * 60, false);
    mHome->SetHours(hours);
    mHome->SetNotes(String::UTF8("Keys under the mat"));
    // A rename gives two events, one before and one after the change, and the later lines already
    // use the new name.
    EXPECT_EQ((Strings{"Renaming Home to House", "Renamed House", "Hours House", "Notes House"}),
              mLog.Take());

    // An identical set still counts as a change.
    mContext.IncrementCurrentModificationStamp();
    mHome->SetIncludedPlaces({});
    EXPECT_EQ(Strings{"Included House"}, mLog.Take());
    EXPECT_EQ(mContext.GetCurrentModificationStamp(), mHome->GetModificationStamp());

    // The position and radius change neither stamp nor observers.
    mContext.IncrementCurrentModificationStamp();
    EXPECT_FALSE(mHome->HasLocation());
    // The latitude is fine but a longitude of 1000 is out of range, so the pair does not count as
    // a location.
    mHome->SetLocation(52.5, 1000.0);
    EXPECT_FALSE(mHome->HasLocation());
    mHome->SetLocation(52.5, 13.4);
    EXPECT_TRUE(mHome->HasLocation());
    mHome->SetRadius(10.0);
    mHome->ClearLocation();
    EXPECT_FALSE(mHome->HasLocation());
    // Clearing the location leaves the radius as it was set.
    EXPECT_EQ(10.0, mHome->GetRadius());
    EXPECT_NE(mContext.GetCurrentModificationStamp(), mHome->GetModificationStamp());
    EXPECT_TRUE(mLog.Take().empty());
}

TEST_F(PlaceRecordTest, OneStampMementoPerStampAndUndoRestoresIt) {
    const std::uint32_t before = mHome->GetModificationStamp();
    mContext.Perform(std::make_unique<FunctionAction>([this] {
        // Both changes fall under one stamp. A single undo must return to the stamp from before
        // the first change, not to the one that change set.
        mHome->SetNotes(String::UTF8("one"));
        mHome->SetNotes(String::UTF8("two"));
    }));
    EXPECT_EQ(mContext.GetCurrentModificationStamp(), mHome->GetModificationStamp());
    mContext.GetActionQueue().Undo();
    EXPECT_EQ(before, mHome->GetModificationStamp());
}

TEST_F(PlaceRecordTest, DeletingMovesEveryReferenceToTheSubstitute) {
    Place shop = mContext.CreatePlace(String::UTF8("Shop"), 0);
    Place garden = mContext.CreatePlace(String::UTF8("Garden"), 0);
    // Sets up the kinds of reference that deletion has to deal with: included sets of two places,
    // the recent list and a wish.
    mHome->AddIncludedPlace(shop.GetPlaceID());
    garden->AddIncludedPlace(shop.GetPlaceID());
    DesktopPlaceDatabase& places = mContext.GetPlaceDB();
    places.TouchPlace(mHome.GetPlaceID());
    places.TouchPlace(shop.GetPlaceID());
    places.TouchPlace(garden.GetPlaceID());
    Wish errand = mContext.CreateBlankWish(0);
    errand->SetWishPlaceID(shop.GetPlaceID());
    // Drops the events of the setup, so the comparison below sees just those of the deletion.
    mLog.Take();

    shop->Delete(mOffice.GetPlaceID());
    const std::string id = std::to_string(shop.GetPlaceID());
    const std::string office = std::to_string(mOffice.GetPlaceID());
    // Home and Garden get a new included set as part of this, yet no "Included" line is expected
    // for them.
    EXPECT_EQ((Strings{"Deleting " + id + " for " + office, "Deleted " + id + " for " + office}),
              mLog.Take());
    EXPECT_EQ(kRecordDeleted, shop->GetRecordExistence());
    EXPECT_EQ(mOffice.GetPlaceID(), shop->GetSubstitutePlace());
    EXPECT_EQ(mContext.GetCurrentModificationStamp(), shop->GetDeletionStamp());
    EXPECT_EQ(mOffice.GetPlaceID(), errand->GetPlaceID());
    EXPECT_EQ(std::set<PlaceID>{mOffice.GetPlaceID()}, mHome->GetIncludedPlaces());
    EXPECT_EQ(std::set<PlaceID>{mOffice.GetPlaceID()}, garden->GetIncludedPlaces());
    // The recent list drops the deleted place without taking in the substitute: Garden, Shop, Home
    // becomes Garden, Home.
    EXPECT_EQ(2, places.CountRecentPlaces());
    EXPECT_EQ(garden.GetPlaceID(), places.GetRecentPlace(0));
    EXPECT_EQ(mHome.GetPlaceID(), places.GetRecentPlace(1));
    // An index past the last entry gives 0.
    EXPECT_EQ(0u, places.GetRecentPlace(4));
    // Still known by ID, gone from the names.
    EXPECT_EQ(shop, mContext.FindPlace(shop.GetPlaceID()));
    EXPECT_FALSE(mContext.FindPlace(String::UTF8("Shop")));
    EXPECT_EQ(3, mContext.CountExistingPlaces());

    shop->Undelete();
    // Observers see a restored place as a newly created one.
    EXPECT_EQ(Strings{"Created Shop"}, mLog.Take());
    EXPECT_EQ(kRecordExists, shop->GetRecordExistence());
    // A deletion stamp of 0 means the place is not deleted, so undeleting has to reset it.
    EXPECT_EQ(0u, shop->GetDeletionStamp());
    EXPECT_EQ(shop, mContext.FindPlace(String::UTF8("shop")));
}

TEST_F(PlaceRecordTest, UndoPutsTheReferencesOfADeletedPlaceBack) {
    Place shop = mContext.CreatePlace(String::UTF8("Shop"), 0);
    mHome->AddIncludedPlace(shop.GetPlaceID());
    Wish errand = mContext.CreateBlankWish(0);
    errand->SetWishPlaceID(shop.GetPlaceID());
    // The deletion runs inside an action so that the queue has something to undo, including the
    // changes to the other place and the wish.
    mContext.Perform(std::make_unique<FunctionAction>([&] { shop->Delete(mOffice.GetPlaceID()); }));
    EXPECT_EQ(std::set<PlaceID>{mOffice.GetPlaceID()}, mHome->GetIncludedPlaces());
    mContext.GetActionQueue().Undo();
    EXPECT_EQ(std::set<PlaceID>{shop.GetPlaceID()}, mHome->GetIncludedPlaces());
    EXPECT_EQ(shop.GetPlaceID(), errand->GetPlaceID());
}

TEST_F(PlaceRecordTest, ASubstituteThatNamesNoPlaceOnlyRemovesTheOldOne) {
    // Neither value names a place, so the old ID must vanish from the set with nothing in its
    // stead. Archiving redirects references just as deleting does.
    for (PlaceID substitute : {PlaceID(0), PlaceID(1)}) {
        Place shop = mContext.CreatePlace(String::UTF8("Shop"), 0);
        mHome->SetIncludedPlaces({shop.GetPlaceID()});
        shop->Archive(substitute);
        EXPECT_EQ(kRecordArchived, shop->GetRecordExistence());
        EXPECT_TRUE(mHome->GetIncludedPlaces().empty()) << substitute;
    }
}

TEST_F(PlaceRecordTest, SyncStatusFollowsExistenceAndStamp) {
    const std::uint32_t stamp = mHome->GetModificationStamp();
    struct Row {
        RecordExistence existence;
        std::int32_t unmodified;
        std::int32_t modified;
    };
    // Each status is a part for the existence plus 2 if unmodified or 1 if modified. Existing
    // gives 4 + 2 = 6 or 4 + 1 = 5, deleted 8 + 2 = 10 or 9, archived 16 + 2 = 18 or 17. Destroyed
    // places and annotations report the same as existing ones.
    for (Row row :
         {Row{kRecordExists, 6, 5}, Row{kRecordDeleted, 10, 9}, Row{kRecordArchived, 18, 17},
          Row{kRecordDestroyed, 6, 5}, Row{kRecordAnnotation, 6, 5}}) {
        mHome->StoreExistence(row.existence);
        EXPECT_EQ(row.unmodified, mHome->GetSyncStatus(stamp)) << row.existence;
        // A record counts as modified when its stamp is newer than the one passed in, so one less
        // than its own stamp is enough.
        EXPECT_EQ(row.modified, mHome->GetSyncStatus(stamp - 1)) << row.existence;
    }
    mHome->StoreExistence(kRecordExists);
}

// Slots of one record, read back into a new record of the same data set.
Place ReadBack(DesktopContext& context, const std::vector<unsigned char>& bytes) {
    ByteInputStream input(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return Place(new PlaceRecord(context, input));
}

std::vector<unsigned char> Slots(PlaceRecord& place) {
    VectorOutputStream output;
    place.Write(output);
    return output.GetData();
}

TEST_F(PlaceRecordTest, SlotsRoundTrip) {
    mHome->SetNotes(String::UTF8("Notes"));
    // The set may hold an ID such as 7 that was not created here; it has to survive the round trip
    // all the same.
    mHome->SetIncludedPlaces({mOffice.GetPlaceID(), 7});
    mHome->SetLocation(48.1, 11.6);
    Hours hours;
    hours.SetRange(0, 6, 0, 8 * 60, false);
    mHome->SetHours(hours);
    // The Store calls set the fields directly, without the side effects of Delete. The differing
    // values 9 and 12 would reveal two fields swapped on reading.
    mHome->StoreSubstitutePlace(9);
    mHome->StoreDeletionStamp(12);
    // Eight different bytes, so a context ID cut to 32 bits or with its halves exchanged would not
    // compare equal.
    mHome->MakeAnnotation(0x0123456789ABCDEFull);

    Place copy = ReadBack(mContext, Slots(*mHome));
    EXPECT_EQ(mHome.GetPlaceID(), copy.GetPlaceID());
    EXPECT_EQ(String::UTF8("Home"), copy->GetName());
    EXPECT_EQ(String::UTF8("Notes"), copy->GetNotes());
    EXPECT_EQ(hours, copy->GetHours());
    EXPECT_EQ(mHome->GetIncludedPlaces(), copy->GetIncludedPlaces());
    // Exact comparison is intended: the coordinates must come back without any rounding.
    EXPECT_EQ(48.1, copy->GetLatitude());
    EXPECT_EQ(11.6, copy->GetLongitude());
    EXPECT_EQ(mHome->GetModificationStamp(), copy->GetModificationStamp());
    EXPECT_EQ(mHome->GetCreationStamp(), copy->GetCreationStamp());
    EXPECT_EQ(kRecordAnnotation, copy->GetRecordExistence());
    EXPECT_EQ(9u, copy->GetSubstitutePlace());
    EXPECT_EQ(12u, copy->GetDeletionStamp());
    EXPECT_EQ(0x0123456789ABCDEFull, copy->GetContextID());
    // Comparing the bytes also catches differences in stored values that have no check above.
    EXPECT_EQ(Slots(*mHome), Slots(*copy));
}

// The 'PLda' slot of a record whose existence field holds the value, cut
// after the substitute place when short is set.
std::vector<unsigned char> DataSlot(std::uint16_t existence, bool shortSlot) {
    VectorOutputStream payload;
    // The order and width of these fields are the stored format, so they must match what the
    // record reads. The values 42 for the ID and 3 for the modification stamp are looked for in
    // the tests below.
    payload << PlaceID(42) << String::UTF8("Old") << String() << Hours() << std::uint32_t(3)
            << existence << PlaceID(0);
    if (!shortSlot) {
        // Creation stamp, deletion stamp and context ID form the tail that a short slot lacks.
        payload << std::uint32_t(1) << std::uint32_t(2) << ContextID(0);
    }
    VectorOutputStream slot;
    // The size precedes the payload and counts the payload alone, which is why that is built in a
    // stream of its own first.
    slot << std::uint32_t('PLda') << std::uint32_t(payload.size());
    slot.WriteData(payload.GetData().data(), payload.size());
    slot << std::uint32_t(0);
    return slot.GetData();
}

TEST_F(PlaceRecordTest, ExistenceIsMappedOnReadingAndWriting) {
    struct Row {
        std::uint16_t stored;
        RecordExistence read;
    };
    // Stored values without a meaning for the reader, such as 3 and 77, fall back to an existing
    // place.
    for (Row row : {Row{0, kRecordExists}, Row{1, kRecordDeleted}, Row{2, kRecordArchived},
                    Row{3, kRecordExists}, Row{4, kRecordAnnotation}, Row{77, kRecordExists}}) {
        EXPECT_EQ(row.read, ReadBack(mContext, DataSlot(row.stored, false))->GetRecordExistence())
            << row.stored;
    }
    // A destroyed place is written as deleted.
    Place destroyed = ReadBack(mContext, DataSlot(0, false));
    // The destroyed state exists in memory alone: written and read back, it becomes deleted.
    destroyed->StoreExistence(kRecordDestroyed);
    EXPECT_EQ(kRecordDeleted, ReadBack(mContext, Slots(*destroyed))->GetRecordExistence());
}

TEST_F(PlaceRecordTest, AShortDataSlotKeepsTheDefaults) {
    // Moves the current stamp on, since a record without a stored creation stamp takes the current
    // one.
    mContext.IncrementCurrentModificationStamp();
    Place old = ReadBack(mContext, DataSlot(1, true));
    EXPECT_EQ(42u, old.GetPlaceID());
    EXPECT_EQ(kRecordDeleted, old->GetRecordExistence());
    // This field lies before the cut, so it is read from the slot, as are the ID and the
    // existence.
    EXPECT_EQ(3u, old->GetModificationStamp());
    EXPECT_EQ(mContext.GetCurrentModificationStamp(), old->GetCreationStamp());
    EXPECT_EQ(0u, old->GetDeletionStamp());
    EXPECT_EQ(0u, old->GetContextID());

    // The same record with its tail intact yields the stored 1 and 2, which shows that the
    // defaults above came from the missing fields.
    Place full = ReadBack(mContext, DataSlot(1, false));
    EXPECT_EQ(1u, full->GetCreationStamp());
    EXPECT_EQ(2u, full->GetDeletionStamp());
}

} // namespace
