// Reading from a copied text.
#include "VantXML/StringInputStream.h"

#include <algorithm>
#include <cstring>

namespace VantXML {

StringInputStream::StringInputStream(const std::string& text)
    : mText(text) {}

StringInputStream::StringInputStream(const char* text)
    : mText(text) {}

std::uint32_t StringInputStream::ReadUpTo(char* buffer, std::uint32_t length) {
    // The count taken is never more than what is left, so mPosition stays within the text and this
    // cannot wrap.
    const std::size_t left = mText.size() - mPosition;
    // The minimum is taken in size_t and is at most length, so the cast loses nothing even for a
    // text of 4 GB or more.
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(length, left));
    if (count > 0) {
        std::memcpy(buffer, mText.data() + mPosition, count);
    }
    mPosition += count;
    return count;
}

void StringInputStream::Restart() {
    mPosition = 0;
}

bool StringInputStream::EndOfFile() {
    return mPosition >= mText.size();
}

} // namespace VantXML
