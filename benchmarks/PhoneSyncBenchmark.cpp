// The phone sync server's hot path that does not need a document: parsing a
// 64 MB request body that arrives in 8 KiB reads, as the connection does.
#include "network/request.h"
#include "network/request_parser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_ParseLargeBodyIn8KiBReads(benchmark::State& state) {
    constexpr std::size_t kBody = 64 * 1000 * 1000;
    constexpr std::size_t kRead = 8 * 1024;
    const std::string request =
        "POST /open/1 HTTP/1.0\r\nHost: phone\r\nContent-Length: " + std::to_string(kBody) +
        "\r\n\r\n" + std::string(kBody, 'x');
    for (auto _ : state) {
        http::server::request_parser parser;
        http::server::request req;
        auto result = http::server::request_parser::indeterminate;
        for (std::size_t at = 0;
             at < request.size() && result == http::server::request_parser::indeterminate;
             at += kRead) {
            const char* begin = request.data() + at;
            const char* end = request.data() + std::min(request.size(), at + kRead);
            result = parser.parse(req, begin, end).first;
        }
        if (result != http::server::request_parser::good || req.body.size() != kBody) {
            state.SkipWithError("the request did not parse");
        }
        benchmark::DoNotOptimize(req.body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.size()));
}
BENCHMARK(BM_ParseLargeBodyIn8KiBReads)->Unit(benchmark::kMillisecond);

// The floor for the above: the same bytes copied in 8 KiB pieces into a new
// buffer of the body's size. What the parser adds is the difference.
void BM_CopyBodyIn8KiBPieces(benchmark::State& state) {
    constexpr std::size_t kBody = 64 * 1000 * 1000;
    constexpr std::size_t kRead = 8 * 1024;
    const std::string source(kBody, 'x');
    for (auto _ : state) {
        std::string body;
        body.reserve(kBody);
        for (std::size_t at = 0; at < kBody; at += kRead) {
            body.append(source.data() + at, std::min(kRead, kBody - at));
        }
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBody));
}
BENCHMARK(BM_CopyBodyIn8KiBPieces)->Unit(benchmark::kMillisecond);

} // namespace
