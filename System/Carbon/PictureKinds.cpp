// The picture kinds: the icon control and the image view. Their picture is
// held by the view's state (the icon acquired, the image retained) and
// drawn centred in the view, upright in the view's y-down space.
#include <Carbon/HIImageViews.h>
#include <Carbon/Icons.h>
#include <CoreGraphics/CGImage.h>

#include "HIObjectInternal.h"

#include <algorithm>
#include <cstring>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ViewKind;

namespace {

// Draws an icon or an image centred in a Carbon view and reports which part a mouse point hits.
// Both create functions go through NewPictureView, which hangs a PictureState on the view and
// routes the view's events to PictureHandler; that answers hit tests and draw events from the
// state and passes other events to the standard view handler. Content changes go through
// SetContent, where icon and image references are taken and dropped. The image view calls check
// the view's kind first, because StateOf casts without checking.
struct PictureState : Carbon::Internal::KindState {
    // Setting empty content takes the same release path as any other change, so the held icon or
    // image is let go along with the state.
    ~PictureState() override { SetContent(ControlButtonContentInfo{}); }

    OSStatus SetData(ControlPartCode, ResType tag, ByteCount size, const void* data) override {
        if (tag != kControlIconContentTag) {
            return eventNotHandledErr;
        }
        ControlButtonContentInfo info{};
        // The size must match the whole struct exactly, since the copy below reads that many bytes
        // from the caller.
        if (size != sizeof info || !data) {
            return errDataSizeMismatch;
        }
        std::memcpy(&info, data, sizeof info);
        return SetContent(info);
    }
    OSStatus GetData(ControlPartCode, ResType tag, ByteCount bufferSize, void* buffer,
                     ByteCount* outSize) override {
        if (tag != kControlIconContentTag) {
            return eventNotHandledErr;
        }
        // The size is reported before the buffer is looked at, so a caller can pass a null buffer
        // just to learn how much room it needs.
        if (outSize) {
            *outSize = sizeof content;
        }
        if (!buffer) {
            return noErr;
        }
        if (bufferSize != sizeof content) {
            return errDataSizeMismatch;
        }
        // The copy carries no reference of its own: the icon or image in it still belongs to this
        // state and may go at the next SetContent.
        std::memcpy(buffer, &content, sizeof content);
        return noErr;
    }

    OSStatus SetContent(const ControlButtonContentInfo& info) {
        // The new icon is acquired before anything else changes, so a bad icon leaves the old
        // content in place and still held.
        if (info.contentType == kControlContentIconRef && info.u.iconRef &&
            AcquireIconRef(info.u.iconRef) != noErr) {
            return invalidIconRefErr;
        }
        // The new image is retained before the old one is released below. If both are the same
        // image, the other order could free it in between.
        if (info.contentType == kControlContentCGImageRef) {
            CGImageRetain(info.u.imageRef);
        }
        if (content.contentType == kControlContentIconRef && content.u.iconRef) {
            ReleaseIconRef(content.u.iconRef);
        }
        if (content.contentType == kControlContentCGImageRef) {
            CGImageRelease(content.u.imageRef);
        }
        content = info;
        return noErr;
    }

    ControlButtonContentInfo content{};
    // When false, hit tests report no part anywhere in the view. CreateIconControl clears it for
    // dontTrack; image views keep the default.
    bool track = true;
    // Read for images only; icons are plotted into the view's bounds without it.
    bool scaleToFit = true;
};

// Valid only for views made by NewPictureView, whose kindState is a PictureState; a view of
// another kind would be cast wrongly.
PictureState& StateOf(ControlRef view) {
    return static_cast<PictureState&>(*view->kindState);
}

void Draw(ControlRef view, CGContextRef context) {
    const PictureState& state = StateOf(view);
    CGRect bounds = CGRectMake(0, 0, view->frame.size.width, view->frame.size.height);
    bool disabled = !IsControlEnabled(view);
    const ControlButtonContentInfo& content = state.content;
    if (content.contentType == kControlContentIconRef && content.u.iconRef) {
        // Icons are plotted in a y-up space: mirror the view about its middle.
        CGContextSaveGState(context);
        // With a height of 32, a point at y becomes 32 - y: the top and bottom edges trade places
        // and the picture stays inside the view.
        CGContextTranslateCTM(context, 0, bounds.size.height);
        CGContextScaleCTM(context, 1, -1);
        PlotIconRefInContext(context, &bounds, kAlignAbsoluteCenter,
                             disabled ? kTransformDisabled : kTransformNone, nullptr,
                             kPlotIconRefNormalFlags, content.u.iconRef);
        CGContextRestoreGState(context);
        return;
    }
    CGImageRef image =
        content.contentType == kControlContentCGImageRef ? content.u.imageRef : nullptr;
    auto width = static_cast<CGFloat>(CGImageGetWidth(image));
    auto height = static_cast<CGFloat>(CGImageGetHeight(image));
    // Leaving here keeps zero sizes out of the divisions below.
    if (!image || width <= 0 || height <= 0 || CGRectIsEmpty(bounds)) {
        return;
    }
    // The smaller ratio fits the whole image without distorting it, and enlarges small images too.
    // A 200 by 100 image in a 100 by 100 view gets min(0.5, 1) = 0.5, so the box is 100 by 50 at
    // (0, 25). Unscaled, the same image would start at x = -50 and reach past both sides.
    CGFloat scale =
        state.scaleToFit ? std::min(bounds.size.width / width, bounds.size.height / height) : 1;
    CGRect box =
        CGRectMake((bounds.size.width - width * scale) / 2,
                   (bounds.size.height - height * scale) / 2, width * scale, height * scale);
    CGContextSaveGState(context);
    if (disabled) {
        CGContextSetAlpha(context, 0.5);
    }
    HIViewDrawCGImage(context, &box, image);
    CGContextRestoreGState(context);
}

OSStatus PictureHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                        EventRef event) {
    if (GetEventClass(event) == kEventClassControl) {
        switch (GetEventKind(event)) {
        case kEventControlHitTest: {
            Point where{0, 0};
            GetParam(event, kEventParamMouseLocation, typeQDPoint, where);
            // The right and bottom edges are outside: in a view 32 wide, h from 0 to 31 hits and
            // 32 misses.
            bool inside = StateOf(view).track && where.h >= 0 && where.v >= 0 &&
                          where.h < view->frame.size.width && where.v < view->frame.size.height;
            ControlPartCode part =
                view->kind == ViewKind::kIconControl ? kControlIconPart : kControlImageViewPart;
            PutParam(event, kEventParamControlPart, typeControlPartCode,
                     inside ? part : ControlPartCode{kControlNoPart});
            // A miss is answered too, with kControlNoPart, so the standard handler does not get to
            // decide the part itself.
            return noErr;
        }
        case kEventControlDraw: {
            CGContextRef context = nullptr;
            if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
                return eventNotHandledErr;
            }
            Draw(view, context);
            return noErr;
        }
        default:
            break;
        }
    }
    return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
}

