// Picture files made byte by byte for tests of image readers: an opaque RGB
// PNG of one colour (deflate's stored blocks, no compression) and a baseline
// grey JPEG whose every 8 by 8 block is mid-grey (a one-bit code for "no
// change" of each block's level and one for "no detail", so a picture of
// gigabytes decoded takes a few megabytes on disk).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace PictureFiles {

namespace Detail {

inline void Put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

inline std::uint32_t CRC(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    Put32(out, CRC(typed));
}

} // namespace Detail

inline std::string PNG(std::uint32_t width, std::uint32_t height, unsigned char red,
                       unsigned char green, unsigned char blue) {
    using namespace Detail;
    std::string header;
    Put32(header, width);
    Put32(header, height);
    header += std::string{8, 2, 0, 0, 0}; // 8-bit RGB, no interlace
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows += '\0'; // no filter
        for (std::uint32_t x = 0; x < width; ++x) {
            rows += static_cast<char>(red);
            rows += static_cast<char>(green);
            rows += static_cast<char>(blue);
        }
    }
    std::string zlib = {0x78, 0x01};
    for (std::size_t at = 0; at == 0 || at < rows.size(); at += 65535) {
        std::size_t length = std::min<std::size_t>(65535, rows.size() - at);
        bool last = at + length >= rows.size();
        zlib += static_cast<char>(last ? 1 : 0);
        zlib += static_cast<char>(length & 0xFF);
        zlib += static_cast<char>(length >> 8);
        zlib += static_cast<char>(~length & 0xFF);
        zlib += static_cast<char>((~length >> 8) & 0xFF);
        zlib += rows.substr(at, length);
    }
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (unsigned char byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(zlib, (b << 16) | a);
    std::string png = "\x89PNG\r\n\x1a\n";
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", zlib);
    Chunk(png, "IEND", "");
    return png;
}

// Both sides multiples of 8.
inline std::string GreyJPEG(std::uint16_t width, std::uint16_t height) {
    std::string bytes = "\xFF\xD8";
    auto segment = [&](unsigned char marker, const std::string& body) {
        auto length = static_cast<std::uint16_t>(body.size() + 2);
        bytes += '\xFF';
        bytes += static_cast<char>(marker);
        bytes += static_cast<char>(length >> 8);
        bytes += static_cast<char>(length & 0xFF);
        bytes += body;
    };
    segment(0xDB, std::string(1, '\0') + std::string(64, '\1'));
    segment(0xC0, std::string{8, static_cast<char>(height >> 8), static_cast<char>(height & 0xFF),
                              static_cast<char>(width >> 8), static_cast<char>(width & 0xFF), 1, 1,
                              0x11, 0});
    std::string oneCode(16, '\0');
    oneCode[0] = 1;
    segment(0xC4, std::string(1, '\x00') + oneCode + std::string(1, '\0'));
    segment(0xC4, std::string(1, '\x10') + oneCode + std::string(1, '\0'));
    segment(0xDA, std::string{1, 1, 0, 0, 63, 0});
    // Two bits a block; the last byte padded with ones.
    std::size_t bits = std::size_t{width / 8u} * (height / 8u) * 2;
    bytes += std::string(bits / 8, '\0');
    if (bits % 8 != 0) {
        bytes += static_cast<char>(0xFF >> (bits % 8));
    }
    bytes += "\xFF\xD9";
    return bytes;
}

} // namespace PictureFiles
