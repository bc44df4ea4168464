// DocumentOpener: how the application opens documents. Files by their kind
// (from the open panel, the command line and open events, the recent
// files), new and sample documents, documents made from the calendars, and
// the changes the main windows auto-saved in the previous run. Each
// document gets its main window through the application's window seams.
#pragma once

#include "Platform/String.h"

#include <filesystem>
#include <string>
#include <vector>

class MerrowDocument;
class OpenDocumentInfo;

namespace AppleEventWrappers {
class ObjectReference;
} // namespace AppleEventWrappers
namespace MacFramework {
class DocumentWindow;
} // namespace MacFramework

namespace VantPlatform {
class FileSpecification;
}

namespace Vantrell::Merrow::Interface {

class MerrowApplication;

class DocumentOpener {
public:
    explicit DocumentOpener(MerrowApplication& application);
    DocumentOpener(const DocumentOpener&) = delete;
    DocumentOpener& operator=(const DocumentOpener&) = delete;

    // ---- At start and from open events ----

    // Files named at start that could not be opened (missing, or links
    // that lead round in a loop), by their absolute paths: the next open
    // event shows one alert that says what each is, naming the first few
    // and counting them, so that a person who double-clicked a document
    // learns why it did not open.
    void AddMissingLaunchFiles(const std::vector<std::string>& files);
    // Shows that alert now, when there are such files.
    void ReportMissingLaunchFiles();
    // A start without files: the previous run's auto-saved changes are
    // offered, the favourite documents open, and the sample when no window
    // opened.
    void OpenAtStart();
    // Files given by an open event: the previous run's auto-saved changes
    // are offered first; one file's failure is shown and the others still
    // open. A search text selects each document's first matching task.
    // Files handed over while the start asks about those changes open once
    // it has its answers.
    void OpenDocuments(const std::vector<std::filesystem::path>& paths,
                       const MacFramework::String& searchText);

    // ---- Files ----

    // Each file in turn (the open panel's, a recent file): a failure is
    // shown, naming the file, and the others still open.
    void OpenFiles(const std::vector<std::filesystem::path>& paths,
                   const MacFramework::String& searchText);
    // Opens the file by what it holds, whatever its name (its name decides
    // only when its first bytes show no document); a failure to open is
    // shown, except that exchange and SQLite files pass their exception on. With recordRecent
    // the file joins the recent files; a search text selects the first
    // matching task.
    void OpenFile(const std::filesystem::path& path, bool recordRecent,
                  const MacFramework::String& searchText);
    // A binary document: the open one brought forward, else read. Failures
    // are shown; null then.
    MerrowDocument* OpenMWDFile(const VantPlatform::FileSpecification& file, bool recordRecent);
    // Reads the file into a new document in a new main window, bound to
    // bindTo when given. Null when nothing was opened; every failure has
    // been shown.
    MerrowDocument* OpenMerrowDocument(const VantPlatform::FileSpecification& file,
                                       const VantPlatform::FileSpecification* bindTo,
                                       bool fromAutoSave);
    // An exchange file inserted into a new untitled document; failures are
    // thrown after the document is closed. A long reading shows how far it
    // is under the name given (the file's own without one: a converted
    // file's is the one the person opened); stopped by the person, it opens
    // what was read, and stopped for a quit, nothing (null).
    MerrowDocument* OpenExchangeFile(const VantPlatform::FileSpecification& file,
                                     const MacFramework::String& name = MacFramework::String());
    // A SQLite document copied into a new untitled document; failures are
    // thrown after the document is closed. Null, after an alert that says
    // what it is, when its journal or log is no file.
    MerrowDocument* OpenSQLiteFile(const std::filesystem::path& path);
    // Offers to recover the auto-saved changes of a previous run's window.
    void RecoverAutoSaveFile(const OpenDocumentInfo& info);
    // The open panel: any number of documents of the kinds Merrow reads;
    // the application's ChooseFile takes the answer.
    void OpenFileDialog();

    // ---- New documents ----

    MerrowDocument* MakeNewDocument(bool withSampleData);
    MacFramework::DocumentWindow* MakeNewWindow(MerrowDocument* document);
    // The sample, made fresh and dated today.
    MerrowDocument* OpenSampleData();
    // A new document holding the calendars' events, when calendar sync is
    // on; failures are thrown after the document is closed.
    void NewDocumentFromCalendars();

private:
    // Files an open event handed over while the start asked its questions.
    struct HandedOver {
        std::vector<std::filesystem::path> paths;
        MacFramework::String searchText;
    };
    // While the previous run's changes are offered; End (or the scope's end)
    // stops it, and End opens what was handed over meanwhile.
    class Recovering {
    public:
        explicit Recovering(DocumentOpener& opener);
        ~Recovering();
        Recovering(const Recovering&) = delete;
        Recovering& operator=(const Recovering&) = delete;
        void End();

    private:
        DocumentOpener& mOpener;
    };

    // The open-error alert for a file that is no document and that no
    // conversion takes.
    static void ShowUnreadableFileAlert(const std::filesystem::path& path);
    // Runs the steps after the read; closes the window on any failure.
    MerrowDocument* FinishOpening(MerrowDocument* document, MacFramework::DocumentWindow* window,
                                  const VantPlatform::FileSpecification& file,
                                  const VantPlatform::FileSpecification* bindTo);
    // Closes the document, or its window when it has one.
    static void Discard(MerrowDocument* document);
    // Holds a document being opened while its window is made: a window that
    // fails part way closes the document as it goes, and the document must
    // stay for the clean-up after it (Discard), which then lets it go.
    using Held = AppleEventWrappers::ObjectReference;
    void OfferManualCalendarSync(MerrowDocument& document);

    MerrowApplication& mApplication;
    std::vector<std::string> mMissingLaunchFiles;
    bool mRecovering = false;
    std::vector<HandedOver> mHandedOver;
};

} // namespace Vantrell::Merrow::Interface
