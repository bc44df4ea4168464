// The Missing Sync back end: each operation reaches the host's object with
// its arguments and answers its result; a missing object answers -2804; and
// the choice of back end follows the classes the host offers.
#include "Vantrell/HotSync/MSSyncManager.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/CFMSyncManager.h"

#include <MissingSync/ClassLookup.h>
#include <MissingSync/SyncManager.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Vantrell::HotSync::kNoSyncManagerStatus;
using Vantrell::HotSync::MSSyncManager;

// Answers each message with its own code and remembers what it was given.
class RecordingSyncManager : public MissingSync::SyncManager {
public:
    // The overrides pass on their own message name, a pointer argument and, where there is one, a
    // handle or number. Note records these and works out the answer, so a test can see both what
    // arrived and what came back.
    SInt32 readSingleCardInfo(CCardInfo* info) override { return Note("readSingleCardInfo", info); }
    SInt32 readRecordById(CRawRecordInfo* r) override { return Note("readRecordById", r); }
    SInt32 readRecordByIndex(CRawRecordInfo* r) override { return Note("readRecordByIndex", r); }
    SInt32 deleteRec(CRawRecordInfo* r) override { return Note("deleteRec", r); }
    SInt32 writeRec(CRawRecordInfo* r) override { return Note("writeRec", r); }
    // The handle goes last because Note takes the pointer before the number.
    SInt32 readDBAppInfoBlock(UInt8 h, CDbGenInfo* i) override {
        return Note("readDBAppInfoBlock", i, h);
    }
    SInt32 getDBRecordCount(UInt8 h, UInt16* n) override { return Note("getDBRecordCount", n, h); }
    SInt32 callRemoteModule(CCallModuleParams* p) override { return Note("callRemoteModule", p); }
    SInt32 writeDBAppInfoBlock(UInt8 h, CDbGenInfo* i) override {
        return Note("writeDBAppInfoBlock", i, h);
    }
    // With no pointer to record, null is noted, which also overwrites the pointer left by an
    // earlier call.
    SInt32 resetRecordIndex(UInt8 h) override { return Note("resetRecordIndex", nullptr, h); }
    SInt32 readNextRecInCategory(CRawRecordInfo* r) override {
        return Note("readNextRecInCategory", r);
    }
    SInt32 openDB(const char* name, UInt8* rHandle, UInt8 openMode) override {
        // The name is copied into a string, so it can be compared after the caller's text is gone.
        // The returned handle is not filled in; only its address is recorded.
        mName = name;
        return Note("openDB", rHandle, openMode);
    }
    SInt32 createDB(CDbCreateDB* c) override { return Note("createDB", c); }
    SInt32 closeDB(UInt8 h) override { return Note("closeDB", nullptr, h); }
    SInt32 readDBSortInfoBlock(UInt8 h, CDbGenInfo* i) override {
        return Note("readDBSortInfoBlock", i, h);
    }
    SInt32 registerConduit(UInt32* c) override { return Note("registerConduit", c); }
    SInt32 unRegisterConduit(UInt32 c) override { return Note("unRegisterConduit", nullptr, c); }
    SInt32 getAPIVersion(UInt32* major, UInt32* minor) override {
        // Note has room for one pointer, so the second output goes to mSecond.
        mSecond = minor;
        return Note("getAPIVersion", major);
    }
    SInt32 readUserID(CUserIDInfo* i) override { return Note("readUserID", i); }
    SInt32 purgeAllRecs(UInt8 h) override { return Note("purgeAllRecs", nullptr, h); }
    SInt32 yieldCycles(UInt16 m) override { return Note("yieldCycles", nullptr, m); }
    SInt32 writeDBSortInfoBlock(UInt8 h, CDbGenInfo* i) override {
        return Note("writeDBSortInfoBlock", i, h);
    }
    SInt32 readAppPreference(CRawPreferenceInfo* p) override {
        return Note("readAppPreference", p);
    }
    SInt32 readDBList(UInt8 card, UInt16 startIx, UInt16 bRam, CDbList* pList, int* rCnt) override {
        mSecond = rCnt;
        // Packs three numbers into one so that swapped arguments show up. Card 0, start 2 and flag
        // 1 give 0 * 10000 + 2 * 10 + 1 = 21, while start 1 and flag 2 would give 12.
        return Note("readDBList", pList, card * 10000 + startIx * 10 + bRam);
    }
    SInt32 findDbByTypeCreator(SyncFindDbByTypeCreatorParams* p, SyncDatabaseInfoType* i) override {
        mSecond = i;
        return Note("findDbByTypeCreator", p);
    }
    SInt32 writeAppPreference(CRawPreferenceInfo* p) override {
        return Note("writeAppPreference", p);
    }

