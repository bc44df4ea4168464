#include "Mac/Interface/Application/DocumentOpener.h"

#include "Engine/EndAtSafePoints.h"
#include "Engine/EventsLeftOut.h"
#include "Engine/PlaceRecord.h"
#include "Engine/TasksMovedUp.h"
#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Documents/NavigationDialog.h"
#include "Interface/Windows/StdAlert.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Application/SharedDocuments.h"
#include "Mac/Interface/Common/ImportProgress.h"
#include "Mac/Sources/ICalCalendarSynchronizer.h"
#include "Mac/Sources/ICalSyncManager.h"
#include "Mac/Sources/MWFavoriteDocumentsList.h"
#include "Mac/Sources/MacSanityChecker.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/OpenedDataSet.h"
#include "Platform/ActionQueue.h"
#include "Platform/DocumentLock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorMessages.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/FileSystemIterator.h"
#include "Platform/FileType.h"
#include "Platform/SaveFileSafely.h"
#include "Platform/String.h"
#include "Vantrell/SyncServices/SyncClient.h"
#include "storage/ConvertToMWE.h"
#include "storage/DocumentContents.h"
#include "storage/ICalCalendarDB.h"
#include "storage/MWUserPrefs.h"
#include "storage/OpenDocumentInfo.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <Carbon/CarbonEvents.h>
#include <VantXML/FileInputStream.h>
#include <VantXML/XMLReader.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

using MacFramework::String;
using VantPlatform::FileSpecification;
using VantPlatform::FileType;

namespace Vantrell::Merrow::Interface {

namespace {

// The Option keys, left and right.
constexpr UInt32 kOptionKeys = 0x4800;

String OpenActionText(const String& name) {
    return String::Format(String::Localized("OPEN_THE_DOCUMENT_X", "open the document %@"), name);
}

// The check of a file just read: before its first repair it asks the
// person whether to repair the file.
MacSanityChecker OpenedFileChecker() {
    return MacSanityChecker(
        String::Localized("Damaged data file", "title of failed sanity check window"),
        String::Localized("The file you just opened is readable, but contains data that is "
                          "not self-consistent.",
                          "message in failed sanity check window after open"));
}

// Tasks of the file deeper than the outline's levels were moved up to
// them, as an import moves them: said as the import says it.
// Events the check's repairs left out because they start at no instant
// are said the same way, by their tasks, which the check's question does
// not name.
void TellTasksMovedUp(const Vantrell::Merrow::OpenedDataSetMends& mends,
                      const SanityChecker& checker) {
    if (mends.mTasksMovedUp > 0) {
        const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
        alert->DisplayAlert(kAlertNoteAlert, TasksMovedUpTitle(),
                            TasksMovedUpExplanation(mends.mTasksMovedUp));
    }
    if (!checker.GetEventsLeftOut().empty()) {
        const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
        alert->DisplayAlert(kAlertNoteAlert, EventsLeftOutTitle(),
                            EventsLeftOutExplanation(checker.GetEventsLeftOut()));
    }
}

String OpenActionText(const FileSpecification& file) {
    return OpenActionText(file.GetDisplayName());
}

String OpenActionText(const std::filesystem::path& path) {
    return OpenActionText(String::UTF8(path.filename().string()));
}

// Whether the path is a symbolic link that leads back to itself, directly or
// through other links.
bool IsLinkLoop(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return status.type() == std::filesystem::file_type::none &&
           error == std::errc::too_many_symbolic_link_levels;
}

// Whether the path cannot be looked at because a folder on its way may not
// be read: the file may well be there.
bool IsBarred(const std::string& path) {
    std::error_code error;
    static_cast<void>(std::filesystem::status(path, error));
    return error == std::errc::permission_denied;
}

// Why no document can be read from what stands at the path, when it is a
// named pipe, a device or a socket, or a loop of symbolic links; empty for
// a file, a folder or nothing, which the opening reports itself.
String UnreadableItem(const std::filesystem::path& path) {
    if (IsLinkLoop(path.string())) {
        return String::Localized("it is a symbolic link that leads back to itself, directly or "
                                 "through other links",
                                 "why a loop of links cannot be opened");
    }
    std::error_code error;
    switch (std::filesystem::status(path, error).type()) {
    case std::filesystem::file_type::fifo:
        return String::Localized("it is a named pipe (FIFO), not a file",
                                 "why a named pipe cannot be opened");
    case std::filesystem::file_type::socket:
        return String::Localized("it is a socket, not a file", "why a socket cannot be opened");
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        return String::Localized("it is a device, not a file", "why a device cannot be opened");
    default:
        return String();
    }
}

// Why the document cannot be read when what stands beside it under the name
// of its journal or log is no file.
String CompanionCause(Vantrell::Merrow::CompanionNotAFile::Kind kind) {
    using Kind = Vantrell::Merrow::CompanionNotAFile::Kind;
    switch (kind) {
    case Kind::kFolder:
        return String::Localized("is a folder, not a file", "why a journal cannot be read");
    case Kind::kPipe:
        return String::Localized("is a named pipe (FIFO), not a file",
                                 "why a journal cannot be read");
    case Kind::kDevice:
        return String::Localized("is a device, not a file", "why a journal cannot be read");
    case Kind::kSocket:
        return String::Localized("is a socket, not a file", "why a journal cannot be read");
    case Kind::kDanglingLink:
        return String::Localized("is a symbolic link to an item that does not exist",
                                 "why a journal cannot be read");
    case Kind::kLinkLoop:
        break;
    }
    return String::Localized("is a symbolic link that leads back to itself, directly or through "
                             "other links",
                             "why a journal cannot be read");
}

// What a person starting the program from a terminal sees of a failed open.
void ReportOpenFailure(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "Merrow: %s: %s\n", path.c_str(), reason.c_str());
}

void ReportOpenFailure(const std::string& path, const String&, const std::exception& error) {
    ReportOpenFailure(path, Vantrell::DescribeErrorForLog(error));
}

} // namespace

