// The Printing Manager's objects and print jobs: sessions, settings, page
// formats with their flattened record, and documents written through the
// installed PDF writer.
#include <Carbon/Printing.h>

#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreGraphics/CGContext.h>
#include <CoreServices/Folders.h>

#include "PrintingInternal.h"
#include "StringInternal.h"

#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Carbon::PaperKind;
using Carbon::Internal::Paper;

// Sizes are for portrait; PaperSize swaps them for landscape. FindPaper hands out pointers into
// this array, which lasts as long as the program, so nobody frees them. PMUnflattenPageFormat
// compares a record's sizes with these, so changing a size here makes records flattened earlier
// come back as kPMInvalidPageFormat.
constexpr std::array<Paper, 3> kPapers{{
    {PaperKind::kLetter, "US Letter", 612.0, 792.0},
    {PaperKind::kA4, "A4", 595.2756, 841.8898},
    {PaperKind::kLegal, "US Legal", 612.0, 1008.0},
}};

// Every edge of the paper that the imageable area keeps clear, in points.
constexpr double kUnprintableEdge = 18.0;

constexpr UInt32 kFlatFormatMagic = 'PMfm';
constexpr UInt8 kFlatFormatVersion = 1;
constexpr std::size_t kFlatFormatSize = 16;

// Why the PDF could not be written to the path: its folder is missing, may
// not be written to, or the disk failed.
OSStatus WriteFailure(const std::string& path) {
    // The folder part keeps its slash, so "/a.pdf" gives "/" and not an empty string. A path
    // without a slash is looked up in the current directory.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat status {};
    // A missing folder must be ruled out before the access check, because access fails for it as
    // well and the answer would then be afpAccessDenied.
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return dirNFErr;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        return afpAccessDenied;
    }
    return ioErr;
}

Carbon::PrintDocumentWriterMaker gWriterMaker = nullptr;
Carbon::PrintedFileOpener gOpener = nullptr;

// Checks that an opaque reference is of the wanted kind before the cast, so a session passed as a
// format yields nullptr, just as null does. The object must still be alive, since its kind is
// read. PrintObject must stay the first base of each object type, because the void pointer is read
// directly as a PrintObject.
template <typename T>
T* As(PMObject object, PrintObject::Kind kind) {
    auto* base = static_cast<PrintObject*>(const_cast<void*>(object));
    if (!base || base->kind != kind) {
        return nullptr;
    }
    return static_cast<T*>(base);
}

OpaquePMPageFormat* Format(PMPageFormat format) {
    return As<OpaquePMPageFormat>(format, PrintObject::Kind::kFormat);
}
OpaquePMPrintSettings* Settings(PMPrintSettings settings) {
    return As<OpaquePMPrintSettings>(settings, PrintObject::Kind::kSettings);
}
OpaquePMPrintSession* Session(PMPrintSession session) {
    return As<OpaquePMPrintSession>(session, PrintObject::Kind::kSession);
}

// A format is usable only with a paper from kPapers and one of the two orientations. The functions
// that compute rectangles, flatten or print test this first, since PaperSize answers 0 by 0 for an
// unknown paper.
bool IsValid(const OpaquePMPageFormat& format) {
    return Carbon::Internal::FindPaper(format.paper) &&
           (format.orientation == kPMPortrait || format.orientation == kPMLandscape);
}

// Letter where the locale's region is the United States, A4 elsewhere. The
// region is the identifier's part of two capital letters ("en_US",
// "en_Latn_US"; "en_US.UTF-8@euro" too).
UInt8 DefaultPaper() {
    CFLocaleRef locale = CFLocaleCopyCurrent();
    std::string identifier = locale ? Carbon::Internal::UTF8(CFLocaleGetIdentifier(locale)) : "";
    if (locale) {
        CFRelease(locale);
    }
    // The cut at '.' or '@' comes before the splitting, else the last part of "en_US.UTF-8" would
    // be "US.UTF-8" and fail the length test.
    identifier = identifier.substr(0, identifier.find_first_of(".@"));
    std::size_t start = identifier.find('_');
    while (start != std::string::npos) {
        std::size_t end = identifier.find('_', start + 1);
        std::string part = identifier.substr(start + 1, end == std::string::npos ? std::string::npos
                                                                                 : end - start - 1);
        // "en_Latn_US" gives "Latn", which is too long, then "US", which picks Letter; "en_GB"
        // picks A4. The first part of two capitals decides, and an identifier without one, such as
        // "en", falls through to A4.
        if (part.size() == 2 && std::isupper(static_cast<unsigned char>(part[0])) &&
            std::isupper(static_cast<unsigned char>(part[1]))) {
            return static_cast<UInt8>(part == "US" ? PaperKind::kLetter : PaperKind::kA4);
        }
        start = end;
    }
    return static_cast<UInt8>(PaperKind::kA4);
}

