/*
 * Ties each slice to the top-level section at the same index and turns gestures on the slice into
 * work on that section. Drawing asks here for colours and pictures; clicks go to the panel, a
 * dropped file becomes an action performed on the document, and a double click opens a sheet. News
 * from the document flows back: sections that come, go or move have the angles computed again,
 * while a new hue or picture only repaints. GetSection is the common guard, and its callers test
 * for the empty Wish it returns.
 */
#include "Mac/Interface/Balance/MerrowPieChart.h"

#include "Engine/Context.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Text/TextFit.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Balance/BalancePanel.h"
#include "Mac/Interface/Common/MainWindowServices.h"
#include "Mac/Interface/Sheets/ToplevelColorSheet.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSystemAlias.h"

#include <cmath>
#include <exception>
#include <memory>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// What a slice without a section shows.
constexpr RGBColor kNoSectionColor{0x9999, 0x9999, 0x9999};

} // namespace

MerrowPieChart::MerrowPieChart(MacFramework::Control& parent, MerrowDocument& document,
                               BalancePanel& panel)
    : PieChartControl(parent)
    , WishMonitor(document.GetDataSet().GetWishUIChannel())
    , DynamicHelpContent(GetControlRef())
    , mDocument(document)
    , mPanel(panel)
    , mWindow(panel.GetMainWindowServices()) {
    // The window holds this pointer until the destructor takes it back, so the window's services
    // must outlive the chart.
    mWindow.RegisterPieChart(this);
}

MerrowPieChart::~MerrowPieChart() {
    mWindow.UnregisterPieChart(this);
}

Context& MerrowPieChart::GetContext() const {
    return mDocument.GetDataSet();
}

Wish MerrowPieChart::GetSection(int slice) const {
    // The range check comes first because the outline may hold more sections than there are
    // slices: when no credit is above zero, SetCredits makes no slices at all.
    if (slice < 0 || slice >= CountSlices()) {
        return Wish();
    }
    return GetContext().FindExistingToplevelWishByIndex(slice);
}

// ---- Slices ----

RGBColor MerrowPieChart::GetSliceColor(int slice) {
    const Wish section = GetSection(slice);
    return section ? RGBColor(mDocument.GetWishColor(section)) : kNoSectionColor;
}

RGBColor MerrowPieChart::GetSelectedSliceColor(int slice) {
    const Wish section = GetSection(slice);
    return section ? RGBColor(mDocument.GetSelectedWishColor(section)) : kNoSectionColor;
}

UInt16 MerrowPieChart::GetSliceHue(int slice) {
    const Wish section = GetSection(slice);
    return section ? section->GetHue() : 0;
}

Vantrell::Image* MerrowPieChart::GetSliceImage(int slice) {
    // The window looks pictures up by index alone, so a slice without a section is stopped here.
    if (!GetSection(slice)) {
        return nullptr;
    }
    return mWindow.GetToplevelGraphic(slice);
}

// A file that cannot be resolved or aliased leaves the document untouched, and the user gets no
// message.
void MerrowPieChart::SetSliceImage(int slice, const FSSpec& file) {
    const Wish section = GetSection(slice);
    if (!section) {
        return;
    }
    FSRef target{};
    if (FSpMakeFSRef(&file, &target) != noErr) {
        return;
    }
    VantPlatform::FileSystemAlias alias;
    try {
        // Relative to the document, so that a picture kept beside it is
        // still found when both move together.
        alias = mDocument.HasFile() ? VantPlatform::FileSystemAlias(target, mDocument.GetFile())
                                    : VantPlatform::FileSystemAlias(target);
    } catch (const std::exception&) {
        return;
    }
    GetContext().Perform(String::Localized("Drag Picture", "menu item Drag Picture"),
                         std::make_unique<SetGraphicAliasAction>(section, alias));
}

// Goes through the panel rather than straight to SelectSlice, so that both charts and the task
// list follow. A click beside the pie arrives as -1, finds no section and clears the selection.
void MerrowPieChart::UserSelectedSlice(int slice) {
    mPanel.SelectSlice(GetSection(slice) ? slice : -1);
}

// The point must be in view coordinates, as HandleEvent supplies it. Outside the circle SliceAt
// gives -1, and no sheet opens.
void MerrowPieChart::DoubleClick(CGPoint& point) {
    const Wish section = GetSection(SliceAt(point));
    MacFramework::Window* window = GetWindow();
    if (!section || window == nullptr) {
        return;
    }
    auto* sheet = new ToplevelColorSheet(mDocument.GetDataSet(), section);
    sheet->ResizeToIdealSize();
    sheet->ShowSheet(*window);
}

// ---- Document changes ----

void MerrowPieChart::MovedWishSection(Wish) {
    RecomputeAngles();
}

void MerrowPieChart::ChangedWishes() {
    RecomputeAngles();
}

// Imports add sections and purges remove them; the slices follow at once,
// so that no slice names another section than the one it was computed for.
void MerrowPieChart::ImportedWishes() {
    RecomputeAngles();
}

void MerrowPieChart::PurgedWishes() {
    RecomputeAngles();
}

void MerrowPieChart::ChangedWishSectionExistence(Wish wish, RecordExistence from,
                                                 RecordExistence to) {
    // Only top-level sections have slices, and only a step into or out of existence changes their
    // number. A change between two other states leaves the angles valid.
    if (wish && wish->IsToplevel() && (from == kRecordExists || to == kRecordExists)) {
        RecomputeAngles();
    }
}

// The colour is looked up at each drawing, so a repaint is enough and the angles stay.
void MerrowPieChart::ChangedWishHue(Wish) {
    Invalidate();
}

void MerrowPieChart::ChangedWishGraphicAlias(Wish) {
    Invalidate();
}

// ---- Help ----

void MerrowPieChart::FillTag(const String& text, CGPoint point, HMHelpContentRec& content) {
    // The record receives only the string's reference, so the member keeps the text alive after
    // this call returns.
    mHelpText = text;
    const auto h = static_cast<short>(point.x);
    const auto v = static_cast<short>(point.y);
    content.absHotRect = Rect{v, h, static_cast<short>(v + 1), static_cast<short>(h + 1)};
    content.tagSide = kTagSide;
    for (HMHelpContent& part : content.content) {
        part.contentType = kHMCFStringContent;
        part.u.tagCFString = mHelpText.Get();
    }
}

HMContentProvidedType MerrowPieChart::SupplyContent(CGPoint where, HMHelpContentRec* content) {
    const int slice = SliceAt(where);
    const Wish section = slice < 0 ? Wish() : GetSection(slice);
    if (!section) {
        return kHMContentNotProvidedDontPropagate;
    }
    // The slice's section and its share: the colours alone do not say
    // which section a slice is.
    const std::vector<short>& angles = GetAngles();
    // GetSection has already checked the slice against the slice count, so the entry after it
    // exists.
    const int degrees = angles[slice + 1] - angles[slice];
    // Adding 180 before dividing by 360 rounds to the nearest percent: 100 degrees give 10180 /
    // 360, shown as 28.
    FillTag(String::Format(
                String::Localized("%@: %d%%", "a pie slice's tag: its section, its share"),
                MacFramework::ShortenedText(section->GetName()), (degrees * 100 + 180) / 360),
            where, *content);
    return kHMContentProvided;
}

} // namespace Vantrell::Merrow::Interface
