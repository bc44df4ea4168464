// Reads from its own copy of a text.
#pragma once

#include <VantXML/InputStream.h>

#include <string>

namespace VantXML {

class StringInputStream : public InputStream {
public:
    explicit StringInputStream(const std::string& text);
    explicit StringInputStream(const char* text);

    std::uint32_t ReadUpTo(char* buffer, std::uint32_t length) override;
    void Restart() override;
    bool EndOfFile() override;

private:
    std::string mText;
    std::size_t mPosition = 0;
};

} // namespace VantXML
