// The image well: a sunken well showing a picture, scaled down to fit and
// centred. Its content is none (0) or a CGImage (134), retained while
// shown. A well marked as a drag destination takes part in drags once drag
// tracking is enabled for it; what it takes is its handlers' business.
#pragma once

#include <Carbon/ButtonControls.h>
#include <Carbon/Controls.h>

enum : ResType {
    // The content (a ControlButtonContentInfo); other content types than
    // none and CGImage are refused with paramErr.
    kControlImageWellContentTag = 'cont',
    // A Boolean: whether the well receives drags.
    kControlImageWellIsDragDestinationTag = 'drag',
};

// The content may be null (an empty well).
OSStatus CreateImageWellControl(WindowRef window, const Rect* bounds,
                                const ControlButtonContentInfo* content, ControlRef* outControl);
