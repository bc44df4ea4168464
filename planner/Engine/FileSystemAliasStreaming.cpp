#include "Engine/FileSystemAliasStreaming.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/StorableObject.h"
#include "Platform/CFData.h"
#include "Platform/FileSystemAlias.h"

#include <CoreFoundation/CFData.h>

#include <vector>

DataOutputStream& operator<<(DataOutputStream& stream, const VantPlatform::FileSystemAlias& alias) {
    if (!alias.HasAlias()) {
        return stream << static_cast<unsigned char>(0);
    }
    const Vantrell::CFData data = alias.AsCFData();
    const auto length = static_cast<std::uint32_t>(CFDataGetLength(data));
    stream << static_cast<unsigned char>(1) << length;
    stream.WriteData(CFDataGetBytePtr(data), length);
    return stream;
}

DataInputStream& operator>>(DataInputStream& stream, VantPlatform::FileSystemAlias& alias) {
    unsigned char present = 0;
    stream >> present;
    if (present == 0) {
        alias.Dispose();
        return stream;
    }
    if (present != 1) {
        throw StorableObject::DataFormatError();
    }
    std::uint32_t length = 0;
    stream >> length;
    stream.RequireRemaining(length);
    std::vector<unsigned char> bytes(length);
    stream.ReadData(bytes.data(), length);
    alias = VantPlatform::FileSystemAlias(
        Vantrell::CFData(bytes.data(), static_cast<std::int32_t>(length)));
    return stream;
}
