// The phone sync server's hot paths: parsing a 64 MB request body that
// arrives in 8 KiB reads, as the connection does; and fetching and merging
// the shared 10,000-task generated document over loopback, beside the same
// SaveTo and SyncWith called directly. What the server adds is the
// difference; main_thread_ms is how long each request held the main thread.
// CPU time is the whole process's: the server's and the phone's threads
// count with the main thread's. page_faults counts first touches of memory
// per iteration.
//
//   build/release/benchmarks/PhoneSyncBenchmarks
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/SyncServer.h"
#include "Platform/String.h"
#include "network/buffer_pool.h"
#include "network/request.h"
#include "network/request_parser.h"
#include "network/server_limits.h"
#include "storage/DesktopContext.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"
#include "storage/SyncedDocument.h"

#include <Carbon/CarbonEvents.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// The process's minor page faults so far: each is a first touch of a page.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Page faults per iteration since before, as the counter page_faults.
void CountPageFaults(benchmark::State& state, long before) {
    state.counters["page_faults"] = benchmark::Counter(static_cast<double>(PageFaults() - before) /
                                                       static_cast<double>(state.iterations()));
}

void BM_ParseLargeBodyIn8KiBReads(benchmark::State& state) {
    constexpr std::size_t kBody = 64 * 1000 * 1000;
    constexpr std::size_t kRead = 8 * 1024;
    const std::string request =
        "POST /open/1 HTTP/1.0\r\nHost: phone\r\nContent-Length: " + std::to_string(kBody) +
        "\r\n\r\n" + std::string(kBody, 'x');
    // As the server's connections do it: each request's body goes into the
    // storage the one before left in the server's pool, which the server
    // grew to just the body's size.
    const http::server::server_limits limits;
    http::server::buffer_pool buffers(limits.max_spare_buffers, limits.max_spare_buffer_bytes);
    const auto serve = [&] {
        http::server::request_parser parser(limits);
        http::server::request req;
        req.body = buffers.take(kBody);
        if (req.body.capacity() < kBody) {
            req.body.reserve(kBody);
        }
        auto result = http::server::request_parser::indeterminate;
        for (std::size_t at = 0;
             at < request.size() && result == http::server::request_parser::indeterminate;
             at += kRead) {
            const char* begin = request.data() + at;
            const char* end = request.data() + std::min(request.size(), at + kRead);
            result = parser.parse(req, begin, end).first;
        }
        const bool parsed =
            result == http::server::request_parser::good && req.body.size() == kBody;
        benchmark::DoNotOptimize(req.body.data());
        buffers.give(std::move(req.body));
        return parsed;
    };
    // The server has served a request before: what is measured is its
    // steady state.
    serve();
    const long faults = PageFaults();
    for (auto _ : state) {
        if (!serve()) {
            state.SkipWithError("the request did not parse");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.size()));
    CountPageFaults(state, faults);
}
BENCHMARK(BM_ParseLargeBodyIn8KiBReads)->Unit(benchmark::kMillisecond);

// The same bytes copied in 8 KiB pieces into a new buffer of the body's
// size: what a body costs when every request takes fresh memory.
void BM_CopyBodyIn8KiBPieces(benchmark::State& state) {
    constexpr std::size_t kBody = 64 * 1000 * 1000;
    constexpr std::size_t kRead = 8 * 1024;
    const std::string source(kBody, 'x');
    const long faults = PageFaults();
    for (auto _ : state) {
        std::string body;
        body.reserve(kBody);
        for (std::size_t at = 0; at < kBody; at += kRead) {
            body.append(source.data() + at, std::min(kRead, kBody - at));
        }
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBody));
    CountPageFaults(state, faults);
}
BENCHMARK(BM_CopyBodyIn8KiBPieces)->Unit(benchmark::kMillisecond);

// An open document with no window.
class BenchmarkDocument : public Vantrell::Merrow::SyncedDocument {
public:
    DesktopContext& GetDataSet() override { return mContext; }
    std::string GetListedName() override { return "Generated.mwd"; }
    void SuspendAllTimers() override {}
    void ResumeAllTimers() override {}

    DesktopContext mContext{false};
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The generated document open and served, and the phone's copy of it.
struct Served {
    Served() {
        setenv("TMPDIR", (BenchmarkScratchFolder() / "tmp").c_str(), 1);
        std::filesystem::create_directories(BenchmarkScratchFolder() / "tmp");
        GenerateDocument(document.mContext, 10000);
        delegate = std::make_shared<http::server::MacDocumentDelegate>(
            []() -> Vantrell::Merrow::SyncedDocument& { throw std::runtime_error("unused"); });
        served = delegate->AllDocuments()->GetDocument();
        server = std::make_unique<Vantrell::Merrow::SyncServer>("127.0.0.1", "0", delegate);
        path = "/open/" + std::to_string(document.mContext.GetContextID());
        served->SaveTo(phoneFile);
    }

