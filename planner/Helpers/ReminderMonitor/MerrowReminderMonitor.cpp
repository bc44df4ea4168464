#include "Helpers/ReminderMonitor/MerrowReminderMonitor.h"

#include "Engine/MWApplicationPrefs.h"
#include "Interface/Documents/Document.h"
#include "Mac/Sources/MWFavoriteDocumentsList.h"
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/PhoneSyncControl.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/DebugDestination.h"
#include "Platform/DocumentLock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileNameGenerator.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemIterator.h"
#include "Platform/FileType.h"
#include "Platform/String.h"
#include "storage/MWUserPrefs.h"

#include <CoreServices/AEDataModel.h>
#include <CoreServices/AppleEvents.h>

#include <exception>
#include <string>
#include <utility>

using MacFramework::Document;
using VantPlatform::FileSpecification;

namespace {

void Log(const std::string& line) {
    Vantrell::Debugging::DebugDestination::Write(1, line);
}

// The length of the UTF-8 sequence at the start of text, or 0 when it is
// not one (a stray, overlong or surrogate sequence, or one cut short).
std::size_t UTF8Length(std::string_view text, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

} // namespace

std::string EscapedForLog(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        if (c == '\\') {
            shown += "\\\\";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            shown += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
        } else if (c >= 0x80) {
            char32_t code = 0;
            const std::size_t length = UTF8Length(text, code);
            if (length == 0) {
                shown += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
            } else if (code < 0xA0) {
                shown += {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 0xF]};
                text.remove_prefix(length);
                continue;
            } else {
                shown.append(text.substr(0, length));
                text.remove_prefix(length);
                continue;
            }
        } else {
            shown += static_cast<char>(c);
        }
        text.remove_prefix(1);
    }
    return shown;
}

MerrowReminderMonitor::MerrowReminderMonitor()
    : mSyncServer(std::make_unique<Vantrell::Merrow::PhoneSyncControl>(
          MWApplicationPrefs::GetPreferencesDomain(),
          [] {
              // A document the phone sends stays open without a window.
              return std::make_shared<http::server::MacDocumentDelegate>(
                  []() -> Vantrell::Merrow::SyncedDocument& { return *new MerrowDocument(false); });
          },
          [this](const std::string& reason) {
              Log("Phone sync server not started on port \"" + mSyncServer->GetPortSetting() +
                  "\": " + reason);
          })) {}

MerrowReminderMonitor::~MerrowReminderMonitor() = default;

// ---- Start and run ----

bool MerrowReminderMonitor::Initialize() {
    if (!MacFramework::Application::Initialize()) {
        return false;
    }
    OpenFavourites();
    return true;
}

void MerrowReminderMonitor::OpenFavourites() {
    try {
        const Vantrell::Merrow::MWFavoriteDocumentsList favourites;
        MacFramework::FileSystemIterator items(&favourites.GetFolder().GetFSRef(), 0);
        while (items.Next()) {
            if (items.ResolveAliasFile(0) != noErr) {
                continue;
            }
            try {
                const FileSpecification item(items.GetRef());
                if (item.IsFile() && MerrowDocument::GetDocumentFileType().Matches(item)) {
                    OpenDocumentFile(item.AsPath());
                }
            } catch (const std::exception&) {
                // A favourite that cannot be read is left out; the others
                // still open.
            }
        }
    } catch (const std::exception& error) {
        Log(std::string("Favourites not opened: ") + error.what());
    }
}

MerrowDocument& MerrowReminderMonitor::OpenDocumentFile(const std::filesystem::path& path) {
    auto* document = new MerrowDocument(false);
    // One that another program holds (or whose lock cannot be taken) opens
    // read-only: its reminders show, and the file is never written from
    // here. The others are not held while they are open here: the lock
    // taken to look is let go before the file is read, and taken again
    // only to save at quit.
    try {
        VantPlatform::DocumentLock::Acquire(path);
    } catch (const std::exception& error) {
        Log("\"" + EscapedForLog(path.string()) +
            "\" opened read-only: " + EscapedForLog(error.what()));
        document->SetReadOnly(true);
    }
    try {
        const FileStamp read = StampOf(path);
        document->Open(FileSpecification(path));
        document->EnableReminders();
        mReadStamps[FileSpecification(path).AsPath()] = read;
    } catch (...) {
        // What was read of a damaged file must never be saved over it.
        document->DisableReminders();
        document->Close();
        throw;
    }
    return *document;
}

namespace {

// The document's file as last known: its path, also once the file or its
// folder has gone.
std::filesystem::path FileOf(const Document& document) {
    try {
        return FileSpecification(document.GetFile()).AsPath();
    } catch (const std::exception&) {
        return std::filesystem::path(document.GetFile().path);
    }
}

} // namespace

