// The stream form of an alias in the binary slot format: one byte, 1 when an
// alias follows and 0 when none does; then the record as a u32 byte count
// and the bytes.
#pragma once

class DataInputStream;
class DataOutputStream;

namespace VantPlatform {
class FileSystemAlias;
}

DataOutputStream& operator<<(DataOutputStream& stream, const VantPlatform::FileSystemAlias& alias);
// Replaces the alias with the one read (or none). A flag other than 0 or 1,
// or a count beyond the data, is a data-format error.
DataInputStream& operator>>(DataInputStream& stream, VantPlatform::FileSystemAlias& alias);
