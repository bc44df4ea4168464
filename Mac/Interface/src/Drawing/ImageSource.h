// Vantrell::ImageSource: one Image I/O source over a picture file, and
// whether a file is of a kind Image I/O can read.
#pragma once

#include <CoreFoundation/CFBase.h>

struct FSRef;
struct FSSpec;
typedef struct CGImageSource* CGImageSourceRef;

namespace Vantrell {

class ImageSource {
public:
    // A file that cannot be opened as a picture throws paramErr.
    explicit ImageSource(CFURLRef url);
    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    CGImageSourceRef Get() const { return mSource; }

    // True when the file's content type is one Image I/O reads, and when
    // the type cannot be told (opening it will tell).
    static bool CanOpen(const FSRef& file);
    static bool CanOpen(const FSSpec& file);

private:
    CGImageSourceRef mSource;
};

} // namespace Vantrell
