// Vantrell::SyncServices::SyncSession: one sync of a client with the
// engine, run from start to end by PerformSync as a fixed sequence (begin,
// push, pull, store, set the anchors), with every record-level step handed
// to a Callbacks object. The session's end calls the callbacks'
// SyncFinished after a stored sync and SyncCanceled after a failed one.
#pragma once

#include "Platform/CFArray.h"
#include "Platform/Dictionary.h"
#include "Platform/String.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <memory>

class ISyncSession;

namespace Vantrell {
class CFDate;
class CalendarDate;
} // namespace Vantrell

namespace Vantrell::SyncServices {

class SyncClient;

class SyncSession {
public:
    // The record worker. Its helpers act on the session that runs for it,
    // and do nothing while none does.
    class Callbacks {
    public:
        virtual ~Callbacks();

        virtual void RemoveAllRecordsForEntity(CFStringRef entity) = 0;
        virtual void PushAllRecordsForEntity(CFStringRef entity) = 0;
        virtual void PushChangedRecordsForEntity(CFStringRef entity) = 0;
        virtual void AddRecord(CFStringRef recordID, CFDictionaryRef record) = 0;
        virtual void ModifyRecord(CFStringRef recordID, CFDictionaryRef record) = 0;
        virtual void DeleteRecord(CFStringRef recordID) = 0;
        // Not called by the session.
        virtual void SyncStarted() = 0;
        virtual void SyncFinished() = 0;
        virtual void SyncCanceled() = 0;

        void PushChanges(CFStringRef recordID, CFDictionaryRef record);
        void PushDeleteRecord(CFStringRef recordID);
        // The current pulled change is refused: it comes again next time.
        void RefuseRecord();
        // The client's own identifier for the current pulled record.
        void SetRecordIdentifier(const MacFramework::String& identifier);
        // A value the engine stores for the current pulled record in place
        // of the one it sent. T is MacFramework::String, Vantrell::CalendarDate,
        // Vantrell::CFDate or bool.
        template <typename T>
        void FormatRecordProperty(const char* key, T value);

        SyncSession* GetSession() const { return mSession; }

    private:
        friend class SyncSession;
        SyncSession* mSession = nullptr;
    };

    static bool SyncServicesAreEnabled();
    // How long PerformSync waits for the engine to begin a session (5
    // seconds unless a test shortens it).
    static void SetBeginSessionTimeout(double seconds);

    SyncSession(SyncClient& client, Callbacks& callbacks);
    ~SyncSession();
    SyncSession(const SyncSession&) = delete;
    SyncSession& operator=(const SyncSession&) = delete;

    // The entity takes part; it is reset (synced slowly) when the anchor
    // the client stored at its last sync differs from the caller's.
    void SyncEntityName(CFStringRef entity, CFStringRef previousAnchor);
    void SyncEntityName(CFStringRef entity, std::uint32_t previousAnchor);
    void PerformSync(CFStringRef newAnchor);
    void PerformSync(std::uint32_t newAnchor);

    void PushChanges(CFStringRef recordID, CFDictionaryRef record);
    void DeleteRecord(CFStringRef recordID);
    void SetRecordIdentifier(const MacFramework::String& identifier);

    // 0 not started, 1 syncing, 2 finished, 3 failed.
    std::int32_t GetState() const { return mState; }

private:
    void PullEntity(CFStringRef entity);

    Vantrell::CFMutableArray mEntityNames;
    Vantrell::CFMutableArray mResetEntityNames;
    std::unique_ptr<ISyncSession> mSession;
    SyncClient& mClient;
    Callbacks& mCallbacks;
    std::int32_t mState = 0;
    bool mAccepted = true;
    MacFramework::MutableDictionary mFormattedRecord;
    MacFramework::String mNewRecordIdentifier;
};

} // namespace Vantrell::SyncServices
