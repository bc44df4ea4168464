// The image well kind: the theme's well with the picture inside it, and the
// content and drag-destination data the framework sets.
#include <Carbon/Drag.h>
#include <Carbon/HITheme.h>
#include <Carbon/ImageWellControl.h>
#include <CoreGraphics/CGImage.h>

#include "ButtonKinds.h"
#include "HIObjectInternal.h"

#include <algorithm>
#include <cstring>

using Carbon::Internal::GetParam;
using Carbon::Internal::ViewKind;

namespace {

// Room between the well's rim and the picture.
constexpr CGFloat kPictureMargin = 2;

// Keeps the picture and the drag-destination flag of an image well, and draws the well. Creation
// checks the content, attaches this state to a new view and then installs the handler, which
// relies on the state being there. Draw events go to DrawWell, which reads the picture back
// through StateOf; other events fall to the standard view handler. The state owns one reference to
// its picture, and SetImage is the one place that replaces it.
struct ImageWellState : Carbon::Internal::KindState {
    explicit ImageWellState(ControlRef owner)
        : view(owner) {}
    ~ImageWellState() override { CGImageRelease(image); }

    OSStatus SetData(ControlPartCode, ResType tag, ByteCount size, const void* data) override {
        if (tag == kControlImageWellContentTag) {
            if (size != sizeof(ControlButtonContentInfo) || !data) {
                return paramErr;
            }
            // Copied into a local first, so the caller's buffer need not be aligned for the
            // structure.
            ControlButtonContentInfo content{};
            std::memcpy(&content, data, sizeof(content));
            if (content.contentType == kControlContentTextOnly) {
                // Text-only content stands for an empty well, and GetData reports an empty well
                // the same way.
                SetImage(nullptr);
            } else if (content.contentType == kControlContentCGImageRef) {
                SetImage(content.u.imageRef);
            } else {
                return paramErr;
            }
            HIViewSetNeedsDisplay(view, true);
            return noErr;
        }
        if (tag == kControlImageWellIsDragDestinationTag) {
            if (size != sizeof(Boolean) || !data) {
                return paramErr;
            }
            std::memcpy(&dragDestination, data, sizeof(Boolean));
            return noErr;
        }
        return eventNotHandledErr;
    }

    OSStatus GetData(ControlPartCode, ResType tag, ByteCount bufferSize, void* buffer,
                     ByteCount* outSize) override {
        if (tag == kControlImageWellContentTag) {
            ControlButtonContentInfo content{};
            content.contentType = image ? kControlContentCGImageRef : kControlContentTextOnly;
            // The reference is handed out without a retain: a caller that keeps the picture beyond
            // the well's next change must retain it.
            content.u.imageRef = image;
            return CopyOut(&content, sizeof(content), bufferSize, buffer, outSize);
        }
        if (tag == kControlImageWellIsDragDestinationTag) {
            return CopyOut(&dragDestination, sizeof(dragDestination), bufferSize, buffer, outSize);
        }
        return eventNotHandledErr;
    }

    void SetImage(CGImageRef newImage) {
        // The new picture is retained before the old one is released, so setting the same picture
        // again cannot free it in between. Null is fine for both calls and empties the well.
        CGImageRetain(newImage);
        CGImageRelease(image);
        image = newImage;
    }

    static OSStatus CopyOut(const void* data, ByteCount size, ByteCount bufferSize, void* buffer,
                            ByteCount* outSize) {
        // The size is reported before the buffer is looked at, so a call with a null buffer asks
        // for the size alone, and one with too small a buffer still learns what it needs.
        if (outSize) {
            *outSize = size;
        }
        if (!buffer) {
            return noErr;
        }
        if (bufferSize < size) {
            return paramErr;
        }
        std::memcpy(buffer, data, size);
        return noErr;
    }