// Shared by both kinds. The state is attached before the handler is installed, because the
// handler's hit test and drawing read it through StateOf.
ControlRef NewPictureView(ViewKind kind) {
    ControlRef view = Carbon::CreateView();
    view->kind = kind;
    view->kindState = std::make_unique<PictureState>();
    view->features &= ~kHIViewFeatureAllowsSubviews;
    Carbon::SetEventTargetStandardHandler(
        view->target, [view](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return PictureHandler(view, t, callRef, event);
        });
    return view;
}

bool IsImageView(HIViewRef view) {
    return view && view->kind == ViewKind::kImageView;
}

} // namespace

OSStatus CreateIconControl(WindowRef, const Rect* bounds, const ControlButtonContentInfo* content,
                           Boolean dontTrack, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    *outControl = nullptr;
    ControlRef view = NewPictureView(ViewKind::kIconControl);
    StateOf(view).track = !dontTrack;
    if (content) {
        if (OSStatus status = StateOf(view).SetContent(*content); status != noErr) {
            // The view has not been handed out yet, so it is released here and the caller is left
            // with the null set above.
            Carbon::ReleaseView(view);
            return status;
        }
    }
    // A Rect holds edges while an HIRect holds an origin and a size: left 20, top 10, right 52,
    // bottom 42 becomes origin (20, 10), size 32 by 32.
    HIRect frame = CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left,
                              bounds->bottom - bounds->top);
    HIViewSetFrame(view, &frame);
    *outControl = view;
    return noErr;
}

OSStatus HIImageViewCreate(CGImageRef image, HIViewRef* outView) {
    if (!outView) {
        return paramErr;
    }
    ControlRef view = NewPictureView(ViewKind::kImageView);
    ControlButtonContentInfo content{};
    content.contentType = kControlContentCGImageRef;
    content.u.imageRef = image;
    // The result needs no check: SetContent can fail only for an icon.
    StateOf(view).SetContent(content);
    *outView = view;
    return noErr;
}

OSStatus HIImageViewSetImage(HIViewRef view, CGImageRef image) {
    if (!IsImageView(view)) {
        return paramErr;
    }
    ControlButtonContentInfo content{};
    content.contentType = kControlContentCGImageRef;
    content.u.imageRef = image;
    // The view retains the new image itself, so the caller keeps its own reference. A null image
    // is accepted and leaves the view blank.
    StateOf(view).SetContent(content);
    HIViewSetNeedsDisplay(view, true);
    return noErr;
}

CGImageRef HIImageViewCopyImage(HIViewRef view) {
    if (!IsImageView(view)) {
        return nullptr;
    }
    // The reference returned is the caller's to release, independent of the one the view holds.
    return CGImageRetain(StateOf(view).content.u.imageRef);
}

OSStatus HIImageViewSetScaleToFit(HIViewRef view, Boolean scaleToFit) {
    if (!IsImageView(view)) {
        return paramErr;
    }
    StateOf(view).scaleToFit = scaleToFit;
    HIViewSetNeedsDisplay(view, true);
    return noErr;
}

OSStatus HIViewDrawCGImage(CGContextRef context, const HIRect* rect, CGImageRef image) {
    if (!context || !rect || !image) {
        return paramErr;
    }
    // A rectangle with a negative width or height is turned into the equal one with positive
    // sizes, so its edges can be used below.
    CGRect box = CGRectStandardize(*rect);
    // Quartz puts an image's first row at the rectangle's largest y: mirror
    // the rectangle about its middle, so the first row lands at its top.
    CGContextSaveGState(context);
    // For a box from y = 20 to y = 50 the shift is 70, so y becomes 70 - y: 50 lands on 20, and 20
    // on 50.
    CGContextTranslateCTM(context, 0, CGRectGetMinY(box) + CGRectGetMaxY(box));
    CGContextScaleCTM(context, 1, -1);
    CGContextDrawImage(context, box, image);
    CGContextRestoreGState(context);
    return noErr;
}
