// The text form of a named pasteboard: one item with one UTF-8 plain-text
// flavor.
#include "Vantrell/Pasteboard.h"

#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/Pasteboard.h>
#include <CoreFoundation/CFData.h>

#include <cstdint>

namespace Vantrell {
namespace {

CFStringRef PlainTextFlavor() {
    return CFSTR("public.utf8-plain-text");
}

// The item the text is put in.
PasteboardItemID TextItem() {
    return reinterpret_cast<PasteboardItemID>(std::uintptr_t{1});
}

} // namespace

Pasteboard::Pasteboard(CFStringRef name) {
    if (PasteboardCreate(name, &mPasteboard) != noErr) {
        // Null is the one sign of a failed connection that the other methods test.
        mPasteboard = nullptr;
    }
}

Pasteboard::Pasteboard(PasteboardRef pasteboard)
    : mPasteboard(pasteboard) {
    if (mPasteboard) {
        CFRetain(mPasteboard);
    }
}

Pasteboard::~Pasteboard() {
    if (mPasteboard) {
        CFRelease(mPasteboard);
    }
}

UInt32 Pasteboard::Synchronize() {
    return mPasteboard ? PasteboardSynchronize(mPasteboard) : 0;
}

// Reads the copy that Synchronize last brought up to date and does not synchronize itself, so call
// that first to see another program's text. The text is assigned in the last step, so it keeps its
// old value if anything throws.
void Pasteboard::Get(MacFramework::String& text) {
    if (!mPasteboard) {
        return;
    }
    ItemCount count = 0;
    ThrowIfError(PasteboardGetItemCount(mPasteboard, &count));
    if (count != 1) {
        return;
    }
    PasteboardItemID item = nullptr;
    // Item indexes start at 1, so this is the only item.
    ThrowIfError(PasteboardGetItemIdentifier(mPasteboard, 1, &item));
    CFDataRef data = nullptr;
    ThrowIfError(PasteboardCopyItemFlavorData(mPasteboard, item, PlainTextFlavor(), &data));
    CFStringRef string =
        CFStringCreateWithBytes(kCFAllocatorDefault, CFDataGetBytePtr(data), CFDataGetLength(data),
                                kCFStringEncodingUTF8, false);
    // Released before the null test, so the data does not leak when the test throws.
    CFRelease(data);
    if (!string) {
        ThrowIfError(coreFoundationUnknownErr);
    }
    text = MacFramework::String::AlreadyRetained(string);
}

void Pasteboard::Set(const MacFramework::String& text) {
    if (!mPasteboard) {
        return;
    }
    // Clearing makes this program the pasteboard's owner, which adding a flavor requires. The old
    // contents are gone from here on, even if a later step throws.
    ThrowIfError(PasteboardClear(mPasteboard));
    std::string bytes = text.to_utf8();
    CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                  static_cast<CFIndex>(bytes.size()));
    if (!data) {
        ThrowIfError(memFullErr);
    }
    OSStatus status = PasteboardPutItemFlavor(mPasteboard, TextItem(), PlainTextFlavor(), data,
                                              kPasteboardFlavorNoFlags);
    // The status is kept until the data is released, because ThrowIfError may not return.
    CFRelease(data);
    ThrowIfError(status);
}

} // namespace Vantrell
