/*
 * Keeps a cache of one picture for each existing top-level section and fills it only when a
 * picture is asked for. Notices of changes merely empty the cache, mark it invalid and have the
 * registered pie charts redraw; the next GetToplevelGraphic walks the outline and loads the
 * pictures again. A section's position in mGraphics is its index, so one without a picture still
 * takes a place, as null.
 */
#include "Mac/Sources/SectionGraphics.h"

#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/Control.h"
#include "Interface/Drawing/Image.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Platform/URL.h"

#include <algorithm>
#include <exception>

SectionGraphics::SectionGraphics(MerrowDocument& document)
    : WishMonitor(document.GetDataSet().GetWishUIChannel())
    , mDocument(document) {}

SectionGraphics::~SectionGraphics() = default;

// The charts are not owned. A chart has to be unregistered before it is destroyed, because each
// invalidation calls every pointer held here.
void SectionGraphics::RegisterPieChart(MacFramework::Control* chart) {
    mPieCharts.push_back(chart);
}

void SectionGraphics::UnregisterPieChart(MacFramework::Control* chart) {
    std::erase(mPieCharts, chart);
}

// Null stands both for an index out of range and for a section without a picture. The cache owns
// the image, so the pointer is good only until the next invalidation.
Vantrell::Image* SectionGraphics::GetToplevelGraphic(int index) {
    ComputeToplevelGraphics();
    if (index < 0 || static_cast<std::size_t>(index) >= mGraphics.size()) {
        return nullptr;
    }
    return mGraphics[static_cast<std::size_t>(index)].get();
}

void SectionGraphics::ComputeToplevelGraphics() {
    if (!mInvalid) {
        return;
    }
    mInvalid = false;
    DisposeToplevelGraphics();
    Context& context = mDocument.GetDataSet();
    for (OutlineWalk section(context.FindFirstWish()); section;
         section.MoveTo(section->NextSection())) {
        // Such sections take no index: if the second of three does not exist, the third one has
        // index 1.
        if (section->GetRecordExistence() != kRecordExists) {
            continue;
        }
        std::unique_ptr<Vantrell::Image> image;
        const VantPlatform::FileSystemAlias& alias = section->GetGraphicAlias();
        if (alias.HasAlias()) {
            try {
                // A picture chosen beside the document follows it when both
                // move together.
                bool updated = false;
                const VantPlatform::FileSpecification file =
                    mDocument.HasFile() ? VantPlatform::FileSpecification(
                                              alias.GetAlias(), updated,
                                              VantPlatform::FileSpecification(mDocument.GetFile()),
                                              VantPlatform::FileSpecification::kNoUserInterface)
                                        : VantPlatform::FileSpecification(
                                              alias.GetAlias(), updated,
                                              VantPlatform::FileSpecification::kNoUserInterface);
                image = std::make_unique<Vantrell::Image>(MacFramework::URL(file), kGraphicSize);
            } catch (const std::exception&) {
                // A picture that went away or cannot be read shows as none.
                image.reset();
            }
        }
        mGraphics.push_back(std::move(image));
    }
}

void SectionGraphics::InvalidateToplevelGraphics() {
    // The mark is set before the charts are told, so that a chart asking for a picture makes the
    // cache load afresh.
    mInvalid = true;
    DisposeToplevelGraphics();
    for (MacFramework::Control* chart : mPieCharts) {
        chart->Invalidate();
    }
}

void SectionGraphics::DisposeToplevelGraphics() {
    mGraphics.clear();
}

void SectionGraphics::InvalidateForSection(const Wish& wish, RecordExistence from,
                                           RecordExistence to) {
    // A change between two states that are both other than kRecordExists cannot alter the cache,
    // since ComputeToplevelGraphics skips the section before and after.
    if (wish && wish->IsToplevel() && (from == kRecordExists || to == kRecordExists)) {
        InvalidateToplevelGraphics();
    }
}

void SectionGraphics::ChangedWishes() {
    InvalidateToplevelGraphics();
}

void SectionGraphics::MovedWishSection(Wish) {
    InvalidateToplevelGraphics();
}

void SectionGraphics::ImportedWishes() {
    InvalidateToplevelGraphics();
}

void SectionGraphics::PurgedWishes() {
    InvalidateToplevelGraphics();
}

void SectionGraphics::ChangedWishGraphicAlias(Wish wish) {
    if (wish && wish->IsToplevel()) {
        InvalidateToplevelGraphics();
    }
}

void SectionGraphics::ChangingWishSectionExistence(Wish wish, RecordExistence from,
                                                   RecordExistence to) {
    // Invalidating before the change is not enough by itself: a chart drawn between the two
    // notices would fill the cache from the old state, so the notice after the change invalidates
    // again.
    InvalidateForSection(wish, from, to);
}

void SectionGraphics::ChangedWishSectionExistence(Wish wish, RecordExistence from,
                                                  RecordExistence to) {
    InvalidateForSection(wish, from, to);
}
