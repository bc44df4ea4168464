// The WebDAV operations' requests, and the reading of replies, without a
// server: a connector that records what it is handed, and responses fed by
// hand.
#include "network/WebDAV.h"
#include "Support/ScratchFolder.h"
#include "network/WebDAVRequest.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <clocale>
#include <functional>
#include <vector>

using namespace Vantrell::WebDAV;

namespace {

// Takes the place of a transport: each call stores a copy of the request and the response that
// goes with it at the same index, and nothing completes the response. The lambda captures this, so
// the recorder must stay alive and in place for as long as a connector made from it is used.
struct Recorder {
    std::vector<Request> requests;
    std::vector<boost::shared_ptr<Response>> responses;
    Connector Connect() {
        return [this](Request& request, boost::shared_ptr<Response> response) {
            requests.push_back(request);
            responses.push_back(std::move(response));
        };
    }
};

// A response fed as a connector would: the status and headers, the body in
// two pieces, then the end.
void Feed(Response& response, int status, const std::string& body,
          std::vector<std::pair<std::string, std::string>> headers = {}) {
    // Status and headers go in before any body, so a response that looks at them while appending
    // or completing sees the final values. Clear comes after them and has to leave the status as
    // it is, since the tests expect that status in the callback.
    response.mStatus = status;
    response.mHeaders = std::move(headers);
    response.Clear();
    // The split uses integer division: "data" goes in as 2 and 2 bytes, "Not Found" as 4 and 5. An
    // empty body gives two appends of zero bytes, which must count as no data.
    response.Append(body.data(), body.size() / 2);
    response.Append(body.data() + body.size() / 2, body.size() - body.size() / 2);
    response.Complete();
}

boost::posix_time::ptime Time(const char* text) {
    return boost::posix_time::time_from_string(text);
}

// The first resource is a collection with a valid date in each of the two forms. A response nested
// in an element of another namespace must not be counted. The second resource has an empty
// resourcetype, an unknown property and dates that cannot be read.
const char* const kTwoResponses = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:">
 <D:response>
  <D:href>/dav/</D:href>
  <D:propstat><D:prop>
   <D:resourcetype><D:collection/></D:resourcetype>
   <D:creationdate>1994-11-06T08:49:37Z</D:creationdate>
   <D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>
  </D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>
 </D:response>
 <X:other xmlns:X="urn:x"><D:response><D:href>/hidden</D:href></D:response></X:other>
 <D:response>
  <D:href>/dav/a.merrow</D:href>
  <D:propstat><D:prop>
   <D:getetag>"e1"</D:getetag><D:getcontenttype>application/x-sqlite3</D:getcontenttype>
   <D:creationdate>1994-11-06 08:49:37</D:creationdate>
   <D:resourcetype/><D:unknown>x</D:unknown>
  </D:prop></D:propstat>
  <D:propstat><D:prop><D:getlastmodified>Sun, 31 Feb 1994 08:49:37 GMT</D:getlastmodified></D:prop>
  <D:status>HTTP/1.1 404 Not Found</D:status></D:propstat>
 </D:response>
</D:multistatus>)";

// The scope is pasted in as raw XML, so a caller can pass several elements at once. An empty token
// leaves out the whole locktoken element, which makes the reader turn to the header. The ampersand
// in the owner is escaped here and must come back decoded.
std::string LockReply(const std::string& scope, const std::string& token) {
    return "<?xml version=\"1.0\"?><D:prop xmlns:D=\"DAV:\"><D:lockdiscovery><D:activelock>"
           "<D:locktype><D:write/></D:locktype><D:lockscope>" +
           scope +
           "</D:lockscope><D:depth>0</D:depth><D:owner><D:href>Merrow &amp; Co</D:href></D:owner>"
           "<D:timeout>Second-600</D:timeout>" +
           (token.empty() ? std::string()
                          : "<D:locktoken><D:href>" + token + "</D:href></D:locktoken>") +
           "</D:activelock></D:lockdiscovery></D:prop>";
}

} // namespace

