// MacFramework::StaticText: a label, one line or wrapped. Its size request
// is that of the text it was made with; a wrapped label asks for its
// wrapping width and for the height of its text at the width it is given.
#pragma once

#include "Interface/Controls/Control.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/String.h"

namespace Vantrell::Graphics {
class Color;
}

namespace MacFramework {

class StaticText : public Control {
public:
    static constexpr float kMinimumWrappedWidth = 200.0f;

    StaticText(Control& parent, const String& text, const TextFontStyle& style,
               short justification);

    // Shows the text; the size request stays that of the first text.
    virtual void SetText(const String& text);
    void SetIdealWrappingWidth(float width);
    void SetBackgroundColor(const Vantrell::Graphics::Color& color);
    void ResetFontStyle();

    void SetHorizontalFrame(float min, float max) override;
    void ComputeGeometry() override;

protected:
    const TextFontStyle& GetStyle() const { return mStyle; }
    float GetIdealWrappingWidth() const { return mIdealWrappingWidth; }

private:
    static ControlRef MakeControl(Control& parent, const String& text, const TextFontStyle& style,
                                  short justification);
    // The text's height wrapped at the width.
    float WrappedHeight(float width) const;

    TextFontStyle mStyle;
    String mText;
    float mIdealWrappingWidth = 0;
};

} // namespace MacFramework
