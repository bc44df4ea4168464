// The clock kind: a date or time as fields, one focus part each, edited by
// digits and arrows typed into the focused field and by its little arrows.
#include <Carbon/ClockControl.h>

#include <Carbon/HITheme.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGContext.h>

#include "HIObjectInternal.h"
#include "TextEditingInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ViewKind;

namespace {

constexpr double kInset = 4;
constexpr double kArrowsWidth = 13;

struct Field {
    ControlPartCode part;
    SInt16 LongDateRec::*value;
    SInt16 minimum;
    SInt16 maximum;
    int digits;
};

// The fields in the order they show, with what separates them.
const std::vector<Field>& FieldsOf(ControlClockType type) {
    static const std::vector<Field> time = {
        {kControlClockHourDayPart, &LongDateRec::hour, 0, 23, 2},
        {kControlClockMinuteMonthPart, &LongDateRec::minute, 0, 59, 2},
    };
    static const std::vector<Field> date = {
        {kControlClockMinuteMonthPart, &LongDateRec::month, 1, 12, 2},
        {kControlClockHourDayPart, &LongDateRec::day, 1, 31, 2},
        {kControlClockSecondYearPart, &LongDateRec::year, 1, 9999, 4},
    };
    return type == kControlClockTypeHourMinute ? time : date;
}

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 31;
    }
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

struct ClockState final : Carbon::Internal::KindState {
    OSStatus SetData(ControlPartCode, ResType tag, ByteCount size, const void* data) override {
        if (tag != kControlClockLongDateTag) {
            return eventNotHandledErr;
        }
        if (size != sizeof(LongDateRec) || !data) {
            return errDataSizeMismatch;
        }
        std::copy_n(static_cast<const unsigned char*>(data), size,
                    reinterpret_cast<unsigned char*>(&date));
        set = true;
        typed = 0;
        typedDigits = 0;
        HIViewSetNeedsDisplay(view, true);
        return noErr;
    }
    OSStatus GetData(ControlPartCode, ResType tag, ByteCount bufferSize, void* outBuffer,
                     ByteCount* outActualSize) override {
        if (tag != kControlClockLongDateTag) {
            return eventNotHandledErr;
        }
        if (outActualSize) {
            *outActualSize = sizeof(LongDateRec);
        }
        if (!outBuffer) {
            return noErr;
        }
        if (bufferSize != sizeof(LongDateRec)) {
            return errDataSizeMismatch;
        }
        std::copy_n(reinterpret_cast<const unsigned char*>(&date), sizeof(date),
                    static_cast<unsigned char*>(outBuffer));
        return noErr;
    }

    const std::vector<Field>& Fields() const { return FieldsOf(type); }
    const Field* FieldOf(ControlPartCode part) const {
        for (const Field& field : Fields()) {
            if (field.part == part) {
                return &field;
            }
        }
        return nullptr;
    }
    void Store(const Field& field, int value) {
        date.*field.value =
            static_cast<SInt16>(std::clamp<int>(value, field.minimum, field.maximum));
        set = true;
        if (type == kControlClockTypeMonthDayYear) {
            date.day = static_cast<SInt16>(std::min<int>(date.day, DaysIn(date.year, date.month)));
        }
        HIViewSetNeedsDisplay(view, true);
    }
    void Step(const Field& field, int delta) {
        int span = field.maximum - field.minimum + 1;
        int value = date.*field.value - field.minimum + delta;
        Store(field, field.minimum + ((value % span) + span) % span);
        typedDigits = 0;
    }
    // A digit typed into the field adds to the digits typed before, until
    // the field is full or the number too large: then it starts anew.
    void Type(const Field& field, int digit) {
        int value = typed * 10 + digit;
        if (typedDigits >= field.digits || value > field.maximum) {
            value = digit;
            typedDigits = 0;
        }
        typed = value;
        ++typedDigits;
        Store(field, value);
    }
    // Blank until a value is set or typed: a placeholder date would read
    // as a real one.
    std::string Text(const Field& field) const {
        if (!set) {
            return {};
        }
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%0*d", field.digits, date.*field.value);
        return buffer;
    }

