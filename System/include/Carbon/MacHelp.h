// The Help Manager's help tags for views: a view with a content callback is
// asked for its tag when the mouse has rested over it for a second; the tag
// shows in a small window beside the mouse until the mouse leaves the tag's
// hot rectangle (or, without one, the view), and then the view is told to
// dispose of the content.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>
#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFBase.h>

#include <string>

using HMContentRequest = SInt16;
enum : HMContentRequest {
    kHMSupplyContent = 0,
    kHMDisposeContent = 1,
};

using HMContentProvidedType = SInt16;
enum : HMContentProvidedType {
    kHMContentProvided = 0,
    kHMContentNotProvided = 1,
    kHMContentNotProvidedDontPropagate = 2,
};

using HMContentType = OSType;
enum : HMContentType {
    kHMNoContent = 'none',
    kHMCFStringContent = 'cfst',
};

// Where a tag shows beside its hot rect. Script-aligned sides line the
// tag up with the rect's left edge. The default side (and any side when
// there is no hot rect) puts the tag below and right of the mouse.
using HMTagDisplaySide = SInt16;
enum : HMTagDisplaySide {
    kHMDefaultSide = 0,
    kHMOutsideTopScriptAligned = 1,
    kHMOutsideLeftCenterAligned = 2,
    kHMOutsideBottomScriptAligned = 3,
    kHMOutsideRightCenterAligned = 4,
    kHMOutsideTopLeftAligned = 5,
    kHMOutsideTopRightAligned = 6,
    kHMOutsideLeftTopAligned = 7,
    kHMOutsideLeftBottomAligned = 8,
    kHMOutsideBottomLeftAligned = 9,
    kHMOutsideBottomRightAligned = 10,
    kHMOutsideRightTopAligned = 11,
    kHMOutsideRightBottomAligned = 12,
    kHMOutsideTopCenterAligned = 13,
    kHMOutsideBottomCenterAligned = 14,
};

enum : SInt32 { kMacHelpVersion = 3 };
enum { kHMMinimumContentIndex = 0, kHMMaximumContentIndex = 1 };

struct HMHelpContent {
    HMContentType contentType;
    union {
        CFStringRef tagCFString;
    } u;
};

struct HMHelpContentRec {
    SInt32 version;
    // In global coordinates; empty: the tag stays while the mouse is over
    // the view.
    Rect absHotRect;
    HMTagDisplaySide tagSide;
    HMHelpContent content[2];
};
using HMHelpContentPtr = HMHelpContentRec*;

typedef OSStatus (*HMControlContentProcPtr)(ControlRef control, Point globalMouse,
                                            HMContentRequest request,
                                            HMContentProvidedType* outContentProvided,
                                            HMHelpContentPtr ioHelpContent);
typedef HMControlContentProcPtr HMControlContentUPP;
inline HMControlContentUPP NewHMControlContentUPP(HMControlContentProcPtr proc) {
    return proc;
}
inline void DisposeHMControlContentUPP(HMControlContentUPP) {}

// A null callback removes the view's callback (hiding its tag).
OSStatus HMInstallControlContentCallback(ControlRef control, HMControlContentUPP callback);
OSStatus HMGetControlContentCallback(ControlRef control, HMControlContentUPP* outCallback);

// Shows a tag at once, belonging to no view, in place of any tag shown. It
// goes when the mouse leaves its hot rect (with none, when the mouse next
// moves) or HMHideTag hides it. paramErr without a text content.
OSStatus HMDisplayTag(const HMHelpContentRec* inContent);
OSStatus HMHideTag();

namespace Carbon {

// How long the mouse rests before a tag is asked for, in seconds.
constexpr EventTime kHelpTagDelay = 1.0;

// The tag on the screen, for tests and the presenter.
struct ShownHelpTag {
    ControlRef control = nullptr;
    WindowRef window = nullptr;
    std::string text;
    Rect hotRect{0, 0, 0, 0}; // global; empty when the tag has none
    HMTagDisplaySide side = kHMDefaultSide;
};
// False when no tag is shown.
bool GetShownHelpTag(ShownHelpTag* outTag);

} // namespace Carbon

#include <CoreGraphics/CGContext.h>

namespace Carbon {

// Draws a tag's text into its box; the text layer installs one when the
// windowing system's application object is made. Without one a tag shows
// as an empty box.
// The most lines a help tag shows of its text: the tag's box is measured for
// them, and the last one drawn ends in an ellipsis when text is left out.
constexpr UInt32 kHelpTagMostLines = 20;
using HelpTagTextPainter = void (*)(CGContextRef context, const CGRect& box,
                                    const std::string& text);
void SetHelpTagTextPainter(HelpTagTextPainter painter);

} // namespace Carbon