// Writes the highest byte first by shifting 24, 16, 8 and 0 bits, so a record is the same whatever
// the machine's byte order. GetBigEndian is the inverse.
void PutBigEndian(UInt8* bytes, UInt32 value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<UInt8>(value >> (24 - 8 * i));
    }
}

UInt32 GetBigEndian(const UInt8* bytes) {
    UInt32 value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

UInt32 Hundredths(double points) {
    return static_cast<UInt32>(std::lround(points * 100));
}

// A job name as one safe file name: no folder separators, no control
// characters, not hidden and never "." or "..".
std::string SafeFileName(const std::string& name) {
    std::string safe;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        safe += (c == '/' || byte < 0x20 || byte == 0x7F) ? '-' : c;
    }
    // Leading dots and spaces go after the replacement: "../a" has become "..-a" by now and ends
    // as "-a.pdf". A name of only dots and spaces becomes empty and then "Untitled.pdf".
    std::size_t start = safe.find_first_not_of(". ");
    safe = start == std::string::npos ? std::string() : safe.substr(start);
    while (!safe.empty() && safe.back() == ' ') {
        safe.pop_back();
    }
    if (safe.empty()) {
        safe = "Untitled";
    }
    // Stay within a file name's 255 bytes, cutting only between characters.
    const std::size_t limit = 250;
    // The limit leaves room for the four bytes of ".pdf", 254 in all.
    if (safe.size() > limit) {
        std::size_t cut = limit;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to that
        // character's first byte and drops it whole. If a two-byte character fills bytes 249 and
        // 250, the cut goes from 250 to 249.
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        safe.resize(cut);
    }
    return safe + ".pdf";
}

} // namespace

OpaquePMPrintSession::~OpaquePMPrintSession() {
    // The writer owns the page's context.
    writer.reset();
    // Set only while a document is open, so a session deleted in mid-document gives back the
    // reference that PMSessionBeginCGDocument took. Finish is not called on this way out.
    if (documentSettings) {
        PMRelease(documentSettings);
    }
}

const Paper* Carbon::Internal::FindPaper(UInt8 kind) {
    for (const Paper& paper : kPapers) {
        if (static_cast<UInt8>(paper.kind) == kind) {
            return &paper;
        }
    }
    return nullptr;
}

// Reads the format without checking it, so callers pass one that Format has accepted. Landscape
// swaps the sides: US Letter gives 792 by 612 instead of 612 by 792.
void Carbon::Internal::PaperSize(PMPageFormat format, double* outWidth, double* outHeight) {
    const Paper* paper = FindPaper(format->paper);
    double width = paper ? paper->width : 0;
    double height = paper ? paper->height : 0;
    if (format->orientation == kPMLandscape) {
        std::swap(width, height);
    }
    *outWidth = width;
    *outHeight = height;
}

std::string Carbon::Internal::DocumentsFolder() {
    FSRef documents;
    std::array<UInt8, 4096> path{};
    if (FSFindFolder(kUserDomain, kDocumentsFolderType, kCreateFolder, &documents) == noErr &&
        FSRefMakePath(&documents, path.data(), static_cast<UInt32>(path.size())) == noErr) {
        return reinterpret_cast<const char*>(path.data());
    }
    return ".";
}

std::string Carbon::Internal::DefaultPrintPath(const std::string& jobName) {
    return DocumentsFolder() + "/" + SafeFileName(jobName);
}

OSStatus PMRetain(PMObject object) {
    auto* base = static_cast<PrintObject*>(const_cast<void*>(object));
    if (!base) {
        return paramErr;
    }
    ++base->references;
    return noErr;
}

// Objects start with one reference, so the creator's PMRelease deletes them unless someone has
// retained them since. The delete goes through PrintObject's virtual destructor, which is how a
// session also lets go of its writer and settings.
OSStatus PMRelease(PMObject object) {
    auto* base = static_cast<PrintObject*>(const_cast<void*>(object));
    if (!base) {
        return paramErr;
    }
    if (--base->references == 0) {
        delete base;
    }
    return noErr;
}

// ---- Sessions ----