DocumentOpener::DocumentOpener(MerrowApplication& application)
    : mApplication(application) {}

// ---- At start and from open events ----

void DocumentOpener::AddMissingLaunchFiles(const std::vector<std::string>& files) {
    mMissingLaunchFiles.insert(mMissingLaunchFiles.end(), files.begin(), files.end());
}

void DocumentOpener::ReportMissingLaunchFiles() {
    // One alert for them all, however many: the first few by name and the
    // count. Each one's reason is already on standard error.
    const std::vector<std::string> missing = std::exchange(mMissingLaunchFiles, {});
    if (missing.empty()) {
        return;
    }
    constexpr std::size_t kNamed = 5;
    const auto name = [](const std::string& path) {
        return String::UTF8(std::filesystem::path(path).filename().string());
    };
    const bool anyBarred = std::any_of(missing.begin(), missing.end(), IsBarred);
    const bool allMissing = !anyBarred && std::none_of(missing.begin(), missing.end(), IsLinkLoop);
    const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
    if (missing.size() == 1) {
        if (anyBarred) {
            alert->DisplayAlert(
                kAlertStopAlert,
                String::Format(String::Localized("The file \u201C%@\u201D could not be read.",
                                                 "one file named at start cannot be read"),
                               name(missing[0])),
                String::Format(
                    String::Localized("You are not allowed to open the folder \u201C%@\u201D or "
                                      "a folder it is in, so Merrow cannot read the file, although "
                                      "it may be there. Ask the folders\u2019 owner for access, "
                                      "or copy the document to a folder of your own, then open "
                                      "it again.",
                                      "why a file named at start cannot be read"),
                    String::UTF8(std::filesystem::path(missing[0]).parent_path().string())));
        } else if (allMissing) {
            alert->DisplayAlert(
                kAlertStopAlert,
                String::Format(String::Localized("The file \u201C%@\u201D could not be found.",
                                                 "one file named at start is missing"),
                               name(missing[0])),
                String::Localized("It may have been moved, renamed or deleted, or its name may "
                                  "be mistyped.",
                                  "why a file named at start is missing"));
        } else {
            alert->DisplayAlert(
                kAlertStopAlert,
                String::Format(String::Localized("The file \u201C%@\u201D could not be opened.",
                                                 "one file named at start could not be opened"),
                               name(missing[0])),
                String::Localized("It is a symbolic link that leads back to itself, directly or "
                                  "through other links, so there is no file to open. Make the "
                                  "link lead to the document, or open the document itself.",
                                  "why a file named at start is a loop of links"));
        }
        return;
    }
    std::string names;
    for (std::size_t i = 0; i < std::min(kNamed, missing.size()); ++i) {
        const String line =
            allMissing ? String::Localized("\u201C%@\u201D\n", "a missing file in the list")
            : IsBarred(missing[i])
                ? String::Localized("\u201C%@\u201D is in a folder you are not allowed to "
                                    "open.\n",
                                    "a file in a folder that may not be read, in the list")
            : IsLinkLoop(missing[i])
                ? String::Localized("\u201C%@\u201D is a symbolic link that leads back to "
                                    "itself.\n",
                                    "a loop of links in the list of files not opened")
                : String::Localized("\u201C%@\u201D could not be found.\n",
                                    "a missing file in the list of files not opened");
        names += String::Format(line, name(missing[i])).to_utf8();
    }
    if (missing.size() > kNamed) {
        names += String::Format(String::Localized("and %d more", "the missing files not named"),
                                static_cast<std::int32_t>(missing.size() - kNamed))
                     .to_utf8();
    }
    const String title = allMissing
                             ? String::Localized("%d files could not be found.",
                                                 "files named at start are missing: their count")
                             : String::Localized("%d files could not be opened.",
                                                 "files named at start not opened: their count");
    const String explanation =
        allMissing  ? String::Localized("They may have been moved, renamed or deleted, or their "
                                         "names may be mistyped.\n\n%@",
                                        "why files named at start are missing, and their names")
        : anyBarred ? String::Localized("%@\nCheck that each name is right, that each link "
                                        "leads to a document, and ask the owner of a folder "
                                        "you may not open for access.",
                                        "files named at start not opened, some in folders "
                                        "that may not be read, and what to do")
                    : String::Localized("%@\nCheck that each name is right and that each link "
                                        "leads to a document.",
                                        "files named at start not opened, and what to do");
    alert->DisplayAlert(kAlertStopAlert,
                        String::Format(title, static_cast<std::int32_t>(missing.size())),
                        String::Format(explanation, String::UTF8(names)));
}

