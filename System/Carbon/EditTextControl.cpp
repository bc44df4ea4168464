// The Unicode edit-text kind: a framed one-line field over the editable
// text, with the key filter before each key and validation after each
// change.
#include <Carbon/EditTextControl.h>

#include <Carbon/HITheme.h>
#include <CoreGraphics/CGContext.h>

#include "HIObjectInternal.h"
#include "StringInternal.h"
#include "TextEditingInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

using Carbon::Internal::GetParam;
using Carbon::Internal::NewCFString;
using Carbon::Internal::PutParam;
using Carbon::Internal::UTF16;
using Carbon::Internal::ViewKind;

namespace {

// Gives an edit field its behavior: it keeps the text's sideways scroll, answers tagged data
// requests, handles keys, commands and mouse tracking, and draws itself. The creation function
// attaches one state object to the view and installs a handler that receives the view's events and
// finds that state again through the view. Edits change the shared text object first and the
// scroll is recomputed afterwards from the caret, so drawing only has to read the stored offset.
// What the handler doesn't settle itself goes on to the standard view handler, apart from keys
// sent to a disabled field, which are declined at once.
SInt32 Metric(ThemeMetric metric, SInt32 fallback) {
    SInt32 value = 0;
    return GetThemeMetric(metric, &value) == noErr ? value : fallback;
}

// Shared ending of the data getters. The size is reported before any check, so a caller can pass a
// null buffer to learn it, and also gets it along with a mismatch error. A buffer that is given
// must match the size exactly; a larger one is refused too.
OSStatus CopyOut(const void* data, ByteCount size, ByteCount bufferSize, void* outBuffer,
                 ByteCount* outActualSize) {
    if (outActualSize) {
        *outActualSize = size;
    }
    if (!outBuffer) {
        return noErr;
    }
    if (bufferSize != size) {
        return errDataSizeMismatch;
    }
    std::copy_n(static_cast<const unsigned char*>(data), size,
                static_cast<unsigned char*>(outBuffer));
    return noErr;
}

// Per-view state, owned by the view through kindState. It points back to that view because SetData
// and SetText get no control argument but still need its width and must redraw it.
struct EditTextState final : Carbon::Internal::TextKindState {
    explicit EditTextState(ControlRef owner)
        : view(owner) {}

    void TextChanged(ControlRef control) override {
        if (validate) {
            validate(control);
        }
    }
    // A positive scroll moves the text left: with scroll 51 the text starts at x = -51 in the
    // view.
    CGPoint TextOrigin(ControlRef) override { return CGPointMake(-scroll, 0); }
    void SelectionMoved(ControlRef control) override {
        // The caret stays in sight: the text scrolls sideways under it.
        CGRect caret = text->GetCaretRect();
        double width = control->frame.size.width;
        // One unit of width is kept for the caret itself. In a field 100 wide with scroll 0, a
        // caret at 150 exceeds 99, so scroll becomes 51 and the caret lands at 99, still inside
        // the view.
        if (caret.origin.x - scroll > width - 1) {
            scroll = caret.origin.x - width + 1;
        } else if (caret.origin.x < scroll) {
            scroll = caret.origin.x;
        }
        // Keeps the field filled after text is deleted or the font shrinks. Text 150 wide in a
        // field of 100 allows a scroll of at most 51; text 60 wide gives -39, which the outer max
        // turns into 0, so short text always sits at the left edge.
        scroll = std::max(0.0, std::min(scroll, text->GetTextSize().width - width + 1));
        HIViewSetNeedsDisplay(control, true);
    }

    // Replaces the whole content by selecting all of it first. It doesn't call TextChanged, so
    // text set by the program doesn't run the validation procedure, and a validation procedure
    // that sets the text doesn't call itself again.
    void SetText(const std::u16string& value) {
        text->SetSelection(0, text->GetLength());
        text->ReplaceSelection(value);
        SelectionMoved(view);
    }

