// MacFramework::FileChooserView: a file well with "Reveal in Finder" and
// "Choose" buttons below it. Choose opens the choose-file dialog for the
// well's file type; Reveal shows the file in the desktop's file manager.
#pragma once

#include "Interface/Controls/FileWell.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Documents/NavigationDialog.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Platform/Bundle.h"
#include "Platform/FileType.h"

namespace MacFramework {

class FileChooserView : public VerticalLayout, public NavigationDialog::Client {
public:
    FileChooserView(Control& parent, const VantPlatform::FileType& type, CFBundleRef bundle);

    void SetFile(const VantPlatform::FileSpecification& file, const String& displayName);
    // The file shown, if any.
    const std::optional<VantPlatform::FileSpecification>& GetFile() const {
        return mFileWell.GetFile();
    }

    // 'Choo' and 'Reve'; others go to the base.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    // The first chosen item becomes the well's file; a failure keeps the
    // file shown.
    void ChooseFile(NavReplyRecord& reply) override;

private:
    void RevealFile();

    Bundle mBundle;
    FileWell mFileWell;
    HorizontalLayout mButtons;
    PushButton mRevealButton;
    PushButton mChooseButton;
    VantPlatform::FileType mFileType;
    NavigationDialog mNavigationDialog;
};

} // namespace MacFramework