void DocumentOpener::ShowUnreadableFileAlert(const std::filesystem::path& path) {
    const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
    alert->DisplayAlert(
        kAlertStopAlert, String::Localized("Merrow error"),
        String::Format(String::Localized("Merrow was unable to %@ because it is not a Merrow "
                                         "document or exchange file, nor a file of another "
                                         "planner that Merrow can convert (OmniFocus, OPML, "
                                         "ShadowPlan, MyLifeOrganized).",
                                         "a file that is no document and cannot be converted"),
                       OpenActionText(path)));
}

void DocumentOpener::OpenAtStart() {
    ReportMissingLaunchFiles();
    MWUserPrefs& prefs = MWUserPrefs::Get();
    const bool transferred = prefs.GetTransferred3xOpenFiles();
    std::unique_ptr<Vantrell::Merrow::MWFavoriteDocumentsList> favourites;
    try {
        favourites = std::make_unique<Vantrell::Merrow::MWFavoriteDocumentsList>();
    } catch (const std::exception&) {
        // Without the folder there are no favourites to open or add.
    }
    Recovering recovering(*this);
    for (std::uint32_t i = 0; i < prefs.CountPreviousOpenDocumentInfo(); ++i) {
        const OpenDocumentInfo& info = *prefs.GetPreviousOpenDocumentInfo(i);
        try {
            if (info.GetAutoSaveAlias().HasAlias()) {
                RecoverAutoSaveFile(info);
            } else if (!transferred && info.GetDocumentAlias().HasAlias() && favourites) {
                favourites->Add(FileSpecification::ResolveAlias(
                    info.GetDocumentAlias().GetAlias(), FileSpecification::kAllowUserInterface));
            }
        } catch (...) {
            // One record's failure leaves the others.
        }
    }
    prefs.FreeAllPreviousOpenDocumentInfo();
    if (!transferred) {
        prefs.SetTransferred3xOpenFiles(true);
    }
    recovering.End();
    if (favourites) {
        try {
            MacFramework::FileSystemIterator items(&favourites->GetFolder().GetFSRef(), 0);
            while (items.Next()) {
                if (items.ResolveAliasFile(0) != noErr) {
                    continue;
                }
                const FileSpecification item(items.GetRef());
                // The binary documents, by what they hold.
                if (item.IsFile() && Vantrell::Merrow::DocumentTypeToOpen(item.AsPath()) ==
                                         &FileType::MerrowDocument()) {
                    OpenMWDFile(item, true);
                }
            }
        } catch (const std::exception&) {
            // An unreadable folder opens nothing more.
        }
    }
    if (MacFramework::DocumentWindow::CountOpenDocumentWindows() == 0) {
        OpenSampleData();
    }
}

void DocumentOpener::OpenDocuments(const std::vector<std::filesystem::path>& paths,
                                   const String& searchText) {
    if (mRecovering) {
        // Handed over while the start asks about the last session's
        // changes (a second start): opened once the questions are answered,
        // so that nothing is asked twice and no document opens twice.
        mHandedOver.push_back({paths, searchText});
        return;
    }
    ReportMissingLaunchFiles();
    MWUserPrefs& prefs = MWUserPrefs::Get();
    Recovering recovering(*this);
    for (std::uint32_t i = 0; i < prefs.CountPreviousOpenDocumentInfo(); ++i) {
        // A record whose files are gone must not keep the files named now
        // from opening.
        try {
            RecoverAutoSaveFile(*prefs.GetPreviousOpenDocumentInfo(i));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Merrow: changes of the last session not recovered: %s\n",
                         Vantrell::DescribeErrorForLog(error).c_str());
        }
    }
    prefs.FreeAllPreviousOpenDocumentInfo();
    recovering.End();
    OpenFiles(paths, searchText);
}