OSStatus PMCreateSession(PMPrintSession* outSession) {
    if (!outSession) {
        return paramErr;
    }
    *outSession = new OpaquePMPrintSession;
    return noErr;
}

// Reading the error does not clear it: it stays until PMSessionSetError or a later failure
// replaces it. paramErr may also mean that the argument is not a session.
OSStatus PMSessionError(PMPrintSession session) {
    OpaquePMPrintSession* s = Session(session);
    return s ? s->error : paramErr;
}

// An error stored here while a document is open makes PMSessionEndDocument drop the document
// without writing it.
OSStatus PMSessionSetError(PMPrintSession session, OSStatus error) {
    OpaquePMPrintSession* s = Session(session);
    if (!s) {
        return paramErr;
    }
    s->error = error;
    return noErr;
}

// ---- Page formats ----

OSStatus PMCreatePageFormat(PMPageFormat* outFormat) {
    if (!outFormat) {
        return paramErr;
    }
    *outFormat = new OpaquePMPageFormat;
    return noErr;
}

OSStatus PMSessionDefaultPageFormat(PMPrintSession session, PMPageFormat format) {
    OpaquePMPageFormat* f = Format(format);
    if (!Session(session) || !f) {
        return paramErr;
    }
    f->paper = DefaultPaper();
    f->orientation = kPMPortrait;
    return noErr;
}

// Nothing is repaired here, so outChanged is set to false whenever it is given, and a bad format
// is reported through the status alone.
OSStatus PMSessionValidatePageFormat(PMPrintSession session, PMPageFormat format,
                                     Boolean* outChanged) {
    OpaquePMPageFormat* f = Format(format);
    if (!Session(session) || !f) {
        return paramErr;
    }
    if (outChanged) {
        *outChanged = false;
    }
    return IsValid(*f) ? OSStatus{noErr} : OSStatus{kPMInvalidPageFormat};
}

OSStatus PMGetOrientation(PMPageFormat format, PMOrientation* outOrientation) {
    OpaquePMPageFormat* f = Format(format);
    if (!f || !outOrientation) {
        return paramErr;
    }
    *outOrientation = f->orientation;
    return noErr;
}

OSStatus PMSetOrientation(PMPageFormat format, PMOrientation orientation, Boolean) {
    OpaquePMPageFormat* f = Format(format);
    if (!f || (orientation != kPMPortrait && orientation != kPMLandscape)) {
        return paramErr;
    }
    f->orientation = orientation;
    return noErr;
}

// The origin is the corner of the imageable area, so the paper starts at negative coordinates. In
// the order top, left, bottom, right, US Letter gives -18, -18, 774, 594 in portrait and -18, -18,
// 594, 774 in landscape.
OSStatus PMGetAdjustedPaperRect(PMPageFormat format, PMRect* outRect) {
    OpaquePMPageFormat* f = Format(format);
    if (!f || !outRect) {
        return paramErr;
    }
    if (!IsValid(*f)) {
        return kPMInvalidPageFormat;
    }
    double width = 0;
    double height = 0;
    Carbon::Internal::PaperSize(format, &width, &height);
    *outRect = PMRect{-kUnprintableEdge, -kUnprintableEdge, height - kUnprintableEdge,
                      width - kUnprintableEdge};
    return noErr;
}

// Same origin as PMGetAdjustedPaperRect, with the edge taken off twice in each direction: US
// Letter in portrait gives 0, 0, 756, 576.
OSStatus PMGetAdjustedPageRect(PMPageFormat format, PMRect* outRect) {
    OpaquePMPageFormat* f = Format(format);
    if (!f || !outRect) {
        return paramErr;
    }
    if (!IsValid(*f)) {
        return kPMInvalidPageFormat;
    }
    double width = 0;
    double height = 0;
    Carbon::Internal::PaperSize(format, &width, &height);
    *outRect = PMRect{0, 0, height - 2 * kUnprintableEdge, width - 2 * kUnprintableEdge};
    return noErr;
}

OSStatus PMFlattenPageFormat(PMPageFormat format, Handle* outFlatFormat) {
    OpaquePMPageFormat* f = Format(format);
    if (!f || !outFlatFormat) {
        return paramErr;
    }
    const Paper* paper = Carbon::Internal::FindPaper(f->paper);
    if (!IsValid(*f) || !paper) {
        return kPMInvalidPageFormat;
    }
    // The record holds the magic in bytes 0 to 3, the version in 4, the orientation in 5, the
    // paper in 6, a zero in 7, and the width and height in hundredths of a point in 8 to 11 and 12
    // to 15. The sizes are the portrait ones whatever the orientation. PMUnflattenPageFormat reads
    // the same offsets, so both must change together.
    std::array<UInt8, kFlatFormatSize> record{};
    PutBigEndian(record.data(), kFlatFormatMagic);
    record[4] = kFlatFormatVersion;
    record[5] = static_cast<UInt8>(f->orientation);
    record[6] = f->paper;
    PutBigEndian(record.data() + 8, Hundredths(paper->width));
    PutBigEndian(record.data() + 12, Hundredths(paper->height));
    return PtrToHand(record.data(), outFlatFormat, static_cast<SInt32>(record.size()));
}

