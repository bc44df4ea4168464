// URI splitting, percent-encoding and decoding.
#include "Platform/URI.h"

#include <gtest/gtest.h>

using Vantrell::InvalidURISyntax;
using Vantrell::URI;

// Checks how a URI text is cut into its parts and how percent-encoding and decoding treat bytes,
// wide characters and malformed input. Tables of rows drive the larger tests, with the row's text
// put in the failure trace. The Raw accessors give the text as written while Path and PathSegments
// decode it, so the same input is compared in both forms. Decoding reports bad input by returning
// false, whereas the URI accessors throw InvalidURISyntax.
TEST(URI, SplitsIntoFiveParts) {
    const struct {
        const char* text;
        const char* scheme;
        const char* authority;
        const char* path;
        const char* query;
        const char* fragment;
    } rows[] = {
        {"http://example.com:8080/a%20b/c?x=1&y=2#frag", "http", "example.com:8080", "/a%20b/c",
         "x=1&y=2", "frag"},
        {"/open/Plan.mwsql?sync=1", "", "", "/open/Plan.mwsql", "sync=1", ""},
        {"mailto:someone@example.com", "mailto", "", "someone@example.com", "", ""},
        {"//host", "", "host", "", "", ""},
        {"a:b:c", "a", "", "b:c", "", ""},
        {":nothing", "", "", ":nothing", "", ""},
        {"?#", "", "", "", "", ""},
        {"p#f?not-a-query", "", "", "p", "", "f?not-a-query"},
        {"", "", "", "", "", ""},
    };
    // The delimiters belong to no part: in the first row ":", "//", "?" and "#" vanish, but the
    // port's colon stays in the authority. Only the first colon ends a scheme, so "a:b:c" gives
    // "a" and "b:c".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const URI uri(row.text);
        EXPECT_EQ(uri.Scheme(), row.scheme);
        EXPECT_EQ(uri.Authority(), row.authority);
        EXPECT_EQ(uri.RawPath(), row.path);
        EXPECT_EQ(uri.Query(), row.query);
        EXPECT_EQ(uri.RawFragment(), row.fragment);
    }
    EXPECT_EQ(URI("http://h/a%20b").Path(), "/a b");

    const URI target("/open/My%20Plan?x=1", URI::PathQueryFragment());
    EXPECT_EQ(target.Path(), "/open/My Plan");
    EXPECT_EQ(target.Query(), "x=1");
    EXPECT_EQ(target.Fragment(), "");
    const URI withScheme("http://h/p?q#f", URI::PathQueryFragment());
    EXPECT_EQ(withScheme.RawPath(), "http://h/p");
    EXPECT_EQ(withScheme.Scheme(), "");

    // The two-argument form takes the path as it stands, blank included, and a null query reads
    // back as empty.
    const URI built("/a b", nullptr);
    EXPECT_EQ(built.RawPath(), "/a b");
    EXPECT_EQ(built.Query(), "");
    // The construction and the Path call share one expression, so a throw from either would
    // satisfy this.
    EXPECT_THROW(URI("/bad%2", URI::PathQueryFragment()).Path(), InvalidURISyntax);
    EXPECT_STREQ(InvalidURISyntax().what(), "Invalid URI syntax");

    // A long target is split without deep recursion.
    const std::string huge = "/" + std::string(1 << 20, 'a') + "#" + std::string(1 << 20, '\n');
    EXPECT_EQ(URI(huge.c_str()).RawFragment().size(), std::size_t(1) << 20);
}

TEST(URI, Encoding) {
    // The flag decides about "/": true turns it into %2F, false keeps it as a separator. A blank
    // becomes %20 either way, not "+".
    EXPECT_EQ(Vantrell::url_encode(std::string("a/b c"), true), "a%2Fb%20c");
    EXPECT_EQ(Vantrell::url_encode(std::string("a/b c"), false), "a/b%20c");
    EXPECT_EQ(Vantrell::url_encode(std::string("-_.!~*'();?:@&=+$,"), false), "-_.!~*'();?:@&=+$,");
    EXPECT_EQ(Vantrell::url_encode(std::string("\xC3\xA9\x01", 3), true), "%C3%A9%01");
    // Wide text is turned into UTF-8 first, so U+1F600 yields the four escapes F0 9F 98 80.
    EXPECT_EQ(Vantrell::url_encode(std::wstring(L"\u00e9\U0001F600"), true), "%C3%A9%F0%9F%98%80");
}

