// Streams, the exception and bounded formatting of the XML library.
#include <VantXML/BufferInputStream.h>
#include <VantXML/FileInputStream.h>
#include <VantXML/FileOutputStream.h>
#include <VantXML/Formatting.h>
#include <VantXML/StringInputStream.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLException.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

using namespace VantXML;

// Checks the XML library's input and output streams over memory, strings and files, along with its
// snprintf and the text of its exceptions. The input streams share one contract: a read gives as
// many bytes as are left up to the limit, a read at the end gives 0, and Restart goes back to the
// first byte. The file tests work in a temporary folder that the fixture makes before each test
// and removes afterwards.
TEST(XMLStreams, BufferReadsInChunksAndRestarts) {
    const char bytes[] = "0123456789";
    BufferInputStream stream(bytes, 10);
    char buffer[4];
    EXPECT_EQ(stream.ReadUpTo(buffer, 4), 4u);
    EXPECT_EQ(stream.ReadUpTo(buffer, 4), 4u);
    EXPECT_FALSE(stream.EndOfFile());
    EXPECT_EQ(stream.ReadUpTo(buffer, 4), 2u);
    EXPECT_TRUE(stream.EndOfFile());
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(stream.ReadUpTo(buffer, 4), 0u);
    stream.Restart();
    EXPECT_EQ(stream.ReadUpTo(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
}

TEST(XMLStreams, StringStreams) {
    // The explicit length of 4 keeps the zero byte and the "c" behind it; without it the string
    // would end after "ab".
    StringInputStream input(std::string("ab\0c", 4));
    char buffer[8];
    EXPECT_EQ(input.ReadUpTo(buffer, sizeof buffer), 4u);
    EXPECT_TRUE(input.EndOfFile());
    StringOutputStream output;
    output << "abc"
           << "";
    // WriteData goes by its length, so the zero byte is written, unlike text given to <<, which
    // ends at its terminator.
    output.WriteData("\0d", 2);
    EXPECT_EQ(output.GetText(), std::string("abc\0d", 5));
}

TEST(XMLStreams, SnprintfAlwaysTerminates) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // The result is the full length of 20, though only six characters are kept: bytes 6 and 7 are
    // both zero. The buffer is filled with x first, so a terminator found there must have been
    // written by the call.
    const int result = VantXML::snprintf(buffer, sizeof buffer, "%s", "01234567890123456789");
    EXPECT_EQ(result, 20);
    EXPECT_EQ(std::string(buffer), "012345");
    EXPECT_EQ(buffer[7], '\0');
}

TEST(XMLStreams, ExceptionsKeepTheirOwnText) {
    const XMLException located(-43, "/src/Reader.cpp", 12);
    const XMLException described(-8738, "no such encoding");
    EXPECT_STREQ(located.what(), "XMLException error -43, file /src/Reader.cpp, line 12");
    EXPECT_STREQ(described.what(), "XMLException error -8738, no such encoding");
    // The first text is still intact after the second was made.
    EXPECT_STREQ(located.what(), "XMLException error -43, file /src/Reader.cpp, line 12");
    EXPECT_EQ(described.GetError(), -8738);
    EXPECT_STREQ(described.GetMessage(), "no such encoding");
    EXPECT_EQ(located.GetMessage(), nullptr);
}

class XMLFileStreams : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/merrow-vantxml-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }
    std::string PathOf(const char* name) const { return (mFolder / name).string(); }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path mFolder;
};

TEST_F(XMLFileStreams, ShorterDocumentReplacesLongerOne) {
    const std::string path = PathOf("doc.xml");
    std::ofstream(path) << "a much longer old document";
    {
        // The inner scope destroys the stream before the file is read back, so what it wrote has
        // reached the file by then.
        FileOutputStream output(path.c_str());
        output << "new";
    }
    EXPECT_EQ(Contents(path), "new");

    FileInputStream input(path.c_str());
    char buffer[8];
    // The end is not reported before the first read, even though the file holds just three bytes;
    // the short read is what reaches it.
    EXPECT_FALSE(input.EndOfFile());
    EXPECT_EQ(input.ReadUpTo(buffer, sizeof buffer), 3u);
    EXPECT_TRUE(input.EndOfFile());
    EXPECT_EQ(input.ReadUpTo(buffer, sizeof buffer), 0u);
    input.Restart();
    EXPECT_EQ(input.ReadUpTo(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ne");
}

TEST_F(XMLFileStreams, MissingFileThrowsFromTheConstructor) {
    const std::string missing = PathOf("missing.xml");
    try {
        FileInputStream input(missing.c_str());
        FAIL() << "no exception";
    } catch (const XMLException& error) {
        EXPECT_EQ(error.GetError(), -43);
        // The place is the file call that failed, not the throwing helper.
        EXPECT_TRUE(std::string_view(error.GetFile()).ends_with("FileStreamSupport.cpp"))
            << error.GetFile();
    }
    // An output stream does not create its file: a missing path throws here too, which is why the
    // test above makes doc.xml before opening it.
    EXPECT_THROW(FileOutputStream(missing.c_str()), XMLException);
}
