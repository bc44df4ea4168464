// The stream form of an alias: a flag byte, then the record's length and
// bytes; and the forms a reader refuses.
#include "Engine/FileSystemAliasStreaming.h"

#include "Engine/ByteIOStream.h"
#include "Engine/StorableObject.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Support/ScratchFolder.h"

#include <CoreFoundation/CFData.h>

#include <gtest/gtest.h>

using VantPlatform::FileSpecification;
using VantPlatform::FileSystemAlias;

namespace {
class AliasStreams : public ScratchFolder {};

// Copies the bytes into a vector, so that two records are compared by content; comparing two
// CFDataRef values would compare only their addresses.
std::vector<unsigned char> Bytes(CFDataRef data) {
    std::vector<unsigned char> bytes(CFDataGetBytePtr(data),
                                     CFDataGetBytePtr(data) + CFDataGetLength(data));
    return bytes;
}
} // namespace

TEST_F(AliasStreams, RoundTrip) {
    VectorOutputStream none;
    none << FileSystemAlias();
    EXPECT_EQ(none.GetData(), std::vector<unsigned char>{0});
    // The target starts with an alias to the scratch folder, so the check below shows that reading
    // a lone 0 flag empties an alias that was set, rather than leaving the old one in place.
    FileSystemAlias read(FileSpecification(mFolder).GetFSRef());
    ByteInputStream noneIn(none.GetData().data(), none.size());
    noneIn >> read;
    EXPECT_FALSE(read.HasAlias());

    // The file has to exist before its alias is made, since an FSRef can only name something that
    // is on disk.
    Write("Plan.mwd", "");
    const FileSystemAlias alias(FileSpecification(PathOf("Plan.mwd")).GetFSRef());
    const std::vector<unsigned char> record = Bytes(alias.AsCFData());
    VectorOutputStream out;
    out << alias;
    // Five bytes come before the record: one for the flag and four for the length.
    ASSERT_EQ(out.size(), 5 + record.size());
    EXPECT_EQ(out.GetData()[0], 1);
    EXPECT_EQ(out.GetData()[4], record.size()); // the length, big-endian
    EXPECT_TRUE(std::equal(record.begin(), record.end(), out.GetData().begin() + 5));

    ByteInputStream in(out.GetData().data(), out.size());
    in >> read;
    EXPECT_EQ(Bytes(read.AsCFData()), record);
    // Equal bytes show that the record survived; this shows that the alias read back also still
    // leads to the file.
    EXPECT_TRUE(read.Matches(FileSpecification(PathOf("Plan.mwd")).GetFSRef()));
}

TEST(AliasStream, MalformedFormsAreDataFormatErrors) {
    // The second input announces 9 bytes and brings 2. The third has all 32 length bits set, which
    // is 4294967295 unsigned and -1 signed, so a reader has to refuse it under either reading.
    const std::vector<std::vector<unsigned char>> inputs = {
        {2},                         // neither 0 nor 1
        {1, 0, 0, 0, 9, 'a', 'b'},   // fewer bytes than the length says
        {1, 0xFF, 0xFF, 0xFF, 0xFF}, // a length no data has
    };
    for (const auto& input : inputs) {
        ByteInputStream in(input.data(), static_cast<std::uint32_t>(input.size()));
        FileSystemAlias alias;
        EXPECT_THROW(in >> alias, StorableObject::DataFormatError);
        EXPECT_FALSE(alias.HasAlias());
    }
}
