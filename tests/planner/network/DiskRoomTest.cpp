// The room the phone sync server takes on the person's disk, on small file
// systems of a fixed size (each a tmpfs mounted in a mount namespace of the
// test's own, which no other process sees), with curl as the phone's side:
// bodies taken or refused by the room on the disk when they come, backups
// bounded by room and by count per address, and a disk that fills during
// the work answered 503 in words.
#include "Support/NetworkNamespace.h"
#include "planner/network/ServerFixture.h"

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace {

constexpr std::size_t kKB = 1024;
constexpr std::size_t kMB = 1024 * kKB;

// A document as the phone sends one: a SQLite header, then the size's
// worth of the letter.
std::string Document(std::size_t size, char letter) {
    std::string bytes = std::string("SQLite format 3\0", 16) + std::string(84, 'h');
    bytes.resize(size, letter);
    return bytes;
}

class DiskRoom : public ServerFixture {
protected:
    void TearDown() override {
        StopServer();
        for (const std::filesystem::path& folder : mMounts) {
            ::umount2(folder.c_str(), MNT_DETACH);
        }
        ServerFixture::TearDown();
    }

    // A file system of the size at the folder.
    void Mount(const std::filesystem::path& folder, std::size_t bytes) {
        std::filesystem::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes);
        ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()), 0)
            << std::strerror(errno);
        mMounts.push_back(folder);
        mEmpty[folder] = FreeBytes(folder);
    }
    static std::size_t FreeBytes(const std::filesystem::path& folder) {
        struct statvfs status {};
        EXPECT_EQ(::statvfs(folder.c_str(), &status), 0);
        return static_cast<std::size_t>(status.f_bavail) * status.f_frsize;
    }
    // Fills the folder's disk with a file of the test's until about free
    // bytes are left, once the files of the requests answered are gone (a
    // body's file goes back to the system moments after its answer).
    void LeaveFree(const std::filesystem::path& folder, std::size_t free) {
        const std::filesystem::path filler = folder / "filler";
        std::filesystem::remove(filler);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (FreeBytes(folder) < mEmpty[folder] && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::size_t now = FreeBytes(folder);
        ASSERT_EQ(now, mEmpty[folder]);
        ASSERT_GE(now, free);
        std::ofstream(filler, std::ios::binary) << std::string(now - free, 'f');
    }
    // Posts the bytes with curl from the local address given; the reply.
    std::string Upload(const std::string& path, const std::string& bytes,
                       const std::string& from = "127.0.0.1") {
        Write("upload", bytes);
        return Curl("--interface " + from + " --data-binary @" + PathOf("upload").string(), path);
    }
    static std::string Status(const std::string& reply) {
        return reply.substr(0, reply.find("\r\n"));
    }
    // A refusal for want of room: 503, told to come again in a minute, in
    // words that begin as given.
    static void ExpectNoRoom(const std::string& reply, const std::string& words) {
        EXPECT_EQ(Status(reply), "HTTP/1.0 503 Service Unavailable") << reply;
        EXPECT_NE(reply.find("\r\nRetry-After: 60\r\n"), std::string::npos) << reply;
        EXPECT_NE(reply.find("\r\n\r\n" + words), std::string::npos) << reply;
    }

    std::vector<std::filesystem::path> mMounts;
    // The free space of each mounted disk when it was empty.
    std::map<std::filesystem::path, std::size_t> mEmpty;
};

} // namespace

