// XML property lists: every type survives a round trip, what we write is a
// valid plist to xmllint and to Python's plistlib, and hostile or broken
// input reads as nothing.
#include "Support/ScratchFolder.h"
#include "Support/TestData.h"
#include "TestSupport.h"

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One sample dictionary is written as XML and read back, first by our own parser alone and then
// with xmllint and Python in between; a table of bad documents must each give null and an error.
// DataOf and TextOf carry bytes between std::string and CFData, and Parse sits on top of them.
// Sample fills its dictionary through Put, which takes over the reference it is given. RunCommand
// folds a failed command into its returned text, so comparing that text checks the exit status as
// well.
CFDataRef DataOf(const std::string& bytes) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                        static_cast<CFIndex>(bytes.size()));
}

std::string TextOf(CFDataRef data) {
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                       static_cast<std::size_t>(CFDataGetLength(data)));
}

// The caller owns the result. No error string is requested, so a failure shows only as null.
CFPropertyListRef Parse(const std::string& bytes, CFOptionFlags options = 0) {
    Owned<CFDataRef> data(DataOf(bytes));
    return CFPropertyListCreateFromXMLData(nullptr, data, options, nullptr);
}

// Uses up the caller's reference to value: the dictionary retains its own, then the caller's is
// released. This lets Sample pass newly created objects directly, but an object that is merely
// borrowed must be retained first.
void Put(CFMutableDictionaryRef dictionary, const char* key, CFTypeRef value) {
    Owned<CFStringRef> name(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    CFDictionarySetValue(dictionary, name.get(), value);
    CFRelease(value);
}

CFTypeRef Number64(SInt64 value) {
    return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
}
CFTypeRef Real(double value) {
    return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
}

// One of every type: the largest integers, reals, a date, data with every
// byte value, nesting, a character beyond U+FFFF and the markup characters.
CFDictionaryRef Sample() {
    CFMutableDictionaryRef root = CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    Put(root, "max", Number64(INT64_MAX));
    Put(root, "min", Number64(INT64_MIN));
    Put(root, "pi", Real(3.141592653589793));
    Put(root, "tiny", Real(-1.5e-300));
    // The retain pays for the release inside Put, which would otherwise drop a reference to the
    // shared constant that was never taken.
    Put(root, "yes", CFRetain(kCFBooleanTrue));
    Put(root, "no", CFRetain(kCFBooleanFalse));
    Put(root, "when", CFDateCreate(nullptr, 123456789.0));
    std::string bytes;
    // 256 bytes are 85 groups of three and one byte over, so the base64 text also has to end in
    // padding.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    Put(root, "bytes", DataOf(bytes));
    Put(root, "text", MakeString(u"a < b & c > d \U0001F600 caf\u00e9\n\"quoted\" 'x'"));
    CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFTypeRef empty = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // The array retains what it is given, so the local reference is dropped right after; the same
    // goes for inner below. The list itself passes to Put, which releases it.
    CFArrayAppendValue(list, empty);
    CFRelease(empty);
    CFTypeRef inner =
        CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                           &kCFTypeDictionaryValueCallBacks);
    CFArrayAppendValue(list, inner);
    CFRelease(inner);
    Put(root, "nested", list);
    // An empty key with an empty string must survive too, and not be dropped as missing.
    Put(root, "", MakeString(u""));
    return root;
}

// Gives the command's output on success and "exit <status>: " before it otherwise. The status is
// the raw one from pclose, so an exit code of 1 appears as 256. Only standard output is captured,
// which is why callers add 2>&1.
std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[4096];
    std::size_t got;
    // Reads to the end before pclose, so the command can finish writing whatever the size of its
    // output.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    return status == 0 ? output : "exit " + std::to_string(status) + ": " + output;
}

} // namespace

TEST(CFPropertyList, EveryTypeRoundTrips) {
    Owned<CFDictionaryRef> sample(Sample());
    Owned<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, sample));
    ASSERT_NE(xml.get(), nullptr);
    // What we write names no document type, so a reader has no outside definition to look up.
    EXPECT_EQ(TextOf(xml).find("DOCTYPE"), std::string::npos);
    Owned<CFPropertyListRef> back(Parse(TextOf(xml)));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_TRUE(CFEqual(back, sample)) << TextOf(xml);
}

// A carriage return survives (XML would turn a raw one into a line feed).
TEST(CFPropertyList, CharactersXMLCannotHoldBecomeReplacementCharacters) {
    // The lone surrogate is appended as a separate char16_t: in a literal, the c after \xD800
    // would be taken as one more hex digit. U+0001 is not allowed in XML 1.0 even as a character
    // reference, so it cannot be kept.
    Owned<CFStringRef> text(
        MakeString(std::u16string(u"a\u0001b") + char16_t(0xD800) + u"c\r\n\r"));
    Owned<CFArrayRef> list(
        CFArrayCreate(nullptr, reinterpret_cast<const void**>(&text), 1, &kCFTypeArrayCallBacks));
    Owned<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, list));
    Owned<CFPropertyListRef> back(Parse(TextOf(xml)));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(UnitsOf(static_cast<CFStringRef>(
                  CFArrayGetValueAtIndex(static_cast<CFArrayRef>(back.get()), 0))),
              u"a\uFFFDb\uFFFDc\r\n\r");
}

TEST(CFPropertyList, MutableContainersOnRequest) {
    Owned<CFPropertyListRef> list(
        Parse("<plist version=\"1.0\"><dict><key>a</key><array/></dict></plist>",
              kCFPropertyListMutableContainers));
    ASSERT_NE(list.get(), nullptr);
    // The cast is valid only because mutable containers were requested in the call above.
    auto dictionary = const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(list.get()));
    CFDictionarySetValue(dictionary, CFSTR("b"), kCFBooleanTrue); // would abort if immutable
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 2);
}

