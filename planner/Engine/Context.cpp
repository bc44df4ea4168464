// The data set's lifecycle, identities, undo, selection and destruction
// rule. The outline operations are in ContextOutline.cpp.
#include "Engine/Context.h"

#include "Engine/PlaceRecord.h"
#include "Engine/SyncInfoEnumerator.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/Action.h"
#include "Platform/ActionQueue.h"
#include "Platform/DebugBlock.h"
#include "Platform/DualChannel.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {
constexpr std::int32_t kUndoDepth = 10;
}

Context::WithSyncInProgress::WithSyncInProgress(Context& context)
    : mContext(context) {
    mContext.mSyncInProgress = true;
}

Context::WithSyncInProgress::~WithSyncInProgress() {
    mContext.mSyncInProgress = false;
}

namespace {
// The live data sets by serial. Data sets are made and destroyed on worker
// threads too (syncs, the phone server), so the table has its own lock.
struct SerialRegistry {
    std::mutex mMutex;
    std::uint64_t mLastSerial = 0;
    std::unordered_map<std::uint64_t, Context*> mLive;

    // A function-local static is built on first use, and C++ makes that safe when several threads
    // arrive at once.
    static SerialRegistry& Get() {
        static SerialRegistry registry;
        return registry;
    }
    std::uint64_t Add(Context* context) {
        std::lock_guard lock(mMutex);
        // Incremented before use, so the first serial is 1 and 0 stays free. The counter never
        // goes back, so a removed serial is not handed out again.
        const std::uint64_t serial = ++mLastSerial;
        mLive.emplace(serial, context);
        return serial;
    }
    void Remove(std::uint64_t serial) {
        std::lock_guard lock(mMutex);
        mLive.erase(serial);
    }
    Context* Find(std::uint64_t serial) {
        std::lock_guard lock(mMutex);
        const auto found = mLive.find(serial);
        return found == mLive.end() ? nullptr : found->second;
    }
};
} // namespace

Context::Context()
    : mSerial(SerialRegistry::Get().Add(this))
    , mActionQueue(std::make_unique<ActionQueue>(kUndoDepth)) {}

Context::~Context() {
    // PrepareContextForDestruction may have removed the serial already; erasing a key that is
    // absent does nothing.
    SerialRegistry::Get().Remove(mSerial);
}

Context::ListCursorRegistration::ListCursorRegistration(Context& context, WishCursor& cursor)
    : mContext(&context)
    , mCursor(&cursor) {
    context.mListCursors.push_back(&cursor);
}

// The list holds the cursor's address, not the handle's, so a move leaves the list alone. The
// emptied source then does nothing in its destructor.
Context::ListCursorRegistration::ListCursorRegistration(ListCursorRegistration&& other) noexcept
    : mContext(std::exchange(other.mContext, nullptr))
    , mCursor(std::exchange(other.mCursor, nullptr)) {}

Context::ListCursorRegistration&
Context::ListCursorRegistration::operator=(ListCursorRegistration&& other) noexcept {
    // Without this test a self-move would end the registration it is meant to keep.
    if (this != &other) {
        Reset();
        mContext = std::exchange(other.mContext, nullptr);
        mCursor = std::exchange(other.mCursor, nullptr);
    }
    return *this;
}

Context::ListCursorRegistration::~ListCursorRegistration() {
    Reset();
}

void Context::ListCursorRegistration::Reset() noexcept {
    if (mContext == nullptr) {
        return;
    }
    std::vector<WishCursor*>& cursors = mContext->mListCursors;
    // Erasing needs an entry that is really there: construction pushed one for this handle, and
    // clearing the pointers below stops a second removal. The other cursors keep their order.
    cursors.erase(std::find(cursors.begin(), cursors.end(), mCursor));
    mContext = nullptr;
    mCursor = nullptr;
}

Context::ListCursorRegistration Context::RegisterListCursor(WishCursor& cursor) {
    return ListCursorRegistration(*this, cursor);
}

Context* Context::FindBySerial(std::uint64_t serial) {
    return SerialRegistry::Get().Find(serial);
}

void Context::InitializeContext() {
    ::WishMonitor::MonitorChannel(GetWishDataChannel());
    // 0 means "no data set" to every partner, so it is never an identity.
    while (mContextID == 0) {
        // Called while the implementation is still being constructed, so an override of
        // SetContextID in a class derived further is not reached yet.
        SetContextID(GetRandomNumber());
    }
}

