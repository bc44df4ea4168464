/*
 * Makes document files for benchmarks to open, and draws a window into memory. Two routes fill a
 * MerrowDocument in memory and write it with SaveAs, which needs an existing file to point its
 * FSRef at; the long-name route writes rows straight into the SQLite tables. The functions that
 * return a path test only whether the file exists, so a file left in the scratch folder is used as
 * it is, and must be deleted by hand once the generating code changes.
 */
#include "SavedDocument.h"

#include "GeneratedDocument.h"

// The generated places come back by value.
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"

#include <VantXML/FileInputStream.h>
#include <VantXML/XMLReader.h>

#include <Carbon/Compositing.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>
#include <CoreServices/Files.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

std::filesystem::path SavedGeneratedDocument(int tasks) {
    // The task count is part of the name, so documents of different sizes lie side by side: 1000
    // gives Large-1000.mwd.
    const std::filesystem::path path =
        BenchmarkScratchFolder() / ("Large-" + std::to_string(tasks) + ".mwd");
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(path.parent_path());
        // An FSRef can only refer to a file that exists, so an empty one has to be there before
        // FSPathMakeRef is called.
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

void SaveDailyEventsDocument(const std::filesystem::path& path, int events) {
    // A bare file name has an empty parent path, and then there is no folder to make.
    if (!path.parent_path().empty()) {
        std::filesystem::create_directories(path.parent_path());
    }
    // Save As asks for a file that is there.
    FILE* created = std::fopen(path.c_str(), "w");
    if (created) {
        std::fclose(created);
    }
    // Read from the exchange file of the same events, as Import does: made
    // one by one, each task a section of its own would recolour all the
    // sections before it.
    auto* document = new MerrowDocument(false);
    // Turns an error reported by the import into an exception that reads "element text: message".
    // The first argument is left out of that text.
    struct Failing : InsertExchangeFileErrorHandler {
        void XCalError(const MacFramework::String&, const MacFramework::String& element,
                       const MacFramework::String& text,
                       const MacFramework::String& message) override {
            throw std::runtime_error(element.to_utf8() + " " + text.to_utf8() + ": " +
                                     message.to_utf8());
        }
    } handler;
    {
        // The braces end the reader, the stream and both lists before the document is saved and
        // closed, so no Wish in the list outlives the document.
        const std::filesystem::path file = DailyEventsFile(events, false);
        std::vector<Place> places;
        std::vector<Wish> wishes;
        VantXML::FileInputStream stream(file.c_str());
        VantXML::XMLReader reader(stream, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        document->InsertExchangeFile(reader, places, wishes, handler);
    }
    FSRef ref{};
    FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    document->SaveAs(ref, false);
    document->Close();
}

void SaveLongNameDocument(const std::filesystem::path& path, std::size_t length,
                          const std::string& shape) {
    // A shape that matches none of the four names, "word" among them, falls through to the
    // alphabet. The table of lengths below must keep the same order and cases as this one.
    const std::string unit = shape == "words"   ? "garden "
                             : shape == "marks" ? "e\xCC\x81\xCC\xA3"
                             : shape == "rtl"   ? "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"
                             : shape == "pairs" ? "\xF0\x9F\x98\x80"
                                                : "abcdefghijklmnopqrstuvwxyz";
    // The unit's length in UTF-16 units.
    const std::size_t units = shape == "words"   ? 7
                              : shape == "marks" ? 3
                              : shape == "rtl"   ? 4
                              : shape == "pairs" ? 2
                                                 : 26;
    std::string name;
    // Adds whole units only, so no character is split and the name does not exceed the length
    // asked for: 100 with "words" gives 14 units of 7, or 98. A length shorter than one unit gives
    // an empty name.
    for (std::size_t made = 0; made + units <= length; made += units) {
        name += unit;
    }
    // The inserts below use the fixed ids 1 to 3, so they need a file without earlier rows. The
    // short-lived SQLiteContext then leaves a document whose tables are there for them.
    std::filesystem::remove(path);
    { SQLiteContext file(path.c_str(), false); }
    Vantrell::SQLite::Database database(path.c_str());
    Vantrell::SQLite::Transaction transaction(database);
    const std::string names[] = {"Before the long name", name, "After the long name"};
    Vantrell::SQLite::Statement insert(
        database, "INSERT INTO wishes (wishID, name, nextID, prevID, level, bulletType, "
                  "parentID, nextSectionID) VALUES (?, ?, ?, ?, 1, 0, 0, ?)");
    for (std::int64_t id = 1; id <= 3; ++id) {
        // All three tasks are at level 1, so the next task is also the next section and the same
        // value is bound twice. Row 2 gets next 3 and previous 1; a 0 ends the chain on either
        // side.
        const std::int64_t next = id < 3 ? id + 1 : 0;
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.Reset();
        insert.Bind(1, id);
        insert.Bind(2, names[id - 1]);
        insert.Bind(3, next);
        insert.Bind(4, id - 1);
        insert.Bind(5, next);
        insert.Step();
    }
    database.Execute("INSERT INTO globals (id, value, modstamp) VALUES (8, 1, 0)");
    database.Execute("INSERT INTO globals (id, value, modstamp) VALUES (9, 3, 0)");
    transaction.Commit();
}

std::filesystem::path SavedDailyEventsDocument(int events) {
    const std::filesystem::path path =
        BenchmarkScratchFolder() / ("Daily-" + std::to_string(events) + ".mwd");
    if (!std::filesystem::exists(path)) {
        SaveDailyEventsDocument(path, events);
    }
    return path;
}

void CompositeWholeWindow(WindowRef window) {
    Rect bounds{};
    GetWindowBounds(window, kWindowStructureRgn, &bounds);
    // An empty window still gets a bitmap of one pixel, as Core Graphics makes none of zero size.
    const int width = std::max(1, bounds.right - bounds.left);
    const int height = std::max(1, bounds.bottom - bounds.top);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef bitmap = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, rgb,
                                                kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(rgb);
    // Core Graphics puts the origin at the bottom left with y going up, while window coordinates
    // go down from the top. The shift and the flip together send y = 0 to the height and y =
    // height to 0.
    CGContextTranslateCTM(bitmap, 0, height);
    CGContextScaleCTM(bitmap, 1, -1);
    Carbon::RenderWholeWindow(window, bitmap);
    CGContextRelease(bitmap);
}
