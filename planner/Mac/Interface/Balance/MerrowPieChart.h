// MerrowPieChart: a pie chart of the document's existing top-level sections,
// one slice each in outline order. Slices take the sections' colours and
// pictures; a click selects the section in both charts of the balance panel,
// a picture file dropped on a slice becomes its section's picture, a double
// click opens the section's colour sheet, and a help tag gives the slice's
// share in percent. The desired and the actual chart supply the values.
#pragma once

#include "Engine/WishMonitor.h"
#include "Interface/Controls/DynamicHelpContent.h"
#include "Mac/Interface/Balance/PieChartControl.h"
#include "Platform/String.h"

class Context;
class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class BalancePanel;
class MainWindowServices;

class MerrowPieChart : public PieChartControl,
                       public WishMonitor,
                       public MacFramework::DynamicHelpContent {
public:
    // The side of the tags: above the point, centred.
    static constexpr HMTagDisplaySide kTagSide = 13;

    MerrowPieChart(MacFramework::Control& parent, MerrowDocument& document, BalancePanel& panel);
    ~MerrowPieChart() override;

    // A slice that no longer stands for a section (the sections changed and
    // the chart has not heard yet) is grey, takes no picture and selects
    // nothing.
    RGBColor GetSliceColor(int slice) override;
    RGBColor GetSelectedSliceColor(int slice) override;
    UInt16 GetSliceHue(int slice) override;
    Vantrell::Image* GetSliceImage(int slice) override;
    void SetSliceImage(int slice, const FSSpec& file) override;
    void UserSelectedSlice(int slice) override;
    void DoubleClick(CGPoint& point) override;

    void MovedWishSection(Wish wish) override;
    void ChangedWishHue(Wish wish) override;
    void ChangedWishGraphicAlias(Wish wish) override;
    void ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void ChangedWishes() override;
    void ImportedWishes() override;
    void PurgedWishes() override;

    // Sets the slices from the document's values.
    virtual void RecomputeAngles() = 0;

    HMContentProvidedType SupplyContent(CGPoint where, HMHelpContentRec* content) override;

    // The text of the last tag shown.
    const MacFramework::String& GetHelpText() const { return mHelpText; }
    // The section of the slice; empty when there is none.
    Wish GetSection(int slice) const;

protected:
    Context& GetContext() const;
    // Fills the record for a tag of the text, 1 by 1 at the point (in the
    // coordinates the record's hot rect wants), and keeps the text.
    void FillTag(const MacFramework::String& text, CGPoint point, HMHelpContentRec& content);

    MerrowDocument& mDocument;
    BalancePanel& mPanel;
    MacFramework::String mHelpText;

private:
    MainWindowServices& mWindow;
};

} // namespace Vantrell::Merrow::Interface