OSStatus PMUnflattenPageFormat(Handle flatFormat, PMPageFormat* outFormat) {
    if (!flatFormat || !*flatFormat || !outFormat) {
        return paramErr;
    }
    *outFormat = nullptr;
    // The size is checked before any byte is read, so the fixed offsets below stay inside the
    // handle. The output is already null, so a refusal from here on leaves the caller with no
    // format.
    if (GetHandleSize(flatFormat) != static_cast<Size>(kFlatFormatSize)) {
        return kPMInvalidPageFormat;
    }
    const auto* record = reinterpret_cast<const UInt8*>(*flatFormat);
    const Paper* paper = Carbon::Internal::FindPaper(record[6]);
    if (GetBigEndian(record) != kFlatFormatMagic || record[4] != kFlatFormatVersion ||
        (record[5] != kPMPortrait && record[5] != kPMLandscape) || record[7] != 0 || !paper ||
        GetBigEndian(record + 8) != Hundredths(paper->width) ||
        GetBigEndian(record + 12) != Hundredths(paper->height)) {
        return kPMInvalidPageFormat;
    }
    auto* format = new OpaquePMPageFormat;
    format->orientation = record[5];
    format->paper = record[6];
    *outFormat = format;
    return noErr;
}

// ---- Print settings ----

OSStatus PMCreatePrintSettings(PMPrintSettings* outSettings) {
    if (!outSettings) {
        return paramErr;
    }
    *outSettings = new OpaquePMPrintSettings;
    return noErr;
}

OSStatus PMSessionDefaultPrintSettings(PMPrintSession session, PMPrintSettings settings) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!Session(session) || !s) {
        return paramErr;
    }
    // Everything but the job name goes back to the defaults.
    const OpaquePMPrintSettings defaults;
    // The fields are copied one by one because PrintObject forbids copying and the job name has to
    // stay. A field added to OpaquePMPrintSettings needs a line here to be reset as well.
    s->minPage = defaults.minPage;
    s->maxPage = defaults.maxPage;
    s->firstPage = defaults.firstPage;
    s->lastPage = defaults.lastPage;
    s->path = defaults.path;
    s->openWhenDone = defaults.openWhenDone;
    return noErr;
}

// Setting the allowed range also sets the pages to print, overwriting an earlier PMSetFirstPage or
// PMSetLastPage: after 2 and 5, first and last are 2 and 5 too. A minimum of 0 or above the
// maximum changes nothing and gives kPMValueOutOfRange.
OSStatus PMSetPageRange(PMPrintSettings settings, UInt32 minPage, UInt32 maxPage) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!s) {
        return paramErr;
    }
    if (minPage < 1 || minPage > maxPage) {
        return kPMValueOutOfRange;
    }
    s->minPage = minPage;
    s->maxPage = maxPage;
    s->firstPage = minPage;
    s->lastPage = maxPage;
    return noErr;
}

OSStatus PMGetPageRange(PMPrintSettings settings, UInt32* outMinPage, UInt32* outMaxPage) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!s || !outMinPage || !outMaxPage) {
        return paramErr;
    }
    *outMinPage = s->minPage;
    *outMaxPage = s->maxPage;
    return noErr;
}

OSStatus PMGetFirstPage(PMPrintSettings settings, UInt32* outFirstPage) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!s || !outFirstPage) {
        return paramErr;
    }
    *outFirstPage = s->firstPage;
    return noErr;
}

OSStatus PMGetLastPage(PMPrintSettings settings, UInt32* outLastPage) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!s || !outLastPage) {
        return paramErr;
    }
    *outLastPage = s->lastPage;
    return noErr;
}

OSStatus PMSetFirstPage(PMPrintSettings settings, UInt32 first, Boolean) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!s) {
        return paramErr;
    }
    // Pages count from 1, so 0 is raised to 1 instead of being refused.
    s->firstPage = first < 1 ? 1 : first;
    return noErr;
}

