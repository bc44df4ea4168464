// MacFramework::PageFormat: owns one Printing Manager page format (paper and
// orientation), or none.
#pragma once

#include <Carbon/Printing.h>

namespace MacFramework {

class PageFormat {
public:
    PageFormat() = default;
    ~PageFormat();
    PageFormat(const PageFormat&) = delete;
    PageFormat& operator=(const PageFormat&) = delete;

    void Release();
    // Takes over the format's reference; the held one is released unless it
    // is the same.
    void Adopt(PMPageFormat format);
    // Keeps a format the session accepts; else replaces it with the
    // session's default. Failures throw ErrorCodeException.
    void Validate(PMPrintSession session);

    PMPageFormat Get() const { return mFormat; }
    operator PMPageFormat() const { return mFormat; }

private:
    PMPageFormat mFormat = nullptr;
};

} // namespace MacFramework
