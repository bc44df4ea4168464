// Reads from bytes the caller owns; they must outlive the stream.
#pragma once

#include <VantXML/InputStream.h>

namespace VantXML {

class BufferInputStream : public InputStream {
public:
    BufferInputStream(const void* bytes, std::uint32_t length);

    std::uint32_t ReadUpTo(char* buffer, std::uint32_t length) override;
    void Restart() override;
    bool EndOfFile() override;

private:
    const char* mBytes;
    std::uint32_t mLength;
    std::uint32_t mPosition = 0;
};

} // namespace VantXML