OSStatus PMSetLastPage(PMPrintSettings settings, UInt32 last, Boolean) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!s) {
        return paramErr;
    }
    s->lastPage = last;
    return noErr;
}

OSStatus PMSetJobNameCFString(PMPrintSettings settings, CFStringRef name) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!s || !name) {
        return paramErr;
    }
    s->jobName = Carbon::Internal::UTF8(name);
    return noErr;
}

OSStatus PMGetJobNameCFString(PMPrintSettings settings, CFStringRef* outName) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!s || !outName) {
        return paramErr;
    }
    *outName = Carbon::Internal::NewCFString(s->jobName);
    return noErr;
}

OSStatus PMSessionSetDestination(PMPrintSession session, PMPrintSettings settings,
                                 PMDestinationType destinationType, CFStringRef destinationFormat,
                                 CFURLRef destinationLocation) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!Session(session) || !s || destinationType != kPMDestinationFile) {
        return paramErr;
    }
    if (destinationFormat && Carbon::Internal::UTF8(destinationFormat) != "application/pdf") {
        return kPMNotImplemented;
    }
    if (!destinationLocation) {
        s->path.clear();
        return noErr;
    }
    std::array<UInt8, 4096> path{};
    // Passing true resolves a relative URL against its base. The call returns false if the path
    // does not fit the buffer, and the earlier destination then stays.
    if (!CFURLGetFileSystemRepresentation(destinationLocation, true, path.data(),
                                          static_cast<CFIndex>(path.size()))) {
        return paramErr;
    }
    s->path = reinterpret_cast<const char*>(path.data());
    return noErr;
}

OSStatus PMSessionCopyDestinationLocation(PMPrintSession session, PMPrintSettings settings,
                                          CFURLRef* outLocation) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!Session(session) || !s || !outLocation) {
        return paramErr;
    }
    std::string path = Carbon::GetPrintDestinationPath(settings);
    *outLocation = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()),
        false);
    return *outLocation ? OSStatus{noErr} : OSStatus{kPMGeneralError};
}

OSStatus Carbon::SetPrintOpenWhenDone(PMPrintSettings settings, bool open) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!s) {
        return paramErr;
    }
    s->openWhenDone = open;
    return noErr;
}

bool Carbon::GetPrintOpenWhenDone(PMPrintSettings settings) {
    OpaquePMPrintSettings* s = Settings(settings);
    return s && s->openWhenDone;
}

// Valid settings give the chosen path or a default made from the job name as it is now, so
// renaming the job moves the default. An empty string means that the object is not print settings.
std::string Carbon::GetPrintDestinationPath(PMPrintSettings settings) {
    OpaquePMPrintSettings* s = Settings(settings);
    if (!s) {
        return std::string();
    }
    return s->path.empty() ? Internal::DefaultPrintPath(s->jobName) : s->path;
}

// ---- Dialogs ----

OSStatus PMSessionUseSheets(PMPrintSession session, WindowRef documentWindow,
                            PMSheetDoneUPP sheetDoneProc) {
    OpaquePMPrintSession* s = Session(session);
    if (!s) {
        return paramErr;
    }
    s->sheetWindow = documentWindow;
    s->sheetDone = sheetDoneProc;
    return documentWindow ? OSStatus{noErr} : OSStatus{kPMNotImplemented};
}

OSStatus PMSessionPageSetupDialog(PMPrintSession session, PMPageFormat format, Boolean* accepted) {
    if (!Session(session) || !Format(format) || !accepted) {
        return paramErr;
    }
    return Carbon::Internal::RunPrintDialog(session, format, nullptr, accepted);
}

OSStatus PMSessionPrintDialog(PMPrintSession session, PMPrintSettings settings,
                              PMPageFormat constPageFormat, Boolean* accepted) {
    // The settings must be checked here, because RunPrintDialog takes null settings to mean page
    // setup and would open the wrong dialog.
    if (!Session(session) || !Settings(settings) || !Format(constPageFormat) || !accepted) {
        return paramErr;
    }
    return Carbon::Internal::RunPrintDialog(session, constPageFormat, settings, accepted);
}

// ---- Printing ----

void Carbon::SetPrintDocumentWriterMaker(PrintDocumentWriterMaker maker) {
    gWriterMaker = maker;
}

void Carbon::SetPrintedFileOpener(PrintedFileOpener opener) {
    gOpener = opener;
}

