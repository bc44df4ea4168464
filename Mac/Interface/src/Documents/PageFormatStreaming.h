// The stream form of a page format: a u32 big-endian count, then that many
// bytes of the format as the Printing Manager flattens it. A count of 0
// stands for no format.
#pragma once

#include <Carbon/Printing.h>

class DataInputStream;
class DataOutputStream;

// Writes a count of 0 for a null format or one that cannot be flattened.
DataOutputStream& operator<<(DataOutputStream& stream, PMPageFormat format);
// Reads a new format for the caller to own, or null: for a count of 0, for a
// count larger than what remains of the stream (the rest is skipped, so a
// damaged count never decides an allocation), and for bytes that do not
// unflatten (they are consumed).
DataInputStream& operator>>(DataInputStream& stream, PMPageFormat& format);
