// The undoable import of a file into a data set.
#include "storage/InsertExchangeFileAction.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "Engine/ContextAggregator.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/OutlineWalk.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Engine/WishRecordMementos.h"
#include "Platform/EndRequest.h"
#include "STL/AppointmentRecord.h"
#include "storage/ConvertToMWE.h"

#include <VantXML/FileInputStream.h>
#include <VantXML/XMLReader.h>

#include <algorithm>
#include <limits>
#include <set>
#include <system_error>
#include <unordered_set>

namespace {

// Holds back what the views hear while it lives, and tells them once at
// Finish: told of each of many tasks inserted or deleted, a view of the
// outline would lay out all its rows again for each, and an import would
// take the square of its size. Withdrawn in silence when not finished (the
// import failed and left nothing).
class QuietViews {
public:
    explicit QuietViews(Context& context)
        : mAggregator(context, context.GetListCursors()) {}
    void Finish() {
        mAggregator.PopAggregators();
        mAggregator.BroadcastChanges();
    }

private:
    Vantrell::Merrow::ContextAggregator mAggregator;
};

} // namespace

InsertExchangeFileAction::InsertExchangeFileAction(Context& context, std::filesystem::path path,
                                                   InsertExchangeFileErrorHandler& handler)
    : mContext(context)
    , mPath(std::move(path))
    , mHandler(handler)
    , mSelection(context.GetSelection()) {}

InsertExchangeFileAction::~InsertExchangeFileAction() = default;