void DocumentOpener::OpenFiles(const std::vector<std::filesystem::path>& paths,
                               const String& searchText) {
    // One file's failure is shown, and the others still open.
    for (const std::filesystem::path& path : paths) {
        try {
            OpenFile(path, true, searchText);
        } catch (const std::exception& error) {
            ReportOpenFailure(path.string(), OpenActionText(path), error);
            Vantrell::DisplayErrorAlert(OpenActionText(path), error);
        }
    }
}

DocumentOpener::Recovering::Recovering(DocumentOpener& opener)
    : mOpener(opener) {
    mOpener.mRecovering = true;
}

DocumentOpener::Recovering::~Recovering() {
    mOpener.mRecovering = false;
}

void DocumentOpener::Recovering::End() {
    mOpener.mRecovering = false;
    // What was handed over meanwhile, in turn; more may come while these
    // open.
    while (!mOpener.mHandedOver.empty()) {
        HandedOver files = std::move(mOpener.mHandedOver.front());
        mOpener.mHandedOver.erase(mOpener.mHandedOver.begin());
        mOpener.ReportMissingLaunchFiles();
        mOpener.OpenFiles(files.paths, files.searchText);
    }
}

// ---- Files ----

void DocumentOpener::OpenFile(const std::filesystem::path& path, bool recordRecent,
                              const String& searchText) {
    // Told by what it is, before anything tries to read it as a file.
    if (const String cause = UnreadableItem(path); !cause.empty()) {
        ReportOpenFailure(path.string(), cause.to_utf8());
        const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
        alert->DisplayAlert(kAlertStopAlert, String::Localized("Merrow error"),
                            String::Format(String::Localized("Merrow was unable to %@ because %@."),
                                           OpenActionText(path), cause));
        return;
    }
    MerrowDocument* document = nullptr;
    // By what the file holds, whatever its name.
    const FileType* kind = Vantrell::Merrow::DocumentTypeToOpen(path);
    if (kind == &FileType::MerrowDocument()) {
        std::optional<FileSpecification> file;
        try {
            file.emplace(path);
        } catch (const std::exception& error) {
            ReportOpenFailure(path.string(), OpenActionText(path), error);
            Vantrell::DisplayErrorAlert(OpenActionText(path), error);
            return;
        }
        document = OpenMWDFile(*file, false);
    } else if (kind == &FileType::MerrowExchangeFile()) {
        document = OpenExchangeFile(FileSpecification(path));
    } else if (kind == &FileType::MerrowSQLiteDocument()) {
        document = OpenSQLiteFile(path);
    } else if (FileType::MerrowSQLiteDocument().Matches(path)) {
        // Named a SQLite document, it holds neither kind: SQLite's own
        // words would say only that it is no database.
        ReportOpenFailure(path.string(), "neither a SQLite database nor a binary document");
        ShowUnreadableFileAlert(path);
        return;
    } else {
        const std::filesystem::path converted = Vantrell::Merrow::ConvertToMWE(path);
        if (converted.empty()) {
            ReportOpenFailure(path.string(), "Conversion failed. No exchange file was generated.");
            ShowUnreadableFileAlert(path);
            return;
        }
        // The temporary exchange file goes whether or not it could be read.
        struct RemoveOnExit {
            const std::filesystem::path& mPath;
            ~RemoveOnExit() {
                std::error_code ignored;
                std::filesystem::remove(mPath, ignored);
            }
        } remove{converted};
        document =
            OpenExchangeFile(FileSpecification(converted), String::UTF8(path.filename().string()));
    }
    if (document == nullptr) {
        return;
    }
    if (recordRecent) {
        MWUserPrefs::Get().RecordRecentFile(FileSpecification(path).GetFSRef());
    }
    if (!searchText.empty()) {
        document->SpotlightSearch(searchText);
    }
}

