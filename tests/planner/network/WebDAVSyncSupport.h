// What the WebDAV sync tests share: a WebDAV server of one file in memory,
// running one sync to its end on the test's event loop, and SQLite
// documents written and read back as dumps.
#pragma once

#include "Engine/ContextAggregator.h"
#include "network/WebDAVRequest.h"
#include "network/WebDAVSync.h"
#include "planner/network/NetworkTestSupport.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

inline const char* const kLockReply = R"(<?xml version="1.0" encoding="utf-8"?>
<D:prop xmlns:D="DAV:"><D:lockdiscovery><D:activelock>
 <D:locktype><D:write/></D:locktype><D:lockscope><D:exclusive/></D:lockscope>
 <D:depth>0</D:depth><D:timeout>Second-120</D:timeout>
 <D:locktoken><D:href>opaquelocktoken:1234</D:href></D:locktoken>
</D:activelock></D:lockdiscovery></D:prop>)";

// One WebDAV file in memory. A method given a status answers with it;
// otherwise LOCK grants a lock (for lockTimeout), GET and HEAD find the file
// or answer 404, PUT stores the body file, UNLOCK succeeds. The renewals of
// the lock (LOCK with an "If" header) answer the statuses of `renewals` in
// turn, then 200.
struct ScriptedServer {
    std::map<std::string, int> statuses;
    bool hasFile = false;
    std::string file;
    bool tokenless = false;
    std::string lockTimeout = "Second-120";
    std::vector<int> renewals;
    std::vector<std::string> methods;
    std::string ifHeader;

    Vantrell::WebDAV::Connector Connect() {
        return [this](Vantrell::WebDAV::Request& request,
                      boost::shared_ptr<Vantrell::WebDAV::Response> response) {
            Answer(request, *response);
        };
    }

    void Answer(const Vantrell::WebDAV::Request& request, Vantrell::WebDAV::Response& response) {
        methods.push_back(request.mMethod);
        const auto scripted = statuses.find(request.mMethod);
        int status = 0;
        std::string body;
        const bool renewal = request.mMethod == "LOCK" && !request.mIf.empty();
        if (renewal && !renewals.empty()) {
            status = renewals.front();
            renewals.erase(renewals.begin());
            body = status == 200 ? LockReply() : "";
        } else if (scripted != statuses.end()) {
            status = scripted->second;
            body = status < 0 ? "" : "<html>scripted</html>";
        } else if (request.mMethod == "LOCK") {
            status = 200;
            body = tokenless ? "" : LockReply();
        } else if (request.mMethod == "GET" || request.mMethod == "HEAD") {
            status = hasFile ? 200 : 404;
            body = hasFile ? (request.mMethod == "GET" ? file : "") : "<html>absent</html>";
        } else if (request.mMethod == "PUT") {
            status = hasFile ? 204 : 201;
            ifHeader = request.mIf;
            std::ifstream in(request.mBodyFile.string(), std::ios::binary);
            file.assign(std::istreambuf_iterator<char>(in), {});
            hasFile = true;
        } else {
            status = 204;
        }
        response.mStatus = status;
        response.Clear();
        response.Append(body.data(), body.size());
        response.Complete();
    }

    std::string LockReply() const {
        std::string reply = kLockReply;
        reply.replace(reply.find("Second-120"), 10, lockTimeout);
        return reply;
    }
};

// What the completion callback saw.
struct SyncOutcome {
    int calls = 0;
    bool succeeded = false;
    Vantrell::Merrow::WebDAVSync::Step step = Vantrell::Merrow::WebDAVSync::Step::kNone;
    int status = 0;
    std::string message;
    bool lockLeft = false;
    int renewals = 0;
};

// Notes the ended sync's result in the outcome.
inline void NoteOutcome(SyncOutcome& outcome, const Vantrell::Merrow::WebDAVSync& ended) {
    ++outcome.calls;
    outcome.succeeded = ended.Succeeded();
    outcome.step = ended.GetFailedStep();
    outcome.status = ended.GetStatus();
    outcome.message = ended.GetMessage();
    outcome.lockLeft = ended.LeftLockOnServer();
    outcome.renewals = ended.GetLockRenewals();
}

// Starts a sync (of the local document of the name) and runs the event loop
// until its completion callback ran, then a little longer for a second call
// that must not come.
inline SyncOutcome RunSync(const Vantrell::WebDAV::Connector& connector, Context& context,
                           const std::string& url,
                           Vantrell::Merrow::WebDAVSync::AggregatorFactory aggregator = {},
                           const std::string& localName = {}) {
    using Vantrell::Merrow::WebDAVSync;
    SyncOutcome outcome;
    auto* sync = new WebDAVSync(
        connector, context, url, [&outcome](WebDAVSync& ended) { NoteOutcome(outcome, ended); },
        std::move(aggregator));
    sync->SetLocalName(localName);
    sync->Start();
    EXPECT_TRUE(PumpUntil([&] { return outcome.calls > 0; })) << "the sync never ended";
    PumpFor(0.05);
    return outcome;
}

// Writes a new SQLite document holding the described outline.
inline void WriteDocument(const std::filesystem::path& path, const char* outline) {
    SQLiteContext document(path.c_str(), false);
    const TestSupport::OutlineFixture fixture(document, outline);
}

// The dump of a SQLite document, read from a copy so that the file itself
// stays untouched.
inline std::string DumpOfDocument(const std::filesystem::path& path,
                                  const std::filesystem::path& scratch) {
    std::filesystem::copy_file(path, scratch, std::filesystem::copy_options::overwrite_existing);
    SQLiteContext document(scratch.c_str(), false);
    return TestSupport::DumpDataSet(document);
}
