// The picture kinds: the icon control (an icon or a colour icon resource,
// 'cont' content 132 or 2) and the image view (a Quartz image). Both answer
// one part to clicks (so a click tracks and sends the view's command), draw
// their picture centred and as large as the view allows in proportion, and
// half transparent when disabled.
#pragma once

#include <Carbon/ButtonControls.h>
#include <Carbon/Controls.h>

// The part the picture kinds answer inside their frame.
enum : ControlPartCode { kControlIconPart = 10, kControlImageViewPart = 1 };
// The icon control's content (a ControlButtonContentInfo; an icon reference
// is acquired while it is set).
enum : ResType { kControlIconContentTag = 'cont' };

// An icon control showing the content (text-only content: nothing), for the
// caller to embed. With dontTrack the control answers no part to clicks. A colour icon resource
// (content 2) shows nothing: this system has no resource files.
OSStatus CreateIconControl(WindowRef window, const Rect* bounds,
                           const ControlButtonContentInfo* content, Boolean dontTrack,
                           ControlRef* outControl);

// An image view of the image (retained; null shows nothing).
OSStatus HIImageViewCreate(CGImageRef image, HIViewRef* outView);
OSStatus HIImageViewSetImage(HIViewRef view, CGImageRef image);
// The image (retained for the caller), or null.
CGImageRef HIImageViewCopyImage(HIViewRef view);
// Scaled to fit the view (the default) or drawn at its own size, centred.
OSStatus HIImageViewSetScaleToFit(HIViewRef view, Boolean scaleToFit);

// Draws the image filling the rectangle of a view's y-down context, its
// first row at the rectangle's top, as a view draws a picture of its own.
OSStatus HIViewDrawCGImage(CGContextRef context, const HIRect* rect, CGImageRef image);