    ControlRef view;
    CGImageRef image = nullptr;
    Boolean dragDestination = false;
};

ImageWellState& StateOf(ControlRef view) {
    // The cast is unchecked: the view must be one made by CreateImageWellControl, whose kindState
    // is an ImageWellState.
    return static_cast<ImageWellState&>(*view->kindState);
}

void DrawWell(ControlRef view, CGContextRef context) {
    const CGRect bounds = CGRectMake(0, 0, view->frame.size.width, view->frame.size.height);
    HIThemeButtonDrawInfo info{};
    info.state = Carbon::Internal::DrawState(view);
    info.value = kThemeButtonOff;
    HIThemeDrawGenericWell(&bounds, &info, context, kHIThemeOrientationNormal);
    CGImageRef image = StateOf(view).image;
    // An image without width or height would divide by zero in the scale below.
    if (!image || CGImageGetWidth(image) == 0 || CGImageGetHeight(image) == 0) {
        return;
    }
    // Stands as the thickness if the theme call leaves it alone, since its status is not looked
    // at. With 3, each side gives up 3 + 2 = 5, so a well of 64 by 64 leaves 54 by 54 for the
    // picture.
    SInt32 rim = 3;
    GetThemeMetric(kThemeMetricImageWellThickness, &rim);
    const CGRect inside = CGRectInset(bounds, rim + kPictureMargin, rim + kPictureMargin);
    // A well smaller than its rim and margins has no room left; the frame alone is drawn.
    if (CGRectIsEmpty(inside)) {
        return;
    }
    // Scaled down to fit, never up, and centred.
    const auto width = static_cast<CGFloat>(CGImageGetWidth(image));
    const auto height = static_cast<CGFloat>(CGImageGetHeight(image));
    // A picture of 100 by 50 in a space of 54 by 54 takes min(1, 0.54, 1.08) = 0.54 and becomes 54
    // by 27, with 13.5 free above and below.
    const CGFloat scale =
        std::min({CGFloat{1}, inside.size.width / width, inside.size.height / height});
    const CGRect picture = CGRectMake(inside.origin.x + (inside.size.width - width * scale) / 2,
                                      inside.origin.y + (inside.size.height - height * scale) / 2,
                                      width * scale, height * scale);
    CGContextSaveGState(context);
    CGContextClipToRect(context, inside);
    // Images draw with their first row at the top in y-up space: flip about
    // the picture so that it stands upright in the view's y-down space.
    CGContextTranslateCTM(context, 0, CGRectGetMinY(picture) + CGRectGetMaxY(picture));
    // After the shift by the sum of the picture's edges, y becomes that sum minus y, which swaps
    // top and bottom and keeps the picture in its place: with edges at 18.5 and 45.5, 18.5 maps to
    // 64 - 18.5 = 45.5.
    CGContextScaleCTM(context, 1, -1);
    CGContextDrawImage(context, picture, image);
    CGContextRestoreGState(context);
}

OSStatus ImageWellHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                          EventRef event) {
    if (GetEventClass(event) == kEventClassControl && GetEventKind(event) == kEventControlDraw) {
        CGContextRef context = nullptr;
        // A draw event without a context falls through to the standard handler.
        if (GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
            DrawWell(view, context);
            return noErr;
        }
    }
    return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
}

} // namespace

OSStatus CreateImageWellControl(WindowRef, const Rect* bounds,
                                const ControlButtonContentInfo* content, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    *outControl = nullptr;
    // Checked before the view is made, so a refused content leaves no half-built view behind.
    if (content && content->contentType != kControlContentTextOnly &&
        content->contentType != kControlContentCGImageRef) {
        return paramErr;
    }
    ControlRef view = Carbon::CreateView();
    view->kind = ViewKind::kImageWell;
    auto state = std::make_unique<ImageWellState>(view);
    if (content && content->contentType == kControlContentCGImageRef) {
        state->SetImage(content->u.imageRef);
    }
    // The state must be in place before the handler below is installed, as drawing reads it
    // without a check.
    view->kindState = std::move(state);
    view->features &= ~kHIViewFeatureAllowsSubviews;
    Carbon::SetEventTargetStandardHandler(
        view->target, [view](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return ImageWellHandler(view, t, callRef, event);
        });
    HIRect frame = CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left,
                              bounds->bottom - bounds->top);
    HIViewSetFrame(view, &frame);
    *outControl = view;
    return noErr;
}