    std::string mMessage;
    const void* mPointer = nullptr;
    // Set only by the operations with two pointers; other calls leave the earlier value standing,
    // so a test must read it right after the call it is about.
    const void* mSecond = nullptr;
    // -1 marks a call without a number. The handles are unsigned, so none of them can be mistaken
    // for it.
    long mValue = -1;
    std::string mName;

private:
    // Overwrites the previous call's record, so only the latest message, pointer and value can be
    // checked.
    SInt32 Note(const char* message, const void* pointer, long value = -1) {
        mMessage = message;
        mPointer = pointer;
        mValue = value;
        // The answer depends on the length of the name: "closeDB" has 7 letters and gives 0x4107.
        // Names of equal length share a code, as "writeRec" and "createDB" do with 0x4108, so the
        // tests compare the recorded message as well.
        return 0x4100 + static_cast<SInt32>(mMessage.size());
    }
};

class RecordingLogManager : public MissingSync::LogManager {
public:
    SInt32 addEntryToCurrentUser(const char* text, Activity act, UInt16 bTimeStamp) override {
        mText = text;
        mActivity = act;
        mTimeStamp = bTimeStamp;
        return 7;
    }

    std::string mText;
    Activity mActivity = 0;
    UInt16 mTimeStamp = 0;
};

// Works out the expected answer from the name in the test's table rather than from what the host
// recorded, using the same formula as Note. The two must be changed together.
SInt32 CodeOf(const char* message) {
    return 0x4100 + static_cast<SInt32>(std::strlen(message));
}

} // namespace

