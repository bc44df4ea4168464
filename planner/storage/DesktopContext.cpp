#include "DesktopContext.h"

#include "DataInputStream.h"
#include "DataOutputStream.h"
#include "DesktopSyncDatabase.h"
#include "DesktopWishDatabase.h"
#include "FileInputStream.h"
#include "FileOutputStream.h"
#include "FileSpecification.h"
#include "FileType.h"
#include "OpenFileHandle.h"
#include "SaveFileSafely.h"
#include "SyncInfoRecord.h"
#include "Transaction.h"
#include "WishEnumerator.h"
#include "WishRecord.h"

#include <CoreServices/MachineAndUserNames.h>

namespace {
constexpr std::uint32_t kContextIDSlot = 'CXda';
constexpr std::uint32_t kPlaceDatabaseSlot = 'CXPD';
constexpr std::uint32_t kWishDatabaseSlot = 'CXWD';
constexpr std::uint32_t kAppointmentDatabaseSlot = 'CXAD';
constexpr std::uint32_t kSyncDatabaseSlot = 'CXSD';
constexpr std::uint32_t kReminderDatabaseSlot = 'CXRD';
constexpr std::uint32_t kSelectionSlot = 'CXse';
constexpr std::uint32_t kCompletionDatabaseSlot = 'CXCD';
} // namespace

DesktopContext::DesktopContext(bool createInitialData)
    : mWishDB(std::make_unique<DesktopWishDatabase>(*this))
    , mSyncDB(std::make_unique<DesktopSyncDatabase>(*this)) {
    InitializeContext();
    if (createInitialData)
        CreateInitialData();
}

DesktopContext::~DesktopContext() {
    PrepareContextForDestruction();
    mSyncDB.reset();
    mWishDB.reset();
}

void DesktopContext::CreateInitialData() {
    // The sample outline arrives with the sample data; until then a new data
    // set starts empty.
}

// Tasks.

Wish DesktopContext::CreateBlankWish(WishID id) {
    return mWishDB->Create(id);
}

std::uint32_t DesktopContext::CountWishes() const {
    return mWishDB->Count();
}

std::unique_ptr<WishEnumerator> DesktopContext::AllWishes() {
    return mWishDB->AllWishes();
}

std::unique_ptr<WishEnumerator> DesktopContext::AllWishAnnotations() {
    return mWishDB->AllAnnotations();
}

Wish DesktopContext::AddAnnotation(WishRecord* wish, ContextID partner) {
    return mWishDB->AddAnnotation(wish, partner);
}

bool DesktopContext::HasAnnotations(WishID id) {
    return mWishDB->HasAnnotations(id);
}

bool DesktopContext::HasAnyWishAnnotations() {
    return mWishDB->HasAnyAnnotations();
}

std::unique_ptr<WishEnumerator> DesktopContext::FindAnnotations(WishID id) {
    return mWishDB->FindAnnotations(id);
}

Wish DesktopContext::FindAnnotation(WishID id, ContextID partner) {
    return mWishDB->FindAnnotation(id, partner);
}

void DesktopContext::RemoveAllAnnotationsFor(WishRecord* wish) {
    mWishDB->RemoveAllAnnotationsFor(wish);
}

void DesktopContext::RemoveAnnotation(WishRecord* wish, ContextID partner) {
    mWishDB->RemoveAnnotation(wish, partner);
}

Wish DesktopContext::FindWish(WishID id) {
    return mWishDB->Find(id);
}

DualChannel<::WishMonitor>& DesktopContext::GetWishDualChannel() {
    return *mWishDB;
}

void DesktopContext::RemoveReferencesTo(WishRecord* wish) {
    mWishDB->RemoveReferencesTo(wish);
}

void DesktopContext::DestroyCompletionsOfWish(WishID) {}

// Sync partners.

void DesktopContext::IncrementCurrentModificationStamp() {
    mSyncDB->IncrementCurrentModificationStamp();
}

std::uint32_t DesktopContext::GetCurrentModificationStamp() const {
    return mSyncDB->GetCurrentModificationStamp();
}

RefcountedReference<SyncInfoRecord> DesktopContext::LookupSyncInfo(ContextID partner) {
    return mSyncDB->LookupSyncInfo(partner);
}

std::unique_ptr<SyncInfoEnumerator> DesktopContext::AllSyncInfo() {
    return mSyncDB->AllSyncInfo();
}

// Bookkeeping.

Time DesktopContext::GetCreationTime(int platform) {
    return mWishDB->GetCreationTime(platform);
}

void DesktopContext::SetCreationTime(int platform, Time time) {
    mWishDB->SetCreationTime(platform, time);
}

WishID DesktopContext::GetFirstWishID() {
    return mWishDB->GetFirstWishID();
}

WishID DesktopContext::GetLastWishID() {
    return mWishDB->GetLastWishID();
}

void DesktopContext::SetFirstWishID(WishID id) {
    mWishDB->SetFirstWishID(id);
}

void DesktopContext::SetLastWishID(WishID id) {
    mWishDB->SetLastWishID(id);
}

std::unique_ptr<Vantrell::Merrow::Transaction> DesktopContext::NewTransaction() {
    return std::make_unique<Vantrell::Merrow::Transaction>();
}

