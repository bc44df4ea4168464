// Vantrell::URI: a URI reference split into its five parts (RFC 3986,
// appendix B), and percent-encoding and decoding of text. The phone sync
// server parses each request target with it.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace Vantrell {

class InvalidURISyntax : public std::exception {
public:
    const char* what() const noexcept override;
};

class URI {
public:
    // Selects the form for a request target, which has no scheme or
    // authority.
    struct PathQueryFragment {};

    // Splits the text as the expression
    // ^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))? does (every
    // text matches it); the parts stay percent-encoded.
    explicit URI(const char* text);
    // Splits as ^([^?#]*)(\?([^#]*))?(#(.*))?: path, query and fragment.
    URI(const char* text, PathQueryFragment);
    // The path and query given (null: empty); no other part.
    URI(const char* path, const char* query);

    const std::string& Scheme() const { return mScheme; }
    const std::string& Authority() const { return mAuthority; }
    const std::string& Query() const { return mQuery; }
    const std::string& RawPath() const { return mPath; }
    const std::string& RawFragment() const { return mFragment; }
    // The path split at its "/" first, then each segment percent-decoded:
    // an encoded "/" stays in its segment's text. "/a/b%2Fc" gives "", "a"
    // and "b/c". A malformed escape or text that is not UTF-8 throws
    // InvalidURISyntax.
    std::vector<std::string> PathSegments() const;
    // The path decoded segment by segment and joined again. A path whose
    // decoding would change its structure (an encoded "/", or a segment that
    // decodes to "." or "..") throws InvalidURISyntax, as does what
    // PathSegments refuses.
    std::string Path() const;
    // The fragment percent-decoded (UTF-8); errors as for Path.
    std::string Fragment() const;

private:
    std::string mScheme;
    std::string mAuthority;
    std::string mPath;
    std::string mQuery;
    std::string mFragment;
};

// The text with every byte other than a letter, a digit or one of
// "-_.!~*'()" written as "%" and two upper-case hexadecimal digits; the
// reserved characters ";/?:@&=+$," are left too unless encodeReserved.
std::string url_encode(const std::string& text, bool encodeReserved);
// The wide text as UTF-8, encoded so.
std::string url_encode(const std::wstring& text, bool encodeReserved);

// Decodes "+" as a blank and "%" with exactly two hexadecimal digits as the
// byte they denote; false (result unspecified) for any other "%", for
// "%00", which would cut the text short wherever it is used, and for a
// result that is not valid UTF-8.
bool url_decode(const std::string& text, std::string& result);
// Decodes, then reads the bytes as UTF-8; false when either fails. The
// result is set only on success.
bool url_decode(const std::string& text, std::wstring& result);

} // namespace Vantrell