// A table of the free space on the temporary folder's disk when the server
// starts and later, and the uploads the phone sends at each: each is taken
// or refused by the room there is when it comes (the free space less a
// quarter of it, at least the margin), never by what there was at start.
TEST_F(DiskRoom, DISABLED_UploadsAreTakenByTheRoomWhenTheyCome) {
    const std::filesystem::path disk = PathOf("disk");
    Mount(disk, 16 * kMB);
    const std::filesystem::path temporary = disk / "tmp";
    ScopedEnvironment temporaryFolder("TMPDIR", temporary.c_str());
    http::server::server_limits limits;
    limits.disk_margin = 2 * kMB;
    struct Step {
        std::size_t free;
        std::size_t upload;
        bool taken;
        // The temporary folder is removed before the upload.
        bool folderGone = false;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"under the margin at start, then room made",
         {{1500 * kKB, 15 * kKB, false}, {12 * kMB, 15 * kKB, true}}},
        {"a little room at start, then more",
         {{4 * kMB, 3 * kMB, false}, {4 * kMB, 1 * kMB, true}, {12 * kMB, 3 * kMB, true}}},
        {"room at start, the disk filled later",
         {{12 * kMB, 3 * kMB, true}, {3 * kMB, 2 * kMB, false}, {3 * kMB, 15 * kKB, true}}},
        {"the temporary folder removed while running", {{12 * kMB, 1 * kMB, true, true}}},
    };
    std::string table = "free at start | free now | upload | answer\n";
    std::string words;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::create_directories(temporary);
        mDelegate->received.clear();
        std::vector<std::string> taken;
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            const Step& step = row.steps[i];
            SCOPED_TRACE(i);
            LeaveFree(disk, step.free);
            const std::size_t freeNow = FreeBytes(disk);
            if (i == 0) {
                StartServer(limits);
            }
            if (step.folderGone) {
                std::filesystem::remove_all(temporary);
            }
            LogLines log;
            const std::string document = Document(step.upload, static_cast<char>('a' + i));
            const std::string reply = Upload("/open/", document);
            if (step.taken) {
                EXPECT_EQ(reply, TextReply("200 OK", "")) << reply;
                taken.push_back(document);
            } else {
                ExpectNoRoom(reply, "The computer has no room for the document just now: ");
                EXPECT_NE(reply.find("Free some space on the computer's disk, then sync again."),
                          std::string::npos)
                    << reply;
                EXPECT_NE(log.Text().find("was answered 503: its body of " +
                                          std::to_string(step.upload) + " bytes does not fit"),
                          std::string::npos)
                    << log.Text();
            }
            if (!step.taken) {
                words += reply.substr(reply.find("\r\n\r\n") + 4) + "\n";
            }
            table += std::string(i == 0 ? http::server::size_in_words(freeNow) : "") + " | " +
                     http::server::size_in_words(freeNow) + " | " +
                     http::server::size_in_words(step.upload) + " | " + Status(reply) +
                     (step.folderGone ? " (folder removed first)" : "") + "\n";
        }
        EXPECT_EQ(mDelegate->Received(), taken);
        StopServer();
    }
    std::printf("%s%s", table.c_str(), words.c_str());
}

