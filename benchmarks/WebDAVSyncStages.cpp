// Prints the course of a WebDAV sync of a generated document of N tasks
// (default 1,000,000) with a copy of 50 tasks on a local Apache httpd with
// mod_dav, through the window's connector: when each request went, with
// the status its reply had, the merge's steps (their number and the
// longest stretch between two of them, in which the lock cannot be
// renewed), the stretch from the last step to the next request (the copy's
// commit and writing back), the renewals and the whole duration, with the
// CPU time. Not a benchmark: one run, for the figures of a long sync.
//
//   build/release/benchmarks/WebDAVSyncStages [tasks] [--timeout Second-N]
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "Support/ApacheServer.h"
#include "network/CocoaConnector.h"
#include "network/WebDAVRequest.h"
#include "network/WebDAVResponse.h"
#include "network/WebDAVSync.h"
#include "storage/DesktopContext.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SQLiteContext.h"

#include <Carbon/CarbonEvents.h>

#include <boost/shared_ptr.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double CPUSeconds() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
}

// Notes the steps of the merge: their number, the first and the last, and
// the longest stretch between two.
class StepLog {
public:
    void Step() {
        const Clock::time_point now = Clock::now();
        if (mSteps > 0 && now - mLast > mLongest) {
            mLongest = now - mLast;
            mLongestEnds = now;
        }
        if (mSteps == 0) {
            mFirst = now;
        }
        mLast = now;
        ++mSteps;
    }

    long mSteps = 0;
    Clock::time_point mFirst;
    Clock::time_point mLast;
    Clock::duration mLongest{};
    Clock::time_point mLongestEnds;
};

// What the sync reports its steps to (the sync owns it): the log.
class Steps : public ProgressMonitor {
public:
    explicit Steps(StepLog& log)
        : mLog(log) {}
    void Step() override { mLog.Step(); }

private:
    StepLog& mLog;
};

struct Sent {
    std::string method;
    Clock::time_point at;
    boost::shared_ptr<Vantrell::WebDAV::Response> response;
};

} // namespace

int main(int argc, char** argv) {
    int tasks = 1000000;
    std::string timeout = Vantrell::Merrow::WebDAVSync::kLockTimeout;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--timeout" && i + 1 < argc) {
            timeout = argv[++i];
        } else {
            tasks = std::atoi(argv[i]);
        }
    }
    if (!ApacheServer::IsAvailable()) {
        std::fprintf(stderr, "apache2 with mod_dav is not installed\n");
        return 1;
    }
    const std::filesystem::path folder = BenchmarkScratchFolder() / "apache";
    std::filesystem::create_directories(folder);
    // The server's children (nobody, under root) reach the folder.
    std::filesystem::permissions(BenchmarkScratchFolder(),
                                 std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    ::setenv("TMPDIR", folder.c_str(), 1);
    ApacheServer server(folder);
    if (!server.Started()) {
        std::fprintf(stderr, "Apache did not start:\n%s\n", server.ErrorLog().c_str());
        return 1;
    }
    FixedClock clock(kGeneratedDocumentNow);
    {
        DesktopContext copy(false);
        {
            Context::ToplevelColorBatch colours(copy);
            for (int i = 0; i < 50; ++i) {
                copy.CreateBlankWish(0)->SetName(
                    MacFramework::String::UTF8("Server task " + std::to_string(i)));
            }
            colours.Finish();
        }
        SQLiteContext file((server.DAVFolder() / "plan.mwsql").c_str(), false);
        file.CopyFrom(copy);
    }
    // The server reads it, as whoever it runs as.
    std::filesystem::permissions(server.DAVFolder() / "plan.mwsql",
                                 std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    Vantrell::Merrow::MerrowDataDocument document(false);
    Clock::time_point began = Clock::now();
    GenerateDocument(document, tasks);
    std::printf("generated %d tasks in %.1f s\n", tasks, Seconds(Clock::now() - began));

    Vantrell::WebDAV::CocoaConnector connector(ApacheServer::kUser, ApacheServer::kPassword);
    std::vector<Sent> sent;
    const Vantrell::WebDAV::Connector logging =
        [&](Vantrell::WebDAV::Request& request,
            boost::shared_ptr<Vantrell::WebDAV::Response> response) {
            sent.push_back({request.mMethod, Clock::now(), response});
            connector(request, std::move(response));
        };
    bool ended = false;
    bool succeeded = false;
    std::string message;
    int renewals = 0;
    auto* sync = new Vantrell::Merrow::WebDAVSync(logging, document, server.URL("/dav/plan.mwsql"),
                                                  [&](Vantrell::Merrow::WebDAVSync& sync) {
                                                      ended = true;
                                                      succeeded = sync.Succeeded();
                                                      message = sync.GetMessage();
                                                      renewals = sync.GetLockRenewals();
                                                  });
    StepLog steps;
    sync->SetProgressMonitor(std::make_unique<Steps>(steps));
    sync->SetWaiter(connector.GetWaiter());
    sync->SetLockTimeout(timeout);
    const double cpu = CPUSeconds();
    began = Clock::now();
    sync->Start();
    while (!ended) {
        RunCurrentEventLoop(0.05);
    }
    const Clock::time_point end = Clock::now();

    for (const Sent& request : sent) {
        std::printf("%8.1f s  %-6s %d\n", Seconds(request.at - began), request.method.c_str(),
                    request.response->mStatus);
    }
    if (steps.mSteps > 0) {
        std::printf("merge: %ld steps from %.1f s to %.1f s; the longest stretch between two "
                    "%.1f s (ending at %.1f s)\n",
                    steps.mSteps, Seconds(steps.mFirst - began), Seconds(steps.mLast - began),
                    Seconds(steps.mLongest), Seconds(steps.mLongestEnds - began));
        for (const Sent& request : sent) {
            if (request.at > steps.mLast) {
                std::printf("from the last step to the next request (%s): %.1f s\n",
                            request.method.c_str(), Seconds(request.at - steps.mLast));
                break;
            }
        }
    }
    std::printf("%s in %.1f s (CPU %.1f s), %d renewals of the lock (%s)%s%s\n",
                succeeded ? "synced" : "failed", Seconds(end - began), CPUSeconds() - cpu, renewals,
                timeout.c_str(), message.empty() ? "" : ": ", message.c_str());
    return succeeded ? 0 : 1;
}
