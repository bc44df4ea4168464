// The answer of a Navigation dialog, as the file code reads it: plain data,
// so that the platform layer can read a reply without reaching the window
// toolbox, whose open and save dialogs fill it.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreServices/AEDataModel.h>

struct NavReplyRecord {
    // Whether the dialog was answered with a choice; the rest means nothing
    // otherwise.
    Boolean validRecord = false;
    // A save dialog's name is taken in its folder, and the user agreed to
    // replace the item.
    Boolean replacing = false;
    // The chosen items as 'fsrf' descriptors; for a save dialog, one: the
    // folder to save into.
    AEDescList selection{typeNull, nullptr};
    // The name typed into a save dialog (one item's name, not a path); null
    // for an open dialog. The reply's owner releases it.
    CFStringRef saveFileName = nullptr;
};
