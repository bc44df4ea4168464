// The request parser and the server's replies to raw requests: each request
// sent whole over a socket (reply compared byte for byte) and parsed split
// at every byte (same outcome).
#include "planner/network/ServerFixture.h"

#include "network/reply.h"
#include "network/request.h"
#include "network/request_parser.h"

using http::server::request_parser;

namespace {

// Limits small enough for short rows of kCases to cross: a path of 70 letters passes the 64 bytes
// of a request line, a value of 130 the 128 of the headers, five header lines the 4, a declared
// length of 17 the 16 of a body. Raising one here turns its row into a request that parses
// further, so the row must grow with it.
http::server::server_limits SmallLimits() {
    http::server::server_limits limits;
    limits.max_request_line = 64;
    limits.max_header_bytes = 128;
    limits.max_header_lines = 4;
    limits.max_body = 16;
    return limits;
}

// One raw request with what the parser must decide about it and what a server must answer. The two
// expectations are separate because a request the parser finds good can still be refused by the
// handler.
struct ParserCase {
    const char* name;
    std::string request;
    // The final verdict, after all bytes were offered; it must not depend on where they were cut.
    request_parser::result_type result;
    std::string body;  // of a good request
    std::string reply; // byte for byte
};

// Syntax errors share this reply, so only the parser's result and the row's name tell them apart.
const std::string kBadRequest = ServerFixture::TextReply("400 Bad Request", "Bad Request");
// An excess of any limit goes out as a 400, with this text to distinguish it from a syntax error.
const std::string kTooLarge =
    ServerFixture::TextReply("400 Bad Request", "The request is too large.");
// Rows that ask for /x expect this refusal: it comes from the handling of the URI, so seeing it
// proves that the request got through the parser.
const std::string kNoPrefix = ServerFixture::TextReply(
    "400 Bad Request", "The request URI did not start with a recognized prefix.");
// The reply to a whole request whose body reached the handler, which refuses
// it: it is no SQLite file.
const std::string kBodyRead =
    ServerFixture::TextReply("400 Bad Request", "The file sent is not a Merrow SQLite document.");
// Expected even when a Content-Length stands beside the coding: the length does not rescue the
// request.
const std::string kNoTransferCoding = ServerFixture::TextReply(
    "501 Not Implemented", "Transfer-Encoding is not supported; send Content-Length.");

// The reply constants used here are defined above because globals of one file are initialized from
// top to bottom. Each name becomes part of a test's name, so it must be unique and hold only
// letters, digits and underscores. An oversized body is refused on its declared length: the rows
// for it send no body byte at all.
const std::vector<ParserCase> kCases = {
    {"GetWithBodyIgnoresIt", "GET /x HTTP/1.1\r\nHost: a\r\n\r\nBODY", request_parser::good, "",
     kNoPrefix},
    // A body is stored only when its framing is known: a length is required,
    // and a transfer coding (whose framing would be taken as data) refused.
    {"PostWithoutLength", "POST /open/ HTTP/1.0\r\n\r\n", request_parser::length_required, "",
     ServerFixture::TextReply("411 Length Required", "Length Required")},
    {"PutWithoutLength", "PUT /open/ HTTP/1.1\r\nHost: a\r\n\r\nabc",
     request_parser::length_required, "",
     ServerFixture::TextReply("411 Length Required", "Length Required")},
    {"Chunked", "POST /open/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
     request_parser::not_implemented, "", kNoTransferCoding},
    {"ChunkedAndLength",
     "POST /open/ HTTP/1.1\r\nContent-Length: 15\r\ntransfer-encoding: chunked\r\n\r\n"
     "3\r\nabc\r\n0\r\n\r\n",
     request_parser::not_implemented, "", kNoTransferCoding},
    {"Version99", "GET /x HTTP/9.9\r\n\r\n", request_parser::version_not_supported, "",
     ServerFixture::TextReply("505 HTTP Version Not Supported", "HTTP Version Not Supported")},
    {"Version09", "GET /x HTTP/0.9\r\n\r\n", request_parser::version_not_supported, "",
     ServerFixture::TextReply("505 HTTP Version Not Supported", "HTTP Version Not Supported")},
    {"Version12", "GET /x HTTP/1.2\r\n\r\n", request_parser::good, "", kNoPrefix},
    {"LengthFivePlusExtra", "POST /open/ HTTP/1.0\r\nContent-Length: 5\r\n\r\nhelloEXTRA",
     request_parser::good, "hello", kBodyRead},
    {"BareLineFeeds", "GET /x HTTP/1.0\n\n", request_parser::bad, "", kBadRequest},
    {"FoldedHeader", "GET /x HTTP/1.0\r\nA: b\r\n  c\r\n\r\n", request_parser::good, "", kNoPrefix},
    {"FoldedFirstLine", "GET /x HTTP/1.0\r\n c\r\n\r\n", request_parser::bad, "", kBadRequest},
    {"SeparatorInName", "GET /x HTTP/1.0\r\nA b: c\r\n\r\n", request_parser::bad, "", kBadRequest},
    {"LowerCaseLength", "POST /open/ HTTP/1.0\r\ncontent-length: 3\r\n\r\nabc",
     request_parser::good, "abc", kBodyRead},
    {"NegativeLength", "POST /open/ HTTP/1.0\r\nContent-Length: -1\r\n\r\nx", request_parser::bad,
     "", kBadRequest},
    {"SignedLength", "POST /open/ HTTP/1.0\r\nContent-Length: +1\r\n\r\nx", request_parser::bad, "",
     kBadRequest},
    {"NonDigitLength", "POST /open/ HTTP/1.0\r\nContent-Length: 5x\r\n\r\nhello",
     request_parser::bad, "", kBadRequest},
    {"DifferingLengths", "POST /open/ HTTP/1.0\r\nContent-Length: 1\r\ncontent-length: 2\r\n\r\nab",
     request_parser::bad, "", kBadRequest},
    {"HugeLength", "POST /open/ HTTP/1.0\r\nContent-Length: 99999999999999999999999\r\n\r\n",
     request_parser::too_large, "", kTooLarge},
    {"BodyOverLimit", "POST /open/ HTTP/1.0\r\nContent-Length: 17\r\n\r\n",
     request_parser::too_large, "", kTooLarge},
    {"LowerCaseMethodHasNoBody", "post /open/ HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc",
     request_parser::good, "",
     ServerFixture::TextReply("400 Bad Request", "The request URI used an unexpected method.")},
    {"LongVersion", "GET /x HTTP/1000.0\r\n\r\n", request_parser::bad, "", kBadRequest},
    {"RequestLineOverLimit", "GET /" + std::string(70, 'a') + " HTTP/1.0\r\n\r\n",
     request_parser::too_large, "", kTooLarge},
    {"HeadersOverLimit", "GET /x HTTP/1.0\r\nA: " + std::string(130, 'a') + "\r\n\r\n",
     request_parser::too_large, "", kTooLarge},
    {"TooManyHeaderLines", "GET /x HTTP/1.0\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n\r\n",
     request_parser::too_large, "", kTooLarge},
};

// Joins the fixture to the table, so each row runs as a test of its own, with its own scratch
// folder and server.
class RequestParserTable : public ServerFixture, public testing::WithParamInterface<ParserCase> {};

} // namespace