    // Fixed-size tags demand the exact size before any byte is read. Values are copied bytewise
    // into locals or fields, so the caller's pointer needs no particular alignment.
    OSStatus SetData(ControlPartCode, ResType tag, ByteCount size, const void* data) override {
        switch (tag) {
        case kControlEditTextCFStringTag: {
            CFStringRef string = nullptr;
            if (size != sizeof(string)) {
                return errDataSizeMismatch;
            }
            std::copy_n(static_cast<const unsigned char*>(data), size,
                        reinterpret_cast<unsigned char*>(&string));
            if (!string) {
                return paramErr;
            }
            // The string still belongs to the caller, so it isn't released here, unlike the one
            // created for the Mac Roman tag below.
            SetText(UTF16(string));
            return noErr;
        }
        // Here the size is the text's length in bytes, so there is no fixed size to check.
        case kControlEditTextTextTag: {
            CFStringRef string = CFStringCreateWithBytes(nullptr, static_cast<const UInt8*>(data),
                                                         static_cast<CFIndex>(size),
                                                         kCFStringEncodingMacRoman, false);
            if (!string) {
                return paramErr;
            }
            SetText(UTF16(string));
            CFRelease(string);
            return noErr;
        }
        case kControlEditTextSelectionTag: {
            ControlEditTextSelectionRec selection{};
            if (size != sizeof(selection)) {
                return errDataSizeMismatch;
            }
            std::copy_n(static_cast<const unsigned char*>(data), size,
                        reinterpret_cast<unsigned char*>(&selection));
            // The record holds signed 16-bit offsets; a negative one such as -1 becomes 0 instead
            // of wrapping to a huge unsigned value.
            auto clamp = [](SInt16 at) { return static_cast<UInt32>(std::max<SInt16>(at, 0)); };
            text->SetSelection(clamp(selection.selStart), clamp(selection.selEnd));
            SelectionMoved(view);
            return noErr;
        }
        case kControlFontStyleTag: {
            if (size != sizeof(ControlFontStyleRec)) {
                return errDataSizeMismatch;
            }
            ControlFontStyleRec style{};
            std::copy_n(static_cast<const unsigned char*>(data), size,
                        reinterpret_cast<unsigned char*>(&style));
            // The style is stored on the view as well as applied, because GetData returns it from
            // there. A new font changes the text's widths, so the scroll has to be worked out
            // again.
            view->fontStyle = style;
            text->SetFont(Carbon::Internal::FontFromStyle(style));
            SelectionMoved(view);
            return noErr;
        }
        // Null is accepted and turns the filter off, since Key tests the pointer before calling
        // it. The validation tag below works the same way through TextChanged.
        case kControlEditTextKeyFilterTag:
            if (size != sizeof(filter)) {
                return errDataSizeMismatch;
            }
            std::copy_n(static_cast<const unsigned char*>(data), size,
                        reinterpret_cast<unsigned char*>(&filter));
            return noErr;
        case kControlEditTextValidationProcTag:
            if (size != sizeof(validate)) {
                return errDataSizeMismatch;
            }
            std::copy_n(static_cast<const unsigned char*>(data), size,
                        reinterpret_cast<unsigned char*>(&validate));
            return noErr;
        default:
            return eventNotHandledErr;
        }
    }

    OSStatus GetData(ControlPartCode, ResType tag, ByteCount bufferSize, void* outBuffer,
                     ByteCount* outActualSize) override {
        switch (tag) {
        case kControlEditTextCFStringTag: {
            // A size query is answered before a string is made; otherwise a new string would be
            // created with nobody to release it. The size check below comes early for the same
            // reason.
            if (!outBuffer) {
                return CopyOut(nullptr, sizeof(CFStringRef), 0, nullptr, outActualSize);
            }
            if (bufferSize != sizeof(CFStringRef)) {
                return errDataSizeMismatch;
            }
            // The new string's reference passes to the caller, who must release it.
            CFStringRef string = NewCFString(text->GetText());
            return CopyOut(&string, sizeof(string), bufferSize, outBuffer, outActualSize);
        }
        case kControlEditTextTextTag: {
            CFStringRef string = NewCFString(text->GetText());
            CFIndex length = CFStringGetLength(string), used = 0;
            // The first pass has no buffer and only measures the bytes needed; the second fills a
            // vector of that size. Characters that Mac Roman lacks become question marks, so
            // reading text this way can lose information.
            CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingMacRoman, '?', false,
                             nullptr, 0, &used);
            std::vector<UInt8> bytes(static_cast<std::size_t>(used));
            CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingMacRoman, '?', false,
                             bytes.data(), used, &used);
            CFRelease(string);
            // This tag accepts a buffer larger than the text, so CopyOut is given the text's own
            // size to pass its exact check. Five bytes of text fit a 256-byte buffer: five are
            // copied and five is reported, with no terminator added.
            if (outBuffer && bufferSize < bytes.size()) {
                return errDataSizeMismatch;
            }
            return CopyOut(bytes.data(), bytes.size(), outBuffer ? bytes.size() : 0, outBuffer,
                           outActualSize);
        }
        case kControlEditTextSelectionTag: {
            UInt32 start = 0, end = 0;
            text->GetSelection(start, end);
            // Offsets beyond the signed 16-bit range are capped, so a caret at 40000 is reported
            // as 32767 rather than as a negative number.
            ControlEditTextSelectionRec selection{
                static_cast<SInt16>(std::min<UInt32>(start, 32767)),
                static_cast<SInt16>(std::min<UInt32>(end, 32767))};
            return CopyOut(&selection, sizeof(selection), bufferSize, outBuffer, outActualSize);
        }
        case kControlFontStyleTag:
            return CopyOut(&view->fontStyle, sizeof(view->fontStyle), bufferSize, outBuffer,
                           outActualSize);
        case kControlEditTextKeyFilterTag:
            return CopyOut(&filter, sizeof(filter), bufferSize, outBuffer, outActualSize);
        case kControlEditTextValidationProcTag:
            return CopyOut(&validate, sizeof(validate), bufferSize, outBuffer, outActualSize);
        default:
            return eventNotHandledErr;
        }
    }

    ControlRef view;
    ControlKeyFilterUPP filter = nullptr;
    ControlEditTextValidationUPP validate = nullptr;
    double scroll = 0;
};

