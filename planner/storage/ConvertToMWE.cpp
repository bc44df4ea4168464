// Conversion of a file to a temporary exchange file, by its kind.
#include "storage/ConvertToMWE.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/EndAtSafePoints.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceNameLessThan.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Engine/XMLOutputFlags.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorMessages.h"
#include "Platform/FileType.h"
#include "Platform/RetainedCFTypeRef.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"
#include "storage/DocumentContents.h"
#include "storage/OmniFocusConverter.h"
#include "storage/PrivateTemporaryFile.h"
#include "storage/RegularFile.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"
#include "storage/Stylesheet.h"
#include "storage/XMLDocument.h"
#include "storage/ZipArchive.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLWriter.h>

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace Vantrell::Merrow {

namespace {

// The folder extensions of an OmniFocus database, compared exactly.
constexpr std::array<const char*, 3> kPackageExtensions = {".ofocus", ".ofocus-backup",
                                                           ".ofocus-archive"};
// The member of a database's zip files that holds the data.
constexpr char kContentsMember[] = "contents.xml";
// A package holds its database and its deltas as zip files; more than this
// many is no database.
constexpr std::size_t kMaximumPackageZips = 1000;

bool IsPackageName(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return std::any_of(kPackageExtensions.begin(), kPackageExtensions.end(),
                       [&](const char* package) { return extension == package; });
}

// Whether the file's name ends in the type's extension; files here carry no
// type codes.
bool IsOfType(const std::filesystem::path& path, const VantPlatform::FileType& type) {
    return type.Matches(MacFramework::String::UTF8(path.filename().string()));
}

// The stylesheets lie directly in the application's resources folder.
std::filesystem::path StylesheetPath(const char* name) {
    CFURLRef folder = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    RetainedCFTypeRef release(folder);
    std::vector<UInt8> buffer(PATH_MAX);
    if (folder == nullptr || name == nullptr || std::strchr(name, '/') != nullptr ||
        !CFURLGetFileSystemRepresentation(folder, true, buffer.data(),
                                          static_cast<CFIndex>(buffer.size()))) {
        return {};
    }
    return std::filesystem::path(reinterpret_cast<const char*>(buffer.data())) / name;
}

// Checks a document read for an import as opening it checks it, every
// repair allowed, as when the person answers the check's question with
// Repair: so the import brings the tasks, places and events that opening
// the document brings. Links left going round are rebuilt as opening
// rebuilds them. A failure of the check leaves the data set as far as it
// was checked and repaired, as at opening. The events the repair leaves out,
// which opening names, are named in `leftOut`.
void RepairAsOpeningDoes(Context& context, std::vector<LeftOutEvent>& leftOut) {
    // Answers every repair with yes; an end of the program asked for
    // meanwhile ends it between two items.
    EndingSanityChecker repairs;
    try {
        context.SanityCheck(repairs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Merrow: the document to import could not be checked: %s\n",
                     Vantrell::DescribeErrorForLog(error).c_str());
    }
    if (!repairs.OutlineLinksAcyclic()) {
        context.MakeOutlineWalkable();
    }
    for (const std::string& task : repairs.GetEventsLeftOut()) {
        leftOut.push_back({MacFramework::String::UTF8(task),
                           MacFramework::String::Localized(
                               "The event starts at no time Merrow can show (it has no date, or "
                               "starts never), so it was left out.",
                               "import message for an event of a document that starts at no "
                               "instant")});
    }
}

// Takes out of the data set read for an import the events the exchange
// file cannot hold: those that repeat in a way this version does not know (a
// later version's, or a damaged file's), whose repeat the file cannot say,
// and series that end before they start (a damaged file's, ending before
// 1601), which never occur and are never written. Each is named in
// `leftOut`; the other events come in.
void LeaveOutEventsNotHeld(Context& context, std::vector<LeftOutEvent>& leftOut) {
    std::vector<RefcountedReference<AppointmentRecord>> notHeld;
    for (auto all = context.AllAppointmentsByID(); all->IsValid(); all->Next()) {
        AppointmentRecord* event = all->GetAppointment();
        if (event->GetExistence() == kRecordExists &&
            (event->GetRepeatType() > kRepeatYearly || event->GetSchedule().EndsBeforeItStarts())) {
            notHeld.emplace_back(event);
        }
    }
    for (const RefcountedReference<AppointmentRecord>& event : notHeld) {
        const Wish wish = event->GetWish();
        MacFramework::String message;
        if (event->GetRepeatType() > kRepeatYearly) {
            // The kind as the document holds it: a SQLite document's column
            // is a signed number (-1, not 4294967295).
            std::fprintf(stderr,
                         "Merrow: an event of the document to import was left out: its repeat "
                         "kind %d is unknown\n",
                         static_cast<int>(static_cast<std::int32_t>(event->GetRepeatType())));
            message = MacFramework::String::Localized(
                "The event repeats in a way this version of Merrow does not know, so it was "
                "left out. The document's other events were imported.",
                "import message for an event whose repeat kind is unknown");
        } else {
            std::fprintf(stderr,
                         "Merrow: an event of the document to import was left out: its series "
                         "ends (%d) before it starts (%d)\n",
                         static_cast<int>(event->GetRepeatLastTime().GetValue()),
                         static_cast<int>(event->GetStartTime().GetValue()));
            message = MacFramework::String::Localized(
                "The event repeats until a day before it starts, so it never occurs, and it was "
                "left out. The document's other events were imported.",
                "import message for an event whose series ends before it starts");
        }
        leftOut.push_back({wish ? wish->GetName() : MacFramework::String(), message});
        event->Destroy();
    }
}

// The names that more than one place of the data set has, as places are
// found by name (whatever the case): the file names each place by its name,
// so an import takes them as one place. Each is named in `joined`, once.
void NoteSharedPlaceNames(Context& context, std::vector<MacFramework::String>& joined) {
    std::vector<MacFramework::String> names;
    for (auto all = context.AllPlaces(); all->IsValid(); all->Next()) {
        if (all->GetPlace()->GetRecordExistence() == kRecordExists) {
            names.push_back(all->GetPlace()->GetName());
        }
    }
    std::stable_sort(names.begin(), names.end(), PlaceNameLessThan());
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (CaseInsensitiveUnicodeCompare(names[i - 1], names[i]) == 0 &&
            (joined.empty() || CaseInsensitiveUnicodeCompare(joined.back(), names[i]) != 0)) {
            joined.push_back(names[i - 1]);
        }
    }
}

// Writes the whole data set as an exchange file into a new temporary file,
// with the events of every task (a task that is not scheduled by calendar
// can hold events too, and opening the document shows them) and every
// text as the data set holds it, control characters included.
std::filesystem::path Export(Context& context, ConversionNotes& notes) {
    LeaveOutEventsNotHeld(context, notes.mLeftOut);
    NoteSharedPlaceNames(context, notes.mJoinedPlaces);
    VantXML::StringOutputStream text;
    {
        VantXML::XMLWriter writer(text, VantXML::TextEncoding::UTF8());
        writer.mReferenceAnyUnit = true;
        context.WriteExchangeFile(writer, true,
                                  kXMLOutputEventsOfEveryTask | kXMLOutputTextAsHeld |
                                      kXMLOutputValuesAsHeld);
        writer.EndDocument();
    }
    PrivateTemporaryFile result("mwexml");
    if (!result.Write(text.GetText().data(), text.GetText().size()) || !result.Close()) {
        return {};
    }
    notes.mOwnDocument = true;
    return result.Keep();
}

// A private copy of the user's file, so that reading it as a document can
// change nothing in the file itself.
bool CopyInto(const std::filesystem::path& path, PrivateTemporaryFile& copy) {
    RegularFile file(path);
    return file.IsOpen() && file.CopyTo(copy) && copy.Close();
}

std::filesystem::path ConvertDesktopDocument(const std::filesystem::path& path,
                                             ConversionNotes& notes) {
    PrivateTemporaryFile copy("mwdcopy");
    if (!CopyInto(path, copy)) {
        return {};
    }
    DesktopContext context(false);
    context.LoadMWDFile(copy.GetPath());
    RepairAsOpeningDoes(context, notes.mLeftOut);
    return Export(context, notes);
}

std::filesystem::path ConvertSQLiteDocument(const std::filesystem::path& path,
                                            ConversionNotes& notes) {
    std::unique_ptr<SQLiteDocumentCopy> copy;
    try {
        copy = std::make_unique<SQLiteDocumentCopy>(path);
    } catch (const ErrorCodeException&) {
        return {};
    }
    // Read as opening reads it: checked and repaired in the copy, then
    // copied into a desktop data set.
    DesktopContext document(false);
    {
        SQLiteContext source(copy->GetPath().c_str(), copy->GetBudget());
        // The copy goes once read: its writes need not reach the disk.
        source.GetDatabase().Execute("PRAGMA synchronous = OFF");
        RepairAsOpeningDoes(source, notes.mLeftOut);
        EndingProgressMonitor progress;
        document.CopyFrom(source, progress);
    }
    return Export(document, notes);
}

std::filesystem::path CopyExchangeFile(const std::filesystem::path& path) {
    PrivateTemporaryFile copy("mwexml");
    if (!CopyInto(path, copy)) {
        return {};
    }
    return copy.Keep();
}

// The contents.xml of one zip file of a package, converted.
std::filesystem::path ConvertPackageZip(const std::filesystem::path& path) {
    ZipArchive archive(path);
    if (!archive || !archive.LocateFile(kContentsMember)) {
        return {};
    }
    PrivateTemporaryFile contents("omnixml");
    if (!archive.ExtractCurrentFileTo(contents) || !contents.Close()) {
        return {};
    }
    return ConvertOmniFocusContents(contents.GetPath());
}

// The first zip file of the package, in name order, that converts: the
// database comes before its deltas, whose names sort after it.
std::filesystem::path ConvertPackage(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> zips;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".zip") {
            if (zips.size() == kMaximumPackageZips) {
                return {};
            }
            zips.push_back(entry->path());
        }
    }
    if (error) {
        return {};
    }
    std::sort(zips.begin(), zips.end());
    for (const std::filesystem::path& zip : zips) {
        std::filesystem::path result = ConvertPackageZip(zip);
        if (!result.empty()) {
            return result;
        }
    }
    return {};
}

