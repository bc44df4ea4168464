// The stream form of a rectangle: four 16-bit signed big-endian values in
// the order top, left, bottom, right.
#pragma once

struct Rect;
class DataInputStream;
class DataOutputStream;

DataOutputStream& operator<<(DataOutputStream& stream, const Rect& rect);
DataInputStream& operator>>(DataInputStream& stream, Rect& rect);
