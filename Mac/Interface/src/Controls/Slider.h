// MacFramework::Slider: a horizontal slider that sends its tracking command
// while the thumb is dragged and its own command when it is released. It is
// never wider than 200 points: a wider span centres it.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class Slider : public Control {
public:
    // Tracking command 0: nothing is sent while dragging.
    Slider(Control& parent, UInt32 commandID, UInt32 trackingCommandID);
    ~Slider() override;

    // Called while the thumb moves.
    virtual void TrackSlider(short part);
    UInt32 GetTrackingCommandID() const { return mTrackingCommandID; }

    void ComputeGeometry() override;
    void SetHorizontalFrame(float min, float max) override;

private:
    static ControlRef MakeSlider(WindowRef window);
    static void TrackingCallback(ControlRef control, ControlPartCode part);

    UInt32 mTrackingCommandID;
};

} // namespace MacFramework
