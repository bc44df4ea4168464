// Open files, safe saving (the fault-injection runs are with the file
// streams) and folder listings, over real files.
#include "Platform/OpenFileHandle.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemIterator.h"
#include "Platform/FileType.h"
#include "Platform/SaveFileSafely.h"
#include "Support/CodeOf.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <CoreServices/FilesFaultInjection.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using MacFramework::String;
using VantPlatform::FileSpecification;
using VantPlatform::FileType;
using VantPlatform::OpenFileHandle;
using VantPlatform::SaveFileSafely;

namespace {

class OpenFiles : public ScratchFolder {
protected:
    void WriteThrough(const FileSpecification& file, const std::string& text) {
        OpenFileHandle handle(file, fsRdWrPerm);
        handle.Write(text.data(), static_cast<std::uint32_t>(text.size()));
        handle.SetEOF(static_cast<std::int64_t>(text.size()));
        handle.Flush();
    }
};

} // namespace

TEST_F(OpenFiles, ReadsAtTheEndOfTheFile) {
    Write("data", std::string(110, 'd'));
    OpenFileHandle file(PathOf("data"), fsRdWrPerm);
    EXPECT_EQ(file.GetEOF(), 110);
    file.SetPosition(-10, fsFromLEOF);
    char buffer[100];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 10u);
    file.SetPosition(100, fsFromStart);
    EXPECT_EQ(CodeOf([&] { file.ReadExactly(buffer, sizeof buffer); }), -39);
    file.SetPosition(0, fsFromStart);
    file.ReadExactly(buffer, sizeof buffer);
    EXPECT_EQ(file.GetPosition(), 100);
    file.SetEOF(5);
    EXPECT_EQ(file.GetEOF(), 5);
    EXPECT_EQ(CodeOf([&] { OpenFileHandle(PathOf("missing"), fsRdWrPerm); }), -43);
}

bool IsHiddenTemporary(const String& name) {
    const std::string text = name.to_utf8();
    return text.size() > 7 && text[0] == '.' && text.ends_with(".saving");
}

TEST_F(OpenFiles, SavingANewDocumentGoesThroughATemporary) {
    {
        SaveFileSafely save(FileSpecification(mFolder), String::UTF8("Plan.mwd"),
                            FileType::MerrowDocument());
        EXPECT_FALSE(save.IsReplacing());
        EXPECT_TRUE(IsHiddenTemporary(save.GetNewFile().GetName()));
        WriteThrough(save.GetNewFile(), "new");
        EXPECT_FALSE(std::filesystem::exists(PathOf("Plan.mwd"))); // the name waits for success
        EXPECT_EQ(save.SaveWasSuccessful().GetName(), String::UTF8("Plan.mwd"));
    }
    EXPECT_EQ(Listing(), "Plan.mwd");
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "new");

    // A writer that throws leaves nothing behind.
    try {
        SaveFileSafely save(FileSpecification(mFolder), String::UTF8("Other.mwd"),
                            FileType::MerrowDocument());
        WriteThrough(save.GetNewFile(), "half");
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Listing(), "Plan.mwd");
}

