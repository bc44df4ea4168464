// Plain text on a named pasteboard that every program of the session shares,
// such as the find pasteboard.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <MacTypes.h>

typedef struct OpaquePasteboardRef* PasteboardRef;

namespace MacFramework {
class String;
}

namespace Vantrell {

// Owns one reference to the pasteboard; when connecting failed it holds
// none, and every operation does nothing.
class Pasteboard {
public:
    explicit Pasteboard(CFStringRef name);
    // Retains the pasteboard.
    explicit Pasteboard(PasteboardRef pasteboard);
    ~Pasteboard();
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    // Brings the local copy up to date; the synchronization flags, 0 without
    // a pasteboard.
    UInt32 Synchronize();
    // With exactly one item on the pasteboard, sets the text to its UTF-8
    // plain text; otherwise leaves it. Throws ErrorCodeException when the
    // pasteboard fails, or (-4960) when the bytes are not UTF-8.
    void Get(MacFramework::String& text);
    // Clears the pasteboard and puts the text as item 1's UTF-8 plain text.
    // Throws ErrorCodeException when the pasteboard fails.
    void Set(const MacFramework::String& text);

private:
    PasteboardRef mPasteboard = nullptr;
};

} // namespace Vantrell