MerrowDocument* DocumentOpener::OpenMWDFile(const FileSpecification& file, bool recordRecent) {
    MerrowDocument* found = nullptr;
    try {
        found = dynamic_cast<MerrowDocument*>(
            MacFramework::Document::GetDocumentForFile(file.GetFSRef()));
        MerrowDocument* document = found;
        if (found != nullptr) {
            found->BringToFront();
        } else {
            document = OpenMerrowDocument(file, &file, false);
        }
        if (recordRecent && document != nullptr) {
            MWUserPrefs::Get().RecordRecentFile(file.GetFSRef());
        }
        return document;
    } catch (const std::exception& error) {
        ReportOpenFailure(file.GetAnsiPath(), OpenActionText(file), error);
        Vantrell::DisplayErrorAlert(OpenActionText(file), error);
        return found;
    }
}

MerrowDocument* DocumentOpener::OpenMerrowDocument(const FileSpecification& file,
                                                   const FileSpecification* bindTo,
                                                   bool fromAutoSave) {
    // The file it will save into is held from before it is read; when
    // another program holds it, the person chooses.
    std::shared_ptr<VantPlatform::DocumentLock> lock;
    const DocumentAccess access =
        bindTo != nullptr ? HoldForOpening(*bindTo, lock) : DocumentAccess::kWritable;
    if (access == DocumentAccess::kNotOpened) {
        return nullptr;
    }
    auto* document = new MerrowDocument(false);
    // Nothing outside lists it until it is read, checked and shown.
    document->SetOpening(true);
    const Held held(document);
    document->SetReadOnly(access == DocumentAccess::kReadOnly);
    MacFramework::DocumentWindow* window = nullptr;
    try {
        window = mApplication.CreateMainWindow(document, fromAutoSave);
    } catch (const std::exception& error) {
        ReportOpenFailure(file.GetAnsiPath(),
                          "its window could not be made: " + Vantrell::DescribeErrorForLog(error));
        document->Close();
        Vantrell::DisplayErrorAlert(OpenActionText(file), error);
        return nullptr;
    } catch (...) {
        ReportOpenFailure(file.GetAnsiPath(), "its window could not be made");
        document->Close();
        Vantrell::DisplayErrorAlert(
            OpenActionText(file), ErrorCodeException(ErrorCodeException::kUnknown, 0, nullptr, 0));
        return nullptr;
    }
    bool partial = false;
    try {
        if (fromAutoSave && bindTo == nullptr) {
            // The changes of a document never saved come back untitled:
            // Save then asks where they go, rather than writing into the
            // auto-save file out of the user's sight.
            document->LoadMWDFile(file.AsPath());
        } else {
            document->Open(file);
        }
    } catch (const std::exception& error) {
        if (document->CountExistingWishes() > 0) {
            const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
            alert->SetOKButton(String::Localized("Open", "open the part of a damaged file"));
            alert->AddCancelButton(String::Localized("Cancel"));
            const String explanation = String::Format(
                String::Localized("An error occurred while reading the file %@. Would you like "
                                  "to open the portion of the file that was successfully read?",
                                  "offer to open the part of a damaged file that was read"),
                file.GetDisplayName());
            if (alert->DisplayAlert(kAlertStopAlert,
                                    String::Localized("Error reading Merrow document",
                                                      "title of the alert about a damaged file"),
                                    explanation) != kAlertStdAlertOKButton) {
                window->Close();
                return nullptr;
            }
            partial = true;
        } else {
            ReportOpenFailure(file.GetAnsiPath(), OpenActionText(file), error);
            window->Close();
            Vantrell::DisplayErrorAlert(OpenActionText(file), error);
            return nullptr;
        }
    } catch (...) {
        ReportOpenFailure(file.GetAnsiPath(), "could not be read");
        window->Close();
        const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
        alert->SetOKButton(String::Localized("Cancel"));
        alert->DisplayAlert(kAlertStopAlert,
                            String::Localized("Error reading Merrow document",
                                              "title of the alert about a damaged file"),
                            String::Format(String::Localized("The file %@ could not be read. ",
                                                             "a file that cannot be read at all"),
                                           file.GetDisplayName()));
        return nullptr;
    }
    // Only part of the file was read: bound to it, a save would keep only
    // that part, so it opens untitled and modified instead.
    const FileSpecification* target = partial ? nullptr : bindTo;
    MerrowDocument* opened = FinishOpening(document, window, file, target);
    // Recovered changes and a partial read are not what the file holds.
    if (opened != nullptr && (partial || fromAutoSave)) {
        opened->GetActionQueue().CantUndo();
    }
    return opened;
}

