// The phone sync protocol over real sockets and curl: backups stored,
// listed and restored; paths that would leave the backup folder; the open
// documents listed, fetched, merged and created.
#include "planner/network/ServerFixture.h"

#include "Platform/DebugDestination.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <regex>

namespace {

const std::string kRelative =
    ServerFixture::TextReply("400 Bad Request", "The request URI cannot be relative.");
const std::string kMalformed =
    ServerFixture::TextReply("400 Bad Request", "The request URI was malformed.");
const std::string kUnexpectedMethod =
    ServerFixture::TextReply("400 Bad Request", "The request URI used an unexpected method.");
const std::string kNoDocument =
    ServerFixture::TextReply("404 Not Found", "Could not find the requested document.");
const std::string kNotADocument =
    ServerFixture::TextReply("400 Bad Request", "The file sent is not a Merrow SQLite document.");
// The 100 bytes of a SQLite file's header, before the test's own bytes: the
// start of a document as the phone sends one.
const std::string kHeader = std::string("SQLite format 3\0", 16) + std::string(84, 'h');

class PhoneProtocol : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        StartServer();
    }
    std::string TemporaryListing() const { return Listing(PathOf("tmp")); }
};

} // namespace

TEST_F(PhoneProtocol, BackupsAreStoredListedAndRestored) {
    // Before any backup the folder does not exist: an empty listing, not
    // an error naming a local path.
    const std::string empty = Get("/backups/");
    EXPECT_EQ(empty.substr(0, 17), "HTTP/1.0 200 OK\r\n");
    EXPECT_NE(empty.find("<directory/>"), std::string::npos) << empty;
    EXPECT_EQ(empty.find(PathOf("data").string()), std::string::npos);
    Write("backup.mwsql", std::string("SQLite\0bytes", 12));
    const std::string posted =
        Curl("--data-binary @" + PathOf("backup.mwsql").string(), "/backups/phone/");
    const std::regex created("HTTP/1.0 201 Created\r\nLocation: "
                             "http://127.0.0.1:[0-9]+/backups/phone/"
                             "([0-9]{4}-[0-9]{2}-[0-9]{2}%20[0-9]{2}-[0-9]{2}-[0-9]{2})\\.mwsql"
                             "\r\n\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(posted, match, created)) << posted;
    std::string name = match[1].str();
    name.replace(name.find("%20"), 3, " ");
    EXPECT_EQ(Read(Backups() / "phone" / (name + ".mwsql")), std::string("SQLite\0bytes", 12));
    EXPECT_EQ(Listing(Backups() / "phone"), name + ".mwsql");
    // Its temporary, at the top of the backup folder, is gone.
    EXPECT_EQ(Listing(Backups()), "phone");
    struct stat status {};
    ASSERT_EQ(::stat((Backups() / "phone" / (name + ".mwsql")).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    EXPECT_EQ(Get("/backups/phone/" + match[1].str() + ".mwsql"),
              FileReply(std::string("SQLite\0bytes", 12)));
    Write("data/Merrow/Backups/phone/notes.MWSQL", "x");
    std::filesystem::create_directory(Backups() / "phone" / "older");
    const std::string listing = Get("/backups/phone/");
    EXPECT_NE(listing.find("Content-Type: application/xml\r\nContent-Length: "), std::string::npos);
    EXPECT_NE(listing.find("<file>"), std::string::npos);
    EXPECT_NE(listing.find("<name>" + name + "</name>"), std::string::npos);
    EXPECT_NE(listing.find("<path>/backups/phone/" + match[1].str() + ".mwsql</path>"),
              std::string::npos);
    EXPECT_NE(listing.find("<path>/backups/phone/older/</path>"), std::string::npos);
    EXPECT_EQ(listing.find("notes"), std::string::npos);
    EXPECT_EQ(TemporaryListing(), "");
}

// File names are bytes, but listings and request paths are UTF-8: an entry
// named otherwise is left out with a log line, and the rest is listed.
TEST_F(PhoneProtocol, BackupNamesThatAreNotUTF8AreLeftOutOfTheListing) {
    std::filesystem::create_directories(Backups() / "phone" / "\xFF\xC3old");
    Write("data/Merrow/Backups/phone/caf\xE9.mwsql", "latin-1");
    Write("data/Merrow/Backups/phone/caf\xC3\xA9.mwsql", "utf-8");
    Write("data/Merrow/Backups/phone/over\xC0\xAFlong.mwsql", "overlong");
    LogLines log;
    const std::string listing = Get("/backups/phone/");
    ASSERT_EQ(listing.substr(0, 17), "HTTP/1.0 200 OK\r\n") << listing;
    EXPECT_NE(listing.find("<name>caf\xC3\xA9</name>"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("old"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("long"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("caf\xE9"), std::string::npos) << listing;
    const std::string text = log.Text();
    for (const char* name : {"caf%E9.mwsql", "%FF%C3old", "over%C0%AFlong.mwsql"}) {
        EXPECT_NE(text.find(std::string(name) + ": its name is not UTF-8"), std::string::npos)
            << text;
    }
}

TEST_F(PhoneProtocol, TwoBackupsInOneSecondKeepBoth) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Post("/backups/", "copy" + std::to_string(i)).substr(0, 21),
                  "HTTP/1.0 201 Created\r");
    }
    std::set<std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(Backups())) {
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(),
                                     std::regex("[0-9-]{10} [0-9-]{8}\\.mwsql")))
            << entry.path();
        contents.insert(Read(entry.path()));
    }
    EXPECT_EQ(contents, (std::set<std::string>{"copy0", "copy1", "copy2"}));
}