// The calls go in the order PMSessionBeginCGDocument, then PMSessionBeginPage and PMSessionEndPage
// for each page, then PMSessionEndDocument. The writer is what marks a document as open, so a
// second begin gives kPMOutOfScope.
OSStatus PMSessionBeginCGDocument(PMPrintSession session, PMPrintSettings settings,
                                  PMPageFormat format) {
    OpaquePMPrintSession* s = Session(session);
    OpaquePMPrintSettings* t = Settings(settings);
    OpaquePMPageFormat* f = Format(format);
    if (!s || !t || !f) {
        return paramErr;
    }
    if (s->writer) {
        return kPMOutOfScope;
    }
    if (!IsValid(*f)) {
        return kPMInvalidPageFormat;
    }
    if (!gWriterMaker) {
        s->error = kPMGeneralError;
        return kPMGeneralError;
    }
    s->writer = gWriterMaker(t->jobName);
    if (!s->writer) {
        s->error = kPMGeneralError;
        return kPMGeneralError;
    }
    // The settings are retained only once a writer exists, so the failures above leave nothing to
    // undo. The session keeps the same object, not a copy, so a destination changed during
    // printing still counts at the end.
    PMRetain(settings);
    s->documentSettings = settings;
    s->pages = 0;
    return noErr;
}

OSStatus PMSessionEndDocument(PMPrintSession session) {
    OpaquePMPrintSession* s = Session(session);
    if (!s) {
        return paramErr;
    }
    if (!s->writer) {
        return kPMOutOfScope;
    }
    // A page left open is closed first, so the writer gets its EndPage before Finish.
    if (s->page) {
        PMSessionEndPage(session);
    }
    // Both answers are read before the session's reference to the settings is released below,
    // which may delete them.
    std::string path = Carbon::GetPrintDestinationPath(s->documentSettings);
    bool open = Carbon::GetPrintOpenWhenDone(s->documentSettings);
    OSStatus status = noErr;
    // A document with no pages, or with an error recorded in the session, is discarded without a
    // file. The clean-up below still runs.
    if (s->pages > 0 && s->error == noErr) {
        if (!s->writer->Finish(path)) {
            std::fprintf(stderr, "printing: the PDF could not be written to %s\n", path.c_str());
            status = s->error = WriteFailure(path);
        } else if (open && gOpener) {
            gOpener(path);
        }
    }
    // Clearing the writer lets the next PMSessionBeginCGDocument through. Clearing the settings
    // pointer keeps the session's destructor from releasing the settings a second time.
    s->writer.reset();
    PMRelease(s->documentSettings);
    s->documentSettings = nullptr;
    return status;
}

// Needs an open document and no open page. The format is given per page, so pages of different
// size or orientation can follow each other in one document. The rectangle argument is ignored.
OSStatus PMSessionBeginPage(PMPrintSession session, PMPageFormat format, const PMRect*) {
    OpaquePMPrintSession* s = Session(session);
    OpaquePMPageFormat* f = Format(format);
    if (!s || !f) {
        return paramErr;
    }
    if (!s->writer || s->page) {
        return kPMOutOfScope;
    }
    if (!IsValid(*f)) {
        return kPMInvalidPageFormat;
    }
    double width = 0;
    double height = 0;
    Carbon::Internal::PaperSize(format, &width, &height);
    CGContextRef page = s->writer->BeginPage(width, height);
    if (!page) {
        s->error = kPMGeneralError;
        return kPMGeneralError;
    }
    s->page = page;
    ++s->pages;
    return noErr;
}

OSStatus PMSessionEndPage(PMPrintSession session) {
    OpaquePMPrintSession* s = Session(session);
    if (!s) {
        return paramErr;
    }
    if (!s->page) {
        return kPMOutOfScope;
    }
    // The context belongs to the writer, so the pointer is dropped, not released. Clearing it also
    // lets the next page begin.
    s->page = nullptr;
    s->writer->EndPage();
    return noErr;
}

OSStatus PMSessionGetGraphicsContext(PMPrintSession session, CFStringRef graphicsContext,
                                     void** outContext) {
    OpaquePMPrintSession* s = Session(session);
    if (!s || !outContext) {
        return paramErr;
    }
    if (graphicsContext &&
        Carbon::Internal::UTF8(graphicsContext) != kPMGraphicsContextCoreGraphicsName) {
        return kPMNotImplemented;
    }
    // The context is on loan between PMSessionBeginPage and PMSessionEndPage, so callers fetch it
    // again for each page.
    if (!s->page) {
        return kPMOutOfScope;
    }
    *outContext = s->page;
    return noErr;
}
