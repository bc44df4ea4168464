// The clock kind: a date or time as fields, one focus part each, in the
// order and with the separator of the current locale, edited by digits,
// separators and arrows typed into the focused field, by pasting a whole
// date or time, and by its little arrows.
#include <Carbon/ClockControl.h>

#include <Carbon/HITheme.h>
#include <Carbon/Sound.h>
#include <Carbon/TextEditing.h>
#include <CoreFoundation/CFDateFormatter.h>
#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGContext.h>

#include "HIObjectInternal.h"
#include "TextEditingInternal.h"

#include <algorithm>
#include <cmath>
#include <ctime>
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

constexpr Field kHour{kControlClockHourDayPart, &LongDateRec::hour, 0, 23, 2};
constexpr Field kMinute{kControlClockMinuteMonthPart, &LongDateRec::minute, 0, 59, 2};
constexpr Field kMonth{kControlClockMinuteMonthPart, &LongDateRec::month, 1, 12, 2};
constexpr Field kDay{kControlClockHourDayPart, &LongDateRec::day, 1, 31, 2};
constexpr Field kYear{kControlClockSecondYearPart, &LongDateRec::year, 1, 9999, 4};

// The fields in the order they show, what separates them on the screen, and
// the keys that move on to the next field.
struct Layout {
    std::vector<Field> fields;
    std::u16string separator;
    std::u16string nextKeys;
};

std::u16string Units(CFStringRef string) {
    std::u16string units(static_cast<std::size_t>(CFStringGetLength(string)), u'\0');
    CFStringGetCharacters(string, CFRangeMake(0, CFStringGetLength(string)),
                          reinterpret_cast<UniChar*>(units.data()));
    return units;
}

// The locale's short date (or time) pattern, such as "M/d/yy", "dd.MM.yy"
// or "y-MM-dd", read for the order of its fields and the text between the
// first two. The time shows on a 24-hour clock, hour first, whatever the
// pattern's order.
Layout LocaleLayout(ControlClockType type) {
    const bool date = type == kControlClockTypeMonthDayYear;
    Layout layout;
    std::u16string pattern;
    if (CFLocaleRef locale = CFLocaleCopyCurrent()) {
        if (CFDateFormatterRef formatter = CFDateFormatterCreate(
                nullptr, locale, date ? kCFDateFormatterShortStyle : kCFDateFormatterNoStyle,
                date ? kCFDateFormatterNoStyle : kCFDateFormatterShortStyle)) {
            pattern = Units(CFDateFormatterGetFormat(formatter));
            CFRelease(formatter);
        }
        CFRelease(locale);
    }
    std::u16string between;
    bool quoted = false;
    char16_t last = 0;
    for (char16_t c : pattern) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        const bool letter = !quoted && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
        if (!letter) {
            if (!layout.fields.empty()) {
                between += c;
            }
            last = 0;
            continue;
        }
        if (c == last) {
            continue;
        }
        last = c;
        const Field* field = nullptr;
        if (date && (c == u'M' || c == u'L')) {
            field = &kMonth;
        } else if (date && c == u'd') {
            field = &kDay;
        } else if (date && (c == u'y' || c == u'Y' || c == u'u')) {
            field = &kYear;
        } else if (!date && (c == u'H' || c == u'h' || c == u'k' || c == u'K')) {
            field = &kHour;
        } else if (!date && c == u'm') {
            field = &kMinute;
        }
        if (!field) {
            continue;
        }
        if (layout.fields.size() == 1 && layout.separator.empty()) {
            layout.separator = between;
        }
        between.clear();
        if (std::none_of(layout.fields.begin(), layout.fields.end(),
                         [field](const Field& f) { return f.value == field->value; })) {
            layout.fields.push_back(*field);
        }
    }
    // Spaces around a separator are shown but do not move on by themselves.
    std::u16string trimmed;
    for (char16_t c : layout.separator) {
        if (c != u' ' && c != 0x00A0 && c != 0x202F) {
            trimmed += c;
        }
    }
    if (layout.fields.size() != (date ? 3U : 2U) || trimmed.empty()) {
        layout.fields =
            date ? std::vector<Field>{kMonth, kDay, kYear} : std::vector<Field>{kHour, kMinute};
        trimmed = date ? u"/" : u":";
        layout.separator = trimmed;
    }
    if (!date) {
        layout.fields = {kHour, kMinute};
    }
    // Whatever the locale's sign, the usual ones move on too.
    layout.nextKeys = trimmed + (date ? u"/.-" : u":.");
    return layout;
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