    ControlRef view = nullptr;
    ControlClockType type = kControlClockTypeHourMinute;
    ControlClockFlags flags = 0;
    LongDateRec date{0, 2000, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bool set = false;
    int typed = 0;
    int typedDigits = 0;
};

ClockState& StateOf(ControlRef view) {
    return static_cast<ClockState&>(*view->kindState);
}

CGSize Measure(const std::string& text) {
    CFStringRef string = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
    CGSize size = Carbon::MeasureThemeText(string, kThemeSystemFont);
    CFRelease(string);
    return size;
}

// Each field's box and the separators' places, in the view's coordinates.
struct ClockLayout {
    std::vector<CGRect> fields;
    std::vector<CGRect> separators;
    CGRect arrows{};
    double width = 0;
};

ClockLayout LayOut(ControlRef view) {
    ClockState& state = StateOf(view);
    ClockLayout layout;
    double height = view->frame.size.height;
    double x = kInset;
    const char* separator = state.type == kControlClockTypeHourMinute ? ":" : "/";
    double separatorWidth = Measure(separator).width;
    for (std::size_t i = 0; i < state.Fields().size(); ++i) {
        if (i > 0) {
            layout.separators.push_back(CGRectMake(x, 0, separatorWidth, height));
            x += separatorWidth;
        }
        double width =
            Measure(std::string(static_cast<std::size_t>(state.Fields()[i].digits), '0')).width + 2;
        layout.fields.push_back(CGRectMake(x, 0, width, height));
        x += width;
    }
    layout.width = x + kInset + kArrowsWidth;
    layout.arrows = CGRectMake(std::max(x + kInset, view->frame.size.width - kArrowsWidth), 0,
                               kArrowsWidth, height);
    return layout;
}

ControlPartCode PartAt(ControlRef view, HIPoint p) {
    ClockState& state = StateOf(view);
    ClockLayout layout = LayOut(view);
    if (CGRectContainsPoint(layout.arrows, p)) {
        return p.y < layout.arrows.size.height / 2 ? ControlPartCode{kControlUpButtonPart}
                                                   : ControlPartCode{kControlDownButtonPart};
    }
    if (p.x < 0 || p.y < 0 || p.x >= view->frame.size.width || p.y >= view->frame.size.height) {
        return kControlNoPart;
    }
    // The nearest field takes the click.
    std::size_t nearest = 0;
    double best = 1e9;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        double distance =
            std::abs((CGRectGetMinX(layout.fields[i]) + CGRectGetMaxX(layout.fields[i])) / 2 - p.x);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return state.Fields()[nearest].part;
}

void Draw(ControlRef view, CGContextRef context) {
    ClockState& state = StateOf(view);
    ClockLayout layout = LayOut(view);
    bool enabled = IsControlEnabled(view), active = IsControlActive(view);
    bool focused = view->focusPart != kControlFocusNoPart && active;
    ThemeDrawState drawState =
        enabled ? (active ? kThemeStateActive : kThemeStateInactive) : kThemeStateUnavailable;
    CGRect field = CGRectMake(0, 0, layout.arrows.origin.x - 2, view->frame.size.height);
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, field);
    HIThemeFrameDrawInfo frame{0, kHIThemeFrameTextFieldSquare, drawState, focused};
    // The frame draws the focus ring around itself.
    HIThemeDrawFrame(&field, &frame, context, kHIThemeOrientationNormal);
    const char* separator = state.type == kControlClockTypeHourMinute ? ":" : "/";
    for (const CGRect& box : layout.separators) {
        CFStringRef text = CFStringCreateWithCString(nullptr, separator, kCFStringEncodingUTF8);
        Carbon::DrawThemeText(text, CGRectInset(box, 0, 2), kThemeSystemFont, drawState,
                              kHIThemeTextHorizontalFlushLeft, context);
        CFRelease(text);
    }
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const Field& f = state.Fields()[i];
        ThemeDrawState textState = drawState;
        if (focused && view->focusPart == f.part) {
            CGContextSetRGBFillColor(context, 0.22, 0.46, 0.84, 1);
            CGContextFillRect(context, CGRectInset(layout.fields[i], 0, 2));
            textState = kThemeStatePressed;
        }
        CFStringRef text =
            CFStringCreateWithCString(nullptr, state.Text(f).c_str(), kCFStringEncodingUTF8);
        Carbon::DrawThemeText(text, CGRectInset(layout.fields[i], 1, 2), kThemeSystemFont,
                              textState, kHIThemeTextHorizontalFlushCenter, context);
        CFRelease(text);
    }
    // The little arrows.
    CGRect arrows = layout.arrows;
    CGContextSetRGBStrokeColor(context, 0.55, 0.55, 0.55, 1);
    CGContextStrokeRect(context, CGRectInset(arrows, 0.5, 0.5));
    double g = enabled ? 0.25 : 0.65;
    CGContextSetRGBFillColor(context, g, g, g, 1);
    double mid = (CGRectGetMinX(arrows) + CGRectGetMaxX(arrows)) / 2;
    double h = arrows.size.height;
    for (int down = 0; down < 2; ++down) {
        double tip = down ? h * 3 / 4 + 2 : h / 4 - 2;
        double back = down ? h * 3 / 4 - 2 : h / 4 + 2;
        CGContextBeginPath(context);
        CGContextMoveToPoint(context, mid, tip);
        CGContextAddLineToPoint(context, mid - 3.5, back);
        CGContextAddLineToPoint(context, mid + 3.5, back);
        CGContextClosePath(context);
        CGContextFillPath(context);
    }
    CGContextRestoreGState(context);
}