TEST(MSSyncManager, EachOperationReachesTheHostsObjectWithItsArguments) {
    RecordingSyncManager host;
    RecordingLogManager log;
    MSSyncManager manager(&host, &log);
    EXPECT_TRUE(manager.IsAvailable());

    // These objects are handed to the manager by reference or address, and the table expects the
    // very same addresses at the host. A back end that passed on a copy would fail, even with
    // equal contents.
    CCardInfo card{};
    CRawRecordInfo record{};
    CDbGenInfo block{};
    unsigned short count = 0;
    CCallModuleParams call{};
    CDbCreateDB create{};
    std::uint32_t conduit = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    CUserIDInfo user{};
    CRawPreferenceInfo preference{};
    CDbList list[2]{};
    int listed = 2;
    SyncFindDbByTypeCreatorParams find{};
    SyncDatabaseInfoType found{};
    unsigned char handle = 0;

    // One operation: the message the host should see, the call that causes it, and the pointer and
    // number that should arrive. mCall is a stored function, so nothing runs while the table is
    // built.
    struct Row {
        const char* mMessage;
        std::function<std::int32_t()> mCall;
        const void* mPointer;
        long mValue;
    };
    // The lambdas capture the locals above by reference, which must therefore outlive the table.
    // The handles differ from row to row, 3 to 11, so a number left over from another call cannot
    // pass as the right one.
    const Row rows[] = {
        {"readSingleCardInfo", [&] { return manager.SyncReadSingleCardInfo(card); }, &card, -1},
        {"readRecordById", [&] { return manager.SyncReadRecordById(record); }, &record, -1},
        {"readRecordByIndex", [&] { return manager.SyncReadRecordByIndex(record); }, &record, -1},
        {"deleteRec", [&] { return manager.SyncDeleteRec(record); }, &record, -1},
        {"writeRec", [&] { return manager.SyncWriteRec(record); }, &record, -1},
        {"readDBAppInfoBlock", [&] { return manager.SyncReadDBAppInfoBlock(3, block); }, &block, 3},
        {"getDBRecordCount", [&] { return manager.SyncGetDBRecordCount(4, count); }, &count, 4},
        {"callRemoteModule", [&] { return manager.SyncCallRemoteModule(&call); }, &call, -1},
        {"writeDBAppInfoBlock", [&] { return manager.SyncWriteDBAppInfoBlock(5, block); }, &block,
         5},
        {"resetRecordIndex", [&] { return manager.SyncResetRecordIndex(6); }, nullptr, 6},
        {"readNextRecInCategory", [&] { return manager.SyncReadNextRecInCategory(record); },
         &record, -1},
        {"openDB", [&] { return manager.SyncOpenDB("ToDoDB", 1, handle, 0xE0); }, &handle, 0xE0},
        {"createDB", [&] { return manager.SyncCreateDB(create); }, &create, -1},
        {"closeDB", [&] { return manager.SyncCloseDB(7); }, nullptr, 7},
        {"readDBSortInfoBlock", [&] { return manager.SyncReadDBSortInfoBlock(8, block); }, &block,
         8},
        {"registerConduit", [&] { return manager.SyncRegisterConduit(conduit); }, &conduit, -1},
        {"unRegisterConduit", [&] { return manager.SyncUnRegisterConduit(9); }, nullptr, 9},
        {"getAPIVersion", [&] { return manager.SyncGetAPIVersion(&major, &minor); }, &major, -1},
        {"readUserID", [&] { return manager.SyncReadUserID(user); }, &user, -1},
        {"purgeAllRecs", [&] { return manager.SyncPurgeAllRecs(10); }, nullptr, 10},
        {"yieldCycles", [&] { return manager.SyncYieldCycles(1); }, nullptr, 1},
        {"writeDBSortInfoBlock", [&] { return manager.SyncWriteDBSortInfoBlock(11, block); },
         &block, 11},
        {"readAppPreference", [&] { return manager.SyncReadAppPreference(preference); },
         &preference, -1},
        {"readDBList", [&] { return manager.SyncReadDBList(0, 2, 1, list, listed); }, list, 21},
        {"findDbByTypeCreator", [&] { return manager.SyncFindDbByTypeCreator(find, found); }, &find,
         -1},
        {"writeAppPreference", [&] { return manager.SyncWriteAppPreference(preference); },
         &preference, -1},
    };
    for (const Row& row : rows) {
        // The call has to come first, because the three checks below read what it left in the
        // host. Several rows share the same record or block, so the message is what tells them
        // apart.
        EXPECT_EQ(row.mCall(), CodeOf(row.mMessage)) << row.mMessage;
        EXPECT_EQ(host.mMessage, row.mMessage);
        EXPECT_EQ(host.mPointer, row.mPointer) << row.mMessage;
        EXPECT_EQ(host.mValue, row.mValue) << row.mMessage;
    }
    // The second pointers, and the name without the card number.
    manager.SyncOpenDB("ToDoDB", 1, handle, 0xE0);
    // The loop cannot check this, as Note does not record the name. The card number, 1, has no
    // place in the host's openDB.
    EXPECT_EQ(host.mName, "ToDoDB");
    manager.SyncGetAPIVersion(&major, &minor);
    // Each two-pointer operation is called again just before its check, because the loop left
    // mSecond holding the value from its last such row.
    EXPECT_EQ(host.mSecond, &minor);
    manager.SyncReadDBList(0, 2, 1, list, listed);
    EXPECT_EQ(host.mSecond, &listed);
    manager.SyncFindDbByTypeCreator(find, found);
    EXPECT_EQ(host.mSecond, &found);

    EXPECT_EQ(manager.LogAddEntry("Grüße", kActivityWarning, 1), 7);
    EXPECT_EQ(log.mText, "Grüße");
    EXPECT_EQ(log.mActivity, kActivityWarning);
    EXPECT_EQ(log.mTimeStamp, 1);
}

