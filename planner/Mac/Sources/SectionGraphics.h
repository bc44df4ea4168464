// SectionGraphics: the pictures of the existing top-level sections, which the
// balance panel's pie charts draw in their slices. A main window holds one;
// the pictures are loaded only when a chart asks after a change and dropped
// (the charts redrawn) when the sections or their pictures change.
#pragma once

#include "Engine/WishMonitor.h"

#include <memory>
#include <vector>

class MerrowDocument;

namespace MacFramework {
class Control;
}

namespace Vantrell {
class Image;
}

class SectionGraphics : private WishMonitor {
public:
    // The largest side of a section picture, in points.
    static constexpr float kGraphicSize = 300.0f;

    explicit SectionGraphics(MerrowDocument& document);
    ~SectionGraphics() override;
    SectionGraphics(const SectionGraphics&) = delete;
    SectionGraphics& operator=(const SectionGraphics&) = delete;

    // The charts redrawn when the pictures change; a chart may be
    // registered more than once, and unregistering removes every entry.
    void RegisterPieChart(MacFramework::Control* chart);
    void UnregisterPieChart(MacFramework::Control* chart);
    std::size_t CountPieCharts() const { return mPieCharts.size(); }

    // The picture of the index-th existing top-level section, in outline
    // order; null when it has none, when it cannot be found or read, and
    // for an index out of range. It lives until the next invalidation.
    Vantrell::Image* GetToplevelGraphic(int index);
    // Loads the pictures again when they were dropped.
    void ComputeToplevelGraphics();
    // Drops the pictures and redraws the registered charts.
    void InvalidateToplevelGraphics();
    bool IsValid() const { return !mInvalid; }

private:
    void DisposeToplevelGraphics();
    void InvalidateForSection(const Wish& wish, RecordExistence from, RecordExistence to);

    void ChangedWishes() override;
    void MovedWishSection(Wish wish) override;
    void ImportedWishes() override;
    void PurgedWishes() override;
    void ChangedWishGraphicAlias(Wish wish) override;
    void ChangingWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;

    MerrowDocument& mDocument;
    std::vector<std::unique_ptr<Vantrell::Image>> mGraphics;
    bool mInvalid = true;
    std::vector<MacFramework::Control*> mPieCharts;
};
