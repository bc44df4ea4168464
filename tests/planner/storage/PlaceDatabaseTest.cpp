/*
 * Checks the place index of a data set by driving a DesktopContext and its place database
 * together. Each test starts with a fresh context, fills it through Create or the database's own
 * calls, and then compares what lookups by name, ID, alphabetic index and annotation context
 * return. Names() turns the alphabetic walk into a list of strings, so a wrong order or a place
 * that should be hidden shows up in one comparison. Tests that sync or read slots add a second
 * DesktopContext as the other side.
 */
#include "planner/storage/PlaceEventLog.h"

#include "Engine/ByteIOStream.h"
#include "Engine/PlaceCursor.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SanityChecker.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/ErrorCodeException.h"
#include "storage/DesktopContext.h"
#include "storage/DesktopPlaceDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using MacFramework::String;
using Strings = std::vector<std::string>;

class PlaceDatabaseTest : public ::testing::Test {
protected:
    // The default ID of 0 asks the context to pick a fresh ID; tests that care about the ID pass
    // their own.
    Place Create(const char* name, PlaceID id = 0) {
        return mContext.CreatePlace(String::UTF8(name), id);
    }

    Strings Names() {
        Strings names;
        // The walk covers existing places, so deleted places and annotations must not appear in
        // the result.
        for (auto places = mContext.AllExistingPlacesByName(); places->IsValid(); places->Next()) {
            names.push_back(places->GetPlace()->GetName().to_utf8());
        }
        return names;
    }

    DesktopContext mContext{false};
    // Bound to a part of mContext, so it has to be declared after it: members are initialised in
    // order of declaration.
    DesktopPlaceDatabase& mPlaces = mContext.GetPlaceDB();
};

TEST_F(PlaceDatabaseTest, NamesSortAndMatchWithoutRegardToCase) {
    // The creation order differs from the expected one, so an unsorted index fails. The order
    // follows the character codes of the lower-case letters, not a dictionary: z (0x7A) comes
    // before ä (0xE4), ü (0xFC), б (0x431) and я (0x44F), which puts "ärger" behind "Zoo".
    for (const char* name : {"über", "Zoo", "ärger", "bank", "ÄRGER", "Яблоко", "банк"}) {
        Create(name);
    }
    // Equal names keep the order in which they came.
    EXPECT_EQ((Strings{"bank", "Zoo", "ärger", "ÄRGER", "über", "банк", "Яблоко"}), Names());
    // Case is folded outside ASCII too, for accented Latin letters here and for Cyrillic on the
    // next line.
    EXPECT_EQ(String::UTF8("ärger"), mContext.FindPlace(String::UTF8("ÄrGeR"))->GetName());
    EXPECT_EQ(String::UTF8("Яблоко"), mContext.FindPlace(String::UTF8("яблоко"))->GetName());
    EXPECT_EQ(String::UTF8("Zoo"), mContext.FindPlace(String::UTF8("ZOO"))->GetName());
    // A match needs the whole name: neither a shorter prefix of "Zoo" nor a longer name that
    // starts with it finds the place.
    EXPECT_FALSE(mContext.FindPlace(String::UTF8("Zo")));
    EXPECT_FALSE(mContext.FindPlace(String::UTF8("Zoos")));
}

TEST_F(PlaceDatabaseTest, RenamingKeepsTheNameIndexInOrder) {
    Place a = Create("Attic");
    Place m = Create("Market");
    Place z = Create("Zoo");
    // The new name still falls between the neighbours, since "ze" sorts before "zo", so the place
    // stays at index 1.
    m->SetName(String::UTF8("Zebra crossing"));
    EXPECT_EQ((Strings{"Attic", "Zebra crossing", "Zoo"}), Names());
    // Now a place has to move, from index 2 to index 1. It equals "Attic" apart from case and
    // lands behind the one that was already there.
    z->SetName(String::UTF8("attic"));
    EXPECT_EQ((Strings{"Attic", "attic", "Zebra crossing"}), Names());
    EXPECT_EQ(1, mContext.AlphabeticIndexOf(z.GetPlaceID()));
    EXPECT_EQ(z, mContext.FindPlaceByAlphabeticIndex(1));
    // With three places the valid indexes are 0 to 2; one past the end gives an empty place.
    EXPECT_FALSE(mContext.FindPlaceByAlphabeticIndex(3));
}