TEST_F(OpenFiles, SavingOverADocumentReplacesItOnce) {
    Write("Plan.mwd", "old");
    Write("Plan-1.mwd", "stale from a crash");
    ::chmod(PathOf("Plan.mwd").c_str(), 0640);
    FileSpecification target(PathOf("Plan.mwd"));
    {
        SaveFileSafely save(target, FileType::MerrowDocument());
        EXPECT_TRUE(save.IsReplacing());
        EXPECT_TRUE(IsHiddenTemporary(save.GetNewFile().GetName()));
        WriteThrough(save.GetNewFile(), "new");
        EXPECT_EQ(Read(PathOf("Plan.mwd")), "old"); // untouched until success
        const FileSpecification saved = save.SaveWasSuccessful();
        EXPECT_EQ(saved.GetName(), String::UTF8("Plan.mwd"));
        save.Close(); // and again on destruction: nothing more happens
    }
    EXPECT_EQ(Listing(), "Plan-1.mwd Plan.mwd");
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "new");
    EXPECT_EQ(Read(PathOf("Plan-1.mwd")), "stale from a crash");
    struct stat status {};
    ASSERT_EQ(::stat(PathOf("Plan.mwd").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u); // the old file's mode

    // Saving into the folder under a taken name replaces it the same way.
    {
        SaveFileSafely save(FileSpecification(mFolder), String::UTF8("Plan.mwd"),
                            FileType::MerrowDocument());
        EXPECT_TRUE(save.IsReplacing());
        WriteThrough(save.GetNewFile(), "newer");
        save.SaveWasSuccessful();
    }
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "newer");
    EXPECT_EQ(Listing(), "Plan-1.mwd Plan.mwd");

    // Abandoned: the target stays, the new file goes.
    {
        SaveFileSafely save(target, FileType::MerrowDocument());
        WriteThrough(save.GetNewFile(), "abandoned");
    }
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "newer");
    EXPECT_EQ(Listing(), "Plan-1.mwd Plan.mwd");
}

namespace {

constexpr int kCrashed = 86;

// Makes the file look an hour old, as a temporary a crash left long ago.
void MakeOld(const std::filesystem::path& file) {
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::hours(1));
}

