// The exchange file's own value texts (ISO 8601 date-times, times of day and
// durations as XML Schema writes them) and the conversion of a UTC calendar
// time to local time. The parsers check length, digits and ranges, and give
// nothing for text they cannot read, so that a bad value changes nothing.
#pragma once

#include "Platform/Minutes.h"

#include <VantXML/UnicodeString.h>

#include <optional>
#include <string>

class Date;

namespace VantPlatform {

// The same instant in the system's time zone.
void UTCToLocal(int& year, int& month, int& day, int& hour, int& minute);

// Minutes of "[-]P[nY][nM][nW][nD][T[nH][nM][nS]]": a year counts 365 days,
// a month 30, a week 7; seconds do not count. The total is kept within
// 32 bits.
std::optional<Minutes> XercesParseDuration(const VantXML::UnicodeString& text);
// Minutes since midnight of "HH:MM" (what follows is ignored); 00 to 24
// hours, 00 to 59 minutes, 24 only as 24:00.
std::optional<Minutes> XercesParseTime(const VantXML::UnicodeString& text);
// "YYYY-MM-DDTHH:MM" (what follows is ignored, but a "Z" anywhere makes the
// value UTC, converted to local time; so does an offset from UTC after the
// time, "+05:30", the instant it names; none for a broken offset).
std::optional<Date> XercesParseDateTime(const VantXML::UnicodeString& text);
// A real number in the C locale; no infinities, no NaN.
std::optional<double> XercesParseDouble(const VantXML::UnicodeString& text);

// "YYYY-MM-DDTHH:MM:00".
std::string XercesFormatDate(const Date& date);
// "HH:MM:00" of the time of day (modulo 1440).
std::string XercesFormatTime(Minutes minutes);
std::string XercesQualifyName(const char* prefix, const char* localName);
// One unit per character; wide characters above U+FFFF as surrogate pairs.
VantXML::UnicodeString XercesString(const wchar_t* text);
VantXML::UnicodeString XercesString(const char* ascii);
VantXML::UnicodeString XercesString(double value);

} // namespace VantPlatform
