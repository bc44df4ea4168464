// Any input must end in a clean data-format or end-of-file error or in an
// object; an object read must write out and read back to the same bytes.
#include "planner/Engine/SlotReaderFuzzTarget.h"

#include "Engine/ByteIOStream.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/FileSystemAliasStreaming.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Engine/TimeStreaming.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/MalformedUTFString.h"
#include "Platform/String.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads arbitrary bytes as a nested record, writes it out, and repeats both steps on the output,
// which must come back byte for byte. While reading, the record notes the order of its known
// slots, and writing replays that order. Failing to read the input is an ordinary result, but
// failing to read the record's own output aborts the process. Nesting ends at this depth: a record
// 24 levels down keeps a child slot as raw bytes instead of reading it, which bounds the
// recursion.
constexpr int kDeepestChild = 24;

// A record with a slot of every common kind and nested child records.
class FuzzRecord : public StorableObject {
public:
    explicit FuzzRecord(int depth)
        : mDepth(depth) {}

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override {
        switch (tag) {
        case 'NUMb':
            stream >> mNumber;
            break;
        case 'TEXt':
            stream >> mText;
            break;
        case 'NAMe':
            stream >> mName;
            break;
        case 'WIDe':
            stream >> mWide;
            break;
        case 'VALu':
            stream >> mValue;
            break;
        case 'TIMe':
            stream >> mTime;
            break;
        case 'ALIs':
            stream >> mAlias;
            if (mAlias.HasAlias()) {
                // Only resolves the name to run the code that takes the alias apart; the result is
                // dropped, and an alias without a usable name does not make the record invalid.
                try {
                    mAlias.GetUnicodeName();
                } catch (const ErrorCodeException&) {
                }
            }
            break;
        case 'CHLd':
            if (mDepth < kDeepestChild) {
                // The child is stored before it is read. If its read throws, the list no longer
                // matches mRead, but the exception also ends the use of the whole record.
                mChildren.push_back(std::make_unique<FuzzRecord>(mDepth + 1));
                mChildren.back()->Read(stream);
                break;
            }
            [[fallthrough]];
        default:
            StorableObject::ReadSlot(stream, tag, length);
            // Returns without noting the tag, because the base class writes the slots it keeps; a
            // noted one would be written twice.
            return;
        }
        mRead.push_back(tag);
    }

    // A slot read twice is written twice with the last value: 'NUMb' 1 and 'NUMb' 2 go out as 2
    // and 2. Kept slots move behind the known ones. The first output can thus differ from the
    // input, but reading it again changes nothing more.
    void WriteSlots(DataOutputStream& stream) override {
        std::size_t child = 0;
        for (std::uint32_t tag : mRead) {
            if (tag == 'CHLd') {
                // The n-th 'CHLd' in mRead belongs to the n-th child. WriteObject writes the tag
                // and length itself, so no SlotWriter is opened here.
                mChildren[child++]->WriteObject(stream, 'CHLd');
                continue;
            }
            SlotWriter slot(stream, tag);
            switch (tag) {
            case 'NUMb':
                stream << mNumber;
                break;
            case 'TEXt':
                stream << mText;
                break;
            case 'NAMe':
                stream << mName;
                break;
            case 'WIDe':
                stream << mWide;
                break;
            case 'VALu':
                stream << mValue;
                break;
            case 'TIMe':
                stream << mTime;
                break;
            case 'ALIs':
                stream << mAlias;
                break;
            }
        }
        StorableObject::WriteSlots(stream);
    }

private:
    int mDepth;
    std::vector<std::uint32_t> mRead; // the known slots, in the order read
    std::uint32_t mNumber = 0;
    std::string mText;
    MacFramework::String mName;
    std::wstring mWide;
    double mValue = 0;
    Time mTime;
    VantPlatform::FileSystemAlias mAlias;
    std::vector<std::unique_ptr<FuzzRecord>> mChildren;
};

// The record read from the bytes, written out; false when the bytes are no
// record.
bool ReadAndWrite(const std::uint8_t* data, std::size_t size, std::vector<unsigned char>& written) {
    ByteInputStream in(data, static_cast<std::uint32_t>(size));
    FuzzRecord record(0);
    // Just these three exceptions mean that the bytes hold no record; any other leaves the
    // function.
    try {
        record.Read(in);
    } catch (const StorableObject::DataFormatError&) {
        return false;
    } catch (const ErrorCodeException&) {
        return false;
    } catch (const Vantrell::MalformedUTFString&) {
        return false;
    }
    // Writing stands outside the try block, so an error here is not mistaken for bad input.
    VectorOutputStream out;
    record.Write(out);
    written = out.GetData();
    return true;
}

} // namespace

bool ExerciseSlotReader(const std::uint8_t* data, std::size_t size) {
    // The stream takes a 32-bit size, and a longer input would be cut by the cast in ReadAndWrite.
    if (size > 0xFFFFFFFFu) {
        return false;
    }
    std::vector<unsigned char> first;
    if (!ReadAndWrite(data, size, first)) {
        return false;
    }
    std::vector<unsigned char> second;
    // Compares the two outputs and not the input, since reading may already drop control
    // characters or skip the surplus of a long slot.
    if (!ReadAndWrite(first.data(), first.size(), second) || second != first) {
        std::abort(); // what was written must read back unchanged
    }
    return true;
}