TEST_F(PhoneProtocol, CurlTableOfMethodsAndHosts) {
    std::filesystem::create_directories(Backups());
    const struct {
        const char* options;
        const char* path;
        std::string expected;
    } rows[] = {
        {"-X PUT -H 'Content-Length: 0'", "/backups/", kUnexpectedMethod},
        {"-X PUT -H 'Content-Length: 0'", "/elsewhere",
         TextReply("400 Bad Request", "The request URI did not start with a recognized prefix.")},
        {"", "/backups",
         TextReply("400 Bad Request", "The request URI did not start with a recognized prefix.")},
        {"", "/backups/missing.mwsql",
         TextReply("403 Forbidden", "Only regular files can be restored.")},
        {"", "/backups/%zz", kMalformed},
        {"-H 'Host:'", "/backups/",
         "HTTP/1.0 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 70\r\n\r\n"
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<directory/>\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(Curl(row.options, row.path), row.expected);
    }
    // Without a Host header the location has an empty host.
    EXPECT_NE(Curl("-H 'Host:' --data-binary x", "/backups/").find("Location: http:///backups/"),
              std::string::npos);
    EXPECT_NE(Curl("-H 'Host: odd host' --data-binary x", "/backups/")
                  .find("Location: http://odd host/backups/"),
              std::string::npos);
}

TEST_F(PhoneProtocol, PathsThatWouldLeaveTheBackupFolderAreRefused) {
    Write("outside.mwsql", "sentinel");
    std::filesystem::create_directories(Backups() / "a");
    std::filesystem::create_directory_symlink(PathOf(""), Backups() / "out");
    std::filesystem::create_symlink(PathOf("outside.mwsql"), Backups() / "link.mwsql");
    const struct {
        const char* target;
        std::string expected;
    } rows[] = {
        {"/backups/../outside.mwsql", kRelative},
        {"/backups/%2e%2e/outside.mwsql", kRelative},
        {"/backups/..%2Foutside.mwsql", kRelative},
        {"/backups/a%2F..%2F..%2F/", kRelative},
        {"/backups//etc/", kRelative},
        {"/backups/a//b", kRelative},
        {"/backups/./a/", kRelative},
        {"/backups/a%5Cb", kRelative},
        {"/backups/a%00/", kMalformed},
        {"/backups/out/", kRelative},
        {"/backups/out/outside.mwsql", kRelative},
        {"/backups/link.mwsql", kRelative},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        EXPECT_EQ(Get(row.target), row.expected);
        const std::string posted = Post(row.target, "overwritten");
        EXPECT_TRUE(posted == row.expected || posted == kUnexpectedMethod) << posted;
    }
    EXPECT_EQ(Read(PathOf("outside.mwsql")), "sentinel");
    EXPECT_EQ(Listing(), "data outside.mwsql tmp");
    EXPECT_EQ(Listing(Backups()), "a link.mwsql out");
    EXPECT_EQ(Listing(Backups() / "a"), "");
}

TEST_F(PhoneProtocol, OpenDocumentsAreListedFetchedMergedAndCreated) {
    mDelegate->documents[7] = {"Home & Work", "document seven", false};
    mDelegate->documents[9] = {"(Unsaved)", "nine", false};
    const std::string listing = Get("/open/");
    EXPECT_NE(listing.find("<file>\n    <name>Home &amp; Work</name>\n    <path>/open/7</path>"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("<path>/open/9</path>"), std::string::npos);

    EXPECT_EQ(Get("/open/7"), FileReply("document seven"));
    EXPECT_EQ(Post("/open/9", kHeader + "phone+"), FileReply(kHeader + "phone+nine"));
    EXPECT_EQ(Post("/open/", kHeader + "new file"), TextReply("200 OK", ""));
    EXPECT_EQ(mDelegate->received, std::vector<std::string>{kHeader + "new file"});

    EXPECT_EQ(Get("/open/8"), kNoDocument);
    EXPECT_EQ(Get("/open").substr(0, 24), "HTTP/1.0 400 Bad Request");
    // Whatever is not a plain decimal identity names no document.
    for (const char* id : {"seven", "99999999999999999999", "+7", "0x7", "7e0", "-7", "%207"}) {
        EXPECT_EQ(Get(std::string("/open/") + id), kNoDocument) << id;
    }
    EXPECT_EQ(Exchange("PUT /open/7 HTTP/1.0\r\nContent-Length: 0\r\n\r\n"), kUnexpectedMethod);
    EXPECT_EQ(TemporaryListing(), "");
}

// A server that died while writing an upload leaves its temporary at the
// top of the backup folder: it is never listed or served, and the next
// server removes it at once, unless an upload still holds it (its lock) as
// it writes. A person's own files stay, named like a temporary in a folder
// below or at the top.
TEST_F(PhoneProtocol, TemporariesOfUnfinishedUploadsAreNeitherListedNorServedAndGoAway) {
    std::filesystem::create_directories(Backups() / "phone");
    Write("data/Merrow/Backups/mwtemp-1234.mwsql", "35 of 40 MB");
    const auto writing = Write("data/Merrow/Backups/mwtemp-5678.mwsql", "being written");
    Write("data/Merrow/Backups/mwtemp-notes.mwsql", "a person's");
    Write("data/Merrow/Backups/phone/mwtemp-1234.mwsql", "a person's");
    Write("data/Merrow/Backups/phone/2024-01-02 03-04-05.mwsql", "whole");
    const std::string listing = Get("/backups/");
    EXPECT_EQ(listing.find("mwtemp-1234"), std::string::npos) << listing;
    EXPECT_NE(listing.find("phone"), std::string::npos) << listing;
    EXPECT_EQ(Get("/backups/mwtemp-1234.mwsql"),
              TextReply("403 Forbidden", "Only regular files can be restored."));

    const int upload = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(upload, 0);
    ASSERT_EQ(::flock(upload, LOCK_EX), 0);
    StopServer();
    StartServer();
    EXPECT_EQ(Listing(Backups()), "mwtemp-5678.mwsql mwtemp-notes.mwsql phone");
    ::close(upload);
    StopServer();
    StartServer();
    EXPECT_EQ(Listing(Backups()), "mwtemp-notes.mwsql phone");
    EXPECT_EQ(Listing(Backups() / "phone"), "2024-01-02 03-04-05.mwsql mwtemp-1234.mwsql");
}

// A server killed while merging a document it received leaves the document
// in the temporary folder, with what the merge made beside it: the next
// server removes them, unless a running one still holds the document (its
// lock) as it works on it. A person's own files stay, however alike their
// names.
TEST_F(PhoneProtocol, DocumentsLeftInTheTemporaryFolderGoAtTheNextStart) {
    for (const char* name : {"mwtemp-1234.mwsql", "mwtemp-1234.mwsql.read-AbC123",
                             "mwtemp-1234.mwsql.read-AbC123-journal", "mwtemp-1234.mwsql-journal",
                             "mwtemp-99.mwsql.merged-xyz789", "mwtemp-notes.mwsql",
                             "mwtemp-12a.mwsql.read-AbC123", "mwtemp-1234.mwsql.txt"}) {
        Write(std::string("tmp/") + name, "bytes");
    }
    const auto merging = Write("tmp/mwtemp-5678.mwsql", "being merged");
    Write("tmp/mwtemp-5678.mwsql.read-Def456", "its database");
    const int held = ::open(merging.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    StopServer();
    StartServer();
    EXPECT_EQ(TemporaryListing(), "mwtemp-1234.mwsql.txt mwtemp-12a.mwsql.read-AbC123 "
                                  "mwtemp-5678.mwsql mwtemp-5678.mwsql.read-Def456 "
                                  "mwtemp-notes.mwsql");
    ::close(held);
    StopServer();
    StartServer();
    EXPECT_EQ(TemporaryListing(),
              "mwtemp-1234.mwsql.txt mwtemp-12a.mwsql.read-AbC123 mwtemp-notes.mwsql");
}

// A failure inside is told to the phone in words; what failed (a storage
// error's code and words) goes to the log only.
TEST_F(PhoneProtocol, FailuresOfTheDocumentWorkBecomeReplies) {
    mDelegate->documents[7] = {"Seven", "x", true, false};
    mDelegate->documents[8] = {"Eight", "x", false, true};
    mDelegate->documents[9] = {"Nine", "x", false, false, true};
    const std::string failed = TextReply("500 Internal Server Error",
                                         "The computer could not finish the request. Try again; "
                                         "if it fails again, the computer's log says what went "
                                         "wrong.");
    LogLines log;
    EXPECT_EQ(Post("/open/7", kHeader), failed);
    EXPECT_NE(log.Text().find("sqlite3 error 19: NOT NULL constraint failed"), std::string::npos)
        << log.Text();
    EXPECT_EQ(Get("/open/9"), TextReply("503 Service Unavailable", "Service Unavailable"));
    EXPECT_EQ(Get("/open/8"), kNoDocument);
    EXPECT_EQ(Post("/open/8", kHeader), kNoDocument);
    EXPECT_EQ(TemporaryListing(), "");
}

// A body that is not a SQLite file, an empty one too, is refused before
// any document is opened, made or merged: any peer on the network could
// otherwise plant empty documents.
TEST_F(PhoneProtocol, BodiesThatAreNoSQLiteFileAreRefused) {
    mDelegate->documents[7] = {"Seven", "seven", false};
    for (const std::string& body :
         {std::string(), std::string("not a database"), kHeader.substr(0, 99),
          std::string(16, '\0') + kHeader.substr(16)}) {
        SCOPED_TRACE(body.size());
        EXPECT_EQ(Post("/open/", body), kNotADocument);
        EXPECT_EQ(Post("/open/7", body), kNotADocument);
    }
    EXPECT_EQ(mDelegate->received, std::vector<std::string>{});
    EXPECT_EQ(TemporaryListing(), "");
}

// A peer that asks to hear "100 Continue" before it sends its body hears it
// at once, and then its request is served; an HTTP/1.0 peer, which cannot
// ask, never gets one.
TEST_F(PhoneProtocol, AnExpectedContinueIsSentBeforeTheBody) {
    const std::string body = kHeader + "new file";
    const int fd = Connect();
    SendAll(fd, "POST /open/ HTTP/1.1\r\nHost: phone\r\nExpect: 100-Continue\r\n"
                "Content-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n");
    std::string heard;
    char c = 0;
    while (heard.find("\r\n\r\n") == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 10'000), 1) << heard;
        ASSERT_EQ(::recv(fd, &c, 1, 0), 1) << heard;
        heard += c;
    }
    EXPECT_EQ(heard, "HTTP/1.1 100 Continue\r\n\r\n");
    SendAll(fd, body);
    EXPECT_EQ(ReadAll(fd), TextReply("200 OK", ""));
    ::close(fd);
    EXPECT_EQ(mDelegate->received, std::vector<std::string>{body});

    // curl, which otherwise waits a second before each upload, and an
    // HTTP/1.0 peer.
    Write("upload.mwsql", body);
    const std::string command =
        "curl -sS -i --http1.1 --expect100-timeout 60 -H 'Expect: 100-continue' --data-binary @'" +
        PathOf("upload.mwsql").string() + "' 'http://127.0.0.1:" + std::to_string(Port()) +
        "/open/'";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    char block[4096];
    for (std::size_t count = 0; (count = std::fread(block, 1, sizeof block, pipe)) > 0;) {
        output.append(block, count);
    }
    ::pclose(pipe);
    EXPECT_EQ(output, "HTTP/1.1 100 Continue\r\n\r\n" + TextReply("200 OK", ""));
    EXPECT_EQ(Exchange("POST /open/ HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body),
              TextReply("200 OK", ""));
}
