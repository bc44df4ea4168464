// Writes a file's data fork through the File Manager. The file must exist;
// opening it empties it, so a shorter document never keeps the tail of a
// longer one.
#pragma once

#include <VantXML/OutputStream.h>

#include <cstdint>

struct FSRef;

namespace VantXML {

class FileOutputStream : public OutputStream {
public:
    // A missing or unwritable file throws XMLException with the status.
    explicit FileOutputStream(const char* path);
    explicit FileOutputStream(const FSRef* file);
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    void WriteData(const char* data, std::uint32_t length) override;

private:
    void Open(const FSRef* file);

    std::int16_t mFork = 0;
};

} // namespace VantXML