TEST_F(PlaceDatabaseTest, RenamingAPlaceOutsideTheIndexLeavesItOut) {
    Place shop = Create("Shop");
    Place office = Create("Office");
    // Deleting takes the place out of the name index while the record lives on. The rename that
    // follows must not put it back in.
    shop->Delete(0);
    shop->SetName(String::UTF8("Old shop"));
    // An annotation is a place record as well, kept for another context, here 99, and it has to
    // stay out of the names even when renamed.
    Place annotation = mContext.AddAnnotation(office.Get(), 99);
    annotation->SetName(String::UTF8("Office as the partner saw it"));
    EXPECT_EQ(Strings{"Office"}, Names());
    EXPECT_EQ(1, mContext.CountExistingPlaces());
    EXPECT_THROW(mContext.AlphabeticIndexOf(shop.GetPlaceID()), ErrorCodeException);
    // EXPECT_THROW checks just the type, so the call is repeated to read the code. The try block
    // alone would pass silently if nothing were thrown.
    try {
        mContext.AlphabeticIndexOf(shop.GetPlaceID());
    } catch (const ErrorCodeException& error) {
        EXPECT_EQ(1003, error.GetErrorCode());
    }
}

TEST_F(PlaceDatabaseTest, TheCursorWalksTheNames) {
    Place b = Create("b");
    Place a = Create("A");
    Strings names;
    PlaceCursor cursor(mContext);
    for (; cursor.IsValid(); cursor.Next()) {
        names.push_back(cursor.GetPlace()->GetName().to_utf8());
    }
    EXPECT_EQ((Strings{"A", "b"}), names);
    EXPECT_EQ(2, cursor.Count());
    EXPECT_EQ(1, cursor.IndexOf(b.GetPlaceID()));
    // The loop has run the cursor past the end; going to an index makes it usable again.
    cursor.GotoIndex(0);
    EXPECT_EQ(a, cursor.GetPlace());
}

TEST_F(PlaceDatabaseTest, TheSanityCheckDestroysWhatIsMarkedDestroyed) {
    Place kept = Create("Kept");
    Place stale = Create("Stale");
    stale->Delete(0);
    // Sets the state directly, which leaves a record marked destroyed that the database still
    // holds. That is the mismatch the sanity check has to count and clear away.
    stale->StoreExistence(kRecordDestroyed);
    SanityChecker checker;
    mPlaces.SanityCheck(checker);
    EXPECT_EQ(1u, checker.GetProblemCount());
    EXPECT_FALSE(mContext.FindPlace(stale.GetPlaceID()));
    EXPECT_EQ(kept, mContext.FindPlace(kept.GetPlaceID()));
}

TEST_F(PlaceDatabaseTest, SyncingDifferentPlacesLeavesAnAnnotationOnEachSide) {
    Place home = Create("Home");
    DesktopContext partner(false);
    // Both sides need the same place ID, because the annotations are looked up by it below.
    Place theirs = partner.CreatePlace(String::UTF8("Home"), home.GetPlaceID());
    // The two records still agree, so nothing is synced; the changed notes make the next call
    // return true.
    EXPECT_FALSE(home->SyncIfNeeded(theirs));
    theirs->SetNotes(String::UTF8("Changed there"));
    EXPECT_TRUE(home->SyncIfNeeded(theirs));
    // Each side files the other's version under the other's context ID. The annotation here
    // therefore carries the partner's notes, and the one there carries the empty notes of this
    // side.
    Place seenHere = mContext.FindPlaceAnnotation(home.GetPlaceID(), partner.GetContextID());
    Place seenThere = partner.FindPlaceAnnotation(home.GetPlaceID(), mContext.GetContextID());
    // Stops the test before the lines below dereference an empty place.
    ASSERT_TRUE(seenHere && seenThere);
    EXPECT_EQ(String::UTF8("Changed there"), seenHere->GetNotes());
    EXPECT_EQ(String(), seenThere->GetNotes());
    EXPECT_EQ(1, mContext.CountExistingPlaces());
}