TEST(CFPropertyList, BadInputReadsAsNothing) {
    // Every element is closed properly, so depth is the only thing wrong with this input.
    std::string deep;
    for (int i = 0; i < 200; ++i)
        deep += "<array>";
    for (int i = 0; i < 200; ++i)
        deep += "</array>";
    // Most cases break one rule each. The integer is one more than INT64_MAX. The nested entities
    // would expand to just 10 * 10 * 8 * 4 = 3200 characters, far less than the oversized case, so
    // a size limit at that scale would not be what stops them.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not XML", "hello"},
        {"truncated", "<plist version=\"1.0\"><dict><key>a</key><string>b</str"},
        {"not a plist", "<html/>"},
        {"two values", "<plist><true/><false/></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"integer overflow", "<plist><integer>9223372036854775808</integer></plist>"},
        {"integer text", "<plist><integer>12abc</integer></plist>"},
        {"bad date", "<plist><date>2001-13-01T00:00:00Z</date></plist>"},
        {"bad base64", "<plist><data>@@@@</data></plist>"},
        {"unknown element", "<plist><set/></plist>"},
        {"too deep", "<plist>" + deep + "</plist>"},
        {"entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
         "<plist><string>&c;&c;&c;&c;</string></plist>"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<plist><string>&x;</string></plist>"},
        {"oversized", "<plist><string>" + std::string(17 * 1024 * 1024, 'x') + "</string></plist>"},
    };
    for (const auto& test : cases) {
        Owned<CFDataRef> data(DataOf(test.bytes));
        // Starts as null so that a parser that fails without giving a reason is noticed. The
        // caller owns the error string and must release it.
        CFStringRef error = nullptr;
        Owned<CFPropertyListRef> list(CFPropertyListCreateFromXMLData(nullptr, data, 0, &error));
        EXPECT_EQ(list.get(), nullptr) << test.name;
        EXPECT_NE(error, nullptr) << test.name;
        if (error)
            CFRelease(error);
    }
}

TEST(CFPropertyList, AcceptsTheUsualDocumentTypeWithoutFetchingIt) {
    Owned<CFPropertyListRef> list(Parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
        "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><integer>0x1F</integer></plist>"));
    ASSERT_NE(list.get(), nullptr);
    SInt32 value = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(list.get()), kCFNumberSInt32Type, &value);
    // Integers may be written in hexadecimal: 0x1F is 16 + 15 = 31.
    EXPECT_EQ(value, 31);
}

TEST(CFPropertyList, NonPropertyListValuesAreRefused) {
    // kCFNull is a proper object that a dictionary can hold, but it has no property list form. The
    // validity check and the writer both have to refuse it, even inside a container.
    const void* keys[] = {CFSTR("a")};
    const void* values[] = {kCFNull};
    Owned<CFDictionaryRef> withNull(CFDictionaryCreate(nullptr, keys, values, 1,
                                                       &kCFTypeDictionaryKeyCallBacks,
                                                       &kCFTypeDictionaryValueCallBacks));
    EXPECT_FALSE(CFPropertyListIsValid(withNull, kCFPropertyListXMLFormat_v1_0));
    EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, withNull), nullptr);
}

// Real peers: xmllint checks the structure, Python's plistlib reads our
// file and writes one that we read back to the same values.
class CFPropertyListPeers : public ScratchFolder {};

TEST_F(CFPropertyListPeers, XmllintAndPlistlibAgree) {
    Owned<CFDictionaryRef> sample(Sample());
    Owned<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, sample));
    const auto ours = Write("ours.plist", TextOf(xml));
    // xmllint reports "validates" on standard error, so the redirection is needed for the text to
    // match. --noout keeps the document itself out of the output, and --nonet forbids network
    // access.
    EXPECT_EQ(RunCommand("xmllint --noout --nonet --relaxng '" +
                         TestDataPath("plist.rng").string() + "' '" + ours.string() + "' 2>&1"),
              ours.string() + " validates\n");

    const auto theirs = PathOf("theirs.plist");
    // Compares the values in Python, so that a mistake our writer and reader share cannot cancel
    // out. A failed assert ends the script with a nonzero status, and its traceback then appears
    // in RunCommand's text in place of "ok".
    const std::string script =
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "assert d['max']==2**63-1 and d['min']==-2**63, d\n"
        "assert d['pi']==3.141592653589793 and d['yes'] is True and d['no'] is False\n"
        "assert d['bytes']==bytes(range(256))\n"
        "assert d['text']=='a < b & c > d \\U0001F600 caf\\u00e9\\n\"quoted\" \\'x\\'', d['text']\n"
        "assert d['nested']==[[],{}] and d['']==''\n"
        "assert d['when'].isoformat()=='2004-11-29T21:33:09', d['when']\n"
        "plistlib.dump(d,open(sys.argv[2],'wb'))\n"
        "print('ok')\n";
    Write("check.py", script);
    EXPECT_EQ(RunCommand("python3 '" + PathOf("check.py").string() + "' '" + ours.string() + "' '" +
                         theirs.string() + "' 2>&1"),
              "ok\n");
    // Reads the file plistlib wrote, whose layout and document type line differ from ours.
    // Equality with the sample covers what the script does not assert, such as the tiny real.
    Owned<CFPropertyListRef> back(Parse(Read(theirs)));
    ASSERT_NE(back.get(), nullptr) << Read(theirs);
    EXPECT_TRUE(CFEqual(back, sample)) << Read(theirs);
}