MerrowDocument* DocumentOpener::FinishOpening(MerrowDocument* document,
                                              MacFramework::DocumentWindow* window,
                                              const FileSpecification& file,
                                              const FileSpecification* bindTo) {
    try {
        if (bindTo != nullptr) {
            document->SetFile(*bindTo);
        }
        MacSanityChecker checker = OpenedFileChecker();
        const Vantrell::Merrow::OpenedDataSetMends mends =
            Vantrell::Merrow::CheckOpenedDataSet(*document, checker);
        TellTasksMovedUp(mends, checker);
        // A repaired document no longer holds what its file does: Save
        // writes the repairs, and closing asks first.
        if (mends.mChanged || document->OutlineRepairedOnRead()) {
            document->GetActionQueue().CantUndo();
        }
        mApplication.MainWindowUpdatedContext(*window);
        document->DestroyUnnecessaryRecords(false);
        document->RemapToplevelColors();
        document->RestoreSelection();
        window->InitialDisplay(0, true);
        OfferManualCalendarSync(*document);
        if (Vantrell::Merrow::ICalCalendarSynchronizer* sync =
                document->GetICalCalendarSynchronizer()) {
            sync->InstallAlertHandlerIfNecessary();
            if (sync->ShouldSyncWithICalAutomatically()) {
                Vantrell::Merrow::ICalSyncManager::SyncDocument(
                    *document, Vantrell::Merrow::ICalSyncManager::kFullSync,
                    Vantrell::Merrow::ICalSyncManager::kBlock);
            }
        }
        mApplication.UpdateMainWindowToDoList(*window, false);
        document->EnableReminders();
        document->SetOpening(false);
        return document;
    } catch (const std::exception& error) {
        // Silence here would make the open look as if nothing happened.
        ReportOpenFailure(file.GetAnsiPath(), OpenActionText(file), error);
        window->Close();
        Vantrell::DisplayErrorAlert(OpenActionText(file), error);
        return nullptr;
    } catch (...) {
        ReportOpenFailure(file.GetAnsiPath(), "could not be prepared");
        window->Close();
        return nullptr;
    }
}

void DocumentOpener::OfferManualCalendarSync(MerrowDocument& document) {
    if ((GetCurrentKeyModifiers() & kOptionKeys) == 0) {
        return;
    }
    Vantrell::Merrow::ICalCalendarDB& calendars = document.GetICalCalendarDB();
    if (!calendars.GetSyncWithICal() ||
        calendars.GetSyncFrequency() != Vantrell::Merrow::ICalCalendarDB::kSyncAutomatically) {
        return;
    }
    const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
    alert->SetOKButton(String::Localized("Switch to Manual", "make a document's iCal sync manual"));
    alert->AddCancelButton(
        String::Localized("Leave Automatic", "keep a document's iCal sync automatic"));
    if (alert->DisplayAlert(
            kAlertNoteAlert,
            String::Localized("Change iCal Sync to Manual?", "title of the Option-key prompt"),
            String::Localized(
                "Would you like to change to manual iCal syncing for this Merrow document? You "
                "can return to automatic syncing by choosing the \"iCal Sync Settings...\" from "
                "the File menu.\n\n(This dialog was displayed because the Option key was held "
                "down when you opened the Merrow document.)",
                "explanation of the Option-key prompt")) == kAlertStdAlertOKButton) {
        calendars.SetSyncFrequency(Vantrell::Merrow::ICalCalendarDB::kSyncOnRequest);
        document.GetActionQueue().CantUndo();
    }
}

MerrowDocument* DocumentOpener::OpenExchangeFile(const FileSpecification& file,
                                                 const String& name) {
    auto* document = new MerrowDocument(false);
    // Nothing outside lists it while the file is read into it.
    document->SetOpening(true);
    const Held held(document);
    try {
        VantXML::FileInputStream input(file.GetAnsiPath().c_str());
        VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        std::vector<Place> places;
        std::vector<Wish> wishes;
        MerrowDocument::InsertErrorHandler errors;
        ImportProgress handler(
            errors, String::Format(String::Localized("Opening \u201C%@\u201D",
                                                     "title of the window of a long open"),
                                   name.empty() ? file.GetDisplayName() : name));
        std::error_code unknown;
        const std::uintmax_t bytes = std::filesystem::file_size(file.AsPath(), unknown);
        handler.ReadingFile(unknown ? 0 : bytes);
        document->InsertExchangeFile(reader, places, wishes, handler);
        if (handler.StoppedForQuit()) {
            // The program ends: a window would only go again.
            Discard(document);
            return nullptr;
        }
        MacFramework::DocumentWindow* window = mApplication.CreateMainWindow(document, false);
        window->InitialDisplay(4, true);
        mApplication.UpdateMainWindowToDoList(*window, true);
        document->EnableReminders();
        document->SetOpening(false);
        return document;
    } catch (...) {
        Discard(document);
        throw;
    }
}

