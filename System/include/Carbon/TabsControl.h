// The tabs kind: a row of tabs across the top of a pane. Its value is the
// chosen tab (from 1), its maximum the number of tabs; tab n is part n,
// with its title in 'tabi' and its picture in 'cont' of part n.
#pragma once

#include <Carbon/ButtonControls.h>

using ControlTabSize = UInt16;
using ControlTabDirection = UInt16;
enum : ControlTabSize { kControlTabSizeLarge = 0, kControlTabSizeSmall = 1 };
enum : ControlTabDirection { kControlTabDirectionNorth = 0, kControlTabDirectionSouth = 1 };
enum : ResType {
    kControlTabInfoTag = 'tabi',
    kControlTabContentRectTag = 'rect',
};

struct ControlTabEntry {
    ControlButtonContentInfo* icon;
    CFStringRef name;
    Boolean enabled;
};
// Version 1 of the tab information: the title as a CFString (copied in).
struct ControlTabInfoRecV1 {
    SInt16 version;
    SInt16 iconSuiteID;
    CFStringRef name;
};
enum : SInt16 { kControlTabInfoVersionOne = 1 };

OSStatus CreateTabsControl(WindowRef window, const Rect* bounds, ControlTabSize size,
                           ControlTabDirection direction, UInt16 numTabs,
                           const ControlTabEntry* tabArray, ControlRef* outControl);
