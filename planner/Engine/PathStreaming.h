// The stream form of a file-system path: its native (UTF-8) bytes as an
// 8-bit string, a u32 byte count and then the bytes unchanged.
#pragma once

#include <filesystem>

class DataInputStream;
class DataOutputStream;

DataOutputStream& operator<<(DataOutputStream& stream, const std::filesystem::path& path);
// Every byte is kept, so names outside ASCII come back as they went out. A
// count beyond the bytes that remain gives the data-format error and leaves
// the path as it was.
DataInputStream& operator>>(DataInputStream& stream, std::filesystem::path& path);