TEST_P(RequestParserTable, SplitAtEveryByteAndOverASocket) {
    const ParserCase& row = GetParam();
    // Both ends are included: at 0 the first call gets an empty piece, and at the full size it
    // gets the whole request.
    for (std::size_t split = 0; split <= row.request.size(); ++split) {
        SCOPED_TRACE(split);
        http::server::request_parser parser(SmallLimits());
        http::server::request req;
        const char* begin = row.request.data();
        const char* end = begin + row.request.size();
        auto [result, stop] = parser.parse(req, begin, begin + split);
        // A verdict may fall within the first piece, as for a bad request line; the rest is then
        // not offered, since the parser has finished.
        if (result == request_parser::indeterminate) {
            result = parser.parse(req, begin + split, end).first;
        }
        EXPECT_EQ(result, row.result);
        // The body is compared for accepted requests only; what a refused one has gathered by then
        // is left open.
        if (row.result == request_parser::good) {
            EXPECT_EQ(req.body, row.body);
        }
    }
    // The server gets the same limits as the parsers above; with its defaults the oversized rows
    // would draw other replies.
    StartServer(SmallLimits());
    EXPECT_EQ(Exchange(row.request), row.reply);
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestParserTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ParserCase>& info) {
                             // Names the test after its row, in place of gtest's running index, so
                             // a failure shows which request broke.
                             return info.param.name;
                         });

TEST(RequestParser, FoldedLinesContinueTheValueAndVersionIsRead) {
    // Default limits here, as this test is about what the parser stores.
    http::server::request_parser parser;
    http::server::request req;
    const std::string text = "GET /x?y HTTP/1.1\r\nA: b\r\n\t c\r\nB: d\r\n\r\n";
    EXPECT_EQ(parser.parse(req, text.data(), text.data() + text.size()).first,
              request_parser::good);
    EXPECT_EQ(req.uri, "/x?y");
    EXPECT_EQ(req.http_version_major, 1);
    EXPECT_EQ(req.http_version_minor, 1);
    ASSERT_EQ(req.headers.size(), 2u);
    // The line break and the whitespace that starts the folded line are dropped and nothing is put
    // in their place: "b" and "c" become "bc", not "b c".
    EXPECT_EQ(req.headers[0].value, "bc");
    EXPECT_EQ(req.get_header("B"), "d");
    // The lookup heeds case, and a name not found gives an empty string. The parser's own search
    // for Content-Length does not heed case, as the LowerCaseLength row shows.
    EXPECT_EQ(req.get_header("b"), "");
}

// A number outside the known statuses must still yield a valid status line; the body passes
// through unchanged.
TEST(Reply, UnknownStatusGoesOutAs500) {
    auto rep =
        http::server::reply::custom_reply(static_cast<http::server::reply::status_type>(299), "x");
    std::string text;
    // The reply comes as a series of buffers; joined in order they are the bytes that a peer would
    // read.
    for (const auto& buffer : rep.to_buffers()) {
        text.append(static_cast<const char*>(buffer.data()), buffer.size());
    }
    EXPECT_EQ(text, ServerFixture::TextReply("500 Internal Server Error", "x"));
}
