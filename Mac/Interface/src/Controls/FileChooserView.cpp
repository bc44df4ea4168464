/*
 * Joins a file well and a row of two small buttons, and turns the buttons' commands into work on
 * the well's file. A command arrives in ProcessCommand: choosing opens the navigation dialog,
 * whose reply comes back through ChooseFile and ends in SetFile, while revealing sends Apple
 * events to the Finder. The chosen file is kept in the well alone, so a file dropped there is also
 * the one revealed next.
 */
#include "Interface/Controls/FileChooserView.h"

#include "Platform/AERecordWrapper.h"
#include "Platform/FileSpecification.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/CarbonEvents.h>
#include <CoreServices/AEDataModel.h>
#include <CoreServices/AEInteraction.h>
#include <CoreServices/NavigationReply.h>

#include <optional>

namespace MacFramework {
namespace {

enum : UInt32 { kRevealCommand = 'Reve', kChooseCommand = 'Choo' };
// The Finder's events: make visible, open, activate.
enum : UInt32 { kMiscClass = 'misc', kMakeVisible = 'mvis', kOpen = 'odoc', kActivate = 'actv' };
const char* const kFinder = "com.apple.finder";

} // namespace

// The row must be built before the two buttons, which take it as their parent; the order of the
// members in the class ensures this.
FileChooserView::FileChooserView(Control& parent, const VantPlatform::FileType& type,
                                 CFBundleRef bundle)
    : VerticalLayout(parent, 0)
    , mBundle(bundle)
    , mFileWell(*this, type, bundle)
    , mButtons(*this)
    , mRevealButton(mButtons, String::Localized(bundle, "Reveal in Finder", "").Get(),
                    kRevealCommand, false)
    , mChooseButton(mButtons, String::Localized(bundle, "Choose", "").Get(), kChooseCommand, false)
    , mFileType(type)
    , mNavigationDialog(*this, 71) {
    mButtons.mAlignment = kAlignControlRight;
    mRevealButton.UseSmallVersion();
    mChooseButton.UseSmallVersion();
}

void FileChooserView::SetFile(const VantPlatform::FileSpecification& file,
                              const String& displayName) {
    mFileWell.SetFile(file, displayName);
}

OSStatus FileChooserView::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kChooseCommand:
        mNavigationDialog.DisplayChooseFileDialog(mFileType, 'open');
        return noErr;
    case kRevealCommand:
        RevealFile();
        return noErr;
    default:
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
}

void FileChooserView::ChooseFile(NavReplyRecord& reply) {
    try {
        // Apple event lists count from 1, so this takes the first chosen item, as an FSRef.
        AppleEventWrappers::Desc item(&reply.selection, 1, typeFSRef);
        SetFile(VantPlatform::FileSpecification(&item), String());
    } catch (...) {
        // The file shown stays.
    }
}

// A file is shown selected in its folder; a folder is opened. Then the file
// manager comes to the front.
void FileChooserView::RevealFile() {
    const std::optional<VantPlatform::FileSpecification>& file = mFileWell.GetFile();
    if (!file) {
        return; // nothing chosen yet
    }
    const FSRef& ref = file->GetFSRef();
    const bool folder = file->IsDirectory();
    // The open event belongs to the core event class and the make-visible event to the Finder's
    // own, so class and ID must switch together.
    AppleEventWrappers::Record show(folder ? UInt32{kCoreEventClass} : UInt32{kMiscClass},
                                    folder ? UInt32{kOpen} : UInt32{kMakeVisible}, kFinder);
    // Since ref is a reference, sizeof gives the size of the whole FSRef, not of a pointer.
    ThrowIfError(AEPutParamPtr(&show, keyDirectObject, typeFSRef, &ref, sizeof(ref)));
    show.Send();
    AppleEventWrappers::Record activate(kMiscClass, kActivate, kFinder);
    activate.Send();
}

} // namespace MacFramework
