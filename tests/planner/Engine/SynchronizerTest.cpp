// The synchronizer framework through a scripted record kind: every decision
// of the (local, remote) table, the annotation rules and the postponement of
// copies that wait for other records.
#include "Engine/Synchronizer.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SanityChecker.h"
#include "Support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using Vantrell::Synchronizer;
using Vantrell::SyncStatus;

namespace {

// Counts the progress steps, so a test can tell how often Synchronize reported progress without
// looking at any display.
class CountingMonitor : public ProgressMonitor {
public:
    void Step() override { ++mSteps; }
    int mSteps = 0;
};

// Answers as its script says and records every call it receives.
class ScriptedSynchronizer : public Synchronizer {
public:
    // Statuses to register, by record ID. An ID that is absent here is not registered for that
    // side at all, which the tables below write as status 0. The map also hands the IDs over in
    // ascending order.
    std::map<RecordID, SyncStatus> mLocal;
    std::map<RecordID, SyncStatus> mRemote;
    std::vector<RecordID> mLocalAnnotations;
    std::vector<RecordID> mRemoteAnnotations;
    // One answer shared by the four Create... questions, so a test switches creation on or off for
    // deleted and archived records of both sides together.
    bool mCreate = true;
    bool mConflict = true;
    bool mLocalSupportsAnnotations = true;
    bool mRemoteSupportsAnnotations = true;
    // Read with operator[], so an ID that the test did not set counts as not annotated.
    std::map<RecordID, bool> mAnnotatedLocally;
    std::map<RecordID, bool> mAnnotatedRemotely;
    // What each copy waits for, per direction.
    std::map<RecordID, RecordID> mWaitRemoteToLocal;
    std::map<RecordID, RecordID> mWaitLocalToRemote;
    // The log that the tests compare: the calls in the order received, separated by spaces. It is
    // not cleared between runs, so a second Synchronize on the same object would append to it.
    std::string mCalls;

protected:
    void RegisterModifiedLocalRecords() override {
        for (const auto& [id, status] : mLocal) {
            RegisterLocalRecord(id, status);
        }
    }
    void RegisterModifiedRemoteRecords() override {
        for (const auto& [id, status] : mRemote) {
            RegisterRemoteRecord(id, status);
        }
    }
    void RegisterAllAnnotations() override {
        for (RecordID id : mLocalAnnotations) {
            RegisterLocalAnnotation(id);
        }
        for (RecordID id : mRemoteAnnotations) {
            RegisterRemoteAnnotation(id);
        }
    }
    // Returns the ID of the record to wait for, or 0 to copy now. A record that has been postponed
    // before answers 0, so it asks to wait at most once.
    RecordID PostponeCopyRemoteToLocal(RecordID id) override {
        if (RecordHasBeenPostponed(id)) {
            return 0;
        }
        // Waiting ends when the script has no entry for the ID or when the awaited record is
        // already synchronized. With {2, 7} in the map, record 2 answers 7 until 7 is done and 0
        // after that.
        const auto found = mWaitRemoteToLocal.find(id);
        return found == mWaitRemoteToLocal.end() || RecordHasBeenSynchronized(found->second)
                   ? 0
                   : found->second;
    }
    // The same rule as for the other direction, but with its own map, so a script can make a
    // record wait in one direction only.
    RecordID PostponeCopyLocalToRemote(RecordID id) override {
        if (RecordHasBeenPostponed(id)) {
            return 0;
        }
        const auto found = mWaitLocalToRemote.find(id);
        return found == mWaitLocalToRemote.end() || RecordHasBeenSynchronized(found->second)
                   ? 0
                   : found->second;
    }
    void CopyRemoteToLocal(RecordID id) override { Call("CopyRemoteToLocal", id); }
    void CopyLocalToRemote(RecordID id) override { Call("CopyLocalToRemote", id); }
    // The question is logged as well as answered, so the expected text also fixes when the
    // framework asks for a comparison and when it decides without one.
    bool RecordsConflict(RecordID id) override {
        Call("RecordsConflict", id);
        return mConflict;
    }
    // The four creation questions leave no trace in the log. Their effect shows only in the
    // copies, deletions and archivings that follow from the answer.
    bool CreateLocalDeletedRecords() override { return mCreate; }
    bool CreateRemoteDeletedRecords() override { return mCreate; }
    bool CreateLocalArchivedRecords() override { return mCreate; }
    bool CreateRemoteArchivedRecords() override { return mCreate; }
    void ArchiveLocalRecord(RecordID id) override { Call("ArchiveLocal", id); }
    void ArchiveRemoteRecord(RecordID id) override { Call("ArchiveRemote", id); }
    void DeleteLocalRecord(RecordID id) override { Call("DeleteLocal", id); }
    void DeleteRemoteRecord(RecordID id) override { Call("DeleteRemote", id); }
    void UndeleteLocalRecord(RecordID id) override { Call("UndeleteLocal", id); }
    void UndeleteRemoteRecord(RecordID id) override { Call("UndeleteRemote", id); }
    // Logged with ID 0, which is not 1, so a call would appear as "SanityCheck(0)". The expected
    // strings written out in this file contain none.
    void SanityCheck(SanityChecker&) override { Call("SanityCheck", 0); }
    void CreateAnnotations(RecordID id) override { Call("CreateAnnotations", id); }
    void RemoveAnnotations(RecordID id) override { Call("RemoveAnnotations", id); }
    bool SupportsLocalAnnotations() override { return mLocalSupportsAnnotations; }
    bool SupportsRemoteAnnotations() override { return mRemoteSupportsAnnotations; }
    bool IsAnnotatedLocally(RecordID id) override { return mAnnotatedLocally[id]; }
    bool IsAnnotatedRemotely(RecordID id) override { return mAnnotatedRemotely[id]; }

private:
    // ID 1 is left out to keep the one-record tests short: DeleteLocal for record 1 and then for
    // record 2 gives "DeleteLocal DeleteLocal(2)". A test with several records should therefore
    // avoid ID 1 or expect it without a number.
    void Call(const char* name, RecordID id) {
        if (!mCalls.empty()) {
            mCalls += ' ';
        }
        mCalls += name;
        if (id != 1) {
            mCalls += '(' + std::to_string(id) + ')';
        }
    }
};

// Runs a complete synchronization with a throwaway monitor and checker and returns the log. The
// synchronizer is taken by reference because the run changes it.
std::string Calls(ScriptedSynchronizer& sync) {
    CountingMonitor monitor;
    SanityChecker checker;
    sync.Synchronize(monitor, checker);
    return sync.mCalls;
}

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string, so a lost golden file shows up as a failed comparison.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// One line per (local, remote) pair and variant: with creation allowed and
// every conflict test answering yes, then with neither. Record 1 is the only
// record, so the calls carry no ID.
TEST(Synchronizer, DecisionTable) {
    // Seven states per side give 49 pairs, and two variants of each make 98 lines. Reordering or
    // extending this list changes the golden file, as the loops write their lines in this order.
    const SyncStatus states[] = {0, 5, 6, 9, 10, 17, 18};
    std::ostringstream table;
    for (SyncStatus local : states) {
        for (SyncStatus remote : states) {
            for (bool yes : {true, false}) {
                // A new object for each line, because the log and the registered statuses of one
                // case must not reach the next.
                ScriptedSynchronizer sync;
                if (local != 0) {
                    sync.mLocal[1] = local;
                }
                if (remote != 0) {
                    sync.mRemote[1] = remote;
                }
                sync.mCreate = yes;
                sync.mConflict = yes;
                table << local << ' ' << remote << (yes ? " create+conflict: " : " neither: ")
                      << Calls(sync) << '\n';
            }
        }
    }
    const std::filesystem::path path = TestDataPath("SynchronizerDecisionTable.txt");
    // Setting the variable, even to an empty value, rewrites the golden file before the comparison
    // below reads it. Such a run compares the table with itself, so the new file has to be checked
    // by reading its differences. The temporary stream closes at the end of the statement, which
    // puts the text on disk in time.
    if (std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << table.str();
    }
    EXPECT_EQ(table.str(), Contents(path)) << "golden file " << path;
}

TEST(Synchronizer, EmptySetsStepOnceAndUnknownStatusesDoNothing) {
    ScriptedSynchronizer empty;
    CountingMonitor monitor;
    SanityChecker checker;
    empty.Synchronize(monitor, checker);
    // The step is reported even though there is no record to process, so a monitor hears from an
    // empty run too.
    EXPECT_EQ(monitor.mSteps, 1);
    EXPECT_EQ(empty.mCalls, "");

    ScriptedSynchronizer odd;
    // Neither 7 nor 3 is among the states of the decision table. The record is still visited,
    // which the RemoveAnnotations call shows, but nothing is copied, deleted or archived.
    odd.mLocal[1] = 7;
    odd.mRemote[1] = 3;
    EXPECT_EQ(Calls(odd), "RemoveAnnotations");
    EXPECT_STREQ(Synchronizer::SyncStatusToText(7), "invalid SyncStatus");
    EXPECT_STREQ(Synchronizer::SyncStatusToText(17), "archived & changed");
}

// Records are processed in ascending ID order; a postponed copy comes back
// right after the record it waited for, depth first.
TEST(Synchronizer, PostponementIsDepthFirst) {
    ScriptedSynchronizer sync;
    // The records exist only on the remote side, so each one that is processed leads to a copy
    // from remote to local.
    sync.mRemote = {{2, 5}, {5, 5}, {7, 5}, {9, 5}};
    // 2 waits for 7, which waits for 9.
    sync.mWaitRemoteToLocal = {{2, 7}, {7, 9}};
    // Record 2 gives way to 7 and 7 to 9. After 9 is copied, 7 and then 2 start over, which is why
    // RemoveAnnotations appears twice for both. Record 5 comes last although its ID is lower than
    // 7, and the ascending walk does not repeat 7 and 9.
    EXPECT_EQ(Calls(sync), "RemoveAnnotations(2) RemoveAnnotations(7) RemoveAnnotations(9) "
                           "CopyRemoteToLocal(9) RemoveAnnotations(7) CopyRemoteToLocal(7) "
                           "RemoveAnnotations(2) CopyRemoteToLocal(2) RemoveAnnotations(5) "
                           "CopyRemoteToLocal(5)");
}

// Two records that wait for each other: the second is copied without
// waiting, then the first.
TEST(Synchronizer, MutualWaitingCopiesAtOnce) {
    ScriptedSynchronizer sync;
    sync.mLocal = {{3, 5}, {4, 5}};
    sync.mWaitLocalToRemote = {{3, 4}, {4, 3}};
    // Record 3 waits for 4. When 4 names 3 in return, it is copied in the same visit, so its
    // RemoveAnnotations appears once; 3 then starts over and is copied.
    EXPECT_EQ(Calls(sync), "RemoveAnnotations(3) RemoveAnnotations(4) CopyLocalToRemote(4) "
                           "RemoveAnnotations(3) CopyLocalToRemote(3)");
}

// How an annotation that one side holds raises the statuses, with either
// side able or unable to hold annotations.
TEST(Synchronizer, AnnotationRegistration) {
    struct Row {
        const char* name;
        bool localAnnotation; // else the remote side holds it
        bool localSupports;
        bool remoteSupports;
        // Whether the side that does not hold the registered annotation reports one of its own for
        // the record.
        bool annotatedOtherSide;
        SyncStatus local;
        SyncStatus remote;
        SyncStatus expectedLocal;
        SyncStatus expectedRemote;
    };
    // The rows show that raising turns 6 into 5 but 10 into 9, so a deleted record keeps its kind
    // of status. A missing record depends on the side: a partner without the record stays at 0,
    // while the annotation's own side goes from 0 to 5.
    const Row rows[] = {
        {"partner changed, this side not: partner wins", true, true, true, false, 6, 5, 6, 5},
        {"partner holds an annotation too: conflict stays", true, true, true, true, 6, 5, 5, 5},
        {"both unchanged: local marked changed", true, true, true, false, 6, 6, 5, 6},
        {"partner cannot annotate: both marked", true, true, false, false, 6, 6, 5, 5},
        {"partner cannot annotate, record missing there", true, true, false, false, 6, 0, 5, 0},
        {"deleted local record is marked changed", true, true, true, false, 10, 6, 9, 6},
        {"remote mirror: local changed wins", false, true, true, false, 5, 6, 5, 6},
        {"remote mirror: both unchanged", false, true, true, false, 6, 6, 6, 5},
        {"remote mirror: local cannot annotate", false, false, true, false, 6, 6, 5, 5},
        {"remote annotation without remote record", false, true, true, false, 6, 0, 6, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedSynchronizer sync;
        if (row.local != 0) {
            sync.mLocal[1] = row.local;
        }
        if (row.remote != 0) {
            sync.mRemote[1] = row.remote;
        }
        sync.mLocalSupportsAnnotations = row.localSupports;
        sync.mRemoteSupportsAnnotations = row.remoteSupports;
        // The annotation is registered for one side, and the flag answers the question put to the
        // opposite side.
        if (row.localAnnotation) {
            sync.mLocalAnnotations = {1};
            sync.mAnnotatedRemotely[1] = row.annotatedOtherSide;
        } else {
            sync.mRemoteAnnotations = {1};
            sync.mAnnotatedLocally[1] = row.annotatedOtherSide;
        }
        // The statuses are read straight after Prepare, without a call to Synchronize, because
        // this test is about registration and compares no log.
        sync.Prepare();
        EXPECT_EQ(sync.GetLocalSyncStatus(1), row.expectedLocal);
        EXPECT_EQ(sync.GetRemoteSyncStatus(1), row.expectedRemote);
    }
}
