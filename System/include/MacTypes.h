// The basic scalar types and status codes that the Mac-style interfaces use.
// Sizes are fixed: the interfaces' "long" is 32 bits wide.
#pragma once

#include <cstdint>

using UInt8 = std::uint8_t;
using SInt8 = std::int8_t;
using UInt16 = std::uint16_t;
using SInt16 = std::int16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using SInt64 = std::int64_t;

using Boolean = unsigned char;
using OSErr = SInt16;
using OSStatus = SInt32;
using FourCharCode = UInt32;
using OSType = FourCharCode;
using ResType = FourCharCode;
using OptionBits = UInt32;

using Float32 = float;
using Float64 = double;
using UniChar = UInt16;
using UTF32Char = UInt32;
using UniCharCount = UInt32;
using ByteCount = UInt32;
using ItemCount = UInt32;
using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using ConstStr255Param = const unsigned char*;

enum { noErr = 0 };

// Integer points and rectangles, the geometry that documents store as well as
// the window toolbox draws with.
struct Point {
    short v;
    short h;
};

struct Rect {
    short top;
    short left;
    short bottom;
    short right;
};
