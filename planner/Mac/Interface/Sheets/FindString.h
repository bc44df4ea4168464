// The text the Find sheet and Find Next look for, shared with other
// programs through the find pasteboard: a text found elsewhere is offered
// here, and one set here is offered there. The application owns one.
#pragma once

#include "Platform/String.h"

#include <Carbon/Pasteboard.h>

namespace Vantrell::Merrow::Interface {

class FindString {
public:
    // Connects to the find pasteboard; without one (no folder for it) the
    // text stays in this program.
    FindString();
    ~FindString();
    FindString(const FindString&) = delete;
    FindString& operator=(const FindString&) = delete;

    // The pasteboard's text when another program changed it since, else
    // the last one set.
    MacFramework::String Get();
    // Keeps the text and writes it to the find pasteboard.
    void Set(const MacFramework::String& text);

private:
    PasteboardRef mPasteboard = nullptr;
    MacFramework::String mText;
};

} // namespace Vantrell::Merrow::Interface