void Context::PrepareContextForDestruction() {
    // From here on the storage goes, so the data set is no longer found.
    SerialRegistry::Get().Remove(mSerial);
    // Queued actions can hold handles to tasks and completions, as the check box actions do, so
    // they are let go while the storage still exists. The selection and the last deselected
    // records follow for the same reason.
    mActionQueue->CommitAllActions();
    mSelection.Deselect();
    mLastDeselectedWish = Wish();
    mLastDeselectedPlace = Place();
}

void Context::SetContextID(ContextID id) {
    mContextID = id;
}

void Context::GenerateNewContextID() {
    const ContextID old = mContextID;
    // Each draw is stored through the virtual SetContextID before it is tested, so an override
    // also sees a draw that is then rejected.
    do {
        SetContextID(GetRandomNumber());
    } while (mContextID == 0 || mContextID == old);
}

WishID Context::NewWishID() {
    for (;;) {
        const WishID id = GetRandomNumber();
        // FindWish also answers for deleted and archived tasks, so their IDs are not given out
        // again.
        if (id != 0 && !FindWish(id)) {
            return id;
        }
    }
}

FocusedChannel<::WishMonitor>& Context::GetWishDataChannel() {
    return GetWishDualChannel().GetDataChannel();
}

UIChannel<::WishMonitor>& Context::GetWishUIChannel() {
    return GetWishDualChannel().GetUIChannel();
}

void Context::SetDefaultAppointmentStartTime(Minutes start, std::uint32_t stamp) {
    // Must run before the new start is stored, because the meaning of an unsaid form depends on
    // the old one. If the start moves from 9:00 to 8:00, a task due at 9:00 with no stated form is
    // settled as a day first; afterwards it would read as a time. An unchanged start skips the
    // walk over all tasks.
    if (start != GetDefaultAppointmentStartTime()) {
        SettleDueForms();
    }
    MerrowPrefs::SetDefaultAppointmentStartTime(start, stamp);
}

void Context::SettleDueForms() {
    for (auto wishes = AllWishes(); wishes->IsValid(); wishes->Next()) {
        wishes->GetWish()->SettleDueForm();
    }
}

void Context::Perform(std::unique_ptr<Action> action) {
    mActionQueue->Perform(std::move(action));
}

void Context::Perform(MacFramework::String name, std::unique_ptr<Action> action) {
    mActionQueue->Perform(std::move(name), std::move(action));
}

bool Context::CanBeDestroyed(RecordExistence existence, std::uint32_t creationStamp,
                             std::uint32_t deletionStamp, bool force) {
    // A destroyed record needs no partner's consent. An archived one goes on to the partner check
    // only when forced, a deleted one always does, and a record in any other state is kept.
    switch (existence) {
    case kRecordDestroyed:
        return true;
    case kRecordArchived:
        if (!force) {
            return false;
        }
        break;
    case kRecordDeleted:
        break;
    default:
        return false;
    }
    for (std::unique_ptr<SyncInfoEnumerator> partners = AllSyncInfo(); partners->IsValid();
         partners->Next()) {
        // One partner that objects is enough to keep the record; with no partners the loop is
        // empty and the record may go.
        if (partners->GetSyncInfo()->PreventsDestruction(creationStamp, deletionStamp)) {
            return false;
        }
    }
    return true;
}

bool Context::StringsDifferForSync(const MacFramework::String& a, bool aMayBeCut,
                                   const MacFramework::String& b, bool bMayBeCut) {
    if (a == b) {
        return false;
    }
    // A shorter text that may be cut is compared only as a prefix: "Buy mi" against "Buy milk"
    // matches over 6 units, so they do not differ. An empty text that may be cut matches anything.
    if (aMayBeCut && a.size() < b.size()) {
        return b.compare(0, a.size(), a) != 0;
    }
    if (!bMayBeCut) {
        return true;
    }
    // The texts are unequal here, so b can be a cut form of a only when it is shorter; at the same
    // or a greater length they really differ.
    if (b.size() >= a.size()) {
        return true;
    }
    return a.compare(0, b.size(), b) != 0;
}
