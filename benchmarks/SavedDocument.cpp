#include "SavedDocument.h"

#include "GeneratedDocument.h"

// The generated places come back by value.
#include "Engine/PlaceRecord.h"
#include "Mac/Sources/MerrowDocument.h"

#include <Carbon/Compositing.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>
#include <CoreServices/Files.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

std::filesystem::path SavedGeneratedDocument(int tasks) {
    const std::filesystem::path path =
        BenchmarkScratchFolder() / ("Large-" + std::to_string(tasks) + ".mwd");
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(path.parent_path());
        FILE* created = std::fopen(path.c_str(), "w");
        std::fclose(created);
        auto* document = new MerrowDocument(false);
        GenerateDocument(*document, tasks);
        FSRef ref{};
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
        document->SaveAs(ref, false);
        document->Close();
    }
    return path;
}

void CompositeWholeWindow(WindowRef window) {
    Rect bounds{};
    GetWindowBounds(window, kWindowStructureRgn, &bounds);
    const int width = std::max(1, bounds.right - bounds.left);
    const int height = std::max(1, bounds.bottom - bounds.top);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef bitmap = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, rgb,
                                                kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(rgb);
    CGContextTranslateCTM(bitmap, 0, height);
    CGContextScaleCTM(bitmap, 1, -1);
    Carbon::RenderWholeWindow(window, bitmap);
    CGContextRelease(bitmap);
}
