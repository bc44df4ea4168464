// The undoable import of a file into a data set.
#include "storage/InsertExchangeFileAction.h"

#include "Engine/Context.h"
#include "Engine/ContextAggregator.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "storage/ConvertToMWE.h"

#include <VantXML/FileInputStream.h>
#include <VantXML/XMLReader.h>

#include <system_error>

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
    const std::filesystem::path converted = Vantrell::Merrow::ConvertToMWE(mPath);
    if (converted.empty()) {
        return;
    }
    struct RemoveOnExit {
        const std::filesystem::path& path;
        ~RemoveOnExit() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove{converted};
    VantXML::FileInputStream stream(converted.c_str());
    VantXML::XMLReader reader(stream, VantXML::TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    std::error_code unknown;
    const std::uintmax_t bytes = std::filesystem::file_size(converted, unknown);
    mHandler.ReadingFile(unknown ? 0 : bytes);
    QuietViews views(mContext);
    mContext.InsertExchangeFile(reader, mPlaces, mWishes, mHandler);
    views.Finish();
    SelectFirstWish();
}

// Each of the many sections an import adds or removes would recolour every
// section: they are recoloured once at the end.
void InsertExchangeFileAction::Undo() {
    QuietViews views(mContext);
    Context::ToplevelColorBatch colors(mContext);
    for (auto wish = mWishes.rbegin(); wish != mWishes.rend(); ++wish) {
        (*wish)->DeleteSection(true);
    }
    for (auto place = mPlaces.rbegin(); place != mPlaces.rend(); ++place) {
        (*place)->Delete(kPlaceAnywhere);
    }
    colors.Finish();
    // The scheduled times the import changed, one per task.
    Action::RestoreMementos();
    views.Finish();
    mContext.Select(mSelection);
}

void InsertExchangeFileAction::Redo() {
    QuietViews views(mContext);
    Context::ToplevelColorBatch colors(mContext);
    for (const Place& place : mPlaces) {
        place->Undelete();
    }
    for (const Wish& wish : mWishes) {
        wish->Undelete(true);
    }
    colors.Finish();
    views.Finish();
    SelectFirstWish();
}

void InsertExchangeFileAction::Rollback() {
    Context::ToplevelColorBatch colors(mContext);
    for (auto wish = mWishes.rbegin(); wish != mWishes.rend(); ++wish) {
        (*wish)->Destroy();
    }
    for (auto place = mPlaces.rbegin(); place != mPlaces.rend(); ++place) {
        (*place)->Destroy();
    }
    colors.Finish();
}

void InsertExchangeFileAction::SelectFirstWish() {
    if (!mWishes.empty()) {
        mContext.Select(mWishes.front());
    }
}