    // The phone renames every hundredth task of its copy, as its user would.
    void EditPhoneCopy() {
        SQLiteContext phone(phoneFile.c_str(), false);
        Vantrell::SQLite::Transaction transaction(phone.GetDatabase());
        int index = 0;
        for (auto wishes = phone.AllWishes(); wishes->IsValid(); wishes->Next(), ++index) {
            if (index % 100 == 0) {
                wishes->GetWish()->SetName(
                    MacFramework::String::UTF8(("phone edit " + std::to_string(++edits)).c_str()));
            }
        }
        transaction.Commit();
    }

    // Sends the request from another thread while this (the main) thread
    // serves the hand-offs; the reply's body (empty when the reply is not
    // 200), and how long the main thread was held. The phone reads into the
    // same storage every time, so the figures are the server's and not the
    // phone's first touches of fresh memory.
    std::string_view Exchange(const std::string& request, double& heldSeconds) {
        std::string& reply = replyBuffer;
        reply.clear();
        std::atomic<bool> done{false};
        std::thread phone([&] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(server->GetPort());
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                std::size_t sent = 0;
                while (sent < request.size()) {
                    const ssize_t count =
                        ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
                    if (count <= 0) {
                        break;
                    }
                    sent += static_cast<std::size_t>(count);
                }
                std::vector<char>& block = receiveBlock;
                ssize_t count = 0;
                while ((count = ::recv(fd, block.data(), block.size(), 0)) > 0) {
                    reply.append(block.data(), static_cast<std::size_t>(count));
                }
            }
            ::close(fd);
            done = true;
        });
        heldSeconds = 0;
        while (!done) {
            // Waits for the server's hand-off without spinning, so that the
            // process's CPU time is the work of the three parties.
            EventRef next = nullptr;
            if (ReceiveNextEvent(0, nullptr, 0.001, false, &next) != noErr) {
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            RunCurrentEventLoop(0);
            heldSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        phone.join();
        const std::size_t head = reply.find("\r\n\r\n");
        if (reply.rfind("HTTP/1.0 200 OK\r\n", 0) != 0 || head == std::string::npos) {
            return {};
        }
        return std::string_view(reply).substr(head + 4);
    }

    FixedClock clock{kGeneratedDocumentNow};
    BenchmarkDocument document;
    std::shared_ptr<http::server::MacDocumentDelegate> delegate;
    std::shared_ptr<http::server::Document> served;
    std::unique_ptr<Vantrell::Merrow::SyncServer> server;
    std::string path;
    const std::filesystem::path phoneFile = BenchmarkScratchFolder() / "phone.mwsql";
    const std::filesystem::path workFile = BenchmarkScratchFolder() / "work.mwsql";
    int edits = 0;
    std::string replyBuffer;
    std::vector<char> receiveBlock = std::vector<char>(1 << 16);
};

Served& GetServed() {
    static Served sServed;
    return sServed;
}

void BM_SaveToDirect(benchmark::State& state) {
    Served& s = GetServed();
    const long faults = PageFaults();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(s.workFile);
        state.ResumeTiming();
        s.served->SaveTo(s.workFile);
    }
    CountPageFaults(state, faults);
}
BENCHMARK(BM_SaveToDirect)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_GetOverLoopback(benchmark::State& state) {
    Served& s = GetServed();
    const std::string request = "GET " + s.path + " HTTP/1.0\r\nHost: phone\r\n\r\n";
    double held = 0;
    // The server and the phone have exchanged once before: what is
    // measured is their steady state.
    s.Exchange(request, held);
    held = 0;
    const long faults = PageFaults();
    for (auto _ : state) {
        double once = 0;
        if (s.Exchange(request, once).empty()) {
            state.SkipWithError("the document did not come");
        }
        held += once;
    }
    state.counters["main_thread_ms"] = benchmark::Counter(
        held * 1000 / static_cast<double>(state.iterations()), benchmark::Counter::kDefaults);
    CountPageFaults(state, faults);
}
BENCHMARK(BM_GetOverLoopback)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Each merge takes the file the one before returned, 1% of it renamed.
void BM_SyncWithDirect(benchmark::State& state) {
    Served& s = GetServed();
    for (auto _ : state) {
        state.PauseTiming();
        s.EditPhoneCopy();
        std::filesystem::copy_file(s.phoneFile, s.workFile,
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        s.served->SyncWith(s.workFile);
        state.PauseTiming();
        std::filesystem::copy_file(s.workFile, s.phoneFile,
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SyncWithDirect)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_PostOverLoopback(benchmark::State& state) {
    Served& s = GetServed();
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.EditPhoneCopy();
        const std::string body = ReadFile(s.phoneFile);
        const std::string request = "POST " + s.path + " HTTP/1.0\r\nHost: phone\r\n" +
                                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                    body;
        state.ResumeTiming();
        double once = 0;
        const std::string_view merged = s.Exchange(request, once);
        held += once;
        state.PauseTiming();
        if (merged.empty()) {
            state.SkipWithError("the merge did not come back");
        }
        WriteFile(s.phoneFile, merged);
        state.ResumeTiming();
    }
    state.counters["main_thread_ms"] = benchmark::Counter(
        held * 1000 / static_cast<double>(state.iterations()), benchmark::Counter::kDefaults);
}
BENCHMARK(BM_PostOverLoopback)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Before any thread starts: Avahi's library warns at first use otherwise.
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
