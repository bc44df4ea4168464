/*
 * Parses the same bytes twice, each time with a fresh parser, once in a single call and once cut
 * at the midpoint. A disagreement aborts the process, which is how a fuzzer learns that an input
 * is interesting. Result, method, URI and body are compared in full, headers by their number
 * alone.
 */
#include "planner/network/RequestParserFuzzTarget.h"

#include "network/request.h"
#include "network/request_parser.h"

#include <cstdlib>

namespace {

struct Outcome {
    http::server::request_parser::result_type result;
    http::server::request request;
};

Outcome Parse(const char* begin, const char* end, std::size_t split) {
    http::server::server_limits limits;
    limits.max_request_line = 256;
    limits.max_header_bytes = 1024;
    limits.max_header_lines = 8;
    limits.max_body = 4096;
    http::server::request_parser parser(limits);
    Outcome outcome{http::server::request_parser::indeterminate, {}};
    const char* middle = begin + split;
    auto [result, stop] = parser.parse(outcome.request, begin, middle);
    // An undecided parser must have taken its whole piece: the next call starts at middle, so
    // bytes left before it would be lost.
    if (result == http::server::request_parser::indeterminate && stop != middle) {
        std::abort();
    }
    if (result == http::server::request_parser::indeterminate) {
        result = parser.parse(outcome.request, middle, end).first;
    }
    outcome.result = result;
    return outcome;
}

} // namespace

void ExerciseRequestParser(const std::uint8_t* data, std::size_t size) {
    const char* begin = reinterpret_cast<const char*>(data);
    const Outcome whole = Parse(begin, begin + size, size);
    const Outcome split = Parse(begin, begin + size, size / 2);
    if (whole.result != split.result || whole.request.method != split.request.method ||
        whole.request.uri != split.request.uri || whole.request.body != split.request.body ||
        whole.request.headers.size() != split.request.headers.size()) {
        std::abort();
    }
    // The bound repeats max_body in Parse; change the two together.
    if (whole.result == http::server::request_parser::good && whole.request.body.size() > 4096) {
        std::abort();
    }
}
