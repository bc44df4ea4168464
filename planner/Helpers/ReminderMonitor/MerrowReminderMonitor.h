// The reminder monitor: a program without menu bar or document windows that
// keeps reminders and the phone sync server working while the application
// is closed. It opens every favourite without a window with its reminders
// on, runs the phone sync server from the application's settings, and when
// the application asks it to quit, saves and closes what it holds before it
// answers, so that the application never finds a favourite or the port
// still in use. It marks no favourite as open while it runs (a person may
// open one for changes on another computer or login meanwhile): it takes a
// favourite's lock only to save it at quit, and then only when nobody
// changed the file since the monitor read it.
#pragma once

#include "Interface/Application/Application.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace MacFramework {
class Document;
}

namespace Vantrell::Merrow {
class PhoneSyncControl;
}

namespace VantPlatform {
class FileType;
}

class MerrowDocument;

// The text as the monitor writes it to its log or its messages: control
// characters (C0, DEL and the C1 range, which a terminal would act on) and
// bytes that are not UTF-8 written as escapes ("\n", "\x1b", "\u009b"),
// and a backslash doubled, so that a file name never moves the cursor or
// forges a line.
std::string EscapedForLog(std::string_view text);

class MerrowReminderMonitor : public MacFramework::Application {
public:
    MerrowReminderMonitor();
    ~MerrowReminderMonitor() override;

    // Opens the favourites; false only when the framework's Initialize
    // fails.
    bool Initialize() override;
    // Starts the server, runs the event loop, then shuts down (when the
    // quit event has not done so already).
    void Run() override;

    // Stops any server and starts one from the current settings.
    void RestartSyncServer();
    void StopSyncServer();
    bool IsSyncServerRunning() const;
    // The port the server listens on; 0 when none runs.
    std::uint16_t GetSyncServerPort() const;

    // Opens a document file without a window and turns its reminders on.
    // A file that cannot be read is closed at once, never saved, and the
    // failure thrown.
    MerrowDocument& OpenDocumentFile(const std::filesystem::path& path);

    // Stops the server, saves every modified document (a document without
    // a file, as the phone sends, into a new file in the Documents folder
    // that becomes a favourite), closes them all and saves the user
    // preferences. A failing save is logged and the document closed
    // unsaved; the others go on. Done once.
    void ShutDown();
    // 0, or 1 once a save failed at shut-down.
    int GetExitStatus() const { return mExitStatus; }

    // Tests say whether the database library the server needs is there.
    void SetLibraryAvailability(std::function<bool()> available);

    // Shuts down before the reply goes back, then ends the loop.
    OSErr QuitApplication(const AppleEvent* event, AppleEvent* reply) override;
    // Opens the files windowless with reminders on; a file already open is
    // left as it is.
    OSErr OpenDocuments(const AppleEvent* event, AppleEvent* reply) override;

protected:
    // Every open document: the monitor shows none in a window.
    std::vector<MacFramework::Document*> GetWindowlessDocuments() override;

private:
    void OpenFavourites();
    void SaveReceivedDocument(MacFramework::Document& document);
    // Saves the document as a new file of the name in the folder (the
    // Documents folder for none), and makes it a favourite.
    void SaveAside(MacFramework::Document& document, const std::filesystem::path& folder,
                   const std::string& name, const VantPlatform::FileType& type);
    // Whether the document's file already holds what a save would write.
    static bool FileHoldsContent(MacFramework::Document& document);

    // The file as it was read: what must still stand there for a save at
    // quit to write over it.
    struct FileStamp {
        std::uintmax_t mSize = 0;
        std::filesystem::file_time_type mModified{};
        bool mExists = false;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::filesystem::path& path);
    // Saves a favourite at quit: into its file when nobody holds it or
    // changed it since it was read, else what the phone brought into a file
    // of its own; what only the reminders changed is then left.
    void SaveFavourite(MerrowDocument& document);
    std::unique_ptr<Vantrell::Merrow::PhoneSyncControl> mSyncServer;
    // By file: a document closed and opened again (by the conduit) is read
    // again.
    std::map<std::filesystem::path, FileStamp> mReadStamps;
    bool mShutDown = false;
    int mExitStatus = 0;
};