void MerrowReminderMonitor::Run() {
    RestartSyncServer();
    MacFramework::Application::Run();
    ShutDown();
}

void MerrowReminderMonitor::ShutDown() {
    if (mShutDown) {
        return;
    }
    mShutDown = true;
    StopSyncServer();
    // A snapshot: a document a script still names outlives its Close.
    for (Document* document : Document::GetOpenDocuments()) {
        try {
            if (!document->HasFile()) {
                SaveReceivedDocument(*document);
            } else if (auto* merrow = dynamic_cast<MerrowDocument*>(document);
                       merrow != nullptr && document->IsModified()) {
                SaveFavourite(*merrow);
            }
        } catch (const std::exception& error) {
            // The safe save kept the old file; the document goes unsaved.
            const std::string name = document->HasFile() ? FileOf(*document).filename().string()
                                                         : document->GetDisplayName().to_utf8();
            Log("Could not save \"" + EscapedForLog(name) + "\": " + EscapedForLog(error.what()));
            mExitStatus = 1;
        }
        document->Close();
    }
    try {
        MWUserPrefs::Get().Save();
    } catch (const std::exception& error) {
        Log(std::string("Could not save the preferences: ") + error.what());
        mExitStatus = 1;
    }
}

MerrowReminderMonitor::FileStamp MerrowReminderMonitor::StampOf(const std::filesystem::path& path) {
    std::error_code sizeError;
    std::error_code timeError;
    FileStamp stamp;
    stamp.mSize = std::filesystem::file_size(path, sizeError);
    stamp.mModified = std::filesystem::last_write_time(path, timeError);
    stamp.mExists = !sizeError && !timeError;
    return stamp.mExists ? stamp : FileStamp{};
}

void MerrowReminderMonitor::SaveFavourite(MerrowDocument& document) {
    const std::filesystem::path path = FileOf(document);
    std::string elsewhere;
    if (document.IsReadOnly()) {
        elsewhere = "another program held it when it was opened";
    } else {
        // Held before the file is looked at, so that nobody writes it
        // between the look and the save.
        std::shared_ptr<VantPlatform::DocumentLock> held;
        try {
            held = VantPlatform::DocumentLock::Acquire(path);
        } catch (const VantPlatform::DocumentInUse& error) {
            elsewhere = std::string("it is open elsewhere: ") + error.what();
        } catch (const std::exception& error) {
            // Its folder gone or moved (a disk taken away): what the phone
            // brought is kept all the same.
            elsewhere = std::string("it could not be reached: ") + error.what();
        }
        if (held != nullptr) {
            const auto read = mReadStamps.find(path);
            if (read == mReadStamps.end() || !(read->second == StampOf(path))) {
                elsewhere = "it was changed elsewhere since it was opened";
            } else if (FileHoldsContent(document)) {
                return;
            } else {
                try {
                    document.Save();
                    return;
                } catch (const std::exception& error) {
                    // The safe save kept the old file.
                    elsewhere = std::string("it could not be written: ") + error.what();
                }
            }
        }
    }
    // What the phone brought is kept in a file of its own; what only the
    // reminders changed goes with the monitor.
    if (document.IsModifiedByRemindersOnly()) {
        Log("\"" + EscapedForLog(path.string()) + "\" left as it is: " + EscapedForLog(elsewhere));
        return;
    }
    Log("\"" + EscapedForLog(path.string()) + "\" not written: " + EscapedForLog(elsewhere) +
        "; what the phone brought is kept apart");
    SaveReceivedDocument(document);
}

bool MerrowReminderMonitor::FileHoldsContent(Document& document) {
    // Each reminder update marks a document modified, and the monitor's run
    // through every minute: a favourite nobody changed is left as it is
    // unless the update changed what its file keeps.
    auto* merrow = dynamic_cast<MerrowDocument*>(&document);
    return merrow != nullptr && merrow->IsModifiedByRemindersOnly() &&
           merrow->FileHoldsDataSet(FileSpecification(document.GetFile()).AsPath());
}