MerrowDocument* DocumentOpener::OpenSQLiteFile(const std::filesystem::path& path) {
    // Read from a private copy: opening and copying write the data set's
    // identity, stamps and partner record, and the check its repairs, into
    // the file read, and the user's file stays as it was. The document is
    // not bound to the file, so nothing meets that partner record again.
    std::optional<Vantrell::Merrow::SQLiteDocumentCopy> copy;
    try {
        copy.emplace(path);
    } catch (const Vantrell::Merrow::CompanionNotAFile& error) {
        // SQLite keeps a document's unfinished changes in a file of that
        // name: what stands there must go before the document can be read.
        const String name = String::UTF8(error.GetCompanion().filename().string());
        const String cause = CompanionCause(error.GetKind());
        ReportOpenFailure(path.string(), error.GetCompanion().string() + " " + cause.to_utf8());
        const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
        alert->DisplayAlert(
            kAlertStopAlert, String::Localized("Merrow error"),
            String::Format(
                String::Localized("Merrow was unable to %@ because \u201C%@\u201D beside it %@. "
                                  "Merrow looks there for changes to the document that were "
                                  "not finished. Move \u201C%@\u201D out of the folder or "
                                  "rename it, then open the document again.",
                                  "a journal beside a SQLite document is no file"),
                OpenActionText(path), name, cause, name));
        return nullptr;
    }
    auto* document = new MerrowDocument(false);
    // Nothing outside lists it while it is empty, a question about the
    // file's repairs up: the phone would be served an empty document.
    document->SetOpening(true);
    const Held held(document);
    try {
        bool changed = false;
        {
            SQLiteContext source(copy->GetPath().c_str(), copy->GetBudget());
            // The copy goes once read: its writes need not reach the disk.
            source.GetDatabase().Execute("PRAGMA synchronous = OFF");
            // What reading a damaged file had to mend (a task stored twice,
            // links that go round or miss tasks) is told, and the repairs
            // asked for, as for a desktop document; they are made in the
            // copy read, and the new document holds the outline as read.
            MacSanityChecker checker = OpenedFileChecker();
            // Nothing shows the new document yet: an end of the program
            // asked for meanwhile ends it at any step of the copy.
            EndingProgressMonitor progress;
            Vantrell::Merrow::OpenedDataSetMends mends;
            {
                // The repairs go into the copy as one transaction, not one
                // each: a deep outline's repairs are as many as its tasks.
                Vantrell::SQLite::Transaction repairs(source.GetDatabase());
                mends = Vantrell::Merrow::CopyOpenedDataSet(source, checker, *document, progress);
                repairs.Commit();
            }
            changed = mends.mChanged || source.ReadsMendedChain();
            TellTasksMovedUp(mends, checker);
        }
        MakeNewWindow(document);
        // The repairs, and links read mended, are not in the user's file: the
        // new document holds changes of its own, which closing it offers to
        // save.
        if (changed) {
            document->GetActionQueue().CantUndo();
        }
        document->SetOpening(false);
        VantPlatform::SaveFileSafely::RemoveStaleTemporariesIn(
            FileSpecification(path.parent_path()));
        return document;
    } catch (...) {
        Discard(document);
        throw;
    }
}