std::filesystem::path ConvertXMLFile(const std::filesystem::path& path) {
    const XMLDocument document(path);
    const xmlNode* root = document ? xmlDocGetRootElement(document.Get()) : nullptr;
    if (root == nullptr) {
        return {};
    }
    const char* name = reinterpret_cast<const char*>(root->name);
    if (std::strcmp(name, "ShadowPlanFile") == 0) {
        return Transform(document.Get(), "sml2mwe.xsl");
    }
    if (std::strcmp(name, "MyLifeOrganized-xml") == 0) {
        return Transform(document.Get(), "mlo2mwe.xsl");
    }
    if (std::strcmp(name, "opml") == 0) {
        return Transform(document.Get(), "opml2mwe.xsl");
    }
    return {};
}

std::filesystem::path ConvertFile(const std::filesystem::path& path, ConversionNotes& notes) {
    using VantPlatform::FileType;
    // A document is read by what it holds, whatever its name.
    const FileType* document = DocumentTypeToOpen(path);
    if (document == &FileType::MerrowDocument()) {
        return ConvertDesktopDocument(path, notes);
    }
    if (document == &FileType::MerrowExchangeFile()) {
        return CopyExchangeFile(path);
    }
    if (document == &FileType::MerrowSQLiteDocument()) {
        return ConvertSQLiteDocument(path, notes);
    }
    if (IsOfType(path, FileType::MerrowSQLiteDocument())) {
        return {}; // named a SQLite document, and holding none
    }
    if (IsOfType(path, FileType::ZipArchive()) && IsPackageName(path.parent_path())) {
        return ConvertPackageZip(path);
    }
    if (IsOfType(path, FileType::OPMLFile())) {
        return Transform(path, "opml2mwe.xsl");
    }
    if (IsOfType(path, FileType::GenericXMLFile())) {
        return ConvertXMLFile(path);
    }
    return {};
}

} // namespace