// The number the digits make; they are few (four at most).
int NumberOf(const std::u16string& digits) {
    int value = 0;
    for (char16_t c : digits) {
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A year of one or two digits is the one of that ending nearest to now:
// from 80 years back to 19 ahead, as dates written with two digits are
// read.
int FullYear(int typed) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int current = local.tm_year + 1900;
    int year = current - current % 100 + typed;
    if (year > current + 19) {
        year -= 100;
    } else if (year <= current - 81) {
        year += 100;
    }
    return year;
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
        StopTyping();
        entered = date;
        refusedUntold = false;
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

    const std::vector<Field>& Fields() const { return layout.fields; }
    const Field* FieldOf(ControlPartCode part) const {
        for (const Field& field : Fields()) {
            if (field.part == part) {
                return &field;
            }
        }
        return nullptr;
    }
    bool IsDate() const { return type == kControlClockTypeMonthDayYear; }
    // The arrows keep the day within its month.
    void Store(const Field& field, int value) {
        date.*field.value =
            static_cast<SInt16>(std::clamp<int>(value, field.minimum, field.maximum));
        set = true;
        if (IsDate()) {
            date.day = static_cast<SInt16>(std::min<int>(date.day, DaysIn(date.year, date.month)));
        }
        HIViewSetNeedsDisplay(view, true);
    }
    void Step(const Field& field, int delta) {
        FinishField();
        int maximum = field.maximum;
        if (field.value == &LongDateRec::day) {
            maximum = DaysIn(date.year, date.month);
        }
        const int span = maximum - field.minimum + 1;
        const int value = date.*field.value - field.minimum + delta;
        Store(field, field.minimum + ((value % span) + span) % span);
    }
    // Digits typed into a field replace its value; a field that is full
    // starts anew. A number the field cannot hold is refused at once: the
    // field takes back the value it had before the typing, with a beep.
    void Type(const Field& field, char16_t digit) {
        if (!typing || typed.size() >= static_cast<std::size_t>(field.digits)) {
            if (!typing) {
                before = date.*field.value;
            }
            typing = true;
            typed.clear();
        }
        typed += digit;
        if (NumberOf(typed) > field.maximum) {
            Refuse(field);
            return;
        }
        ShowTyped(field);
    }
    // Backspace takes back the last digit typed; with none, the field is
    // cleared for typing.
    void Erase(const Field& field) {
        if (!typing) {
            before = date.*field.value;
            typing = true;
            typed.clear();
        } else if (!typed.empty()) {
            typed.pop_back();
        }
        ShowTyped(field);
    }
    // The value holds what was typed as soon as the field can hold it (not
    // yet for a lone 0 in a month); else the value from before the typing.
    void ShowTyped(const Field& field) {
        const int value = NumberOf(typed);
        if (!typed.empty() && value >= field.minimum && value <= field.maximum) {
            date.*field.value = static_cast<SInt16>(value);
            set = true;
        } else {
            date.*field.value = before;
        }
        HIViewSetNeedsDisplay(view, true);
    }
    void Refuse(const Field& field) {
        date.*field.value = before;
        StopTyping();
        SysBeep(1);
        HIViewSetNeedsDisplay(view, true);
    }
    void StopTyping() {
        typing = false;
        typed.clear();
    }
    // The field being typed in is left: what was typed must be a number it
    // holds (a year of two digits is read near now), else the field takes
    // back its value, with a beep; false then.
    bool FinishField() {
        const Field* field = FieldOf(view->focusPart);
        if (!typing || !field) {
            StopTyping();
            return true;
        }
        if (typed.empty()) {
            date.*field->value = before;
            StopTyping();
            HIViewSetNeedsDisplay(view, true);
            return true;
        }
        int value = NumberOf(typed);
        if (field->value == &LongDateRec::year && typed.size() <= 2) {
            value = FullYear(value);
        }
        if (value < field->minimum || value > field->maximum) {
            Refuse(*field);
            return false;
        }
        date.*field->value = static_cast<SInt16>(value);
        StopTyping();
        HIViewSetNeedsDisplay(view, true);
        return true;
    }
    // The edit ends (the keys leave the clock, or Return): a day its month
    // does not have is refused alone, with a beep: the day goes back to
    // the one it had (the month's last when that one is not in the month
    // either), and the month and year typed stay. What is left is the value
    // the next edit starts from. False when what was typed was refused; the
    // refusal is kept for the next EndClockEdit to tell, so that whoever
    // reads the value after the keys did (Return, then the field's owner)
    // knows it was refused.
    bool FinishEdit() {
        bool stands = FinishField();
        if (IsDate() && date.day > DaysIn(date.year, date.month)) {
            date.day =
                static_cast<SInt16>(std::min<int>(entered.day, DaysIn(date.year, date.month)));
            SysBeep(1);
            HIViewSetNeedsDisplay(view, true);
            stands = false;
        }
        entered = date;
        refusedUntold = refusedUntold || !stands;
        return stands;
    }
    // A date or time pasted whole: its numbers in the fields' order, each
    // within its field (and the day within its month). Anything else
    // changes nothing and beeps.
    bool Paste(const std::u16string& text) {
        std::vector<std::u16string> numbers;
        bool inNumber = false;
        for (char16_t c : text) {
            if (c >= u'0' && c <= u'9') {
                if (!inNumber) {
                    numbers.emplace_back();
                }
                numbers.back() += c;
                inNumber = true;
            } else {
                inNumber = false;
            }
        }
        if (numbers.size() != Fields().size()) {
            return false;
        }
        LongDateRec pasted = date;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const Field& field = Fields()[i];
            if (numbers[i].size() > static_cast<std::size_t>(field.digits)) {
                return false;
            }
            int value = NumberOf(numbers[i]);
            if (field.value == &LongDateRec::year && numbers[i].size() <= 2) {
                value = FullYear(value);
            }
            if (value < field.minimum || value > field.maximum) {
                return false;
            }
            pasted.*field.value = static_cast<SInt16>(value);
        }
        if (IsDate() && pasted.day > DaysIn(pasted.year, pasted.month)) {
            return false;
        }
        StopTyping();
        date = pasted;
        set = true;
        HIViewSetNeedsDisplay(view, true);
        return true;
    }
    // Blank until a value is set or typed: a placeholder date would read
    // as a real one. The field being typed in shows what was typed.
    std::u16string Text(const Field& field) const {
        if (typing && view->focusPart == field.part) {
            return typed;
        }
        if (!set) {
            return {};
        }
        std::string digits = std::to_string(date.*field.value);
        if (digits.size() < static_cast<std::size_t>(field.digits)) {
            digits.insert(0, static_cast<std::size_t>(field.digits) - digits.size(), '0');
        }
        return std::u16string(digits.begin(), digits.end());
    }
    // The whole value as shown, for copying.
    std::u16string ShownText() const {
        std::u16string text;
        for (const Field& field : Fields()) {
            if (!text.empty()) {
                text += layout.separator;
            }
            text += Text(field);
        }
        return text;
    }

    ControlRef view = nullptr;
    ControlClockType type = kControlClockTypeHourMinute;
    ControlClockFlags flags = 0;
    Layout layout;
    LongDateRec date{0, 2000, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The value when the edit began.
    LongDateRec entered = date;
    // An edit's end refused what was typed, and EndClockEdit has not told.
    bool refusedUntold = false;
    bool set = false;
    // Digits typed into the focused field, and its value before them.
    bool typing = false;
    std::u16string typed;
    SInt16 before = 0;
};

ClockState& StateOf(ControlRef view) {
    return static_cast<ClockState&>(*view->kindState);
}

CGSize Measure(const std::u16string& text) {
    CFStringRef string = CFStringCreateWithCharacters(
        nullptr, reinterpret_cast<const UniChar*>(text.data()), static_cast<CFIndex>(text.size()));
    CGSize size = Carbon::MeasureThemeText(string, kThemeSystemFont);
    CFRelease(string);
    return size;
}

void DrawText(const std::u16string& text, CGRect box, ThemeDrawState state,
              HIThemeTextHorizontalFlush flush, CGContextRef context) {
    CFStringRef string = CFStringCreateWithCharacters(
        nullptr, reinterpret_cast<const UniChar*>(text.data()), static_cast<CFIndex>(text.size()));
    Carbon::DrawThemeText(string, box, kThemeSystemFont, state, flush, context);
    CFRelease(string);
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
    double separatorWidth = Measure(state.layout.separator).width;
    for (std::size_t i = 0; i < state.Fields().size(); ++i) {
        if (i > 0) {
            layout.separators.push_back(CGRectMake(x, 0, separatorWidth, height));
            x += separatorWidth;
        }
        const auto digits = static_cast<std::size_t>(state.Fields()[i].digits);
        double width = Measure(std::u16string(digits, u'0')).width + 2;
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
    for (const CGRect& box : layout.separators) {
        DrawText(state.layout.separator, CGRectInset(box, 0, 2), drawState,
                 kHIThemeTextHorizontalFlushLeft, context);
    }
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const Field& f = state.Fields()[i];
        ThemeDrawState textState = drawState;
        if (focused && view->focusPart == f.part) {
            CGContextSetRGBFillColor(context, 0.22, 0.46, 0.84, 1);
            CGContextFillRect(context, CGRectInset(layout.fields[i], 0, 2));
            textState = kThemeStatePressed;
        }
        DrawText(state.Text(f), CGRectInset(layout.fields[i], 1, 2), textState,
                 kHIThemeTextHorizontalFlushCenter, context);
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

// The keys come into the first field, from either side; Tab and Shift-Tab
// then leave the clock, as they leave any field, while the separators and
// the left and right arrows move between its fields.
ControlPartCode FocusPart(ControlRef view, ControlPartCode asked) {
    ClockState& state = StateOf(view);
    const auto& fields = state.Fields();
    ControlPartCode current = view->focusPart;
    const bool inside = state.FieldOf(current) != nullptr;
    switch (asked) {
    case kControlFocusNoPart:
        return kControlFocusNoPart;
    case kControlFocusNextPart:
    case kControlFocusPrevPart:
        return inside ? ControlPartCode{kControlFocusNoPart} : fields.front().part;
    default:
        if (state.FieldOf(asked)) {
            return asked;
        }
        return inside ? current : fields.front().part;
    }
}

void SetPart(ControlRef view, ControlPartCode part) {
    ClockState& state = StateOf(view);
    if (view->focusPart != part) {
        if (part == kControlFocusNoPart) {
            state.FinishEdit();
        } else if (view->focusPart == kControlFocusNoPart) {
            state.StopTyping();
            state.entered = state.date;
            state.refusedUntold = false;
        } else {
            state.FinishField();
        }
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
        const bool next = state.layout.nextKeys.find(c) != std::u16string::npos;
        if (c >= u'0' && c <= u'9') {
            state.Type(*field, c);
        } else if (c == kUpArrowCharCode || c == kDownArrowCharCode) {
            state.Step(*field, c == kUpArrowCharCode ? 1 : -1);
        } else if (c == kBackspaceCharCode || c == kDeleteCharCode) {
            state.Erase(*field);
        } else if (c == kLeftArrowCharCode) {
            SetPart(view, fields[index > 0 ? index - 1 : index].part);
        } else if (c == kRightArrowCharCode || next) {
            SetPart(view, fields[index + 1 < fields.size() ? index + 1 : index].part);
        } else if (c == kReturnCharCode || c == kEnterCharCode) {
            // The edit ends here; the key goes on to whoever acts on it (a
            // window's default button), unless what was typed is refused:
            // nothing may act on a value the person did not choose.
            if (state.FinishEdit()) {
                continue;
            }
        } else if (c < 0x20) {
            continue; // Tab, Escape and the rest are the window's
        } else if (c == u' ') {
            // Some locales space their separators: a space is let be.
        } else {
            SysBeep(1); // a letter is no part of a date or time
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

// Copy and Paste of the whole value while the keys are in the clock.
OSStatus Command(ControlRef view, UInt32 kind, const HICommand& command) {
    ClockState& state = StateOf(view);
    const bool editable = IsControlEnabled(view) && !(state.flags & kControlClockFlagDisplayOnly);
    if (command.commandID != 'copy' && command.commandID != 'past') {
        return eventNotHandledErr;
    }
    if (kind == kEventCommandUpdateStatus) {
        std::u16string text;
        Carbon::Internal::EnableCommandMenuItem(
            command,
            command.commandID == 'copy' ? state.set : editable && Carbon::GetClipboardText(text));
        return noErr;
    }
    if (command.commandID == 'copy') {
        if (state.set) {
            Carbon::SetClipboardText(state.ShownText());
        }
        return noErr;
    }
    std::u16string text;
    if (!editable || !Carbon::GetClipboardText(text) || !state.Paste(text)) {
        SysBeep(1);
    }
    return noErr;
}

OSStatus ClockStandardHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                              EventRef event) {
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    if (eventClass == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent) {
        return IsControlEnabled(view) ? Key(view, event) : eventNotHandledErr;
    }
    if (eventClass == kEventClassCommand && view->focusPart != kControlFocusNoPart &&
        (kind == kEventCommandProcess || kind == kEventCommandUpdateStatus)) {
        HICommand command{};
        GetParam(event, kEventParamDirectObject, typeHICommand, command);
        const OSStatus status = Command(view, kind, command);
        if (status != eventNotHandledErr) {
            return status;
        }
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

OSStatus Carbon::EndClockEdit(ControlRef clock, Boolean* outRefused) {
    if (!clock || clock->kind != ViewKind::kClock) {
        return paramErr;
    }
    ClockState& state = StateOf(clock);
    state.FinishEdit();
    if (outRefused) {
        *outRefused = state.refusedUntold;
    }
    state.refusedUntold = false;
    return noErr;
}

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
    state->layout = LocaleLayout(clockType);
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
