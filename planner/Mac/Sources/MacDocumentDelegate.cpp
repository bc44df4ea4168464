#include "Mac/Sources/MacDocumentDelegate.h"

#include "Mac/Sources/LiveWindowsProgress.h"
#include "Mac/Sources/MacDocumentEnumerator.h"

#include "Engine/EventsLeftOut.h"
#include "Engine/TasksMovedUp.h"
#include "Interface/Application/ApplicationBase.h"
#include "Interface/Application/MainThreadHandOff.h"
#include "Interface/Documents/Document.h"
#include "Platform/DebuggingHooks.h"
#include "Platform/EndRequest.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorMessages.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"
#include "storage/ICalSyncAggregator.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLite.h"
#include "storage/SQLiteBudget.h"
#include "storage/SQLiteContext.h"
#include "storage/SyncedDocument.h"

#include "Engine/StorableObject.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace http::server {

namespace {

// Shows on the main thread, in words, what failed while the phone's
// request was carried out; the details go to standard error. Returns the
// words, which the phone gets in its reply too: never a source file's name
// or an error number.
std::string ShowFailure(const std::exception& error) {
    const MacFramework::String action =
        MacFramework::String::Localized("carry out what the phone asked", "phone request failure");
    Vantrell::LogError(action, error);
    const MacFramework::String message = Vantrell::CreateErrorMessage(action, error);
    DebuggingHooks::DisplayAlert(MacFramework::String::Localized("Merrow error").to_utf8().c_str(),
                                 message.to_utf8().c_str(), DebuggingHooks::kStopAlert);
    return message.to_utf8();
}

// The same for a failure SQLite reported, which the person and the phone
// get in words of ours: SQLite's own go to the log.
std::string ShowSQLiteFailure(const Vantrell::SQLite::Exception& error) {
    const MacFramework::String action =
        MacFramework::String::Localized("carry out what the phone asked", "phone request failure");
    Vantrell::LogError(action, error);
    MacFramework::String cause;
    switch (error.GetCode() & 0xff) {
    case SQLITE_FULL:
        cause = MacFramework::String::Localized("the disk is full. Make room on it and try again",
                                                "a phone's request that filled the disk");
        break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        cause = MacFramework::String::Localized("the disk could not be read or written",
                                                "a phone's request the disk failed");
        break;
    default:
        cause = MacFramework::String::Format(
            MacFramework::String::Localized("the document could not store what the merge "
                                            "brought; nothing was changed. The details are in %@",
                                            "a phone's request whose merge failed"),
            Vantrell::WhereTheDetailsAre());
        break;
    }
    const MacFramework::String message = MacFramework::String::Format(
        MacFramework::String::Localized("Merrow was unable to %@ because %@."), action, cause);
    DebuggingHooks::DisplayAlert(MacFramework::String::Localized("Merrow error").to_utf8().c_str(),
                                 message.to_utf8().c_str(), DebuggingHooks::kStopAlert);
    return message.to_utf8();
}

} // namespace

std::unique_ptr<Vantrell::Merrow::ReceivedDocument>
OpenReceivedFile(const std::filesystem::path& path) {
    try {
        return Vantrell::Merrow::OpenReceivedDocument(path);
    } catch (const StorableObject::DataFormatError& error) {
        // What the file holds that no document of ours does, in words.
        throw BadDocument(error.GetCause());
    } catch (const Vantrell::SQLite::Exception& error) {
        // Reading the file writes a database of our own: a full disk or a
        // failed write is this computer's fault, not the file's.
        switch (error.GetCode() & 0xff) {
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        // Stopped for an end of the program asked for.
        case SQLITE_INTERRUPT:
            throw;
        default:
            throw BadDocument();
        }
    }
}