// The focus moves through the fields in order: into the first (last when
// going back), on to the next, and out after the last.
ControlPartCode FocusPart(ControlRef view, ControlPartCode asked) {
    ClockState& state = StateOf(view);
    const auto& fields = state.Fields();
    ControlPartCode current = view->focusPart;
    auto at = std::find_if(fields.begin(), fields.end(),
                           [current](const Field& f) { return f.part == current; });
    switch (asked) {
    case kControlFocusNoPart:
        return kControlFocusNoPart;
    case kControlFocusNextPart:
        if (at == fields.end()) {
            return fields.front().part;
        }
        return at + 1 == fields.end() ? ControlPartCode{kControlFocusNoPart} : (at + 1)->part;
    case kControlFocusPrevPart:
        if (at == fields.end()) {
            return fields.back().part;
        }
        return at == fields.begin() ? ControlPartCode{kControlFocusNoPart} : (at - 1)->part;
    default:
        if (state.FieldOf(asked)) {
            return asked;
        }
        return at != fields.end() ? current : fields.front().part;
    }
}

void SetPart(ControlRef view, ControlPartCode part) {
    ClockState& state = StateOf(view);
    if (view->focusPart != part) {
        state.typed = 0;
        state.typedDigits = 0;
    }
    view->focusPart = part;
    HIViewSetNeedsDisplay(view, true);
}

OSStatus Key(ControlRef view, EventRef event) {
    ClockState& state = StateOf(view);
    const Field* field = state.FieldOf(view->focusPart);
    if (!field || (state.flags & kControlClockFlagDisplayOnly)) {
        return eventNotHandledErr;
    }
    ByteCount size = 0;
    GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, 0, &size,
                      nullptr);
    std::u16string typed(size / sizeof(UniChar), u'\0');
    GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, size, nullptr,
                      typed.data());
    UInt32 modifiers = 0;
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    if (typed.empty() || (modifiers & cmdKey)) {
        return eventNotHandledErr;
    }
    bool handled = false;
    for (char16_t c : typed) {
        field = state.FieldOf(view->focusPart);
        const auto& fields = state.Fields();
        auto index = static_cast<std::size_t>(field - fields.data());
        if (c >= u'0' && c <= u'9') {
            state.Type(*field, c - u'0');
        } else if (c == kUpArrowCharCode || c == kDownArrowCharCode) {
            state.Step(*field, c == kUpArrowCharCode ? 1 : -1);
        } else if (c == kLeftArrowCharCode && index > 0) {
            SetPart(view, fields[index - 1].part);
        } else if (c == kRightArrowCharCode && index + 1 < fields.size()) {
            SetPart(view, fields[index + 1].part);
        } else if (c != kLeftArrowCharCode && c != kRightArrowCharCode) {
            continue; // Return, Tab and the rest are the window's
        }
        handled = true;
    }
    return handled ? OSStatus{noErr} : OSStatus{eventNotHandledErr};
}

