/*
 * Runs one sync against the engine: SyncEntityName gathers the entities, and PerformSync then
 * begins a session, pushes, pulls and stores, and writes the new anchors last. The record work is
 * done by the Callbacks object, which holds a back pointer to the session from its construction to
 * its destruction and calls into it while PerformSync runs. mState records how far the sync got,
 * and the destructor goes by it when it ends the session and tells the callbacks the outcome.
 */
#include "Vantrell/SyncServices/SyncSession.h"

#include "Platform/CFDate.h"
#include "Platform/CalendarDate.h"
#include "Platform/DebugBlock.h"
#include "Vantrell/SyncServices/SyncClient.h"
#include "Vantrell/SyncServices/SyncException.h"

#include <SyncServices/ISyncChange.h>
#include <SyncServices/ISyncSession.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <atomic>
#include <exception>
#include <iostream>

namespace Vantrell::SyncServices {
namespace {

// Shared by all sessions; atomic so that one thread can change it while another begins a session.
std::atomic<double> sBeginSessionTimeout{5.0};

const CFStringRef kRecordEntityNameKey = CFSTR("com.apple.syncservices.RecordEntityName");

MacFramework::String AnchorText(std::uint32_t anchor) {
    return MacFramework::String::UTF8(std::to_string(anchor));
}

// A one-element array of the entity name.
CFArrayRef CreateArrayOf(CFStringRef entity) {
    // The caller owns the array and has to release it.
    const void* values[] = {entity};
    return CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
}

} // namespace

SyncSession::Callbacks::~Callbacks() = default;

void SyncSession::Callbacks::PushChanges(CFStringRef recordID, CFDictionaryRef record) {
    if (mSession) {
        mSession->PushChanges(recordID, record);
    }
}

void SyncSession::Callbacks::PushDeleteRecord(CFStringRef recordID) {
    if (mSession) {
        mSession->DeleteRecord(recordID);
    }
}

void SyncSession::Callbacks::RefuseRecord() {
    if (mSession) {
        // Only a flag: PullEntity sets it to true before each change and reads it after the
        // callback, so a refusal counts only from within AddRecord, ModifyRecord or DeleteRecord.
        mSession->mAccepted = false;
    }
}

void SyncSession::Callbacks::SetRecordIdentifier(const MacFramework::String& identifier) {
    if (mSession) {
        mSession->SetRecordIdentifier(identifier);
    }
}

template <typename T>
void SyncSession::Callbacks::FormatRecordProperty(const char* key, T value) {
    if (mSession) {
        // A date is cast in two steps, to its CFDateRef and then to the general CFTypeRef, so that
        // Set stores it as a plain Core Foundation object.
        if constexpr (std::is_same_v<T, Vantrell::CFDate>) {
            mSession->mFormattedRecord.Set(key,
                                           static_cast<CFTypeRef>(static_cast<CFDateRef>(value)));
        } else {
            mSession->mFormattedRecord.Set(key, value);
        }
    }
}

// The template's body is visible only here, so other files link against these four instantiations.
// A further value type needs its own line.
template void SyncSession::Callbacks::FormatRecordProperty(const char*, MacFramework::String);
template void SyncSession::Callbacks::FormatRecordProperty(const char*, Vantrell::CalendarDate);
template void SyncSession::Callbacks::FormatRecordProperty(const char*, Vantrell::CFDate);
template void SyncSession::Callbacks::FormatRecordProperty(const char*, bool);

bool SyncSession::SyncServicesAreEnabled() {
    return SyncClient::IsEnabled();
}

void SyncSession::SetBeginSessionTimeout(double seconds) {
    sBeginSessionTimeout = seconds;
}

SyncSession::SyncSession(SyncClient& client, Callbacks& callbacks)
    : mClient(client)
    , mCallbacks(callbacks) {
    // A Callbacks object knows one session at a time. It and the client are held by reference and
    // must outlive the session.
    mCallbacks.mSession = this;
}

SyncSession::~SyncSession() {
    DebugBlock block('Sync', "SyncSession::~SyncSession");
    // A session is still held here when an exception left PerformSync after the begin; the state
    // is then 1 and the session is cancelled.
    if (mSession) {
        try {
            if (mState == 2) {
                mSession->finishSyncing();
            } else {
                mSession->cancelSyncing();
            }
        } catch (const ISyncException&) {
            mState = 3;
        }
        mSession.reset();
    }
    // A destructor cannot pass an exception on: a callback's is logged.
    try {
        // State 0 calls neither method: no session began, so the callbacks have nothing to end.
        if (mState == 2) {
            mCallbacks.SyncFinished();
        } else if (mState == 1 || mState == 3) {
            mCallbacks.SyncCanceled();
        }
    } catch (const std::exception& error) {
        std::cerr << "SyncSession: the end of the sync failed: " << error.what() << '\n';
    }
    // Unlinked last, so that GetSession still works inside SyncFinished and SyncCanceled. The
    // engine's session is already gone by then, so pushes from there do nothing.
    mCallbacks.mSession = nullptr;
}

void SyncSession::SyncEntityName(CFStringRef entity, CFStringRef previousAnchor) {
    CFArrayAppendValue(mEntityNames, entity);
    // The entity's name is also the key of its anchor on the client. A stored "41" against a
    // caller's 40 compares as different texts and puts the entity on the reset list.
    const MacFramework::String stored = mClient.GetString(entity);
    const MacFramework::String previous =
        previousAnchor ? MacFramework::String::Retain(previousAnchor) : MacFramework::String();
    if (CFStringCompare(stored.Get(), previous.Get(), 0) != kCFCompareEqualTo) {
        DebugBlock::Print("storedSyncAnchor does not match prevSyncAnchor, resetting entity");
        CFArrayAppendValue(mResetEntityNames, entity);
    }
}

void SyncSession::SyncEntityName(CFStringRef entity, std::uint32_t previousAnchor) {
    // The temporary string lives until the call returns, so the pointer taken from it stays valid
    // throughout.
    SyncEntityName(entity, AnchorText(previousAnchor).Get());
}

void SyncSession::PerformSync(std::uint32_t newAnchor) {
    PerformSync(AnchorText(newAnchor).Get());
}

void SyncSession::PerformSync(CFStringRef newAnchor) {
    DebugBlock block('Sync', "SyncSession::PerformSync");
    const std::shared_ptr<ISyncClient>& client = mClient.GetClient();
    if (!client) {
        return;
    }
    {
        // The engine takes a point in time rather than a duration, hence the timeout added to the
        // current time.
        CFDateRef before = CFDateCreate(nullptr, CFAbsoluteTimeGetCurrent() + sBeginSessionTimeout);
        mSession = CallEngine(
            [&] { return ISyncSession::beginSessionWithClient(client, mEntityNames, before); });
        CFRelease(before);
    }
    if (!mSession) {
        return;
    }
    // From here on an exception leaves state 1 behind, which makes the destructor cancel the
    // session and call SyncCanceled.
    mState = 1;
    // Declared before the questions below, so that the engine answers them knowing which entities
    // start afresh.
    CallEngine([&] { mSession->clientDidResetEntityNames(mResetEntityNames); });

    const CFIndex count = CFArrayGetCount(mEntityNames);
    auto entityAt = [&](CFIndex i) {
        return static_cast<CFStringRef>(CFArrayGetValueAtIndex(mEntityNames, i));
    };
    for (CFIndex i = 0; i < count; ++i) {
        CFStringRef entity = entityAt(i);
        // The callbacks answer by sending their records through PushChanges and PushDeleteRecord,
        // which reach the engine at once.
        if (CallEngine([&] { return mSession->shouldPushChangesForEntityName(entity); })) {
            if (CallEngine([&] { return mSession->shouldPushAllRecordsForEntityName(entity); })) {
                mCallbacks.PushAllRecordsForEntity(entity);
            } else {
                mCallbacks.PushChangedRecordsForEntity(entity);
            }
        }
    }

    // Absolute times count seconds from the start of 2001, so this date lies some 2000 years on:
    // unlike the begin, this wait has in effect no limit.
    CFDateRef distantFuture = CFDateCreate(nullptr, 63113904000.0);
    const bool pull = CallEngine(
        [&] { return mSession->prepareToPullChangesForEntityNames(mEntityNames, distantFuture); });
    CFRelease(distantFuture);
    // A false answer skips the pull only. What was pushed is still stored below, and the anchors
    // still move.
    if (pull) {
        for (CFIndex i = 0; i < count; ++i) {
            CFStringRef entity = entityAt(i);
            if (CallEngine([&] { return mSession->shouldPullChangesForEntityName(entity); })) {
                PullEntity(entity);
            }
        }
        CallEngine([&] { mSession->clientCommittedAcceptedChanges(); });
    }

    // The session is stored before the anchors move: a store that fails
    // leaves them, and the sync, as they were.
    try {
        // Caught here and not through CallEngine, because the state must become 3 and the session
        // be let go before the exception goes on; the destructor then only calls SyncCanceled.
        mSession->finishSyncing();
    } catch (const ISyncException& error) {
        mState = 3;
        mSession.reset();
        RethrowSyncException(error);
    }
    mSession.reset();
    for (CFIndex i = 0; i < count; ++i) {
        mClient.SetValue(entityAt(i), newAnchor);
    }
    // Set only when all anchors are written; until then the destructor reports a cancelled sync.
    mState = 2;
}

void SyncSession::PullEntity(CFStringRef entity) {
    // The old records go first, so that the changes read below fill an emptied entity.
    if (CallEngine(
            [&] { return mSession->shouldReplaceAllRecordsOnClientForEntityName(entity); })) {
        mCallbacks.RemoveAllRecordsForEntity(entity);
    }
    CFArrayRef names = CreateArrayOf(entity);
    auto changes = CallEngine([&] { return mSession->changeEnumeratorForEntityNames(names); });
    CFRelease(names);
    for (;;) {
        std::unique_ptr<ISyncChange> change = CallEngine([&] { return changes->nextObject(); });
        if (!change) {
            break;
        }
        // Reset for each change, so that one record's refusal, formatted values or identifier
        // cannot carry over to the next.
        mAccepted = true;
        mFormattedRecord = MacFramework::MutableDictionary();
        mNewRecordIdentifier = MacFramework::String();
        switch (change->type()) {
        case ISyncChangeTypeAdd:
            mCallbacks.AddRecord(change->recordIdentifier(), change->record());
            break;
        case ISyncChangeTypeModify:
            mCallbacks.ModifyRecord(change->recordIdentifier(), change->record());
            break;
        case ISyncChangeTypeDelete:
            mCallbacks.DeleteRecord(change->recordIdentifier());
            break;
        // A change of another type reaches no callback and is accepted as it stands.
        default:
            break;
        }
        if (!mAccepted) {
            CallEngine([&] {
                mSession->clientRefusedChangesForRecordWithIdentifier(change->recordIdentifier());
            });
            continue;
        }
        // Counted before the entity name is added, as that entry alone would make an untouched
        // record look formatted. With nothing formatted the engine gets null.
        const bool formatted = CFDictionaryGetCount(mFormattedRecord) != 0;
        if (formatted) {
            mFormattedRecord.Set(kRecordEntityNameKey, static_cast<CFTypeRef>(entity));
        }
        CallEngine([&] {
            mSession->clientAcceptedChangesForRecordWithIdentifier(
                change->recordIdentifier(),
                formatted ? static_cast<CFDictionaryRef>(mFormattedRecord) : nullptr,
                mNewRecordIdentifier.empty() ? nullptr
                                             : static_cast<CFStringRef>(mNewRecordIdentifier));
        });
    }
}

void SyncSession::PushChanges(CFStringRef recordID, CFDictionaryRef record) {
    // There is an engine session only while PerformSync runs; a push at another time is dropped
    // silently.
    if (mSession) {
        CallEngine([&] { mSession->pushChangesFromRecord(record, recordID); });
    }
}

void SyncSession::DeleteRecord(CFStringRef recordID) {
    if (mSession) {
        CallEngine([&] { mSession->deleteRecordWithIdentifier(recordID); });
    }
}

void SyncSession::SetRecordIdentifier(const MacFramework::String& identifier) {
    mNewRecordIdentifier = identifier;
}

} // namespace Vantrell::SyncServices