TEST_F(PlaceDatabaseTest, CreatingGivesFreshIDsForTheSpecialOnes) {
    // 0 and 1 are not usable as IDs of real places, so asking for either yields a new ID above 1.
    for (PlaceID id : {PlaceID(0), PlaceID(1)}) {
        Place place = Create("Somewhere", id);
        EXPECT_GT(place.GetPlaceID(), 1u);
        EXPECT_EQ(place, mContext.FindPlace(place.GetPlaceID()));
    }
    Place given = Create("Given", 1234);
    EXPECT_EQ(1234u, given.GetPlaceID());
    // Creating with an ID in use replaces the earlier record instead of failing or choosing
    // another ID.
    Place replacement = Create("Replacement", 1234);
    EXPECT_EQ(replacement, mContext.FindPlace(PlaceID(1234)));
    // The replaced record leaves the names too.
    EXPECT_FALSE(mContext.FindPlace(String::UTF8("Given")));
    // Two places called "Somewhere" plus the replacement; the replaced record no longer counts.
    EXPECT_EQ(3, mContext.CountExistingPlaces());
    EXPECT_FALSE(mContext.FindPlace(PlaceID(0)));
    EXPECT_FALSE(mContext.FindPlace(PlaceID(1)));
    EXPECT_FALSE(mContext.FindPlace(PlaceID(5)));
}

TEST_F(PlaceDatabaseTest, RecentPlaces) {
    EXPECT_EQ(0, mPlaces.CountRecentPlaces());
    // The recent list works on bare IDs, so no places are created. It holds five, and the sixth
    // touch pushes out 10, the oldest, leaving 15, 14, 13, 12, 11.
    for (PlaceID id : {10, 11, 12, 13, 14, 15}) {
        mPlaces.TouchPlace(id);
    }
    EXPECT_EQ(5, mPlaces.CountRecentPlaces());
    EXPECT_EQ(PlaceDatabase::kNotRecent, mPlaces.GetRecentPlaceIndex(10));
    // Touching a listed ID moves it to the front without a second entry: 15, 14, 13, 12, 11
    // becomes 13, 15, 14, 12, 11.
    mPlaces.TouchPlace(13);
    std::vector<PlaceID> recent;
    for (std::uint16_t i = 0; i < 5; ++i) {
        recent.push_back(mPlaces.GetRecentPlace(i));
    }
    EXPECT_EQ((std::vector<PlaceID>{13, 15, 14, 12, 11}), recent);
    EXPECT_EQ(2, mPlaces.GetRecentPlaceIndex(14));
    // Touching the ID that is already in front leaves the order alone.
    mPlaces.TouchPlace(13);
    EXPECT_EQ(13u, mPlaces.GetRecentPlace(0));
    EXPECT_EQ(15u, mPlaces.GetRecentPlace(1));
}