// The cast is unchecked. It holds because the creation function sets kindState to an EditTextState
// before it installs the handler that leads here.
EditTextState& StateOf(ControlRef view) {
    return static_cast<EditTextState&>(*view->kindState);
}

// The frame and whitespace lie outside the view; the text fills it.
double FrameOutset() {
    // With the fallback metrics this is 2 + 1 = 3 on each side.
    return Metric(kThemeMetricEditTextWhitespace, 2) + Metric(kThemeMetricEditTextFrameOutset, 1);
}

// Runs one key through the filter, the shared editing code, validation and scrolling, in that
// order. An unhandled key leaves before validation and scrolling.
OSStatus Key(ControlRef view, EventRef event) {
    EditTextState& state = StateOf(view);
    ByteCount size = 0;
    // Asks only for the byte size, so the string can be sized before the second call fills it. If
    // the parameter is absent, size stays 0 and the typed text is empty.
    GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, 0, &size,
                      nullptr);
    std::u16string typed(size / sizeof(UniChar), u'\0');
    GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, size, nullptr,
                      typed.data());
    UInt32 modifiers = 0;
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    EventRef raw = nullptr;
    UInt32 code = 0;
    if (GetParam(event, kEventParamTextInputSendKeyboardEvent, typeEventRef, raw) && raw) {
        GetParam(raw, kEventParamKeyCode, typeUInt32, code);
    }
    if (state.filter) {
        // The filter gets pointers. Its changes to the typed text and modifiers reach the editing
        // code below, while a changed key code is dropped, because nothing reads it afterwards.
        auto keyCode = static_cast<SInt16>(code);
        if (state.filter(view, &keyCode, &typed, &modifiers) == kControlKeyFilterBlockKey) {
            // A blocked key counts as handled, so it isn't offered to anyone else.
            return noErr;
        }
    }
    Carbon::Internal::KeyEdit edit =
        Carbon::Internal::ApplyEditingKey(*state.text, typed, modifiers, false);
    if (!edit.handled) {
        return eventNotHandledErr;
    }
    // Validation runs before the scroll is updated, because the procedure may replace the text and
    // the caret must be judged against the final content. Keys that only move the caret skip
    // validation.
    if (edit.changed) {
        state.TextChanged(view);
    }
    state.SelectionMoved(view);
    return noErr;
}

void Draw(ControlRef view, CGContextRef context) {
    EditTextState& state = StateOf(view);
    CGRect bounds = CGRectMake(0, 0, view->frame.size.width, view->frame.size.height);
    double whitespace = Metric(kThemeMetricEditTextWhitespace, 2);
    // A negative inset enlarges the rectangle: a view 100 wide with whitespace 2 gives a field 104
    // wide starting at -2.
    CGRect field = CGRectInset(bounds, -whitespace, -whitespace);
    bool enabled = IsControlEnabled(view), active = IsControlActive(view);
    bool focused = view->focusPart != kControlFocusNoPart;
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, field);
    HIThemeFrameDrawInfo frame{0, kHIThemeFrameTextFieldSquare,
                               enabled ? (active ? kThemeStateActive : kThemeStateInactive)
                                       : kThemeStateUnavailable,
                               focused && active};
    // The frame draws the focus ring around itself, once.
    HIThemeDrawFrame(&field, &frame, context, kHIThemeOrientationNormal);
    // The clip comes after the background and frame, which extend beyond the bounds and would be
    // cut off by it. It then keeps scrolled text from running over the frame.
    CGContextClipToRect(context, bounds);
    RGBColor color{0, 0, 0};
    if (!enabled) {
        color = RGBColor{0x8000, 0x8000, 0x8000};
    }
    CGPoint origin = state.TextOrigin(view);
    // The view's bounds in the text's own coordinates: with an origin of -51, the visible part
    // begins at x = 51.
    CGRect visible = CGRectOffset(bounds, -origin.x, -origin.y);
    state.text->Draw(context, origin, visible, color, focused && active,
                     focused && active && enabled);
    CGContextRestoreGState(context);
}