void InsertExchangeFileAction::Do() {
    std::exception_ptr failure;
    Vantrell::Merrow::ConversionNotes notes;
    const std::filesystem::path converted = Vantrell::Merrow::ConvertToMWE(mPath, failure, notes);
    if (converted.empty()) {
        // A document of ours that cannot be read says why; a file of no
        // kind the program reads brings nothing.
        if (failure) {
            std::rethrow_exception(failure);
        }
        return;
    }
    struct RemoveOnExit {
        const std::filesystem::path& path;
        ~RemoveOnExit() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove{converted};
    // Said before anything is inserted, so that the person may still stop
    // the import.
    for (const Vantrell::Merrow::LeftOutEvent& event : notes.mLeftOut) {
        mHandler.EventLeftOut(event.mWishName, MacFramework::String(), MacFramework::String(),
                              event.mMessage);
    }
    for (const MacFramework::String& name : notes.mJoinedPlaces) {
        mHandler.PlacesJoined(name);
    }
    VantXML::FileInputStream stream(converted.c_str());
    VantXML::XMLReader reader(stream, VantXML::TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    // One of the program's own documents brings its texts as opening it
    // does: its control characters, and its names whole.
    reader.mReferencesToAnyUnit = notes.mOwnDocument;
    const std::size_t longestName =
        notes.mOwnDocument ? std::numeric_limits<std::size_t>::max() : kLongestImportedName;
    std::error_code unknown;
    const std::uintmax_t bytes = std::filesystem::file_size(converted, unknown);
    mHandler.ReadingFile(unknown ? 0 : bytes);
    QuietViews views(mContext);
    mContext.InsertExchangeFile(reader, mPlaces, mWishes, mHandler, longestName);
    views.Finish();
    SelectFirstWish();
}

// Each of the many sections an import adds or removes would recolour every
// section: they are recoloured once at the end.
void InsertExchangeFileAction::Undo() {
    QuietViews views(mContext);
    Context::ToplevelColorBatch colors(mContext);
    SaveRemovedState();
    RemoveInserted();
    colors.Finish();
    // The scheduled times the import changed, one per task.
    Action::RestoreMementos();
    views.Finish();
    mContext.Select(mSelection);
}

void InsertExchangeFileAction::Redo() {
    QuietViews views(mContext);
    Context::ToplevelColorBatch colors(mContext);
    BringBackInserted();
    colors.Finish();
    views.Finish();
    SelectFirstWish();
}

// Undo and redo take one section or place at a time, and an end of the
// program asked for meanwhile is answered between two of them. What was
// done so far is put back first: the changes saved aside are then the
// document as the person last saw it, with the import whole or without it,
// never half of it.

void InsertExchangeFileAction::RemoveInserted() {
    const std::size_t wishCount = mWishes.size();
    const std::size_t placeCount = mPlaces.size();
    // How many of each are deleted so far, from the last inserted back.
    std::size_t wishes = 0;
    std::size_t places = 0;
    for (;;) {
        if (VantPlatform::IsEndRequested()) {
            for (; places > 0; --places) {
                mPlaces[placeCount - places]->Undelete();
            }
            for (; wishes > 0; --wishes) {
                mWishes[wishCount - wishes]->Undelete(true);
            }
            RestoreRemovedState();
            VantPlatform::EndAsRequested();
        }
        if (wishCount > 0 && wishes == wishCount / 2) {
            VantPlatform::WaitHereForAnEndIfAsked("MERROW_HOLD_IMPORT_UNDO",
                                                  "the undo of an import, half done,");
            if (VantPlatform::IsEndRequested()) {
                continue;
            }
        }
        if (wishes < wishCount) {
            mWishes[wishCount - 1 - wishes]->DeleteSection(true);
            ++wishes;
        } else if (places < placeCount) {
            mPlaces[placeCount - 1 - places]->Delete(kPlaceAnywhere);
            ++places;
        } else {
            return;
        }
    }
}

void InsertExchangeFileAction::BringBackInserted() {
    const std::size_t wishCount = mWishes.size();
    const std::size_t placeCount = mPlaces.size();
    // How many of each are back so far, in insertion order.
    std::size_t places = 0;
    std::size_t wishes = 0;
    for (;;) {
        if (VantPlatform::IsEndRequested()) {
            for (; wishes > 0; --wishes) {
                mWishes[wishes - 1]->DeleteSection(true);
            }
            for (; places > 0; --places) {
                mPlaces[places - 1]->Delete(kPlaceAnywhere);
            }
            VantPlatform::EndAsRequested();
        }
        if (places < placeCount) {
            mPlaces[places]->Undelete();
            ++places;
        } else if (wishes < wishCount) {
            mWishes[wishes]->Undelete(true);
            ++wishes;
        } else {
            RestoreRemovedState();
            return;
        }
    }
}

void InsertExchangeFileAction::SaveRemovedState() {
    mEvents.clear();
    mReferences.clear();
    std::unordered_set<PlaceID> inserted;
    for (const Place& place : mPlaces) {
        inserted.insert(place->GetPlaceID());
    }
    for (const Place& place : mPlaces) {
        const std::set<PlaceID>& included = place->GetIncludedPlaces();
        if (std::any_of(included.begin(), included.end(),
                        [&](PlaceID id) { return inserted.contains(id); })) {
            mReferences.push_back(std::make_unique<PlaceRecord::IncludedPlaceMemento>(place.Get()));
        }
    }
    for (const Wish& section : mWishes) {
        const WishID end = section->GetNextSectionID();
        for (OutlineWalk wish(section); wish && wish->GetWishID() != end;
             wish.MoveTo(wish->Next())) {
            if (inserted.contains(wish->GetPlaceID())) {
                mReferences.push_back(std::make_unique<WishRecord::PlaceMemento>(*wish));
            }
            for (auto e = mContext.AppointmentsForWish(wish->GetWishID()); e->IsValid();
                 e->Next()) {
                AppointmentRecord* event = e->GetAppointment();
                mEvents.push_back({RefcountedReference<AppointmentRecord>(event),
                                   event->GetExistence(), event->GetDeletionStamp()});
            }
        }
    }
}

void InsertExchangeFileAction::RestoreRemovedState() const {
    for (const SavedEvent& saved : mEvents) {
        if (saved.mEvent->GetExistence() == saved.mExistence) {
            continue;
        }
        if (saved.mExistence == kRecordExists) {
            saved.mEvent->Undelete();
        } else {
            saved.mEvent->SetRecordExistence(saved.mExistence);
            saved.mEvent->StoreDeletionStamp(saved.mDeletionStamp);
        }
    }
    for (const auto& reference : mReferences) {
        reference->Restore();
    }
}

// The tasks and places it destroys are deleted already and shown nowhere:
// an end may come between any two.
void InsertExchangeFileAction::Rollback() {
    Context::ToplevelColorBatch colors(mContext);
    for (auto wish = mWishes.rbegin(); wish != mWishes.rend(); ++wish) {
        VantPlatform::EndIfRequested();
        (*wish)->Destroy();
    }
    for (auto place = mPlaces.rbegin(); place != mPlaces.rend(); ++place) {
        VantPlatform::EndIfRequested();
        (*place)->Destroy();
    }
    colors.Finish();
}

void InsertExchangeFileAction::SelectFirstWish() {
    if (!mWishes.empty()) {
        mContext.Select(mWishes.front());
    }
}