TEST_F(PlaceDatabaseTest, Annotations) {
    Place home = Create("Home");
    Place office = Create("Office");
    Hours closed;
    closed.SetAlwaysClosed();
    // Set before the annotations are added, because they take their name and hours from the place
    // at that moment.
    home->SetHours(closed);
    Place first = mContext.AddAnnotation(home.Get(), 7);
    Place second = mContext.AddAnnotation(home.Get(), 8);
    // Gives context 7 annotations on two places, so that destroying by context has to reach both
    // while sparing the one for context 8.
    mContext.AddAnnotation(office.Get(), 7);
    EXPECT_EQ(kRecordAnnotation, first->GetRecordExistence());
    EXPECT_EQ(closed, first->GetHours());
    EXPECT_EQ(String::UTF8("Home"), first->GetName());
    EXPECT_EQ(first, mContext.FindPlaceAnnotation(home.GetPlaceID(), 7));
    EXPECT_EQ(second, mContext.FindPlaceAnnotation(home.GetPlaceID(), 8));
    EXPECT_TRUE(home->HasAnnotations());
    EXPECT_EQ(home, first->GetAnnotatedPlace());
    EXPECT_EQ(2, mContext.CountExistingPlaces());

    mContext.DestroyAnnotationsForContext(7);
    EXPECT_FALSE(mContext.FindPlaceAnnotation(home.GetPlaceID(), 7));
    EXPECT_FALSE(office->HasAnnotations());
    EXPECT_EQ(second, mContext.FindPlaceAnnotation(home.GetPlaceID(), 8));

    // Keeps a second annotation on Home, so that removing the one for 8 must not clear the whole
    // place.
    mContext.AddAnnotation(home.Get(), 9);
    mContext.RemoveAnnotation(second.Get(), 8);
    EXPECT_FALSE(mContext.FindPlaceAnnotation(home.GetPlaceID(), 8));
    EXPECT_TRUE(home->HasAnnotations());
    mContext.RemoveAllAnnotationsForPlace(home.Get());
    EXPECT_FALSE(home->HasAnnotations());
}

TEST_F(PlaceDatabaseTest, DestroyingUnnecessaryPlaces) {
    Place deleted = Create("Deleted");
    Place archived = Create("Archived");
    deleted->Delete(0);
    archived->Archive(0);
    mPlaces.DestroyUnnecessaryPlaces(false);
    // The test's own handle keeps the record alive, so its state can still be read after the
    // database has let go of it.
    EXPECT_EQ(kRecordDestroyed, deleted->GetRecordExistence());
    EXPECT_FALSE(mContext.FindPlace(deleted.GetPlaceID()));
    EXPECT_EQ(archived, mContext.FindPlace(archived.GetPlaceID()));
    // The flag extends the clean-up to archived places, which the call with false left alone.
    mPlaces.DestroyUnnecessaryPlaces(true);
    EXPECT_FALSE(mContext.FindPlace(archived.GetPlaceID()));
}

std::vector<unsigned char> Write(StorableObject& object) {
    VectorOutputStream output;
    object.Write(output);
    return output.GetData();
}

TEST_F(PlaceDatabaseTest, SlotsRoundTripWithDeletedPlacesOutOfTheNames) {
    Place home = Create("Home");
    Place old = Create("Old");
    Place office = Create("Office");
    // The next lines put one of each kind of content into the database: an included place, an
    // annotation, a recent place and a deleted place with a substitute.
    home->AddIncludedPlace(office.GetPlaceID());
    mContext.AddAnnotation(office.Get(), 5);
    mPlaces.TouchPlace(office.GetPlaceID());
    old->Delete(home.GetPlaceID());
    const std::vector<unsigned char> bytes = Write(mPlaces);

    DesktopContext other(false);
    // The log has to exist before Read, or it would miss the announcements.
    PlaceEventLog log(other);
    ByteInputStream input(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    other.GetPlaceDB().Read(input);
    // Reading announces the existing places, in ID order.
    Strings events = log.Take();
    // Home and Office got fresh IDs, so sorting keeps the comparison independent of which ID is
    // lower. The deleted place and the annotation must not be announced at all.
    std::sort(events.begin(), events.end());
    EXPECT_EQ((Strings{"Created Home", "Created Office"}), events);
    EXPECT_EQ(2, other.CountExistingPlaces());
    EXPECT_EQ(kRecordDeleted, other.FindPlace(old.GetPlaceID())->GetRecordExistence());
    EXPECT_TRUE(other.FindPlaceAnnotation(office.GetPlaceID(), 5));
    EXPECT_EQ(office.GetPlaceID(), other.GetPlaceDB().GetRecentPlace(0));
    // Writing the copy again must give identical bytes, which also covers stored content that the
    // checks above do not look at.
    EXPECT_EQ(bytes, Write(other.GetPlaceDB()));
}

} // namespace