std::string PhoneWorkStoppedText(PhoneWork work, PhoneWorkStop why) {
    using MacFramework::String;
    const String done =
        work == PhoneWork::kMerge
            ? String::Localized("the merge was stopped, and the document there was left as it was",
                                "what a phone is told of a merge stopped on the computer")
            : String::Localized("the copy was stopped, and no document was made of it",
                                "what a phone is told of a new document stopped on the computer");
    String text;
    switch (why) {
    case PhoneWorkStop::kStopped:
        text = String::Format(String::Localized("Someone at the computer stopped it: %@. Sync "
                                                "again when the computer is free.",
                                                "a phone's work stopped by the person"),
                              done);
        break;
    case PhoneWorkStop::kQuit:
        text = String::Format(
            String::Localized("Merrow is quitting on the computer: %@. Sync again once Merrow "
                              "is open there.",
                              "a phone's work stopped to quit"),
            done);
        break;
    case PhoneWorkStop::kEnd:
        text = String::Format(
            String::Localized("Merrow is ending on the computer (a logout or a shutdown): %@. "
                              "Sync again once Merrow is open there.",
                              "a phone's work stopped for an end of the program"),
            done);
        break;
    }
    return text.to_utf8();
}

void PhoneWorkProgress::Step() {
    ++mSteps;
    if (Look()) {
        throw WorkStopped(mStopText);
    }
}

bool PhoneWorkProgress::Look() {
    if (mStopText.empty()) {
        if (const std::optional<PhoneWorkStop> why = LookAtThePerson()) {
            mStopText = PhoneWorkStoppedText(mWork, *why);
        }
    }
    return !mStopText.empty();
}

std::optional<PhoneWorkStop> PhoneWorkProgress::LookAtThePerson() {
    mLive.Step();
    if (VantPlatform::IsEndRequested()) {
        return PhoneWorkStop::kEnd;
    }
    return std::nullopt;
}

LooksDuringStatements::LooksDuringStatements(Vantrell::SQLite::Database& database,
                                             PhoneWorkProgress& progress)
    : mDatabase(database)
    , mProgress(progress) {
    sqlite3_progress_handler(mDatabase.GetHandle(), Vantrell::SQLite::Budget::kStepsPerCheck,
                             &LooksDuringStatements::Progress, this);
}

LooksDuringStatements::~LooksDuringStatements() {
    // The budget's own look, or none, as before.
    mDatabase.SetBudget(mDatabase.GetBudget());
}

int LooksDuringStatements::Progress(void* argument) {
    auto* looks = static_cast<LooksDuringStatements*>(argument);
    if (Vantrell::SQLite::Budget* budget = looks->mDatabase.GetBudget()) {
        if (Vantrell::SQLite::Budget::Progress(budget) != 0) {
            return 1;
        }
    }
    return looks->mProgress.Look() ? 1 : 0;
}

void StopInWords(const PhoneWorkProgress& progress, const std::function<void()>& work) {
    try {
        work();
    } catch (const Vantrell::SQLite::Exception& error) {
        if ((error.GetCode() & 0xff) == SQLITE_INTERRUPT && !progress.GetStopText().empty()) {
            throw WorkStopped(progress.GetStopText());
        }
        throw;
    }
}

void TellReceivedFileMends(const Vantrell::Merrow::ReceivedFile& file) {
    const std::uint32_t count = file.GetTasksMovedUp();
    const std::vector<std::string>& leftOut = file.GetEventsLeftOut();
    if (count == 0 && leftOut.empty()) {
        return;
    }
    // One note says both: a second would take the place of the first.
    const std::string title = (count > 0 ? TasksMovedUpTitle() : EventsLeftOutTitle()).to_utf8();
    std::string explanation;
    if (count > 0) {
        explanation = TasksMovedUpExplanation(count).to_utf8();
    }
    if (!leftOut.empty()) {
        explanation +=
            (explanation.empty() ? "" : " ") + EventsLeftOutExplanation(leftOut).to_utf8();
    }
    std::fprintf(stderr, "Merrow: a file the phone sent: %s %s\n", title.c_str(),
                 explanation.c_str());
    // Shown once the work that received the file has ended and the phone has
    // its answer: a note up inside that work would hold every request of the
    // phone until a person came to answer it.
    DebuggingHooks::SaveAlert(title.c_str(), explanation.c_str(), DebuggingHooks::kNoteAlert);
    MacFramework::ApplicationBase::CallDelegateInMainThread(
        fastdelegate::FastDelegate0<void>(&DebuggingHooks::DisplaySavedAlert));
}

MacDocumentDelegate::MacDocumentDelegate(DocumentFactory factory)
    : mFactory(std::move(factory))
    , mHandOff(std::make_unique<MacFramework::MainThreadHandOff>()) {}

MacDocumentDelegate::~MacDocumentDelegate() = default;

