// Reads a file's data fork through the File Manager.
#pragma once

#include <VantXML/InputStream.h>

#include <cstdint>

struct FSRef;

namespace VantXML {

class FileInputStream : public InputStream {
public:
    // A missing or unreadable file throws XMLException with the status.
    explicit FileInputStream(const char* path);
    explicit FileInputStream(const FSRef* file);
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    std::uint32_t ReadUpTo(char* buffer, std::uint32_t length) override;
    void Restart() override;
    bool EndOfFile() override;

private:
    void Open(const FSRef* file);

    std::int16_t mFork = 0;
};

} // namespace VantXML