// Four peers posting whole backups again and again: each address keeps its
// newest few, and the backups never leave less free on the data disk than
// the margin; what finds no room is refused in words, and taken again once
// the person makes room. The phone's own backups and a file of the
// person's in the folder stay.
TEST_F(DiskRoom, DISABLED_BackupsAreBoundedByRoomAndByCountPerAddress) {
    const std::filesystem::path disk = PathOf("data-disk");
    Mount(disk, 8 * kMB);
    ScopedEnvironment data("XDG_DATA_HOME", disk.c_str());
    http::server::server_limits limits;
    limits.disk_margin = 1 * kMB;
    limits.max_backups_per_address = 3;
    const std::filesystem::path backups = disk / "Merrow" / "Backups";
    std::filesystem::create_directories(backups);
    Write("data-disk/Merrow/Backups/mine.mwsql", "the person's own");
    StartServer(limits);
    LogLines log;

    // The phone backs up five times: its three newest stay, and the log
    // says which went.
    std::string newest;
    for (int i = 0; i < 5; ++i) {
        const std::string reply =
            Upload("/backups/", Document(256 * kKB, static_cast<char>('0' + i)));
        ASSERT_EQ(Status(reply), "HTTP/1.0 201 Created") << reply;
        std::smatch location;
        ASSERT_TRUE(std::regex_search(reply, location, std::regex("Location: http://[^/]*(\\S*)")));
        newest = location[1].str();
    }
    // (Backups made within one second take the next free seconds' names,
    // so names say little here: their contents do.)
    std::set<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(backups)) {
        if (entry.path().filename() != "mine.mwsql" && entry.is_regular_file()) {
            kept.insert(Read(entry.path()));
        }
    }
    EXPECT_EQ(kept, (std::set<std::string>{Document(256 * kKB, '2'), Document(256 * kKB, '3'),
                                           Document(256 * kKB, '4')}));
    EXPECT_EQ(Get(newest), FileReply(Document(256 * kKB, '4')));
    const std::string said = log.Text();
    EXPECT_NE(said.find("Phone sync: removed the backup "), std::string::npos) << said;

    // Four other addresses post 1 MB backups, round after round.
    const char* const peers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    std::size_t refused = 0;
    for (int round = 0; round < 4; ++round) {
        for (const char* peer : peers) {
            SCOPED_TRACE(peer);
            const std::string reply =
                Upload("/backups/" + std::string(peer) + "/", Document(1 * kMB, 'p'), peer);
            if (Status(reply) != "HTTP/1.0 201 Created") {
                ExpectNoRoom(reply, "The computer has no room for the backup just now: ");
                ++refused;
            }
            EXPECT_GE(FreeBytes(disk), limits.disk_margin);
        }
    }
    EXPECT_GT(refused, 0u);
    for (const char* peer : peers) {
        std::size_t kept = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(backups / peer)) {
            ++kept;
        }
        EXPECT_LE(kept, 3u) << peer;
    }
    EXPECT_EQ(Get(newest), FileReply(Document(256 * kKB, '4')));
    EXPECT_EQ(Read(backups / "mine.mwsql"), "the person's own");

    // The person removes one peer's backups: the next is taken.
    std::filesystem::remove_all(backups / peers[0]);
    EXPECT_EQ(Status(Upload("/backups/", Document(1 * kMB, 'n'), peers[0])),
              "HTTP/1.0 201 Created");
}

// A body that fits when it comes, but whose disk is full by the time the
// merge writes its copy: 503 in words, told to come again, as a body
// refused for room is; the next, smaller one is merged.
TEST_F(DiskRoom, DISABLED_ADiskFullDuringTheMergeIsAnsweredAsNoRoom) {
    const std::filesystem::path disk = PathOf("disk");
    Mount(disk, 8 * kMB);
    ScopedEnvironment temporaryFolder("TMPDIR", disk.c_str());
    http::server::server_limits limits;
    // Only the quarter of the free space is left: the body's file and the
    // merge's copy of it cannot both fit.
    limits.disk_margin = 0;
    mDelegate->documents[7] = {"Plans", "plans"};
    StartServer(limits);
    LogLines log;
    const std::string large = Document(FreeBytes(disk) * 6 / 10, 'L');
    ExpectNoRoom(Upload("/open/7", large),
                 "The computer's disk is full just now. Free some space on it, then try again.");
    EXPECT_NE(log.Text().find("POST /open/7 failed: "), std::string::npos) << log.Text();
    EXPECT_EQ(Listing(disk), "");
    const std::string small = Document(FreeBytes(disk) * 3 / 10, 'S');
    EXPECT_EQ(Upload("/open/7", small), FileReply(small + "plans"));
}

TEST(DiskRoomNamespace, RunsOnSmallFileSystemsOfItsOwn) {
    if (!CanMountInNamespace()) {
        GTEST_SKIP() << "no mount namespace with a tmpfs can be made here (unshare -rm or mount "
                        "is missing, or user namespaces are barred)";
    }
    for (const char* test : {"DiskRoom.DISABLED_UploadsAreTakenByTheRoomWhenTheyCome",
                             "DiskRoom.DISABLED_BackupsAreBoundedByRoomAndByCountPerAddress",
                             "DiskRoom.DISABLED_ADiskFullDuringTheMergeIsAnsweredAsNoRoom"}) {
        SCOPED_TRACE(test);
        EXPECT_EQ(RunTestInMountNamespace(test), 0);
    }
}
