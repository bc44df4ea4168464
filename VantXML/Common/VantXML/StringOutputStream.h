// Collects what is written into a text that the owner reads afterwards.
#pragma once

#include <VantXML/OutputStream.h>

#include <string>

namespace VantXML {

class StringOutputStream : public OutputStream {
public:
    StringOutputStream() = default;

    void WriteData(const char* data, std::uint32_t length) override;

    const std::string& GetText() const { return mText; }

private:
    std::string mText;
};

} // namespace VantXML
