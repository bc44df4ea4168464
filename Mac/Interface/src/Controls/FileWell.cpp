/*
 * Shows a file's path in a recessed well and takes a single dropped file of the well's type.
 * SetFile is the one way in, for an owner's file and a drop alike: it builds the path text, then
 * stores the file and passes the text to the label. Judging a drag and receiving it both go
 * through AcceptableFile, and the drag methods set a highlight flag that the drawing reads.
 */
#include "Interface/Controls/FileWell.h"

#include "Interface/Controls/VariableText.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Events/DragData.h"
#include "Interface/Layouts/SpreadArrangement.h"
#include "Interface/Layouts/StackedArrangement.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/MutableString.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/HITheme.h>
#include <Carbon/StaticControls.h>

namespace MacFramework {
namespace {

// The well's rim, which the drag highlight matches.
float WellThickness() {
    return static_cast<float>(Control::GetMetric(kThemeMetricImageWellThickness, 3));
}

} // namespace

FileWell::FileWell(Control& parent, const VantPlatform::FileType& type, CFBundleRef bundle)
    : Layout(parent, 0)
    , mBundle(bundle)
    , mHorizontal(std::make_unique<StackedArrangement>(*this, kHorizontalAxis))
    , mVertical(std::make_unique<SpreadArrangement>(*this, kVerticalAxis, 0.0f))
    , mPathLabel(std::make_unique<VariableText>(
          *this, 1, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0))
    , mFileType(type) {
    // The Control Manager sends drag events only to controls that have tracking turned on.
    SetControlDragTrackingEnabled(GetControlRef(), true);
    // The path on one line, shortened in the middle: its ends, the volume
    // and the file, say the most.
    const TruncCode middle = truncMiddle;
    ThrowIfError(SetControlData(mPathLabel->GetControlRef(), kControlNoPart,
                                kControlStaticTextTruncTag, sizeof(middle), &middle));
}

FileWell::~FileWell() {
    // The base class is destroyed after this body, so it must let go of the arrangements before
    // they are freed below.
    SetHorizontalArrangement(nullptr);
    SetVerticalArrangement(nullptr);
    mPathLabel.reset();
    mVertical.reset();
    mHorizontal.reset();
}

// For a file c in folder b on volume a, with ":" as separator, the text grows from "c" to "b:c" to
// "a:b:c"; a display name d makes it "a:b:c:d".
void FileWell::SetFile(const VantPlatform::FileSpecification& file, const String& displayName) {
    const String separator = String::Localized(mBundle, "DISPLAY_PATH_SEPARATOR", "");
    // From the file up to its volume's root, each name put in front.
    MutableString path;
    // Parent changes the item in place, so the walk uses a copy and the file passed in stays whole
    // for mFile.
    VantPlatform::FileSpecification item = file;
    for (;;) {
        if (!path.empty()) {
            path.prepend(separator.Get());
        }
        path.prepend(item.GetDisplayName().Get());
        // The test comes after the name is added, so the volume's name is included and the walk
        // stops there.
        if (item.IsRoot()) {
            break;
        }
        item.Parent();
    }
    if (!displayName.empty()) {
        if (!path.empty()) {
            path += separator;
        }
        path += displayName;
    }
    // The members change only after each name has been read, so a throw during the walk leaves the
    // old file and its text together.
    mFile = file;
    mDisplayName = displayName;
    mPathText = path;
    mPathLabel->SetText(mPathText);
}

void FileWell::ComputeGeometry() {
    mGeometry = Geometry();
    ComputeSubGeometry(mGeometry);
    mGeometry.EraseAllMargins();
    // The insets add 12 to the width and 15 to the height: content of 200 by 14 gives a well of
    // 212 by 29. GetContentBounds takes off the same insets, so the two must change together.
    mGeometry.IncreaseSize(kInsetLeft + kInsetRight, kInsetTop + kInsetBottom);
    const float m = WellThickness();
    mGeometry.IncreaseDrawMargins(m, m, m, m);
    mGeometry.IncreaseFullMargins(10.0f, 10.0f, 10.0f, 10.0f);
}

void FileWell::GetContentBounds(CGRect& bounds) {
    GetSelfRelativeBounds(bounds);
    bounds = CGRectMake(bounds.origin.x + kInsetLeft, bounds.origin.y + kInsetTop,
                        bounds.size.width - kInsetLeft - kInsetRight,
                        bounds.size.height - kInsetTop - kInsetBottom);
}

void FileWell::DrawCustomControl(const CGRect& bounds, CGContextRef context, short, RedrawRegion&) {
    Vantrell::Graphics::Scope scope(context);
    HIThemeButtonDrawInfo info{};
    info.version = 0;
    info.state = kThemeStateActive;
    info.value = kThemeButtonOn;
    HIThemeDrawGenericWell(&bounds, &info, context, kHIThemeOrientationNormal);
    if (mHighlight) {
        const float w = WellThickness();
        CGContextSetLineWidth(context, w);
        CGContextSetRGBStrokeColor(context, 0.75, 0.75, 1.0, 1.0);
        // The path lies half a line width outside the bounds, so the stroke covers the rim and not
        // the content: with w at 3 it runs from 0 to 3 outside, within the draw margins set in
        // ComputeGeometry.
        Vantrell::Graphics::AddRoundRectPath(context, CGRectInset(bounds, -w / 2, -w / 2), 2 * w);
        CGContextStrokePath(context);
    }
}

std::optional<VantPlatform::FileSpecification> FileWell::AcceptableFile(DragRef drag) const {
    DragData data(drag);
    HFSFlavor flavor{};
    UInt16 count = 0;
    // A drag of several items is refused whole, even if one of them would fit.
    if (CountDragItems(drag, &count) != noErr || count != 1 || !data.GetFileFlavor(0, flavor)) {
        return std::nullopt;
    }
    try {
        VantPlatform::FileSpecification file(flavor.fileSpec);
        if (mFileType.Matches(file)) {
            return file;
        }
    } catch (const std::exception&) {
        // Gone, or its name cannot be read: not a file the well takes.
    }
    return std::nullopt;
}

bool FileWell::DragIsAcceptable(DragRef drag) {
    return AcceptableFile(drag).has_value();
}

void FileWell::DragEnter(DragRef) {
    SetHighlight(true);
}

void FileWell::DragLeave(DragRef) {
    SetHighlight(false);
}

OSStatus FileWell::DragReceive(DragRef drag) {
    // The file is worked out again from the drag, as DragIsAcceptable keeps nothing; a drag that
    // fails here leaves the shown file alone.
    if (std::optional<VantPlatform::FileSpecification> file = AcceptableFile(drag)) {
        SetFile(*file, String());
    }
    SetHighlight(false);
    return noErr;
}

void FileWell::SetHighlight(bool on) {
    mHighlight = on;
    Invalidate();
}

} // namespace MacFramework
