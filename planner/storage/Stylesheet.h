// One compiled XSLT stylesheet of libxslt, released when this object ends.
#pragma once

#include <filesystem>

struct _xsltStylesheet;

namespace Vantrell::Merrow {

class Stylesheet {
public:
    // Reads the file the way documents are read (no network, no entities,
    // nothing loaded from outside) and compiles it; null when the file is
    // missing or not a valid stylesheet.
    explicit Stylesheet(const std::filesystem::path& path);
    ~Stylesheet();
    Stylesheet(const Stylesheet&) = delete;
    Stylesheet& operator=(const Stylesheet&) = delete;

    _xsltStylesheet* Get() const { return mStylesheet; }
    explicit operator bool() const { return mStylesheet != nullptr; }

private:
    _xsltStylesheet* mStylesheet = nullptr;
};

} // namespace Vantrell::Merrow