OSStatus Track(ControlRef view, EventRef event) {
    ClockState& state = StateOf(view);
    ControlPartCode part = kControlNoPart;
    GetParam(event, kEventParamControlPart, typeControlPartCode, part);
    if ((part == kControlUpButtonPart || part == kControlDownButtonPart) &&
        !(state.flags & kControlClockFlagDisplayOnly)) {
        const Field* field = state.FieldOf(view->focusPart);
        if (!field) {
            field = &state.Fields().front();
        }
        state.Step(*field, part == kControlUpButtonPart ? 1 : -1);
    }
    HIPoint global{0, 0};
    UInt32 modifiers = 0;
    while (Carbon::Internal::TrackMouse(kEventDurationForever, global, modifiers) !=
           kMouseTrackingMouseUp) {
    }
    PutParam(event, kEventParamControlPart, typeControlPartCode, ControlPartCode{kControlNoPart});
    return noErr;
}

OSStatus ClockStandardHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                              EventRef event) {
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    if (eventClass == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent) {
        return IsControlEnabled(view) ? Key(view, event) : eventNotHandledErr;
    }
    if (eventClass == kEventClassControl) {
        switch (kind) {
        case kEventControlDraw: {
            CGContextRef context = nullptr;
            if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
                return eventNotHandledErr;
            }
            Draw(view, context);
            return noErr;
        }
        case kEventControlHitTest: {
            Point where{0, 0};
            GetParam(event, kEventParamMouseLocation, typeQDPoint, where);
            PutParam(event, kEventParamControlPart, typeControlPartCode,
                     PartAt(view, CGPointMake(where.h, where.v)));
            return noErr;
        }
        case kEventControlTrack:
            return Track(view, event);
        case kEventControlSetFocusPart: {
            ControlPartCode asked = kControlFocusNoPart;
            GetParam(event, kEventParamControlPart, typeControlPartCode, asked);
            ControlPartCode taken = FocusPart(view, asked);
            SetPart(view, taken);
            PutParam(event, kEventParamControlPart, typeControlPartCode, taken);
            return noErr;
        }
        case kEventControlGetPartBounds: {
            ControlPartCode part = kControlNoPart;
            GetParam(event, kEventParamControlPart, typeControlPartCode, part);
            if (part != kControlStructureMetaPart) {
                break;
            }
            // The field's frame and focus ring lie outside the bounds.
            SInt32 frame = 1, ring = 3;
            GetThemeMetric(kThemeMetricEditTextFrameOutset, &frame);
            GetThemeMetric(kThemeMetricFocusRectOutset, &ring);
            const CGFloat outset = frame + ring;
            HIRect bounds =
                CGRectInset(CGRectMake(0, 0, view->frame.size.width, view->frame.size.height),
                            -outset, -outset);
            PutParam(event, kEventParamControlPartBounds, typeHIRect, bounds);
            return noErr;
        }
        case kEventControlGetOptimalBounds: {
            HIRect bounds = view->frame;
            bounds.size.width = std::ceil(LayOut(view).width);
            bounds.size.height = 22;
            PutParam(event, kEventParamControlOptimalBounds, typeHIRect, bounds);
            PutParam(event, kEventParamControlOptimalBaselineOffset, typeSInt16, SInt16{-6});
            return noErr;
        }
        default:
            break;
        }
    }
    return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
}

} // namespace

OSStatus CreateClockControl(WindowRef, const Rect* bounds, ControlClockType clockType,
                            ControlClockFlags clockFlags, ControlRef* outControl) {
    if (!bounds || !outControl ||
        (clockType != kControlClockTypeHourMinute && clockType != kControlClockTypeMonthDayYear)) {
        return paramErr;
    }
    ControlRef view = Carbon::CreateView();
    view->kind = ViewKind::kClock;
    auto state = std::make_unique<ClockState>();
    state->view = view;
    state->type = clockType;
    state->flags = clockFlags;
    view->kindState = std::move(state);
    view->features |= kControlSupportsFocus | kControlGetsFocusOnClick;
    Carbon::SetEventTargetStandardHandler(
        view->target, [view](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return ClockStandardHandler(view, t, callRef, event);
        });
    HIRect frame = CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left,
                              bounds->bottom - bounds->top);
    HIViewSetFrame(view, &frame);
    *outControl = view;
    return noErr;
}
