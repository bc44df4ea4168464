// The stream form of a calendar date:
//
//   u32  byte count N of what follows
//   u32  format tag 'CDat'
//   f64  the instant: seconds after 2001-01-01 00:00:00 GMT, big-endian IEEE
//   u32  count of UTF-16 units of the time zone's name ("Europe/Berlin"),
//        then the units, big-endian
//
// A reader skips whatever of the N bytes follows the name, so the form can
// grow at its end. A date stored in any other form (such as an old archiver
// blob) reads as the never-date in the default zone, its N bytes skipped; a
// zone name this system does not know reads as the default zone, keeping the
// instant. N, and a name's count, beyond the bytes that remain give the
// data-format error.
#pragma once

namespace Vantrell {
class CalendarDate;
}

class DataInputStream;
class DataOutputStream;

DataOutputStream& operator<<(DataOutputStream& stream, const Vantrell::CalendarDate& date);
// Replaces the date with the one read.
DataInputStream& operator>>(DataInputStream& stream, Vantrell::CalendarDate& date);