// Runs the save in a child process that the nth file change ends at once,
// as a crash would there; the child's exit status (kCrashed when it crashed).
int SaveCrashingAt(UInt32 n, const std::function<void()>& save) {
    const pid_t child = ::fork();
    if (child == 0) {
        SystemFiles::CrashAtNthFileChange(n, kCrashed);
        try {
            save();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(OpenFiles, SavesInterruptedByCrashesNeverBlockTheNextSave) {
    Write("Plan.mwd", "old");
    Write("Plan-2.mwd", "the user's own");
    const std::string document(3000, 'n');
    const auto save = [&] {
        SaveFileSafely save(FileSpecification(PathOf("Plan.mwd")), FileType::MerrowDocument());
        WriteThrough(save.GetNewFile(), document);
        save.SaveWasSuccessful();
    };
    // Crash at every change of the save, many times over.
    SystemFiles::FailNthFileChange(0, noErr);
    save();
    const UInt32 changes = SystemFiles::CountedFileChanges();
    int crashes = 0;
    for (int round = 0; round < 15; ++round) {
        for (UInt32 n = 1; n <= changes; ++n) {
            crashes += SaveCrashingAt(n, save) == kCrashed;
            const std::string text = Read(PathOf("Plan.mwd"));
            ASSERT_TRUE(text == document) << "after a crash at change " << n;
        }
    }
    EXPECT_EQ(crashes, 15 * static_cast<int>(changes));
    std::vector<std::filesystem::path> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
        if (IsHiddenTemporary(String::UTF8(entry.path().filename().string()))) {
            leftovers.push_back(entry.path());
        }
    }
    ASSERT_GE(leftovers.size(), 15u);
    // A save still runs beside them, succeeds and removes them, since no
    // process holds them any more and they are not new; so is the temporary
    // of another document whose first save crashed. A link and the user's
    // own files stay.
    for (const std::filesystem::path& leftover : leftovers) {
        MakeOld(leftover);
    }
    const std::filesystem::path link = PathOf(".Plan.mwd.0000000000000000000000ff.saving");
    std::filesystem::create_symlink(PathOf("Plan-2.mwd"), link);
    MakeOld(Write(".Other.mwd.0123abcd0123456789abcdef.saving", "crashed first save"));
    save();
    EXPECT_EQ(Read(PathOf("Plan.mwd")), document);
    std::vector<std::string> kept = {link.filename().string(), "Plan-2.mwd", "Plan.mwd"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Listing(), kept[0] + " " + kept[1] + " " + kept[2]);
    EXPECT_EQ(Read(PathOf("Plan-2.mwd")), "the user's own");
}

// A save's temporary is held while its save runs, in whatever process: a
// save beside it and an opening's tidying up leave the temporary of a save
// still running, remove the one a killed save left (with the journal SQLite
// kept beside it) once it is not new, and leave the user's look-alike
// items.
TEST_F(OpenFiles, OnlyTemporariesThatNoSaveHoldsAreRemoved) {
    Write("Plan.mwd", "old");
    // A save in a child process that has made its temporary and is writing
    // it; the temporary's name.
    const auto startSave = [this](pid_t& child) {
        int ready[2] = {-1, -1};
        EXPECT_EQ(::pipe(ready), 0);
        child = ::fork();
        if (child == 0) {
            try {
                SaveFileSafely save(FileSpecification(PathOf("Plan.mwd")),
                                    FileType::MerrowDocument());
                WriteThrough(save.GetNewFile(), "half");
                const std::string name = save.GetNewFile().GetName().to_utf8();
                std::ofstream(PathOf(name + "-journal")) << "journal";
                if (::write(ready[1], name.data(), name.size()) !=
                    static_cast<ssize_t>(name.size())) {
                    ::_exit(1);
                }
                ::pause();
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(ready[1]);
        char buffer[256] = {};
        const ssize_t length = ::read(ready[0], buffer, sizeof buffer);
        ::close(ready[0]);
        return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    };
    pid_t running = 0;
    const std::string held = startSave(running);
    pid_t killed = 0;
    const std::string left = startSave(killed);
    ASSERT_FALSE(held.empty());
    ASSERT_FALSE(left.empty());
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    std::vector<std::string> users = {".Plan.mwd.saving",
                                      ".Plan.mwd.0123.saving",
                                      "Plan.mwd.0123abcd0123456789abcdef.saving",
                                      ".Plan.mwd.0123ABCD0123456789ABCDEF.saving",
                                      ".Plan.mwd.0123abcd0123456789abcdef.saving.txt",
                                      ".Plan.mwd.0123abcd0123456789abcdef.saving-notes"};
    for (const std::string& name : users) {
        Write(name, "the user's");
    }
    std::filesystem::create_directory(PathOf(".Plan.mwd.0123abcd0123456789abcdee.saving"));
    users.push_back(".Plan.mwd.0123abcd0123456789abcdee.saving");
    const auto listing = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names) {
            text += (text.empty() ? "" : " ") + name;
        }
        return text;
    };

    const auto save = [this](const char* data) {
        SaveFileSafely save(FileSpecification(PathOf("Plan.mwd")), FileType::MerrowDocument());
        WriteThrough(save.GetNewFile(), data);
        save.SaveWasSuccessful();
    };
    // Just left, it may be a save's that is not held yet: it stays.
    save("new");
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "new");
    std::vector<std::string> expected = users;
    expected.insert(expected.end(), {"Plan.mwd", held, held + "-journal", left, left + "-journal"});
    EXPECT_EQ(Listing(), listing(expected));

    MakeOld(PathOf(held));
    MakeOld(PathOf(left));
    save("newer");
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "newer");
    expected = users;
    expected.insert(expected.end(), {"Plan.mwd", held, held + "-journal"});
    EXPECT_EQ(Listing(), listing(expected));
    SaveFileSafely::RemoveStaleTemporariesIn(FileSpecification(mFolder));
    EXPECT_EQ(Listing(), listing(expected));

    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    SaveFileSafely::RemoveStaleTemporariesIn(FileSpecification(mFolder));
    expected = users;
    expected.push_back("Plan.mwd");
    EXPECT_EQ(Listing(), listing(expected));
}