void DesktopContext::DestroyAnnotationsForContext(ContextID partner) {
    // The place and appointment annotations go with their databases.
    mWishDB->DestroyAnnotationsForContext(partner);
}

void DesktopContext::LoadMWDFile(const std::filesystem::path& path) {
    VantPlatform::OpenFileHandle file(path, fsRdPerm);
    FileInputStream stream(file);
    Read(stream);
}

void DesktopContext::WriteMWDFile(const std::filesystem::path& path) {
    VantPlatform::SaveFileSafely save(VantPlatform::FileSpecification(path.parent_path()),
                                      MacFramework::String::UTF8(path.filename().string()),
                                      VantPlatform::FileType::MerrowDocument());
    {
        VantPlatform::OpenFileHandle file(save.GetNewFile(), fsRdWrPerm);
        FileOutputStream stream(file);
        Write(stream);
        stream.Commit();
    }
    save.SaveWasSuccessful();
}

DesktopWishDatabase& DesktopContext::GetWishDB() {
    return *mWishDB;
}

DesktopSyncDatabase& DesktopContext::GetSyncDB() {
    return *mSyncDB;
}

MacFramework::String DesktopContext::GetDocumentDescription(const MacFramework::String& fileName) {
    const MacFramework::String machine = MacFramework::String::AlreadyRetained(CSCopyMachineName());
    const MacFramework::String user = MacFramework::String::AlreadyRetained(CSCopyUserName(false));
    return MacFramework::String::Format(
        MacFramework::String::Localized("Macintosh: %@, user: %@, file %@"), machine, user,
        fileName);
}

// Slots.

void DesktopContext::ReadRawSlot(DataInputStream& stream, std::uint32_t length, RawSlots& slots) {
    std::vector<unsigned char> payload(length);
    if (length > 0)
        stream.ReadData(payload.data(), length);
    slots.push_back(std::move(payload));
}

void DesktopContext::WriteRawSlots(DataOutputStream& stream, std::uint32_t tag,
                                   const RawSlots& slots) {
    if (slots.empty()) {
        // A database with no records: an object of no slots.
        SlotWriter slot(stream, tag);
        stream << std::uint32_t(0);
        return;
    }
    for (const auto& payload : slots) {
        SlotWriter slot(stream, tag);
        if (!payload.empty())
            stream.WriteData(payload.data(), static_cast<std::uint32_t>(payload.size()));
    }
}

void DesktopContext::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    switch (tag) {
    case kContextIDSlot: {
        ContextID id = 0;
        stream >> id;
        SetContextID(id);
        break;
    }
    case kWishDatabaseSlot:
        mWishDB->Read(stream);
        break;
    case kSyncDatabaseSlot:
        mSyncDB->Read(stream);
        break;
    case kPlaceDatabaseSlot:
        ReadRawSlot(stream, length, mPlaceSlots);
        break;
    case kAppointmentDatabaseSlot:
        ReadRawSlot(stream, length, mAppointmentSlots);
        break;
    case kReminderDatabaseSlot:
        ReadRawSlot(stream, length, mReminderSlots);
        break;
    case kCompletionDatabaseSlot:
        ReadRawSlot(stream, length, mCompletionSlots);
        break;
    case kSelectionSlot:
        stream >> mReadSelectedWish >> mReadSelectedPlace >> mReadSelectedAppointment;
        mSelectionRead = true;
        break;
    default:
        Context::ReadSlot(stream, tag, length);
        break;
    }
}

void DesktopContext::ReadSlotsComplete() {
    Context::ReadSlotsComplete();
    mWishDB->CheckOutlineLinks();
    if (mSelectionRead)
        RestoreSelection();
}

void DesktopContext::RestoreSelection() {
    mRestoredSelectedWish = 0;
    if (mReadSelectedWish != 0) {
        Wish wish = FindWish(mReadSelectedWish);
        if (wish && wish->GetGoverningExistence() == kRecordExists) {
            Select(wish);
            mRestoredSelectedWish = wish->GetWishID();
        }
    }
}

void DesktopContext::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kContextIDSlot);
        stream << GetContextID();
    }
    Context::WriteSlots(stream);
    WriteRawSlots(stream, kPlaceDatabaseSlot, mPlaceSlots);
    mWishDB->WriteObject(stream, kWishDatabaseSlot);
    WriteRawSlots(stream, kAppointmentDatabaseSlot, mAppointmentSlots);
    mSyncDB->WriteObject(stream, kSyncDatabaseSlot);
    WriteRawSlots(stream, kReminderDatabaseSlot, mReminderSlots);
    WriteSelection(stream);
    WriteRawSlots(stream, kCompletionDatabaseSlot, mCompletionSlots);
}

void DesktopContext::WriteSelection(DataOutputStream& stream) {
    const WishID selected = GetSelectedWish().GetWishID();
    // The place or appointment the document had selected is kept while the
    // selection is still the one read.
    const bool unchanged = mSelectionRead && selected == mRestoredSelectedWish;
    SlotWriter slot(stream, kSelectionSlot);
    stream << selected << (unchanged ? mReadSelectedPlace : PlaceID(0))
           << (unchanged ? mReadSelectedAppointment : AppointmentID(0));
}