void DocumentOpener::RecoverAutoSaveFile(const OpenDocumentInfo& info) {
    if (!info.GetAutoSaveAlias().HasAlias()) {
        return;
    }
    // Until the question is answered and the answer carried out, the record
    // is saved with the preferences: a start cut short meanwhile (a logout,
    // a signal, a kill) asks again at the next start. Once it is settled,
    // what the answer did (a window that adopted the copy, a copy deleted)
    // is what the next save records.
    MWUserPrefs& prefs = MWUserPrefs::Get();
    const auto settled = [&prefs, &info] { prefs.SettlePreviousOpenDocumentInfo(&info); };
    FileSpecification autoSaveFile = FileSpecification::ResolveAlias(
        info.GetAutoSaveAlias().GetAlias(), FileSpecification::kAllowUserInterface);
    // An empty file holds no changes (an auto-save cut off by a crash in an
    // earlier version): nothing to offer, and nothing to keep.
    std::error_code error;
    if (std::filesystem::file_size(autoSaveFile.AsPath(), error) == 0 && !error) {
        autoSaveFile.Delete();
        settled();
        return;
    }
    // The changes come back in a window that takes the copy over as its
    // own auto-save file.
    const auto recover = [&](const FileSpecification* bindTo) {
        MerrowDocument* document = OpenMerrowDocument(autoSaveFile, bindTo, true);
        settled();
        if (document != nullptr) {
            mApplication.AdoptAutoSaveFile(*document->GetWindow(), autoSaveFile);
        }
    };
    const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
    alert->SetOKButton(String::Localized("Recover", "recover auto-saved changes"));
    const String title = String::Localized("Recover auto-save file?", "title of recovery alert");
    if (!info.GetDocumentAlias().HasAlias()) {
        alert->AddCancelButton(String::Localized("Discard", "discard auto-saved changes"));
        if (alert->DisplayAlert(kAlertCautionAlert, title,
                                String::Localized("Would you like to recover unsaved changes "
                                                  "from your previous session?",
                                                  "recovery of an untitled document")) ==
            kAlertStdAlertOKButton) {
            recover(nullptr);
        } else {
            // Discarded changes are not offered again, but the copy stays on
            // disk: Escape and the close key answer Discard, and one key must
            // not destroy the only copy of a session's work.
            std::fprintf(stderr, "Merrow: the discarded changes of the last session stay in %s\n",
                         autoSaveFile.AsPath().c_str());
            settled();
        }
        return;
    }
    const FileSpecification documentFile = FileSpecification::ResolveAlias(
        info.GetDocumentAlias().GetAlias(), FileSpecification::kAllowUserInterface);
    alert->AddCancelButton(String::Localized("Revert", "open the saved document instead"));
    alert->AddOtherButton(String::Localized("Cancel"));
    alert->SetCancelButton(kAlertStdAlertOtherButton);
    const DialogItemIndex answer = alert->DisplayAlert(
        kAlertCautionAlert, title,
        String::Format(String::Localized("Would you like to recover unsaved changes to the "
                                         "document %@?",
                                         "recovery of a saved document"),
                       documentFile.GetDisplayName()));
    if (answer == kAlertStdAlertOKButton) {
        recover(&documentFile);
    } else if (answer == kAlertStdAlertCancelButton) {
        // The saved file wins: once it is open, the changes are not offered
        // again. Should it fail to open, they are kept on disk.
        if (OpenMerrowDocument(documentFile, &documentFile, false) != nullptr) {
            autoSaveFile.Delete();
        }
        settled();
    } else {
        // Cancel (also Escape and the close key): the changes are not
        // offered again, but one key must not lose them, nor the document
        // the person asked for. The document opens as last saved, and the
        // copy stays where it is, named for the person to open.
        std::fprintf(stderr,
                     "Merrow: the changes of the last session to %s were not recovered; they "
                     "stay in %s\n",
                     documentFile.AsPath().c_str(), autoSaveFile.AsPath().c_str());
        settled();
        OpenMerrowDocument(documentFile, &documentFile, false);
    }
}

MerrowDocument* DocumentOpener::MakeNewDocument(bool withSampleData) {
    auto* document = new MerrowDocument(withSampleData);
    const Held held(document);
    try {
        MakeNewWindow(document);
    } catch (...) {
        Discard(document);
        throw;
    }
    return document;
}

MacFramework::DocumentWindow* DocumentOpener::MakeNewWindow(MerrowDocument* document) {
    MacFramework::DocumentWindow* window = mApplication.CreateMainWindow(document, false);
    window->InitialDisplay(4, true);
    mApplication.UpdateMainWindowToDoList(*window, true);
    document->EnableReminders();
    return window;
}

MerrowDocument* DocumentOpener::OpenSampleData() {
    // The sample is made fresh, dated today: no bundled file goes stale.
    return MakeNewDocument(true);
}

void DocumentOpener::OpenFileDialog() {
    MacFramework::NavigationDialog dialog(mApplication, 0);
    dialog.DisplayChooseFileDialog({&FileType::MerrowDocument(), &FileType::MerrowExchangeFile(),
                                    &FileType::MerrowSQLiteDocument(), &FileType::OPMLFile(),
                                    &FileType::GenericXMLFile()},
                                   'open');
}

// ---- New documents ----

void DocumentOpener::NewDocumentFromCalendars() {
    if (Vantrell::SyncServices::SyncClient::IsEnabled()) {
        auto* document = new MerrowDocument(false);
        const Held held(document);
        try {
            document->ImportFromICal();
            MacFramework::DocumentWindow* window = mApplication.CreateMainWindow(document, true);
            window->InitialDisplay(4, true);
            mApplication.UpdateMainWindowToDoList(*window, false);
        } catch (...) {
            Discard(document);
            throw;
        }
    }
}

void DocumentOpener::Discard(MerrowDocument* document) {
    if (MacFramework::DocumentWindow* window = document->GetWindow()) {
        window->Close();
    } else {
        document->Close();
    }
}

} // namespace Vantrell::Merrow::Interface
