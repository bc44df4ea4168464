// Stream forms of the time types: Time and Minutes as 32-bit big-endian
// integers, Hours as its 42 bytes.
#pragma once

class DataInputStream;
class DataOutputStream;
class Hours;
class Minutes;
class Time;

DataOutputStream& operator<<(DataOutputStream& stream, Time time);
DataInputStream& operator>>(DataInputStream& stream, Time& time);
DataOutputStream& operator<<(DataOutputStream& stream, Minutes minutes);
DataInputStream& operator>>(DataInputStream& stream, Minutes& minutes);
DataOutputStream& operator<<(DataOutputStream& stream, const Hours& hours);
DataInputStream& operator>>(DataInputStream& stream, Hours& hours);