TEST(MSSyncManager, AMissingObjectAnswersMinus2804) {
    RecordingSyncManager host;
    RecordingLogManager log;
    // Each manager lacks one object and has the other, so the two absences are tested separately.
    // IsAvailable needs both and is false for either.
    MSSyncManager noSync(nullptr, &log);
    MSSyncManager noLog(&host, nullptr);
    EXPECT_FALSE(noSync.IsAvailable());
    EXPECT_FALSE(noLog.IsAvailable());

    CCardInfo card{};
    unsigned char handle = 0;
    int count = 0;
    EXPECT_EQ(noSync.SyncReadSingleCardInfo(card), kNoSyncManagerStatus);
    EXPECT_EQ(noSync.SyncOpenDB("ToDoDB", 0, handle, 0x80), kNoSyncManagerStatus);
    EXPECT_EQ(noSync.SyncReadDBList(0, 0, 1, nullptr, count), kNoSyncManagerStatus);
    EXPECT_EQ(noSync.SyncYieldCycles(1), kNoSyncManagerStatus);
    EXPECT_EQ(noLog.LogAddEntry("text", kActivityText, 0), kNoSyncManagerStatus);
    // No sync message has reached the host yet, so the refused log entry was not sent to the wrong
    // object. This must stay ahead of the yieldCycles call below, which fills mMessage.
    EXPECT_EQ(host.mMessage, "");
    // Each object still works for its own operations.
    EXPECT_EQ(noSync.LogAddEntry("text", kActivityText, 0), 7);
    EXPECT_EQ(noLog.SyncYieldCycles(1), CodeOf("yieldCycles"));
}

// ---- The host's classes, found by name in this program.

namespace {

// Switches the lookup function below between a host with classes and one without. It starts off,
// so the host offers nothing until a test asks for it.
bool sOfferClasses = false;
RecordingSyncManager sHostSyncManager;
RecordingLogManager sHostLogManager;

// Returns the base type, so that both accessors have the one signature the class entries store.
MissingSync::Object* SharedSyncManager() {
    return &sHostSyncManager;
}

MissingSync::Object* SharedLogManager() {
    return &sHostLogManager;
}

// Pairs a class name with the function that yields its shared object. The objects are reached only
// by way of these entries.
const MissingSync::Class kSyncManagerClass{"SyncManager", &SharedSyncManager};
const MissingSync::Class kLogManagerClass{"LogManager", &SharedLogManager};

} // namespace

// Exported from the test program, as a host exports it.
extern "C" const MissingSync::Class* MissingSyncLookUpClass(const char* name) {
    // While the switch is off both names are unknown. While it is on, names are compared exactly
    // and a name other than these two still gets null.
    if (!sOfferClasses) {
        return nullptr;
    }
    if (std::strcmp(name, "SyncManager") == 0) {
        return &kSyncManagerClass;
    }
    return std::strcmp(name, "LogManager") == 0 ? &kLogManagerClass : nullptr;
}

TEST(MSSyncManager, TheChoiceFollowsTheClassesTheHostOffers) {
    using Vantrell::HotSync::CreateSyncManager;
    using Vantrell::HotSync::SyncManagerChoice;

    sOfferClasses = false;
    auto without = CreateSyncManager(SyncManagerChoice::kMissingSyncOrCodeFragment);
    // The cast gives null for any other back end, so this checks the kind of object made and not
    // merely that one was made.
    EXPECT_NE(dynamic_cast<Vantrell::HotSync::CFMSyncManager*>(without.get()), nullptr);

    sOfferClasses = true;
    auto with = CreateSyncManager(SyncManagerChoice::kMissingSyncOrCodeFragment);
    // An assertion that stops the test, because the next line calls through the pointer.
    ASSERT_NE(dynamic_cast<MSSyncManager*>(with.get()), nullptr);
    // The right type is not enough: the answer, 0x4100 + 11 = 0x410B, and the recorded message
    // show that the manager is joined to the shared object found through the lookup.
    EXPECT_EQ(with->SyncYieldCycles(1), CodeOf("yieldCycles"));
    EXPECT_EQ(sHostSyncManager.mMessage, "yieldCycles");
    // Palm Desktop's choice never asks the host.
    auto palmDesktop = CreateSyncManager(SyncManagerChoice::kCodeFragment);
    // The classes are still on offer here, so the code fragment back end comes from the choice
    // alone and not from an empty lookup.
    EXPECT_NE(dynamic_cast<Vantrell::HotSync::CFMSyncManager*>(palmDesktop.get()), nullptr);
    // The switch outlives this test, so it is put back to its starting state for whatever runs
    // next in the program.
    sOfferClasses = false;
}