void InitXML() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        exsltRegisterAll();
    });
}

std::filesystem::path Transform(_xmlDoc* document, const Stylesheet& stylesheet) noexcept {
    try {
        InitXML();
        const XMLDocument result(stylesheet, document);
        if (!result) {
            return {};
        }
        PrivateTemporaryFile file("mwexml");
        // The stylesheet's own output declaration decides method and
        // encoding.
        const int written =
            xsltSaveResultToFd(file.GetDescriptor(), result.Get(), stylesheet.Get());
        if (written <= 0 || !file.Close()) {
            return {};
        }
        return file.Keep();
    } catch (...) {
        return {};
    }
}

std::filesystem::path Transform(_xmlDoc* document, const char* stylesheetName) noexcept {
    try {
        InitXML();
        const std::filesystem::path path = StylesheetPath(stylesheetName);
        if (document == nullptr || path.empty()) {
            return {};
        }
        const Stylesheet stylesheet(path);
        return stylesheet ? Transform(document, stylesheet) : std::filesystem::path();
    } catch (...) {
        return {};
    }
}

std::filesystem::path Transform(const std::filesystem::path& path,
                                const char* stylesheetName) noexcept {
    try {
        InitXML();
        const XMLDocument document(path);
        return document ? Transform(document.Get(), stylesheetName) : std::filesystem::path();
    } catch (...) {
        return {};
    }
}

std::filesystem::path ConvertOmniFocusContents(const std::filesystem::path& path) noexcept {
    try {
        InitXML();
        PrivateTemporaryFile result("mwexml");
        switch (OmniFocusConverter::Convert(path, result)) {
        case OmniFocusConverter::Outcome::Converted:
            return result.Close() ? result.Keep() : std::filesystem::path();
        case OmniFocusConverter::Outcome::NeedsStylesheet:
            return Transform(path, "from-omnifocus.xsl");
        case OmniFocusConverter::Outcome::Failed:
            break;
        }
        return {};
    } catch (...) {
        return {};
    }
}

std::filesystem::path ConvertToMWE(const std::filesystem::path& path) noexcept {
    std::exception_ptr ignored;
    return ConvertToMWE(path, ignored);
}

std::filesystem::path ConvertToMWE(const std::filesystem::path& path,
                                   std::exception_ptr& failure) noexcept {
    ConversionNotes notes;
    return ConvertToMWE(path, failure, notes);
}

std::filesystem::path ConvertToMWE(const std::filesystem::path& path, std::exception_ptr& failure,
                                   ConversionNotes& notes) noexcept {
    try {
        InitXML();
        // A path given with a final "/" names the folder before it.
        const std::filesystem::path item = path.has_filename() ? path : path.parent_path();
        std::error_code error;
        if (std::filesystem::is_directory(item, error)) {
            return IsPackageName(item) ? ConvertPackage(item) : std::filesystem::path();
        }
        // Whether a file is a regular one is checked on its descriptor when
        // it is opened.
        return ConvertFile(item, notes);
    } catch (...) {
        failure = std::current_exception();
        return {};
    }
}

} // namespace Vantrell::Merrow
