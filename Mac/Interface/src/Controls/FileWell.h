// MacFramework::FileWell: a well that shows where a chosen file is, as the
// path from its volume down to it (display names joined by a localized
// separator, then an optional name of the caller's), and takes a file of
// one type dropped on it.
#pragma once

#include "Interface/Layouts/Layout.h"
#include "Platform/Bundle.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/String.h"

#include <memory>
#include <optional>

namespace MacFramework {

class SpreadArrangement;
class StackedArrangement;
class VariableText;

class FileWell : public Layout {
public:
    // The bundle gives the localized path separator ("DISPLAY_PATH_SEPARATOR").
    FileWell(Control& parent, const VantPlatform::FileType& type, CFBundleRef bundle);
    // The arrangements go before the control.
    ~FileWell() override;

    // Shows the file's path, then the display name when it is not empty.
    // A failure to read a name on the way throws, and the well keeps what
    // it showed.
    void SetFile(const VantPlatform::FileSpecification& file, const String& displayName);
    // The file shown; none before one is set.
    const std::optional<VantPlatform::FileSpecification>& GetFile() const { return mFile; }
    // The text the well shows.
    const String& GetPathText() const { return mPathText; }
    const VantPlatform::FileType& GetFileType() const { return mFileType; }

    void ComputeGeometry() override;
    // The bounds less the insets: where the path is shown.
    void GetContentBounds(CGRect& bounds) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           RedrawRegion& region) override;
    // Exactly one item, a file of the accepted type.
    bool DragIsAcceptable(DragRef drag) override;
    void DragEnter(DragRef drag) override;
    void DragLeave(DragRef drag) override;
    // Shows a file that is acceptable; always noErr.
    OSStatus DragReceive(DragRef drag) override;

private:
    // The one acceptable file of the drag, if it has one.
    std::optional<VantPlatform::FileSpecification> AcceptableFile(DragRef drag) const;
    void SetHighlight(bool on);

    static constexpr float kInsetTop = 10.0f;
    static constexpr float kInsetLeft = 6.0f;
    static constexpr float kInsetBottom = 5.0f;
    static constexpr float kInsetRight = 6.0f;

    Bundle mBundle;
    std::optional<VantPlatform::FileSpecification> mFile;
    String mDisplayName;
    std::unique_ptr<StackedArrangement> mHorizontal;
    std::unique_ptr<SpreadArrangement> mVertical;
    std::unique_ptr<VariableText> mPathLabel;
    String mPathText;
    VantPlatform::FileType mFileType;
    bool mHighlight = false;
};

} // namespace MacFramework
