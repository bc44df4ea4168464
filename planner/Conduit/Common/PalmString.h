// Text between the desktop's strings and the handheld's byte strings: the
// handheld ends lines with a line feed where the desktop uses a carriage
// return, and stores text in its own encoding.
#pragma once

#include <string>

namespace MacFramework {
class String;
}
namespace Vantrell {
class TextEncoding;
}

// The text in the encoding (characters it lacks become "?"), carriage
// returns turned into line feeds.
std::string DesktopToPalmString(const MacFramework::String& text, Vantrell::TextEncoding encoding);
// The same, at most maxBytes bytes of whole characters; truncated tells
// whether characters were left out.
std::string DesktopToPalmString(const MacFramework::String& text, Vantrell::TextEncoding encoding,
                                unsigned long maxBytes, bool& truncated);
// Line feeds turned into carriage returns, then decoded; bytes that are no
// character of the encoding come out as U+FFFD rather than failing.
MacFramework::String PalmToDesktopString(const std::string& text, Vantrell::TextEncoding encoding);