OSStatus EditTextStandardHandler(ControlRef view, EventTargetRef target,
                                 EventHandlerCallRef callRef, EventRef event) {
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    EditTextState& state = StateOf(view);
    bool focused = view->focusPart != kControlFocusNoPart;
    if (eventClass == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent) {
        return IsControlEnabled(view) ? Key(view, event) : eventNotHandledErr;
    }
    // Commands are considered only while the field has the focus, so an unfocused field doesn't
    // take them from another.
    if (eventClass == kEventClassCommand && focused) {
        HICommand command{};
        GetParam(event, kEventParamDirectObject, typeHICommand, command);
        OSStatus status = eventNotHandledErr;
        if (kind == kEventCommandProcess) {
            status = Carbon::Internal::ProcessTextCommand(view, state, command);
        } else if (kind == kEventCommandUpdateStatus) {
            status = Carbon::Internal::UpdateTextCommandStatus(state, command);
        }
        // The field's own commands stop here; the others (Quit, Save, the
        // window's) go on outward to the window and the application.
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
        case kEventControlHitTest:
            PutParam(event, kEventParamControlPart, typeControlPartCode,
                     ControlPartCode{kControlEditTextPart});
            return noErr;
        case kEventControlTrack:
            return Carbon::Internal::TrackTextClick(view, state, event);
        case kEventControlSetFocusPart: {
            // The standard handler goes first, so the structure is reshaped after it has dealt
            // with the focus request. Its status is returned unchanged.
            OSStatus status = Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
            HIViewReshapeStructure(view);
            return status;
        }
        case kEventControlGetPartBounds: {
            ControlPartCode part = kControlNoPart;
            GetParam(event, kEventParamControlPart, typeControlPartCode, part);
            // Only the structure region is answered here; other parts break out to the standard
            // handler.
            if (part != kControlStructureMetaPart) {
                break;
            }
            // Room for the focus ring is included whether or not the field is focused. With the
            // fallbacks the outset is 3 + 2 = 5, so a 100 by 16 field reports 110 by 26, starting
            // at (-5, -5).
            double outset = FrameOutset() + Metric(kThemeMetricFocusRectOutset, 2);
            HIRect bounds =
                CGRectInset(CGRectMake(0, 0, view->frame.size.width, view->frame.size.height),
                            -outset, -outset);
            PutParam(event, kEventParamControlPartBounds, typeHIRect, bounds);
            return noErr;
        }
        case kEventControlGetOptimalBounds: {
            // Only the height is proposed; position and width stay as they are. A line height of
            // 15.2 rounds up to 16, and the baseline offset is then -4, a quarter of the line up
            // from the bottom.
            double line = std::ceil(state.text->GetLineHeight());
            HIRect bounds = view->frame;
            bounds.size.height = line;
            PutParam(event, kEventParamControlOptimalBounds, typeHIRect, bounds);
            PutParam(event, kEventParamControlOptimalBaselineOffset, typeSInt16,
                     static_cast<SInt16>(-std::ceil(line / 4)));
            return noErr;
        }
        default:
            break;
        }
    }
    return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
}

} // namespace

// Builds the view in an order that matters: the state is attached before the handler that needs
// it, and the frame is set before the text, whose scrolling depends on the width. The window
// argument is unused, so placing the view in a window is left to the caller. A null style or text
// is simply skipped.
OSStatus CreateEditUnicodeTextControl(WindowRef, const Rect* bounds, CFStringRef text,
                                      Boolean isPassword, const ControlFontStyleRec* style,
                                      ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = Carbon::CreateView();
    view->kind = ViewKind::kEditText;
    auto state = std::make_unique<EditTextState>(view);
    // Stays valid after the move below, which hands over ownership without relocating the object.
    EditTextState* raw = state.get();
    if (isPassword) {
        // The masked text takes over the existing text object before any font or content is set,
        // so both go through the mask.
        raw->text = Carbon::Internal::NewMaskedText(std::move(raw->text));
        raw->masked = true;
    }
    view->kindState = std::move(state);
    view->features |= kControlSupportsFocus | kControlGetsFocusOnClick;
    Carbon::SetEventTargetStandardHandler(
        view->target, [view](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return EditTextStandardHandler(view, t, callRef, event);
        });
    HIRect frame = CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left,
                              bounds->bottom - bounds->top);
    HIViewSetFrame(view, &frame);
    if (style) {
        raw->SetData(kControlEditTextPart, kControlFontStyleTag, sizeof(*style), style);
    }
    if (text) {
        raw->SetText(UTF16(text));
    }
    *outControl = view;
    return noErr;
}
