// The Pasteboard Manager: named pasteboards shared by every program of the
// user's session. Each pasteboard object keeps a local copy of the shared
// contents, which PasteboardSynchronize brings up to date; clearing and
// putting write through to the shared pasteboard at once.
//
// A pasteboard is a file in $XDG_RUNTIME_DIR/merrow/pasteboards (else in the
// user's private temporary folder), replaced whole by rename, so a reader
// sees either the old or the new contents. The clipboard pasteboard
// (kPasteboardClipboard) is the exception: its text is the system clipboard's
// (see TextEditing.h), as plain-text flavors in UTF-8 and UTF-16 on item 1;
// other flavors put on it stay in this process.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>
#include <MacErrors.h>
#include <MacTypes.h>

typedef struct OpaquePasteboardRef* PasteboardRef;
// Chosen by the program that puts the item (often 1, 2...); only its value
// travels.
typedef void* PasteboardItemID;
using PasteboardSyncFlags = OptionBits;
using PasteboardFlavorFlags = OptionBits;

enum : PasteboardSyncFlags {
    // The shared contents changed since the local copy was taken.
    kPasteboardModified = 1U << 0,
    // This object cleared the shared pasteboard last.
    kPasteboardClientIsOwner = 1U << 1,
};
enum : PasteboardFlavorFlags { kPasteboardFlavorNoFlags = 0 };

// The Pasteboard Manager's status codes.
enum : OSStatus {
    badPasteboardIndexErr = -25131,
    badPasteboardItemErr = -25132,
    badPasteboardFlavorErr = -25133,
    duplicatePasteboardFlavorErr = -25134,
    notPasteboardOwnerErr = -25135,
    noPasteboardPromiseKeeperErr = -25136,
};

#define kPasteboardFind CFSTR("com.apple.pasteboard.find")
#define kPasteboardClipboard CFSTR("com.apple.pasteboard.clipboard")
#define kPasteboardUniqueName static_cast<CFStringRef>(nullptr)

// The CoreFoundation type of pasteboards: CFRetain and CFRelease them.
CFTypeID PasteboardGetTypeID();

// Connects to the named pasteboard (kPasteboardUniqueName: a new one of a
// name nobody else has) and takes a local copy of its contents. Fails with
// the file system's status when the pasteboards' folder cannot be made or is
// not the user's own.
OSStatus PasteboardCreate(CFStringRef name, PasteboardRef* outPasteboard);
// Brings the local copy up to date and tells whether it changed and whether
// this object still owns the pasteboard. A shared file that cannot be read
// counts as an empty pasteboard.
PasteboardSyncFlags PasteboardSynchronize(PasteboardRef pasteboard);
// Empties the shared pasteboard and makes this object its owner.
OSStatus PasteboardClear(PasteboardRef pasteboard);
OSStatus PasteboardGetItemCount(PasteboardRef pasteboard, ItemCount* outCount);
// Items count from 1 (badPasteboardIndexErr outside).
OSStatus PasteboardGetItemIdentifier(PasteboardRef pasteboard, CFIndex index,
                                     PasteboardItemID* outItem);
// badPasteboardItemErr for an unknown item, badPasteboardFlavorErr for a
// flavor it lacks.
OSStatus PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item,
                                      CFStringRef flavorType, CFDataRef* outData);
// Adds the flavor to the item (made when new) of the shared pasteboard.
// Only the owner may put (notPasteboardOwnerErr once another program has
// cleared it); a flavor the item has already gives
// duplicatePasteboardFlavorErr; promised data (null) is not kept
// (noPasteboardPromiseKeeperErr).
OSStatus PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item,
                                 CFStringRef flavorType, CFDataRef data,
                                 PasteboardFlavorFlags flags);