// Many processes save into one folder at once, each its own document, over
// and over: the first save of each makes the document, the others replace
// it, and every other process writes its document through a save nested in
// the save's new file, as exporting does. One save's sweep of left
// temporaries never takes another's, at any step of its making or its
// hand-over, so every save succeeds, every document holds its last data and
// no temporary is left.
TEST_F(OpenFiles, SavesOfManyProcessesIntoOneFolderAtOnceAllSucceed) {
    constexpr int kProcesses = 24;
    constexpr int kSaves = 20;
    const auto data = [](int process, int save) {
        return "document " + std::to_string(process) + ", save " + std::to_string(save);
    };
    const auto name = [](int process) { return "Plan " + std::to_string(process) + ".mwd"; };
    // Each child waits until all are there, then saves; the first failure
    // goes to the parent through the pipe, as its code.
    int start[2] = {-1, -1};
    int failures[2] = {-1, -1};
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(failures), 0);
    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char go = 0;
            if (::read(start[0], &go, 1) != 0) {
                ::_exit(2);
            }
            const FileSpecification folder(mFolder);
            for (int save = 0; save < kSaves; ++save) {
                try {
                    const String document = String::UTF8(name(process));
                    SaveFileSafely outer(folder, document, FileType::MerrowDocument());
                    if (process % 2 == 0) {
                        WriteThrough(outer.GetNewFile(), data(process, save));
                    } else {
                        SaveFileSafely inner(outer.GetNewFile(), FileType::MerrowDocument());
                        WriteThrough(inner.GetNewFile(), data(process, save));
                        inner.SaveWasSuccessful();
                    }
                    outer.SaveWasSuccessful();
                } catch (const ErrorCodeException& error) {
                    const std::string report = name(process) + " save " + std::to_string(save) +
                                               ": " + std::to_string(error.GetErrorCode()) + "\n";
                    [[maybe_unused]] const ssize_t written =
                        ::write(failures[1], report.data(), report.size());
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(failures[1]);
    ::close(start[1]); // all go
    int succeeded = 0;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        succeeded += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string reports;
    char buffer[256];
    for (ssize_t got; (got = ::read(failures[0], buffer, sizeof buffer)) > 0;) {
        reports.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(failures[0]);
    EXPECT_EQ(succeeded, kProcesses) << reports;
    std::vector<std::string> documents;
    for (int process = 0; process < kProcesses; ++process) {
        EXPECT_EQ(Read(PathOf(name(process))), data(process, kSaves - 1)) << name(process);
        documents.push_back(name(process));
    }
    std::sort(documents.begin(), documents.end());
    std::string expected;
    for (const std::string& document : documents) {
        expected += (expected.empty() ? "" : " ") + document;
    }
    EXPECT_EQ(Listing(), expected);
}

TEST_F(OpenFiles, AFirstSaveInterruptedAtEveryStepLeavesNoDocumentOrTheWholeOne) {
    const std::string document(3000, 'n');
    const auto save = [&] {
        SaveFileSafely save(FileSpecification(mFolder), String::UTF8("Plan.mwd"),
                            FileType::MerrowDocument());
        WriteThrough(save.GetNewFile(), document);
        save.SaveWasSuccessful();
    };
    SystemFiles::FailNthFileChange(0, noErr);
    save();
    const UInt32 changes = SystemFiles::CountedFileChanges();
    for (UInt32 n = 1; n <= changes; ++n) {
        SCOPED_TRACE("crash at change " + std::to_string(n));
        std::filesystem::remove(PathOf("Plan.mwd"));
        EXPECT_EQ(SaveCrashingAt(n, save), kCrashed);
        if (std::filesystem::exists(PathOf("Plan.mwd"))) {
            EXPECT_EQ(Read(PathOf("Plan.mwd")), document);
        }
    }
}

// A FIFO, a device, a socket or a link loop is answered at once, as a
// document or as an alias's target; none blocks the open.
TEST_F(OpenFiles, SpecialFilesAreRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, PathOf("socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_symlink(PathOf("loop-b"), PathOf("loop-a"));
    std::filesystem::create_symlink(PathOf("loop-a"), PathOf("loop-b"));
    Write("file", "x");
    struct Case {
        const char* name;
        std::filesystem::path path;
    };
    const Case cases[] = {
        {"FIFO", PathOf("fifo")},
        {"device", "/dev/zero"},
        {"socket", PathOf("socket")},
        {"link loop", PathOf("loop-a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(CodeOf([&] { OpenFileHandle(c.path, fsRdPerm); }), 0);
        // An alias made to a file whose place the special item then took.
        FileSpecification file(PathOf("file"));
        AliasHandle alias = file.CreateAlias();
        std::filesystem::remove(PathOf("file"));
        std::filesystem::create_symlink(c.path, PathOf("file"));
        bool updated = false;
        EXPECT_NE(CodeOf([&] {
                      FileSpecification resolved(alias, updated,
                                                 FileSpecification::kNoUserInterface);
                  }),
                  0);
        DisposeHandle(reinterpret_cast<Handle>(alias));
        std::filesystem::remove(PathOf("file"));
        Write("file", "x");
    }
    ::close(socket);
}

// The name stored in an alias must be one valid UTF-8 name in a folder; an
// alias whose target is present and right but whose stored name is not is
// damaged, so it does not resolve. A different, valid name still resolves.
TEST_F(OpenFiles, AliasesWithABadStoredNameDoNotResolve) {
    Write("file", "x");
    struct Case {
        const char* label;
        std::string name;
        bool resolves;
    };
    const Case cases[] = {
        {"another valid name", "Plan \xC3\xA9t\xC3\xA9.mwd", true},
        {"empty", "", false},
        {"dot", ".", false},
        {"dot dot", "..", false},
        {"climbing path", "../../x", false},
        {"slash", "a/b", false},
        {"NUL", std::string("a\0b", 3), false},
        {"overlong slash", "\xC0\xAF", false},
        {"stray byte", "x\xFFy", false},
        {"cut-off character", "x\xE2\x82", false},
        {"surrogate", "\xED\xA0\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AliasHandle alias = FileSpecification(PathOf("file")).CreateAlias();
        // The name is the record's last text: a 2-byte big-endian length
        // and its bytes, here "file", followed by the 8-byte birth time.
        const auto handle = reinterpret_cast<Handle>(alias);
        const auto size = static_cast<std::size_t>(GetHandleSize(handle));
        const std::size_t kept = size - 8 - 2 - 4;
        std::string bytes(*handle, kept);
        bytes += static_cast<char>(c.name.size() >> 8);
        bytes += static_cast<char>(c.name.size() & 0xFF);
        bytes += c.name;
        bytes.append(*handle + size - 8, 8);
        SetHandleSize(handle, static_cast<Size>(bytes.size()));
        std::memcpy(*handle, bytes.data(), bytes.size());

        bool updated = false;
        const OSStatus code = CodeOf([&] {
            FileSpecification resolved(alias, updated, FileSpecification::kNoUserInterface);
        });
        if (c.resolves) {
            EXPECT_EQ(code, 0);
        } else {
            EXPECT_EQ(code, -43);
        }
        DisposeHandle(handle);
    }
}

TEST_F(OpenFiles, FolderListingsInBatches) {
    for (int i = 0; i < 25; ++i) {
        Write("item" + std::to_string(100 + i), "");
    }
    std::filesystem::create_symlink(PathOf("item100"), PathOf("link"));
    const FileSpecification folder(mFolder);
    MacFramework::FileSystemIterator items(&folder.GetFSRef(), 0);
    int count = 0;
    int aliases = 0;
    while (items.Next()) {
        ++count;
        FInfo finder;
        std::memcpy(&finder, items.GetCatalogInfo().finderInfo, sizeof finder);
        if (finder.fdFlags & kIsAlias) {
            ++aliases;
            EXPECT_EQ(items.ResolveAliasFile(1), noErr);
            EXPECT_EQ(FileSpecification(items.GetRef()), FileSpecification(PathOf("item100")));
        } else {
            EXPECT_EQ(items.ResolveAliasFile(1), noErr); // nothing to resolve
        }
    }
    EXPECT_EQ(count, 26);
    EXPECT_EQ(aliases, 1);
    EXPECT_FALSE(items.Next());
}