TEST(WebDAVOperations, EachOperationBuildsItsRequest) {
    Recorder recorder;
    const Connector connector = recorder.Connect();
    const std::string url = "http://h/dav/a";
    // The order of these calls fixes the indexes used below, both for the rows of the expected
    // table and for the response types. A new operation needs its row at the same position.
    GetFile(connector, url, "/tmp/x", {});
    Get(connector, url, {});
    Head(connector, url, {});
    GetResourceProperties(connector, url, {});
    GetCollectionProperties(connector, url, {});
    Lock(connector, url, "Second-600", "", {});
    Unlock(connector, url, "opaquelocktoken:1", {});
    MakeCollection(connector, url, {});
    Delete(connector, url, {});
    Move(connector, url, "http://h/dav/b", true, {});
    Copy(connector, url, "http://h/dav/b", false, {});
    Put(connector, "text/plain", "body", url, {});
    PutFile(connector, "application/x-sqlite3", "/tmp/f", url, {});
    PutFile(connector, "application/x-sqlite3", "/tmp/f", url, "opaquelocktoken:1", {});
    RefreshLock(connector, url, "Second-120", "opaquelocktoken:1", {});
    // This has to stop the test on a mismatch, because the loop below indexes the recorded
    // requests by the length of the table.
    ASSERT_EQ(recorder.requests.size(), 15u);

    // method, depth, timeout, lock token, destination, overwrite, if,
    // content type, body, body file
    const std::vector<std::vector<std::string>> expected = {
        {"GET", "", "", "", "", "", "", "", "", ""},
        {"GET", "", "", "", "", "", "", "", "", ""},
        {"HEAD", "", "", "", "", "", "", "", "", ""},
        {"PROPFIND", "0", "", "", "", "", "", "", "", ""},
        {"PROPFIND", "1", "", "", "", "", "", "", "", ""},
        {"LOCK", "0", "Second-600", "", "", "", "", "text/xml; charset=\"utf-8\"", LockBody(""),
         ""},
        {"UNLOCK", "", "", "<opaquelocktoken:1>", "", "", "", "", "", ""},
        {"MKCOL", "", "", "", "", "", "", "", "", ""},
        {"DELETE", "", "", "", "", "", "", "", "", ""},
        {"MOVE", "", "", "", "http://h/dav/b", "T", "", "", "", ""},
        {"COPY", "", "", "", "http://h/dav/b", "F", "", "", "", ""},
        {"PUT", "", "", "", "", "", "", "text/plain", "body", ""},
        {"PUT", "", "", "", "", "", "", "application/x-sqlite3", "", "/tmp/f"},
        {"PUT", "", "", "", "", "", "<http://h/dav/a> (<opaquelocktoken:1>)",
         "application/x-sqlite3", "", "/tmp/f"},
        // A renewal names its lock and carries no body.
        {"LOCK", "", "Second-120", "", "", "", "(<opaquelocktoken:1>)", "", "", ""},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Request& r = recorder.requests[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.mURL, url);
        // Comparing the whole row also catches a field that was set when it should be empty, not
        // just a missing or wrong one.
        EXPECT_EQ((std::vector<std::string>{r.mMethod, r.mDepth, r.mTimeout, r.mLockToken,
                                            r.mDestination, r.mOverwrite, r.mIf, r.mContentType,
                                            r.mBody, r.mBodyFile.string()}),
                  expected[i]);
    }
    // GetFile and Get send identical requests (rows 0 and 1), so only the response type shows that
    // the first writes to a file. A cast to the wrong type gives null.
    EXPECT_NE(dynamic_cast<FileResponse*>(recorder.responses[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<ResourceResponse*>(recorder.responses[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<CollectionResponse*>(recorder.responses[4].get()), nullptr);
    EXPECT_NE(dynamic_cast<LockResponse*>(recorder.responses[5].get()), nullptr);
    // Index 14 is the renewal, whose answer is read in the same way as that of a new lock.
    EXPECT_NE(dynamic_cast<LockResponse*>(recorder.responses[14].get()), nullptr);
}

TEST(WebDAVOperations, LockBodyEscapesTheOwner) {
    // With no owner the element is left out entirely instead of being sent empty.
    EXPECT_EQ(LockBody(""), "<?xml version='1.0' encoding='utf-8' ?><lockinfo xmlns='DAV:'>"
                            "<lockscope><exclusive/></lockscope><locktype><write/></locktype>"
                            "</lockinfo>");
    EXPECT_NE(LockBody("A <b> & C").find("<owner><href>A &lt;b&gt; &amp; C</href></owner>"),
              std::string::npos);
}

// A refused call must complete its own response, once and before it returns, with a negative
// status and without touching the connector. A bad URL gives -1000, a bad value elsewhere -50.
TEST(WebDAVOperations, ControlCharactersAreRefusedWithoutARequest) {
    struct Case {
        const char* name;
        // The callback type limits this table to operations that answer with a StringResponse.
        // Lock answers with a LockResponse and is therefore checked separately below.
        std::function<void(const Connector&, StringResponse::Callback)> call;
        int status;
    };
    // A line break inside a URL or header value would end that line, and the text after it would
    // be sent as a header of its own.
    const std::vector<Case> cases = {
        {"URL", [](auto& c, auto cb) { Get(c, "http://h/a\r\nX-Evil: 1", cb); }, -1000},
        {"destination", [](auto& c, auto cb) { Move(c, "http://h/a", "http://h/b\n", true, cb); },
         -50},
        {"lock token", [](auto& c, auto cb) { Unlock(c, "http://h/a", "t\r\nX: y", cb); }, -50},
        {"token in If",
         [](auto& c, auto cb) { PutFile(c, "text/plain", "/tmp/f", "http://h/a", "t\n", cb); },
         -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case ties the check for no requests to that case alone.
        Recorder recorder;
        int calls = 0;
        int status = 0;
        c.call(recorder.Connect(), [&](StringResponse& response) {
            ++calls;
            status = response.mStatus;
        });
        EXPECT_TRUE(recorder.requests.empty());
        // Checked straight after the call, so a callback that came late, twice or not at all would
        // fail here.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(status, c.status);
    }
    Recorder recorder;
    int status = 0;
    // The owner travels in the XML body and not in a header, but XML 1.0 cannot hold the character
    // U+0001 even as an escape, so it is refused too.
    Lock(recorder.Connect(), "http://h/a", "Second-600", "me\x01",
         [&](LockResponse& response) { status = response.mStatus; });
    EXPECT_TRUE(recorder.requests.empty());
    EXPECT_EQ(status, -50);
}

TEST(WebDAVResponses, MultistatusGivesResourcesInDocumentOrder) {
    // The dates are read the same under a locale with other month names.
    const std::string previous = std::setlocale(LC_ALL, {});
    // The current locale name was copied into a string first, because a later setlocale call may
    // overwrite the buffer it returned. If this locale is not installed, the call returns null and
    // changes nothing.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    std::vector<Resource> resources;
    int calls = 0;
    CollectionResponse response([&](CollectionResponse& r) {
        ++calls;
        resources = r.mResources;
    });
    Feed(response, 207, kTwoResponses);
    // Restored ahead of the checks, since a failing ASSERT leaves the function at once and later
    // tests would run under the changed locale.
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_EQ(calls, 1);
    // Two and not three: the nested /hidden response is skipped. The checks below index the
    // vector, so a wrong size must stop the test.
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].mHref, "/dav/");
    EXPECT_TRUE(resources[0].mIsCollection);
    EXPECT_EQ(resources[0].mCreationDate, Time("1994-11-06 08:49:37"));
    EXPECT_EQ(resources[0].mLastModifiedDate, Time("1994-11-06 08:49:37"));
    EXPECT_EQ(resources[1].mHref, "/dav/a.merrow");
    EXPECT_FALSE(resources[1].mIsCollection);
    // The quotes are part of the entity tag and are kept.
    EXPECT_EQ(resources[1].mEntityTag, "\"e1\"");
    EXPECT_EQ(resources[1].mContentType, "application/x-sqlite3");
    // A date of another form, and one that does not exist.
    EXPECT_TRUE(resources[1].mCreationDate.is_not_a_date_time());
    EXPECT_TRUE(resources[1].mLastModifiedDate.is_not_a_date_time());
}

// Both parsers report text they cannot read as not_a_date_time, with no exception. The HTTP form
// must match in weekday name, zone and hour range: "So", "UTC" and hour 24 each fail. The creation
// form needs the trailing Z, so an offset of +01:00 is turned down although it names a real
// instant.
TEST(WebDAVResponses, DateForms) {
    struct Case {
        const char* text;
        bool http;
        const char* expected; // null: not a date
    };
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", true, "1994-11-06 08:49:37"},
        {"Thu, 29 Feb 2024 23:59:59 GMT", true, "2024-02-29 23:59:59"},
        {"So, 06 Nov 1994 08:49:37 GMT", true, nullptr},
        {"Sun, 06 Nov 1994 08:49:37 UTC", true, nullptr},
        {"Sun, 06 Nov 1994 24:49:37 GMT", true, nullptr},
        {"1994-11-06T08:49:37Z", false, "1994-11-06 08:49:37"},
        {"1994-11-06T08:49:37+01:00", false, nullptr},
        {"1994-13-06T08:49:37Z", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = c.http ? ParseHTTPDate(c.text) : ParseCreationDate(c.text);
        if (c.expected) {
            EXPECT_EQ(parsed, Time(c.expected));
        } else {
            EXPECT_TRUE(parsed.is_not_a_date_time());
        }
    }
}

TEST(WebDAVResponses, OnlyAMultistatusIsRead) {
    // The body is the same valid multistatus each time, so the status alone decides that nothing
    // is read. The callback still has to run once.
    for (int status : {200, 404, -1001}) {
        SCOPED_TRACE(status);
        int calls = 0;
        CollectionResponse response([&](CollectionResponse& r) {
            ++calls;
            EXPECT_TRUE(r.mResources.empty());
        });
        Feed(response, status, kTwoResponses);
        EXPECT_EQ(calls, 1);
    }
    // One resource from a depth-0 reply.
    Resource resource;
    // Fed the same two resources, the single form must come out with the first one, /dav/.
    ResourceResponse single([&](ResourceResponse& r) { resource = r.mResource; });
    Feed(single, 207, kTwoResponses);
    EXPECT_EQ(resource.mHref, "/dav/");
    EXPECT_TRUE(resource.mIsCollection);
}

TEST(WebDAVResponses, TruncatedXMLKeepsWhatWasReadAndCallsBack) {
    const std::string text = kTwoResponses;
    // The cut falls just before the second href, after its response element has opened. The first
    // resource is complete by then and the second is not.
    const std::string truncated = text.substr(0, text.find("<D:href>/dav/a.merrow"));
    int calls = 0;
    std::size_t count = 0;
    CollectionResponse response([&](CollectionResponse& r) {
        ++calls;
        count = r.mResources.size();
    });
    Feed(response, 207, truncated);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(count, 1u); // the second one broke off
}

// The lock token comes from the body if it has one, otherwise from the header without its angle
// brackets. A refused request gives no token, even with one in both places.
TEST(WebDAVResponses, GrantedLocks) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string header;
        // The expected kind is 1 when exclusive is among the scopes, even listed after shared, 2
        // for shared alone, and 4 when there is no body or the request was refused.
        int kind;
        const char* token;
    };
    const Case cases[] = {
        {"exclusive", 200, LockReply("<D:exclusive/>", "opaquelocktoken:a"), "", 1,
         "opaquelocktoken:a"},
        {"both scopes", 200, LockReply("<D:shared/><D:exclusive/>", "t"), "", 1, "t"},
        {"shared", 200, LockReply("<D:shared/>", "t"), "", 2, "t"},
        {"created", 201, LockReply("<D:exclusive/>", "t201"), "", 1, "t201"},
        {"token in the header", 201, LockReply("<D:exclusive/>", ""), "<opaquelocktoken:h>", 1,
         "opaquelocktoken:h"},
        {"no body", 200, "", "<opaquelocktoken:h>", 4, "opaquelocktoken:h"},
        {"refused", 423, LockReply("<D:exclusive/>", "t"), "<t>", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveLock lock;
        int calls = 0;
        LockResponse response([&](LockResponse& r) {
            ++calls;
            lock = r.mLock;
        });
        std::vector<std::pair<std::string, std::string>> headers;
        // Added only when a case has one, so the other cases also cover a reply without this
        // header. The name is given in lower case, and the lookup has to find it so.
        if (!c.header.empty()) {
            headers.emplace_back("lock-token", c.header);
        }
        Feed(response, c.status, c.body, headers);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(lock.mKind, c.kind);
        EXPECT_EQ(lock.mLockToken, c.token);
        // The refused case also has a body, so the status is needed to leave it out.
        if (!c.body.empty() && c.status == 200) {
            EXPECT_EQ(lock.mOwner, "Merrow & Co");
            EXPECT_EQ(lock.mDepth, "0");
            EXPECT_EQ(lock.mTimeout, "Second-600");
        }
    }
}

TEST(WebDAVResponses, TextRepliesAreCapped) {
    int status = 0;
    StringResponse response([&](StringResponse& r) { status = r.mStatus; });
    response.mStatus = 200;
    const std::string chunk(1 << 20, 'x');
    // The loop runs 17 times with 1 MiB each, 17,825,792 bytes in all. That must be over the
    // limit, and completing then turns the 200 into -1 and drops the text already collected.
    for (int i = 0; i <= 16; ++i) {
        response.Append(chunk.data(), chunk.size());
    }
    response.Complete();
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(response.mBody.empty());
}

// TEST_F takes its suite name from a fixture class, so this empty class gives the file tests their
// own suite on top of the scratch folder.
class WebDAVFileResponse : public ScratchFolder {};

TEST_F(WebDAVFileResponse, KeepsTheFileOnlyForASuccess) {
    struct Case {
        int status;
        std::string body;
        bool kept;
    };
    // Three outcomes for a file that already exists: data with 200 replaces it, data with 404
    // leaves no file at all, and 200 without data leaves the old one.
    const Case cases[] = {{200, "data", true}, {404, "Not Found", false}, {200, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const auto path = PathOf("download");
        // Old content is written in every round, so that replaced, removed and untouched can be
        // told apart.
        Write("download", "older");
        int calls = 0;
        FileResponse response(path.string(), [&](FileResponse&) { ++calls; });
        Feed(response, c.status, c.body);
        EXPECT_EQ(calls, 1);
        if (c.kept) {
            EXPECT_EQ(Read(path), c.body);
        } else if (c.body.empty()) {
            EXPECT_EQ(Read(path), "older"); // no data: the file there is not touched
        } else {
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        // Needed after the untouched case. Where the file is already gone, remove just returns
        // false.
        std::filesystem::remove(path);
    }
}

TEST_F(WebDAVFileResponse, ClearStartsANewFile) {
    const auto path = PathOf("download");
    // No callback is given, so completing has to work without one.
    FileResponse response(path.string(), {});
    response.mStatus = 401;
    response.Append("denied", 6);
    // Acts out a retry on the same response: the first reply's text is already on disk, and Clear
    // must delete it before the second reply arrives.
    response.Clear();
    EXPECT_FALSE(std::filesystem::exists(path));
    response.mStatus = 200;
    response.Append("good", 4);
    response.Complete();
    // The exact match shows that nothing of "denied" is left in front of the new data.
    EXPECT_EQ(Read(path), "good");
}
