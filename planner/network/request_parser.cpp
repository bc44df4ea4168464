/*
 * Reads one request a byte at a time through a state machine whose state, counters and limits live
 * in the parser, so a request may arrive split over any number of reads. parse feeds each byte to
 * consume, which checks the size limits before it interprets the byte and appends it to the
 * request. The line feed after the empty line goes to end_of_headers, which either finishes the
 * request or works out the body's length; parse then copies the body itself. Between requests
 * reset must be called, and the request passed in must be empty, since the fields are appended to.
 */
#include "network/request_parser.h"

#include "network/request.h"

#include <algorithm>

namespace http::server {

namespace {

bool is_char(int c) {
    return c >= 0 && c <= 127;
}

// Tab, carriage return and line feed count as control characters, so a bare line feed inside the
// target or a header value is refused by the states that call this.
bool is_ctl(int c) {
    return (c >= 0 && c <= 31) || c == 127;
}

bool is_tspecial(int c) {
    switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '@':
    case ',':
    case ';':
    case ':':
    case '\\':
    case '"':
    case '/':
    case '[':
    case ']':
    case '?':
    case '=':
    case '{':
    case '}':
    case ' ':
    case '\t':
        return true;
    default:
        return false;
    }
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// Used for methods and header names. Bytes above 127 fail here, while the target and header values
// are only checked with is_ctl and so let them through.
bool is_token_char(int c) {
    return is_char(c) && !is_ctl(c) && !is_tspecial(c);
}

// Folds only A to Z, whatever the locale. Both strings must end together: "Content" against
// "Content-Length" stops at index 7, where b still holds '-', and is unequal.
bool equals_ignoring_case(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

// Adds a decimal digit to a version number of at most three digits.
bool add_version_digit(int& number, int& digits, char input) {
    // A fourth digit is refused before it is added, so the number stays at 999 or less and cannot
    // overflow.
    if (!is_digit(input) || ++digits > 3) {
        return false;
    }
    number = number * 10 + (input - '0');
    return true;
}

} // namespace

request_parser::request_parser(const server_limits& limits)
    : mLimits(limits) {}

void request_parser::reset() {
    mState = method_start;
    mBodyRemaining = 0;
    mBodyLength = 0;
    mLineBytes = 0;
    mHeaderBytes = 0;
    mHeaderLines = 0;
    mVersionDigits = 0;
}

std::pair<request_parser::result_type, const char*>
request_parser::parse(request& req, const char* begin, const char* end) {
    while (begin != end) {
        if (mState == body) {
            // The body is taken in bulk, as much of it as this read holds.
            const std::size_t count =
                std::min(static_cast<std::size_t>(end - begin), mBodyRemaining);
            req.body.append(begin, count);
            begin += count;
            mBodyRemaining -= count;
            // Answers as soon as the last byte is in, without waiting for another. With 10 bytes
            // remaining, reads of 4 and then 8 take 4 and 6, and the returned pointer leaves the
            // last 2 unconsumed.
            if (mBodyRemaining == 0) {
                return {good, begin};
            }
            continue;
        }
        const result_type result = consume(req, *begin++);
        if (result != indeterminate) {
            return {result, begin};
        }
    }
    return {indeterminate, begin};
}

bool request_parser::within_limits() {
    // Depends on the order of the state enum: everything up to expecting_newline_1 belongs to the
    // request line, everything after it to the headers. Line ends count too, and a size equal to
    // the limit still passes.
    if (mState <= expecting_newline_1) {
        return ++mLineBytes <= mLimits.max_request_line;
    }
    return ++mHeaderBytes <= mLimits.max_header_bytes;
}

request_parser::result_type request_parser::consume(request& req, char input) {
    // Plain char may be signed; the cast keeps c within 0 to 255 for the character tests.
    const int c = static_cast<unsigned char>(input);
    if (!within_limits()) {
        return too_large;
    }
    switch (mState) {
    case method_start:
        if (!is_token_char(c)) {
            return bad;
        }
        mState = method;
        req.method.push_back(input);
        return indeterminate;
    case method:
        if (c == ' ') {
            mState = uri;
            return indeterminate;
        }
        if (!is_token_char(c)) {
            return bad;
        }
        req.method.push_back(input);
        return indeterminate;
    case uri_start:
        return bad;
    case uri:
        if (c == ' ') {
            mState = http_version_h;
            return indeterminate;
        }
        if (is_ctl(c)) {
            return bad;
        }
        req.uri.push_back(input);
        return indeterminate;
    case http_version_h:
    case http_version_t_1:
    case http_version_t_2:
    case http_version_p:
    case http_version_slash: {
        static const char kExpected[] = "HTTP/";
        // The five states are consecutive in the enum, so their offset is the index of the
        // expected letter: http_version_t_2 is 2, the second 'T'. The increment below leads from
        // the slash to http_version_major_start, so these states must stay together and in order.
        if (c != kExpected[mState - http_version_h]) {
            return bad;
        }
        if (mState == http_version_slash) {
            req.http_version_major = 0;
            req.http_version_minor = 0;
            mVersionDigits = 0;
        }
        mState = static_cast<state>(mState + 1);
        return indeterminate;
    }
    case http_version_major_start:
        if (!add_version_digit(req.http_version_major, mVersionDigits, input)) {
            return bad;
        }
        mState = http_version_major;
        return indeterminate;
    case http_version_major:
        if (c == '.') {
            // The minor number gets its own three digits.
            mVersionDigits = 0;
            mState = http_version_minor_start;
            return indeterminate;
        }
        return add_version_digit(req.http_version_major, mVersionDigits, input) ? indeterminate
                                                                                : bad;
    case http_version_minor_start:
        if (!add_version_digit(req.http_version_minor, mVersionDigits, input)) {
            return bad;
        }
        mState = http_version_minor;
        return indeterminate;
    case http_version_minor:
        if (c == '\r') {
            // Checked only once the whole version has been read, so "HTTP/2.0" is unsupported but
            // "HTTP/2.x" is malformed.
            if (req.http_version_major != 1) {
                return version_not_supported;
            }
            mState = expecting_newline_1;
            return indeterminate;
        }
        return add_version_digit(req.http_version_minor, mVersionDigits, input) ? indeterminate
                                                                                : bad;
    case expecting_newline_1:
    case expecting_newline_2:
        if (c != '\n') {
            return bad;
        }
        mState = header_line_start;
        return indeterminate;
    case header_line_start:
        if (c == '\r') {
            mState = expecting_newline_3;
            return indeterminate;
        }
        // Folded continuation lines count as well; the empty line that ends the headers does not.
        if (++mHeaderLines > mLimits.max_header_lines) {
            return too_large;
        }
        // A continuation needs a header to add to. On the first header line a leading blank falls
        // through to the token test and is refused.
        if (!req.headers.empty() && (c == ' ' || c == '\t')) {
            mState = header_lws;
            return indeterminate;
        }
        if (!is_token_char(c)) {
            return bad;
        }
        req.headers.push_back(header{});
        req.headers.back().name.push_back(input);
        mState = header_name;
        return indeterminate;
    case header_lws:
        if (c == '\r') {
            mState = expecting_newline_2;
            return indeterminate;
        }
        if (c == ' ' || c == '\t') {
            return indeterminate;
        }
        if (is_ctl(c)) {
            return bad;
        }
        mState = header_value;
        req.headers.back().value.push_back(input);
        return indeterminate;
    case header_name:
        if (c == ':') {
            mState = space_before_header_value;
            return indeterminate;
        }
        if (!is_token_char(c)) {
            return bad;
        }
        req.headers.back().name.push_back(input);
        return indeterminate;
    case space_before_header_value:
        // Exactly one space is taken here; a second one becomes the first character of the value.
        if (c != ' ') {
            return bad;
        }
        mState = header_value;
        return indeterminate;
    case header_value:
        if (c == '\r') {
            mState = expecting_newline_2;
            return indeterminate;
        }
        if (is_ctl(c)) {
            return bad;
        }
        req.headers.back().value.push_back(input);
        return indeterminate;
    case expecting_newline_3:
        return end_of_headers(req, input);
    // parse takes body bytes itself and never passes them to consume.
    case body:
        break;
    }
    return bad;
}

// Only PUT and POST carry a body. Its length is the "Content-Length"
// header, found in any letter case as HTTP names are: digits only, and
// every such header the same value. Without it the end of the body is
// unknown, and with "Transfer-Encoding" the length would not describe the
// bytes sent (the coding's framing would be taken as data): both are
// refused rather than stored as a wrong or empty body.
request_parser::result_type request_parser::end_of_headers(request& req, char input) {
    if (input != '\n') {
        return bad;
    }
    if (req.method != "PUT" && req.method != "POST") {
        return good;
    }
    // Looked for across all headers first, so this answer wins over a missing or malformed length.
    for (const header& h : req.headers) {
        if (equals_ignoring_case(h.name, "Transfer-Encoding")) {
            return not_implemented;
        }
    }
    bool found = false;
    std::size_t length = 0;
    for (const header& h : req.headers) {
        if (!equals_ignoring_case(h.name, "Content-Length")) {
            continue;
        }
        // Without this test an empty value would pass the digit loop as 0.
        if (h.value.empty()) {
            return bad;
        }
        std::size_t value = 0;
        bool over = false;
        for (char digit : h.value) {
            if (!is_digit(static_cast<unsigned char>(digit))) {
                return bad;
            }
            // Adding stops once the value is over the limit, which keeps it from wrapping as long
            // as ten times max_body plus 9 fits a size_t. The loop still runs on, so a later
            // non-digit makes the header malformed.
            if (value > mLimits.max_body) {
                over = true;
            } else {
                value = value * 10 + static_cast<std::size_t>(digit - '0');
            }
        }
        // All lengths over the limit become the same number. With a limit of 1000, "5000" and
        // "99999" both become 1001 and agree, while "5" and "99999" conflict.
        if (over || value > mLimits.max_body) {
            // Still compared with the others: a huge value that differs
            // from another is malformed, not large.
            value = mLimits.max_body + 1;
        }
        // Compared as numbers, so "7" and "007" agree.
        if (found && value != length) {
            return bad;
        }
        found = true;
        length = value;
    }
    if (!found) {
        return length_required;
    }
    if (length > mLimits.max_body) {
        return too_large;
    }
    // Must finish here: parse enters the body state only when another byte comes, so an empty body
    // would never complete.
    if (length == 0) {
        return good;
    }
    // Stays fixed for body_length, while mBodyRemaining counts down as parse takes the body.
    mBodyLength = length;
    mBodyRemaining = length;
    // The storage is reserved by the server once the body's bytes are
    // granted, not on a header that costs its sender nothing.
    mState = body;
    return indeterminate;
}

} // namespace http::server
