/*
 * Keeps one search text in step with the system's find pasteboard. The member mText is this
 * program's copy: Get refreshes it only when synchronizing reports a change made elsewhere, and
 * Set writes it first and the pasteboard second. With a null mPasteboard both work from mText
 * alone.
 */
#include "Mac/Interface/Sheets/FindString.h"

#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFData.h>

#include <string>

namespace Vantrell::Merrow::Interface {

namespace {

const CFStringRef kTextFlavor = CFSTR("public.utf8-plain-text");
// The one item the find string puts on its pasteboard.
PasteboardItemID TextItem() {
    // The identifier is a mere tag of pointer type; it is never dereferenced.
    return reinterpret_cast<PasteboardItemID>(1);
}

} // namespace

FindString::FindString() {
    if (PasteboardCreate(kPasteboardFind, &mPasteboard) != noErr) {
        mPasteboard = nullptr;
        return;
    }
    PasteboardSynchronize(mPasteboard);
}

FindString::~FindString() {
    if (mPasteboard) {
        CFRelease(mPasteboard);
    }
}

MacFramework::String FindString::Get() {
    if (!mPasteboard || !(PasteboardSynchronize(mPasteboard) & kPasteboardModified)) {
        return mText;
    }
    ItemCount count = 0;
    PasteboardItemID item = nullptr;
    CFDataRef copied = nullptr;
    // Items are numbered from 1 and only the first is read. If any step fails, or the item has no
    // text, the previous text stays.
    if (PasteboardGetItemCount(mPasteboard, &count) == noErr && count > 0 &&
        PasteboardGetItemIdentifier(mPasteboard, 1, &item) == noErr &&
        PasteboardCopyItemFlavorData(mPasteboard, item, kTextFlavor, &copied) == noErr) {
        const RetainedCFTypeRef<CFDataRef> data(copied);
        // The bytes of a CFData carry no closing zero, so the length bounds the copy before c_str
        // is used.
        const std::string text(reinterpret_cast<const char*>(CFDataGetBytePtr(data.Get())),
                               static_cast<size_t>(CFDataGetLength(data.Get())));
        mText = MacFramework::String::UTF8(text.c_str());
    }
    return mText;
}

void FindString::Set(const MacFramework::String& text) {
    mText = text;
    // Clearing also makes this program the pasteboard's owner, which it must be to put an item
    // there. If that fails, the text set above still serves this program.
    if (!mPasteboard || PasteboardClear(mPasteboard) != noErr) {
        return;
    }
    const std::string utf8 = text.to_utf8();
    const RetainedCFTypeRef<CFDataRef> data(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(utf8.data()), static_cast<CFIndex>(utf8.size())));
    PasteboardPutItemFlavor(mPasteboard, TextItem(), kTextFlavor, data.Get(),
                            kPasteboardFlavorNoFlags);
    // Our own write is not news to Get.
    PasteboardSynchronize(mPasteboard);
}

} // namespace Vantrell::Merrow::Interface