TEST(URI, Decoding) {
    const struct {
        const char* text;
        bool ok;
        const char* decoded;
    } rows[] = {
        {"%41", true, "A"}, {"a+b", true, "a b"}, {"%2f%2F", true, "//"}, {"plain", true, "plain"},
        {"a%2", false, ""}, {"%", false, ""},     {"%4", false, ""},      {"%4g", false, ""},
        {"%+1", false, ""}, {"%-1", false, ""},   {"% 1", false, ""},     {"%00", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        std::string result;
        EXPECT_EQ(Vantrell::url_decode(row.text, result), row.ok);
        // What a failed decode leaves in result is not checked here. The signed and blank rows
        // ("%+1", "% 1") matter because number parsers such as strtol would accept them.
        if (row.ok) {
            EXPECT_EQ(result, row.decoded);
        }
    }
    // The marker text shows that a failed decode leaves the caller's wide string alone.
    std::wstring wide = L"unchanged";
    EXPECT_TRUE(Vantrell::url_decode("%C3%A9", wide));
    EXPECT_EQ(wide, L"\u00e9");
    wide = L"unchanged";
    EXPECT_FALSE(Vantrell::url_decode("%C3", wide)); // not UTF-8
    EXPECT_EQ(wide, L"unchanged");
    EXPECT_FALSE(Vantrell::url_decode("%zz", wide));
}

// The path is split at its "/" before anything is decoded: an encoded "/"
// or encoded dots never become path structure.
TEST(URI, PathSegmentsAreDecodedOneByOne) {
    using Segments = std::vector<std::string>;
    const struct {
        const char* target;
        Segments segments; // empty: refused
        const char* path;  // null: Path refuses
    } rows[] = {
        {"/sync/Plan", {"", "sync", "Plan"}, "/sync/Plan"},
        {"/a%20b/c%C3%A9", {"", "a b", "c\xC3\xA9"}, "/a b/c\xC3\xA9"},
        {"/sync/%2e%2e%2F%2e%2e%2Fetc%2Fpasswd", {"", "sync", "../../etc/passwd"}, nullptr},
        {"/sync/a%2fb", {"", "sync", "a/b"}, nullptr},
        {"/sync/%2e%2e/x", {"", "sync", "..", "x"}, nullptr},
        {"/sync/%2E", {"", "sync", "."}, nullptr},
        {"/sync/../x", {"", "sync", "..", "x"}, "/sync/../x"},
        {"/sync/%C3%28", {}, nullptr},
        {"/sync/%FF", {}, nullptr},
        {"/sync/%ED%A0%80", {}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        const URI uri(row.target, URI::PathQueryFragment());
        // An empty list can stand for refusal because a target starting with "/" always has at
        // least the empty segment before it.
        if (row.segments.empty()) {
            EXPECT_THROW(uri.PathSegments(), InvalidURISyntax);
        } else {
            EXPECT_EQ(uri.PathSegments(), row.segments);
        }
        // Path refuses more than PathSegments: once joined, a decoded "a/b" could not be told from
        // two segments. A literal ".." passes, an encoded one does not.
        if (row.path == nullptr) {
            EXPECT_THROW(uri.Path(), InvalidURISyntax);
        } else {
            EXPECT_EQ(uri.Path(), row.path);
        }
    }
    std::string decoded;
    // C3 opens a two-byte sequence, so without A9 the narrow decoder refuses it too.
    EXPECT_FALSE(Vantrell::url_decode("a%C3", decoded));
    EXPECT_TRUE(Vantrell::url_decode("a%C3%A9", decoded));
}