void MerrowReminderMonitor::SaveReceivedDocument(Document& document) {
    // A favourite the monitor could not write keeps the phone's change
    // beside it, as "<its name> from phone.mwd"; a document the phone sent
    // with no file of its own goes to the Documents folder as "From
    // phone.mwd". A folder that takes no file (gone, read-only, full)
    // leaves it to the Documents folder. The generator's next free name
    // ("… from phone-1.mwd") when the name is taken.
    const VantPlatform::FileType& type = document.GetDefaultFileType();
    std::vector<std::pair<std::filesystem::path, std::string>> places;
    if (document.HasFile()) {
        const std::filesystem::path path = FileOf(document);
        const std::string name = path.stem().string() + " from phone";
        places.emplace_back(path.parent_path(), name);
        places.emplace_back(std::filesystem::path(), name);
    } else {
        places.emplace_back(std::filesystem::path(), "From phone");
    }
    std::exception_ptr failure;
    for (const auto& [folder, name] : places) {
        try {
            SaveAside(document, folder, name, type);
            return;
        } catch (const std::exception& error) {
            Log("Could not keep what the phone brought in \"" +
                EscapedForLog(folder.empty() ? "Documents" : folder.string()) +
                "\": " + EscapedForLog(error.what()));
            failure = std::current_exception();
        }
    }
    std::rethrow_exception(failure);
}

void MerrowReminderMonitor::SaveAside(Document& document, const std::filesystem::path& folder,
                                      const std::string& name, const VantPlatform::FileType& type) {
    const auto in = [&folder] {
        return folder.empty() ? FileSpecification::UserDocumentsFolder()
                              : FileSpecification(folder);
    };
    FileSpecification file = in();
    try {
        file.CreateFile(MacFramework::String(name + ".mwd", kCFStringEncodingUTF8),
                        type.GetCreator(), type.GetType());
    } catch (const ErrorCodeException& error) {
        if (error.GetErrorCode() != dupFNErr) {
            throw;
        }
        VantPlatform::FileNameGenerator generator(MacFramework::String(name, kCFStringEncodingUTF8),
                                                  type);
        file = in();
        file.CreateFile(generator);
    }
    try {
        document.SaveAs(file.GetFSRef(), false);
    } catch (...) {
        try {
            file.Delete();
        } catch (...) {
            // The empty file stays; the save's failure is what is told.
        }
        throw;
    }
    const std::string path = file.AsPath().string();
    // The application opens it next time with the other favourites.
    Vantrell::Merrow::MWFavoriteDocumentsList favourites;
    if (!favourites.Contains(file)) {
        favourites.Add(file);
    }
    Log("Document received from the phone saved as \"" + EscapedForLog(path) +
        "\" and added to the favourites");
}

// ---- Phone sync server ----

void MerrowReminderMonitor::RestartSyncServer() {
    mSyncServer->RestartSyncServer();
    if (mSyncServer->IsRunning()) {
        Log("Phone sync server listening on port " + std::to_string(mSyncServer->GetPort()));
    }
}

void MerrowReminderMonitor::StopSyncServer() {
    mSyncServer->StopSyncServer();
}

bool MerrowReminderMonitor::IsSyncServerRunning() const {
    return mSyncServer->IsRunning();
}

std::uint16_t MerrowReminderMonitor::GetSyncServerPort() const {
    return mSyncServer->GetPort();
}

void MerrowReminderMonitor::SetLibraryAvailability(std::function<bool()> available) {
    mSyncServer->SetLibraryAvailability(std::move(available));
}

// ---- Apple events ----

OSErr MerrowReminderMonitor::QuitApplication(const AppleEvent*, AppleEvent*) {
    // The reply goes back when this returns: everything is written and the
    // port free by then.
    ShutDown();
    MacFramework::Application::QuitApplication();
    return noErr;
}

OSErr MerrowReminderMonitor::OpenDocuments(const AppleEvent* event, AppleEvent*) {
    AEDescList files{typeNull, nullptr};
    if (AEGetParamDesc(event, keyDirectObject, typeAEList, &files) != noErr) {
        return noErr;
    }
    SInt32 count = 0;
    AECountItems(&files, &count);
    std::vector<std::filesystem::path> paths;
    for (SInt32 i = 1; i <= count; ++i) {
        const AppleEventWrappers::Desc item(&files, i, typeFSRef);
        paths.push_back(FileSpecification(&item).AsPath());
    }
    AEDisposeDesc(&files);
    OSErr result = noErr;
    for (const std::filesystem::path& path : paths) {
        try {
            if (Document::GetDocumentForFile(FileSpecification(path).GetFSRef()) == nullptr) {
                OpenDocumentFile(path);
            }
        } catch (const std::exception& error) {
            Log("Could not open \"" + EscapedForLog(path.string()) +
                "\": " + EscapedForLog(error.what()));
            result = errAEEventFailed;
        }
    }
    return result;
}

std::vector<Document*> MerrowReminderMonitor::GetWindowlessDocuments() {
    std::vector<Document*> documents;
    for (Document* document : Document::GetOpenDocuments()) {
        if (document->GetWindow() == nullptr) {
            documents.push_back(document);
        }
    }
    return documents;
}
