// The grid of a place's weekly opening hours: one column per day and one row
// per half hour, shaded from violet at midnight to lavender (closed) or pale
// yellow (open) at noon. Dragging paints a rectangle of cells open or
// closed; help tags read the hours out.
#pragma once

#include "Engine/Hours.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/DynamicHelpContent.h"
#include "Interface/Drawing/GraphicsFunction.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/String.h"

#include <vector>

namespace Vantrell::Merrow::Interface {

class HoursGadget : public MacFramework::CustomHIView, public MacFramework::DynamicHelpContent {
public:
    static constexpr UInt32 kHoursCommand = 'Hour';

    // Hears each step of a paint, the rectangle of cells from the pressed
    // one to the current one.
    class Client {
    public:
        virtual ~Client() = default;
        virtual void Dragging(int day1, int day2, int slot1, int slot2, bool open) = 0;
    };

    // A vertical shading that is colour A at both ends and colour B in the
    // middle.
    class ShaderFunction : public MacFramework::GraphicsFunction {
    public:
        ShaderFunction(CGColorSpaceRef space, float rA, float gA, float bA, float rB, float gB,
                       float bB);
        void CalculateShadingValues(const float* in, float* out) override;

    private:
        float mA[4];
        float mB[4];
    };

    explicit HoursGadget(MacFramework::Control& parent);
    ~HoursGadget() override;

    void SetHours(const Hours& hours);
    const Hours& GetHours() const { return mHours; }
    void SetClient(Client* client) { mClient = client; }

    void GetBoxBounds(CGRect& box) const;
    // The cell under the point, held to the grid; day 0, slot 0 for a box
    // without area, which has no cells.
    void FindSlot(CGPoint point, int& day, int& slot) const;
    void GetSlotBounds(int day, int slot, CGRect& bounds) const;
    const MacFramework::String& GetHelpText() const { return mHelpText; }

    void ComputeGeometry() override;
    bool GetMouseTrackingBounds(CGRect& bounds) override;
    void MouseEntered(const CGPoint& where, UInt32 modifiers) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;
    HMContentProvidedType SupplyContent(CGPoint where, HMHelpContentRec* content) override;

private:
    void ComputeInsets();
    static void DrawGradient(CGContextRef context, const CGRect& rect, const float a[3],
                             const float b[3]);
    bool BoxHasArea() const;

    MacFramework::TextFontStyle mLabelFont;
    short mLeftInset = 0;
    short mTopInset = 0;
    short mBottomInset = 0;
    std::vector<MacFramework::String> mTimeLabels;
    std::vector<MacFramework::String> mDayNames;
    Hours mHours;
    Client* mClient = nullptr;
    MacFramework::String mHelpText;
};

} // namespace Vantrell::Merrow::Interface