std::unique_ptr<DocumentEnumerator> MacDocumentDelegate::AllDocuments() {
    std::vector<MacDocumentEnumerator::Entry> documents;
    ProcessOnMainThread([&documents] {
        for (Vantrell::Merrow::SyncedDocument* document :
             Vantrell::Merrow::SyncedDocument::AllDocuments()) {
            // Offered once it is whole: while it opens (a question about
            // its repairs up) it may hold nothing yet, or what no check
            // has mended.
            documents.push_back({document->GetDataSet().GetContextID(), document->GetListedName(),
                                 !document->IsOpening()});
        }
    });
    return std::make_unique<MacDocumentEnumerator>(*this, std::move(documents));
}

void MacDocumentDelegate::NewDocument(const std::filesystem::path& path) {
    ProcessOnMainThread([this, path] { NewDocumentInternal(path); });
}

void MacDocumentDelegate::AbandonPendingWork() {
    mHandOff->Abandon();
}

std::unique_ptr<PhoneWorkProgress>
MacDocumentDelegate::NewWorkProgress(PhoneWork work, Vantrell::Merrow::SyncedDocument&) {
    return std::make_unique<PhoneWorkProgress>(work);
}

void MacDocumentDelegate::ProcessOnMainThread(const std::function<void()>& work) {
    try {
        mHandOff->Run(work);
    } catch (const MacFramework::HandOffAbandoned&) {
        throw ServerStopping();
    } catch (const DocumentClosed&) {
        throw;
    } catch (const DocumentBusy&) {
        throw;
    } catch (const WorkStopped&) {
        // The person stopped it, and saw it stop, or the program ends (the
        // loop answers the end as soon as the work has put back what it
        // changed): the phone is told either way.
        throw;
    } catch (const BadDocument&) {
        // The phone's mistake, which its reply tells it: nothing for the
        // user to see.
        throw;
    } catch (const Vantrell::SQLite::Exception& error) {
        // Stopped for an end of the program asked for: it ends here, or
        // the server is stopping anyway.
        if ((error.GetCode() & 0xff) == SQLITE_FULL) {
            // The phone is told to come again, as when its body finds no
            // room on the disk.
            throw NoRoom(ShowSQLiteFailure(error));
        }
        if ((error.GetCode() & 0xff) != SQLITE_INTERRUPT) {
            throw FailureSaid(ShowSQLiteFailure(error));
        }
        VantPlatform::EndIfRequested();
        throw ServerStopping();
    } catch (const StorableObject::DataFormatError& error) {
        // Found in the file the phone sent after it was opened (checking
        // or merging it asked for too much work): the phone's as well.
        throw BadDocument(error.GetCause());
    } catch (const std::exception& error) {
        throw FailureSaid(ShowFailure(error));
    } catch (...) {
        throw FailureSaid(
            ShowFailure(ErrorCodeException(ErrorCodeException::kUnknown, 0, nullptr, 0)));
    }
}

Vantrell::Merrow::SyncedDocument&
MacDocumentDelegate::NewDocumentInternal(const std::filesystem::path& path) {
    // The file is opened and checked before a document is made for it, so
    // that a refused file leaves no empty document behind.
    Vantrell::Merrow::ReceivedFile file(OpenReceivedFile(path));
    SQLiteContext& received = file.GetData();

    Vantrell::Merrow::SyncedDocument& document = mFactory();
    try {
        DesktopContext& context = document.GetDataSet();
        const std::unique_ptr<PhoneWorkProgress> progress =
            NewWorkProgress(PhoneWork::kNewDocument, document);
        Vantrell::Merrow::ICalSyncAggregator aggregator(document);
        const LooksDuringStatements looks(received.GetDatabase(), *progress);
        StopInWords(*progress, [&] {
            file.MergeInto(context, &aggregator, [&] {
                context.CopyFrom(received, *progress);
                progress->Step();
                context.RemapToplevelColors();
                context.ExchangeSyncInfoDescriptions(received);
            });
        });
    } catch (...) {
        // Half a copy is no document: it goes, and the phone lists none.
        if (auto* made = dynamic_cast<MacFramework::Document*>(&document)) {
            made->Close();
        }
        throw;
    }
    TellReceivedFileMends(file);
    return document;
}

} // namespace http::server
