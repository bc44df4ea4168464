// The OmniFocus conversion in one pass over the file: each item of the
// database (a child of the root) is read into a small tree of its own,
// boiled down to a record, and the records are written out once the file
// has been read, since the outline's order comes from links between them.
#include "storage/OmniFocusConverter.h"

#include "Engine/RecordSlabs.h"
#include "Engine/SlabPool.h"
#include "storage/PrivateTemporaryFile.h"
#include "storage/RegularFile.h"

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Vantrell::Merrow {

namespace {

// StartElement gives these two namespaces the bits 1 and 2; a file whose elements use both is left
// to the stylesheet.
constexpr char kFirstNamespace[] = "http://www.omnigroup.com/namespace/OmniFocus/v1";
constexpr char kSecondNamespace[] = "http://www.omnigroup.com/namespace/OmniFocus/v2";

// libxml2's tree builder refuses a text node of 10,000,000 bytes; a run of
// text anywhere near that is left to the stylesheet, which meets the
// refusal itself.
constexpr std::size_t kMaximumTextRun = 9'000'000;

// More text in one item than this is left to the stylesheet.
constexpr std::size_t kMaximumItemText = std::size_t(1) << 30;

// libxml2 indents by two spaces a level up to 30 levels, and no further.
constexpr int kMaximumIndentLevel = 30;

// Thrown while writing when the outline is nested too deeply.
struct TooDeep {};

// The element names the conversion looks at, in an OmniFocus namespace;
// every other element is kOther.
enum class Name : unsigned char {
    // First and so zero: a value-initialized Name, as in an unused cache entry, means an element
    // the conversion does not look at.
    kOther,
    kTask,
    kFolder,
    kContext,
    kProject,
    kStatus,
    kName,
    kNote,
    kParagraph,
    kLiteral,
    kRank,
    kOrder,
    kCompleted,
    kDue,
    kStart,
    kLocation,
};

Name NameOf(const xmlChar* local) {
    // Reader keeps the answers in mNameCache, so this linear search is not run for every element.
    // The comparison is exact, so "Task" gives kOther.
    static constexpr std::pair<std::string_view, Name> kNames[] = {
        {"task", Name::kTask},       {"folder", Name::kFolder}, {"context", Name::kContext},
        {"project", Name::kProject}, {"status", Name::kStatus}, {"name", Name::kName},
        {"note", Name::kNote},       {"p", Name::kParagraph},   {"lit", Name::kLiteral},
        {"rank", Name::kRank},       {"order", Name::kOrder},   {"completed", Name::kCompleted},
        {"due", Name::kDue},         {"start", Name::kStart},   {"location", Name::kLocation},
    };
    const std::string_view name(reinterpret_cast<const char*>(local));
    for (const auto& [text, value] : kNames) {
        if (name == text) {
            return value;
        }
    }
    return Name::kOther;
}

// The attributes (in no namespace) the conversion reads.
enum Attribute : unsigned char { kId, kOp, kIdref, kLatitude, kLongitude, kRadius, kAttributes };

Attribute AttributeOf(const xmlChar* local) {
    // In the order of the Attribute enumeration, since the position found is cast to the
    // enumerator: "idref" stands at 2, which is kIdref. A new attribute must go to the same place
    // in both.
    static constexpr std::string_view kNames[kAttributes] = {"id",       "op",        "idref",
                                                             "latitude", "longitude", "radius"};
    const std::string_view name(reinterpret_cast<const char*>(local));
    for (int i = 0; i < kAttributes; ++i) {
        if (name == kNames[i]) {
            return static_cast<Attribute>(i);
        }
    }
    // The count doubles as the answer for an attribute that is not read.
    return kAttributes;
}

bool IsBlank(char c) {
    // The four white space characters of XML. Others, such as a no-break space, count as text, as
    // they do for XPath.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c); });
}

// XPath's normalize-space().
std::string NormalizeSpace(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    // A blank is only remembered here and written before the next other character, and only when
    // something precedes it. That drops blanks at both ends and joins those between: " a  b "
    // becomes "a b".
    bool blank = false;
    for (char c : text) {
        if (IsBlank(c)) {
            blank = !result.empty();
        } else {
            if (blank) {
                result += ' ';
                blank = false;
            }
            result += c;
        }
    }
    return result;
}

// XPath's number() of a string, by libxml2 itself.
double Number(std::string_view text) {
    // libxml2 needs a terminated string, which a view need not be. A text of up to 63 characters
    // is copied to the stack with its terminator; a longer one goes through a string. Text that is
    // no number gives NaN, which the records keep as their sign for a missing value.
    char buffer[64];
    if (text.size() < sizeof buffer) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        return xmlXPathStringEvalNumber(reinterpret_cast<const xmlChar*>(buffer));
    }
    const std::string terminated(text);
    return xmlXPathStringEvalNumber(reinterpret_cast<const xmlChar*>(terminated.c_str()));
}

// XPath's string() of a number, by libxml2 itself; libxml2 writes a whole
// number of an int's range as one, as this does without a call.
std::string NumberText(double value) {
    // NaN and the infinities fail the comparisons before the cast to int, which would be undefined
    // for them. 2.5 fails the last test and goes to libxml2, while 37.0 becomes "37" and minus
    // zero "0".
    if (value > INT_MIN && value < INT_MAX && value == static_cast<int>(value)) {
        return std::to_string(static_cast<int>(value));
    }
    xmlChar* text = xmlXPathCastNumberToString(value);
    std::string result = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return result;
}

// --- Due dates ---------------------------------------------------------

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so that a leap day comes last; January and February belong to
    // the year before. An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01
    // and 1970-01-01. For 1970-01-01: era 4, year 369 of it, day 306 of the year, day 135080 of
    // the era, and 4 * 146097 + 135080 - 719468 is 0.
    year -= month <= 2 ? 1 : 0;
    // Integer division truncates toward zero, so a negative year is lowered by 399 first to make
    // the era round down. Year -1 thus gives era -1 and year 399 of it, and yearOfEra stays
    // between 0 and 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // (153 * m + 2) / 5 is the number of days before month m, with March as 0: 31 for April, 61
    // for May.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil CivilFromDays(std::int64_t days) {
    // The inverse of DaysFromCivil, with the same March years and eras. Day 0 becomes 719468: era
    // 4 and day 135080 of it, then year 369, day 306 of the year, shifted month 10 and day 1,
    // which is 1970-01-01.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Leap days are taken out before dividing by 365, so that the last day of a leap year stays in
    // its year. The final term is for the era's last day, 146096: without it the quotient would be
    // 400 instead of 399.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The digits at [from, from + count) as a number, or -1.
int Digits(std::string_view text, std::size_t from, std::size_t count) {
    // The caller makes sure that the range lies within the text. A sign or blank gives -1, which
    // the range tests in ReadSimpleDateTime refuse, as each has a lower bound of 0 or more.
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A date and time as OmniFocus writes it, "YYYY-MM-DDTHH:MM:SS", a
// fraction of zeros and an optional zone ("Z" or "+HH:MM"), in a range
// where seconds from 1970 stay positive and years keep four digits: the
// seconds from 1970 (a time without a zone counts as UTC) and whether it
// has a zone. Anything else is left to the date functions of EXSLT.
struct SimpleDateTime {
    double seconds;
    bool zoned;
};

std::optional<SimpleDateTime> ReadSimpleDateTime(std::string_view text) {
    // The size is tested first, since the separators and digits up to position 18 are read without
    // further checks.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2);
    const int minute = Digits(text, 14, 2);
    const int second = Digits(text, 17, 2);
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The bounds leave a year of room at each end, because a zone can move the UTC date into
    // another year: 1971-01-01T00:00:00+13:00 is still in 1970, and 9998-12-31T23:00:00-13:00 is
    // in 9999. The month is tested before it indexes kDays.
    if (year < 1971 || year > 9998 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59 ||
        day > kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0)) {
        return std::nullopt;
    }
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        // Only zeros may follow the point, and at least one. ".000" is skipped; "." and ".5" are
        // refused here; ".05" leaves a 5, which is no zone and is refused below.
        const std::size_t digits = at;
        while (at < text.size() && text[at] == '0') {
            ++at;
        }
        if (at == digits) {
            return std::nullopt;
        }
    }
    std::int64_t offset = 0;
    bool zoned = false;
    const std::string_view zone = text.substr(at);
    if (zone == "Z") {
        zoned = true;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        const int hours = Digits(zone, 1, 2);
        const int minutes = Digits(zone, 4, 2);
        if (hours < 0 || hours > 13 || minutes < 0 || minutes > 59) {
            return std::nullopt;
        }
        // The offset is subtracted from the local time, so a zone ahead of UTC counts positive:
        // 17:00:00+02:00 has the offset 7200 and is 15:00:00 UTC.
        offset = (zone[0] == '+' ? 1 : -1) * (hours * 3600 + minutes * 60);
        zoned = true;
    } else if (!zone.empty()) {
        return std::nullopt;
    }
    const std::int64_t seconds =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
        hour * 3600 + minute * 60 + second - offset;
    return SimpleDateTime{static_cast<double>(seconds), zoned};
}

// The date functions of EXSLT through an XPath context of their own, for
// the dates ReadSimpleDateTime leaves alone: the stylesheet's own
// expressions over the values, so the result is the stylesheet's.
class DateFunctions {
public:
    // The context has no document, since the expressions work on variables alone. The functions
    // are registered under the prefix date, by which the expressions call them.
    DateFunctions()
        : mContext(xmlXPathNewContext(nullptr)) {
        if (mContext == nullptr ||
            exsltDateXpathCtxtRegister(mContext, reinterpret_cast<const xmlChar*>("date")) != 0) {
            throw std::bad_alloc();
        }
    }
    ~DateFunctions() { xmlXPathFreeContext(mContext); }
    DateFunctions(const DateFunctions&) = delete;
    DateFunctions& operator=(const DateFunctions&) = delete;

    // The view is copied into a string because libxml2 reads up to a terminator; the XPath object
    // then has a copy of its own.
    void SetString(const char* name, std::string_view value) {
        const std::string text(value);
        Set(name, xmlXPathNewString(reinterpret_cast<const xmlChar*>(text.c_str())));
    }
    void SetNumber(const char* name, double value) { Set(name, xmlXPathNewFloat(value)); }
    void SetBoolean(const char* name, bool value) { Set(name, xmlXPathNewBoolean(value ? 1 : 0)); }

    double EvaluateNumber(const char* expression) {
        const Result result(Evaluate(expression));
        return xmlXPathCastToNumber(result.object);
    }
    bool EvaluateBoolean(const char* expression) {
        const Result result(Evaluate(expression));
        return xmlXPathCastToBoolean(result.object) != 0;
    }
    std::string EvaluateString(const char* expression) {
        const Result result(Evaluate(expression));
        xmlChar* text = xmlXPathCastToString(result.object);
        std::string value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        xmlFree(text);
        return value;
    }

private:
    // Owns the object an evaluation returns, and turns the null of a failed evaluation into an
    // exception before a caller casts it.
    struct Result {
        xmlXPathObjectPtr object;
        explicit Result(xmlXPathObjectPtr value)
            : object(value) {
            if (object == nullptr) {
                throw std::bad_alloc();
            }
        }
        ~Result() { xmlXPathFreeObject(object); }
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;
    };

    void Set(const char* name, xmlXPathObjectPtr value) {
        // A registered value belongs to the context, and setting the same name again replaces and
        // frees it, so one DateFunctions serves task after task. Only a value that was not taken
        // is freed here.
        if (value == nullptr || xmlXPathRegisterVariable(
                                    mContext, reinterpret_cast<const xmlChar*>(name), value) != 0) {
            xmlXPathFreeObject(value);
            throw std::bad_alloc();
        }
    }

    xmlXPathObjectPtr Evaluate(const char* expression) {
        return xmlXPathEval(reinterpret_cast<const xmlChar*>(expression), mContext);
    }

    xmlXPathContextPtr mContext;
};

// The attributes of a task's byDueDate element (dueDate="..." and
// perhaps leadTime="..."), unescaped, from the texts of its first due and
// start elements; nothing when the due date is not one.
class DueDates {
public:
    std::optional<std::pair<std::string, std::string>> Read(std::string_view due,
                                                            std::string_view start) {
        // A date of the simple form is converted without XPath. Anything else, blank text
        // included, goes to ReadByEXSLT with the original text, which is normalized there again by
        // XPath itself.
        const std::string text = NormalizeSpace(due);
        const std::optional<SimpleDateTime> simple = ReadSimpleDateTime(text);
        if (!simple) {
            return ReadByEXSLT(due, start);
        }
        std::string minute;
        if (simple->zoned) {
            // A zoned time is moved to UTC, so that it can end in Z: 2008-03-05T17:30:45+02:00
            // gives 2008-03-05T15:30. Seconds are dropped, not rounded. The arithmetic relies on
            // the bounds of ReadSimpleDateTime, which give a positive count of seconds and a year
            // of four digits.
            const auto seconds = static_cast<std::int64_t>(simple->seconds);
            const Civil date = CivilFromDays(seconds / 86400);
            const auto time = static_cast<int>(seconds % 86400);
            const auto year = static_cast<int>(date.year);
            // For 15:30 time is 55800: 55800 / 36000 is 1, 55800 / 3600 % 10 is 5, 55800 / 600 % 6
            // is 3 and 55800 / 60 % 10 is 0.
            minute = {static_cast<char>('0' + year / 1000),
                      static_cast<char>('0' + year / 100 % 10),
                      static_cast<char>('0' + year / 10 % 10),
                      static_cast<char>('0' + year % 10),
                      '-',
                      static_cast<char>('0' + date.month / 10),
                      static_cast<char>('0' + date.month % 10),
                      '-',
                      static_cast<char>('0' + date.day / 10),
                      static_cast<char>('0' + date.day % 10),
                      'T',
                      static_cast<char>('0' + time / 36000),
                      static_cast<char>('0' + time / 3600 % 10),
                      ':',
                      static_cast<char>('0' + time / 600 % 6),
                      static_cast<char>('0' + time / 60 % 10)};
        } else {
            // Without a zone the time is kept as written, up to the minutes, and gets no Z.
            minute = text.substr(0, 16);
        }
        // The lead is taken between the full times, with their seconds, not from the shortened
        // minute.
        return std::make_pair(minute + ":00" + (simple->zoned ? "Z" : ""),
                              LeadTime(simple->seconds, StartSeconds(start)));
    }

private:
    double StartSeconds(std::string_view start) {
        const std::string text = NormalizeSpace(start);
        if (text.empty()) {
            // NaN stands for no start: the comparison in LeadTime is then false and no lead time
            // results. A start that EXSLT cannot read ends the same way.
            return std::nan("");
        }
        if (const std::optional<SimpleDateTime> simple = ReadSimpleDateTime(text)) {
            return simple->seconds;
        }
        DateFunctions& functions = Functions();
        functions.SetString("start", start);
        return functions.EvaluateNumber("date:seconds(normalize-space($start))");
    }

    static std::string LeadTime(double due, double start) {
        // Whole minutes, rounded down: due at 17:00 with a start at 09:00 the same day is 28800
        // seconds, hence PT480M, and 30 seconds give PT0M. A start at or after the due time, or
        // NaN for either, gives an empty text.
        const double lead = due - start;
        return lead > 0 ? "PT" + NumberText(std::floor(lead / 60)) + "M" : std::string();
    }

    std::optional<std::pair<std::string, std::string>> ReadByEXSLT(std::string_view due,
                                                                   std::string_view start) {
        // Each step sets a variable that later expressions read, so the order counts: utc is
        // computed from seconds, and minute from utc, text and zoned.
        DateFunctions& functions = Functions();
        functions.SetString("due", due);
        functions.SetString("start", start);
        const std::string text = functions.EvaluateString("normalize-space($due)");
        const double seconds = functions.EvaluateNumber("date:seconds(normalize-space($due))");
        functions.SetString("text", text);
        functions.SetNumber("seconds", seconds);
        // Position 20 is just behind the seconds of YYYY-MM-DDTHH:MM:SS, so the hyphens of the
        // date are not taken for the sign of a zone.
        const bool zoned = functions.EvaluateBoolean(
            "contains(substring($text, 20), 'Z') or contains(substring($text, 20), '+')"
            " or contains(substring($text, 20), '-')");
        functions.SetBoolean("zoned", zoned);
        functions.SetString("utc", UTCMinute(functions));
        // XPath 1.0 has no conditional expression, so the choice is made by length. A true $zoned
        // counts as 1 and keeps 16 characters of $utc and none of $text; a false one does the
        // reverse.
        const std::string minute = functions.EvaluateString(
            "concat(substring($utc, 1, 16 * $zoned), substring($text, 1, 16 * not($zoned)))");
        functions.SetString("minute", minute);
        // $seconds = $seconds is false only for NaN, that is, for a text EXSLT cannot read as a
        // date. The other tests refuse a date without a time of day, such as 2008-03-05, and an
        // empty $utc.
        if (!functions.EvaluateBoolean(
                "$seconds = $seconds and substring($text, 11, 1) = 'T'"
                " and string-length($minute) = 16 and substring($minute, 5, 1) = '-'"
                " and not(starts-with($minute, '-'))")) {
            return std::nullopt;
        }
        const double startSeconds =
            functions.EvaluateNumber("date:seconds(normalize-space($start))");
        return std::make_pair(minute + ":00" + (zoned ? "Z" : ""), LeadTime(seconds, startSeconds));
    }

    // The stylesheet's utc-minute template on floor($seconds), step by step
    // in the same XPath, so that every number is the stylesheet's.
    static std::string UTCMinute(DateFunctions& functions) {
        // The arithmetic of CivilFromDays, with floor in place of integer division. Each step uses
        // variables set by the steps before it, so their order must stay.
        static constexpr std::array<std::pair<const char*, const char*>, 14> kSteps = {{
            {"s", "floor($seconds)"},
            {"days", "floor($s div 86400)"},
            {"time", "$s - $days * 86400"},
            {"z", "$days + 719468"},
            {"era", "floor($z div 146097)"},
            {"doe", "$z - $era * 146097"},
            {"yoe", "floor(($doe - floor($doe div 1460) + floor($doe div 36524)"
                    " - floor($doe div 146096)) div 365)"},
            {"doy", "$doe - (365 * $yoe + floor($yoe div 4) - floor($yoe div 100))"},
            {"mp", "floor((5 * $doy + 2) div 153)"},
            {"day", "$doy - floor((153 * $mp + 2) div 5) + 1"},
            {"month", "$mp + 3 - 12 * ($mp >= 10)"},
            {"year", "$yoe + $era * 400 + ($month <= 2)"},
            {"hour", "floor($time div 3600)"},
            {"min", "floor(($time - $hour * 3600) div 60)"},
        }};
        for (const auto& [name, expression] : kSteps) {
            functions.SetNumber(name, functions.EvaluateNumber(expression));
        }
        // substring('0', string-length($month)) is '0' for one digit and empty for two, which pads
        // month 3 to 03; '000' does the same for the year. Outside the years 1 to 9999 the length
        // becomes 0, and the empty result then fails the length test in ReadByEXSLT.
        return functions.EvaluateString(
            "substring(concat(substring('000', string-length($year)), $year,"
            " '-', substring('0', string-length($month)), $month,"
            " '-', substring('0', string-length($day)), $day,"
            " 'T', substring('0', string-length($hour)), $hour,"
            " ':', substring('0', string-length($min)), $min),"
            " 1, 16 * ($year >= 1 and $year <= 9999))");
    }

    DateFunctions& Functions() {
        // Made for the first date that needs it and kept for the next, so a file with dates of the
        // simple form alone sets up no XPath context.
        if (!mFunctions) {
            mFunctions = std::make_unique<DateFunctions>();
        }
        return *mFunctions;
    }

    std::unique_ptr<DateFunctions> mFunctions;
};

// --- Reading -------------------------------------------------------------

// Slabs of the process's record slab pool: mapped in huge pages where the
// system has them and kept for the next document or conversion, so that a
// large database is not a first touch of fresh memory page by page.
class Slabs {
public:
    static constexpr std::size_t kBytes = RecordSlabs::kSlabBytes;

    Slabs() = default;
    ~Slabs() {
        for (void* slab : mSlabs) {
            SlabPool::Get().Give(slab);
        }
    }
    Slabs(const Slabs&) = delete;
    Slabs& operator=(const Slabs&) = delete;
    Slabs(Slabs&& other) noexcept
        : mSlabs(std::move(other.mSlabs)) {
        // The source must have nothing left to give back, or a slab would return to the pool
        // twice.
        other.mSlabs.clear();
    }
    // The slabs held before go to the other, which gives them back.
    Slabs& operator=(Slabs&& other) noexcept {
        std::swap(mSlabs, other.mSlabs);
        return *this;
    }

    void* Take() {
        // Room is made before a slab is taken. If push_back still had to allocate and failed, the
        // slab just taken would belong to nobody.
        mSlabs.reserve(mSlabs.size() + 1);
        mSlabs.push_back(SlabPool::Get().Take());
        return mSlabs.back();
    }

private:
    std::vector<void*> mSlabs;
};

// Append-only storage of plain values in slabs that never move: growing it
// copies nothing.
template <typename T>
class Blocks {
public:
    // The slabs go back to the pool without running destructors, so T must not need one. Views
    // qualify, as they own nothing.
    static_assert(std::is_trivially_destructible_v<T>);

    Blocks() = default;
    Blocks(std::size_t size, const T& value) {
        for (std::size_t i = 0; i < size; ++i) {
            push_back(value);
        }
    }

    std::size_t size() const { return mSize; }
    // The quotient picks the slab and the remainder the place in it. Nothing is checked, so the
    // index must be below size().
    const T& operator[](std::size_t index) const { return mBlocks[index / kBlock][index % kBlock]; }
    T& operator[](std::size_t index) { return mBlocks[index / kBlock][index % kBlock]; }
    void push_back(const T& value) {
        // True when there is no slab yet or the last one is full. As slabs stay where they are,
        // references to earlier elements remain valid after an append.
        if (mSize % kBlock == 0) {
            mBlocks.reserve(mBlocks.size() + 1);
            mBlocks.push_back(static_cast<T*>(mSlabs.Take()));
        }
        new (mBlocks[mSize / kBlock] + mSize % kBlock) T(value);
        ++mSize;
    }

private:
    // The whole elements that fit into a slab; bytes left over at its end stay unused.
    static constexpr std::size_t kBlock = Slabs::kBytes / sizeof(T);
    Slabs mSlabs;
    std::vector<T*> mBlocks;
    std::size_t mSize = 0;
};

// The texts the records keep, copied one after another into slabs; a long
// text has a block of its own.
class TextStore {
public:
    std::string_view Keep(std::string_view text) {
        if (text.empty()) {
            return {};
        }
        char* kept = nullptr;
        // Texts above a quarter of a slab are allocated singly, which limits the waste in the
        // other branch: when a text does not fit, what is left of the current slab is smaller than
        // that text and so less than a quarter slab.
        if (text.size() > kLong) {
            mLong.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
            kept = mLong.back().get();
        } else {
            if (text.size() > mLeft) {
                mNext = static_cast<char*>(mSlabs.Take());
                mLeft = Slabs::kBytes;
            }
            kept = mNext;
            mNext += text.size();
            mLeft -= text.size();
        }
        std::memcpy(kept, text.data(), text.size());
        // The view stays valid as long as the store, since neither slabs nor long blocks move.
        // Records, notes and identities hold such views without owning the text.
        return {kept, text.size()};
    }

private:
    static constexpr std::size_t kLong = Slabs::kBytes / 4;
    Slabs mSlabs;
    std::vector<std::unique_ptr<char[]>> mLong;
    char* mNext = nullptr;
    std::size_t mLeft = 0;
};

// A run of the links of a database.
struct Span {
    // An index into Database::links, or into Database::notes for an item's notes. A count of 0
    // means none, whatever first is.
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

enum class Kind : unsigned char { kTask, kFolder, kContext };

// What the output needs of one folder, task (a project is a task with a
// project element) or context.
struct Item {
    Kind kind = Kind::kTask;
    // Kept beside name because an empty name element still counts as a name when Outline looks for
    // the first named context.
    bool hasName = false;
    bool project = false;
    bool done = false;
    bool inOrder = false;
    // Set for tasks alone; WriteTask then leaves out the task and does not go on to its subtasks.
    bool dropped = false;
    bool hasDue = false;
    // NaN when there is no rank element or its text is not a number.
    double rank = 0;
    // The number of its identity; -1 for none.
    std::int32_t id = -1;
    std::string_view name;
    // The byDueDate attributes' values.
    std::string_view dueDate;
    // Empty when there is no start before the due time; the attribute is then not written.
    std::string_view leadTime;
    // The identities (numbers) this item names as its parent task, folder
    // or context.
    Span parents;
    // A project's folders; a task's contexts.
    Span folders;
    Span contexts;
    // Its notes' texts.
    Span notes;
    // A context's location; NaN when not given or not a number.
    double latitude = 0;
    double longitude = 0;
    double radius = 0;
};

// The identities an item has or names, each text numbered once, from 0 up:
// an open-addressing table of numbers, with the texts kept in order.
class Identities {
public:
    explicit Identities(TextStore& texts)
        : mTexts(texts)
        , mSlots(1024, Slot()) {}

    // Also the number the next new text gets. Outline sizes its tables by it, so the reading must
    // be finished by then.
    std::uint32_t size() const { return static_cast<std::uint32_t>(mKept.size()); }

    std::uint32_t Number(std::string_view text) {
        const std::size_t fullHash = std::hash<std::string_view>()(text);
        // Most links name an item read shortly before (a task's project, the
        // task above it, one of a few contexts): a small table of recent
        // answers, whose texts are still in the cache, saves a probe of the
        // large one.
        Recent& recent = mRecent[fullHash % mRecent.size()];
        if (recent.number != kEmpty && recent.hash == fullHash && mKept[recent.number] == text) {
            return recent.number;
        }
        const auto hash = static_cast<std::uint32_t>(fullHash);
        Slot* slot = Find(text, hash);
        if (slot->number != kEmpty) {
            recent = {fullHash, slot->number};
            return slot->number;
        }
        // The table stays at most half full, so that a probe in Find meets an empty slot and ends.
        // With 1024 slots it is doubled for the 513th text. The slot found before lies in the old
        // table, hence the second Find.
        if (2 * (mKept.size() + 1) > mSlots.size()) {
            Grow();
            slot = Find(text, hash);
        }
        *slot = {size(), hash};
        // The number just put into the slot is the index this text gets here. Find reads mKept
        // through it, so slot and text must be added together.
        mKept.push_back(mTexts.Keep(text));
        recent = {fullHash, slot->number};
        return slot->number;
    }

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    struct Slot {
        std::uint32_t number = kEmpty;
        std::uint32_t hash = 0;
    };

    struct Recent {
        std::size_t hash = 0;
        std::uint32_t number = kEmpty;
    };

    // The slot of the text, or the empty slot where it belongs.
    Slot* Find(std::string_view text, std::uint32_t hash) {
        // The size starts at 1024 and only doubles, so size - 1 is a mask of ones and the probe
        // wraps round at the end. The stored hash is compared first, so that a kept text is read
        // only for a likely match.
        const std::size_t mask = mSlots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = mSlots[i];
            if (slot.number == kEmpty || (slot.hash == hash && mKept[slot.number] == text)) {
                return &slot;
            }
        }
    }

    void Grow() {
        // After the swap old is the former table and mSlots an empty one of twice its size. The
        // recent answers stay right, since they hold numbers and not slots.
        Blocks<Slot> old(2 * mSlots.size(), Slot());
        std::swap(old, mSlots);
        const std::size_t mask = mSlots.size() - 1;
        for (std::size_t i = 0; i < old.size(); ++i) {
            const Slot& slot = old[i];
            if (slot.number != kEmpty) {
                // The texts in the table all differ, so an entry goes to the first free slot from
                // its place on, without comparing texts. The stored hash saves reading them at
                // all.
                std::size_t i = slot.hash & mask;
                while (mSlots[i].number != kEmpty) {
                    i = (i + 1) & mask;
                }
                mSlots[i] = slot;
            }
        }
    }

    TextStore& mTexts;
    Blocks<Slot> mSlots;
    std::array<Recent, 512> mRecent{};
    Blocks<std::string_view> mKept;
};

// The records of a database, their texts, links and notes.
struct Database {
    Blocks<Item> items;
    Blocks<std::uint32_t> links;
    Blocks<std::string_view> notes;
    TextStore texts;
    // Refers to the texts of this same Database, so a Database must stay where it was made.
    Identities identities{texts};

    Span AddLinks(const std::vector<std::string_view>& values) {
        // A link may name an item that comes later in the file or not at all. It is numbered just
        // the same, and the item, once read, gets that same number from its own id.
        const Span span{static_cast<std::uint32_t>(links.size()),
                        static_cast<std::uint32_t>(values.size())};
        for (std::string_view value : values) {
            links.push_back(identities.Number(value));
        }
        return span;
    }

    Span AddNotes(const std::vector<std::string>& values) {
        const Span span{static_cast<std::uint32_t>(notes.size()),
                        static_cast<std::uint32_t>(values.size())};
        for (const std::string& value : values) {
            notes.push_back(texts.Keep(value));
        }
        return span;
    }
};

// One element of the item being read. Its string value (all the text
// inside it) is text[textBegin, textEnd) of the item's text, and its
// descendants are the elements up to `end`.
struct Element {
    Name name = Name::kOther;
    // An index into the item's elements: -1 for the item itself, which is at index 0, and so 0 for
    // its direct children.
    int parent = -1;
    std::uint32_t textBegin = 0;
    std::uint32_t textEnd = 0;
    std::uint32_t end = 0;
    // Indices into Reader::mValues. StartElement fills them with -1 for not given, as 0 would mean
    // the first value.
    std::array<int, kAttributes> attributes{};
};

// What was found for a name or namespace of libxml2's dictionary, which
// hands the same pointer for the same text throughout a parse.
template <typename Value>
class InternedCache {
public:
    template <typename Compute>
    Value Get(xmlParserCtxtPtr parser, const xmlChar* text, Compute compute) {
        // Each text has a single entry it can be in, and a text that falls on an occupied one
        // replaces it. The pointers are compared, not the characters.
        Entry& entry = mEntries[(reinterpret_cast<std::uintptr_t>(text) >> 3) % mEntries.size()];
        if (entry.text == text && text != nullptr) {
            return entry.value;
        }
        const Value value = compute();
        // Only a text of the dictionary is remembered, as it keeps its address throughout the
        // parse. The address of any other could later hold a different text and bring up the wrong
        // answer.
        if (text != nullptr && xmlDictOwns(parser->dict, text) == 1) {
            entry = {text, value};
        }
        return value;
    }

private:
    struct Entry {
        const xmlChar* text = nullptr;
        Value value{};
    };
    std::array<Entry, 64> mEntries{};
};

class Reader {
public:
    // Converted means here that nothing has stopped the parse so far.
    OmniFocusConverter::Outcome mStop = OmniFocusConverter::Outcome::Converted;
    bool mRefused = false;
    bool mOmniFocus = false;
    Database mDatabase;

    void StartElement(xmlParserCtxtPtr parser, const xmlChar* local, const xmlChar* uri,
                      int attributeCount, int defaulted, const xmlChar** attributes) {
        // The depth starts at -1, so the root is at 0 and the items of the database are at 1.
        ++mDepth;
        // A tag ends a run of text, since the tree builder would begin a new text node after it.
        mRun = 0;
        const int space = uri == nullptr ? 0 : mSpaceCache.Get(parser, uri, [uri] {
            const auto* text = reinterpret_cast<const char*>(uri);
            return std::strcmp(text, kFirstNamespace) == 0    ? 1
                   : std::strcmp(text, kSecondNamespace) == 0 ? 2
                                                              : 0;
        });
        // One bit for each OmniFocus namespace met so far, so 3 means that the file uses both.
        // Elements of other namespaces add 0.
        mSpaces |= space;
        if (mSpaces == 3) {
            Stop(parser, OmniFocusConverter::Outcome::NeedsStylesheet);
            return;
        }
        // A name counts only in an OmniFocus namespace: a task element of any other is kOther.
        const Name name = space != 0
                              ? mNameCache.Get(parser, local, [local] { return NameOf(local); })
                              : Name::kOther;
        if (mDepth == 0) {
            mOmniFocus =
                space != 0 && std::strcmp(reinterpret_cast<const char*>(local), "omnifocus") == 0;
            return;
        }
        if (mDepth == 1) {
            // Other children of the root are passed over with all they contain. The lists are
            // cleared but keep their storage, so the items of a file share it.
            mCapturing = name == Name::kTask || name == Name::kFolder || name == Name::kContext;
            mElements.clear();
            mText.clear();
            mValues.clear();
        }
        if (!mCapturing) {
            return;
        }
        Element element;
        element.name = name;
        element.parent = mOpen.empty() ? -1 : mOpen.back();
        // The text of an item goes into the one string mText, and an element's string value is a
        // range of it. An element with the text "ab" and a child with "cd" covers "abcd", the
        // child only "cd"; nothing is copied for the nesting.
        element.textBegin = static_cast<std::uint32_t>(mText.size());
        element.attributes.fill(-1);
        // The tree builder leaves out attributes defaulted by the DTD; so
        // does this.
        for (int i = 0; i < attributeCount - defaulted; ++i) {
            // libxml2 passes five pointers for an attribute: local name, prefix, namespace, and
            // the beginning and end of the value, which is not terminated.
            const xmlChar** attribute = attributes + 5 * i;
            const Attribute which =
                attribute[2] == nullptr
                    ? mAttributeCache.Get(parser, attribute[0],
                                          [attribute] { return AttributeOf(attribute[0]); })
                    : kAttributes;
            if (which != kAttributes && element.attributes[which] < 0) {
                // Only the index is kept, as the strings can move while mValues grows. FinishItem
                // takes views of them once the item is complete.
                element.attributes[which] = static_cast<int>(mValues.size());
                mValues.emplace_back(reinterpret_cast<const char*>(attribute[3]),
                                     static_cast<std::size_t>(attribute[4] - attribute[3]));
            }
        }
        mOpen.push_back(static_cast<int>(mElements.size()));
        mElements.push_back(element);
    }

    void EndElement(DueDates& dueDates) {
        mRun = 0;
        if (mCapturing) {
            // At this point the descendants stand behind the element in mElements and their text
            // is in mText, so the present sizes are its ends.
            Element& element = mElements[static_cast<std::size_t>(mOpen.back())];
            element.textEnd = static_cast<std::uint32_t>(mText.size());
            element.end = static_cast<std::uint32_t>(mElements.size());
            mOpen.pop_back();
            // The whole item has been read. It must become a record now, as the next item clears
            // the elements, texts and values.
            if (mDepth == 1) {
                FinishItem(dueDates);
                mCapturing = false;
            }
        }
        --mDepth;
    }

    void Characters(xmlParserCtxtPtr parser, const xmlChar* text, int length) {
        // libxml2 may deliver one run in several calls, so their lengths are added up. Text
        // outside a captured item counts too, since the stylesheet's parse would meet it as well.
        mRun += static_cast<std::size_t>(length);
        // An item's text is indexed by 32 bits.
        if (mRun > kMaximumTextRun || mText.size() + mRun > kMaximumItemText) {
            Stop(parser, OmniFocusConverter::Outcome::NeedsStylesheet);
            return;
        }
        if (mCapturing) {
            mText.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
        }
    }

    void EndTextRun() { mRun = 0; }

    void Stop(xmlParserCtxtPtr parser, OmniFocusConverter::Outcome outcome) {
        // The first outcome stands; Convert returns it after the parser has come back.
        if (mStop == OmniFocusConverter::Outcome::Converted) {
            mStop = outcome;
        }
        xmlStopParser(parser);
    }

private:
    std::string_view Text(const Element& element) const {
        // The view holds only until the next item clears mText, so what a record keeps is copied
        // into the TextStore. It needs textEnd, which EndElement sets.
        return std::string_view(mText).substr(element.textBegin,
                                              element.textEnd - element.textBegin);
    }

    std::optional<std::string_view> Value(const Element& element, Attribute which) const {
        const int index = element.attributes[which];
        if (index < 0) {
            return std::nullopt;
        }
        return std::string_view(mValues[static_cast<std::size_t>(index)]);
    }

    // The text of a note: its paragraphs' literal runs, or each paragraph's
    // text with its blanks normalized, a line each; without paragraphs the
    // note's own text. Nothing for a blank note.
    std::optional<std::string> NoteText(std::size_t index) const {
        const Element& note = mElements[index];
        if (IsBlank(Text(note))) {
            return std::nullopt;
        }
        std::string text;
        bool paragraphs = false;
        // Elements are kept in document order, so the descendants of the note follow it directly
        // up to its end, and a paragraph is found at any depth.
        for (std::size_t p = index + 1; p < note.end; ++p) {
            const Element& paragraph = mElements[p];
            if (paragraph.name != Name::kParagraph) {
                continue;
            }
            // The new line goes before each paragraph but the first, so paragraphs "a", "" and "b"
            // give three lines, the second one empty.
            if (paragraphs) {
                text += '\n';
            }
            paragraphs = true;
            bool literals = false;
            for (std::size_t l = p + 1; l < paragraph.end; ++l) {
                if (mElements[l].name == Name::kLiteral) {
                    // Literal runs are joined with their own blanks: "Buy" followed by " milk"
                    // gives "Buy milk", and a double blank inside a run stays.
                    text += Text(mElements[l]);
                    literals = true;
                }
            }
            if (!literals) {
                text += NormalizeSpace(Text(paragraph));
            }
        }
        return paragraphs ? text : NormalizeSpace(Text(note));
    }

    void FinishItem(DueDates& dueDates) {
        const Element& root = mElements.front();
        // A deleted item leaves no record. An item that names it as its parent then counts as
        // having none, unless another record has the same id.
        if (Value(root, kOp) == "delete") {
            return;
        }
        for (auto* links : {&mParents, &mFolders, &mContexts}) {
            links->clear();
        }
        mNoteTexts.clear();
        Item item;
        item.kind = root.name == Name::kTask     ? Kind::kTask
                    : root.name == Name::kFolder ? Kind::kFolder
                                                 : Kind::kContext;
        if (const auto id = Value(root, kId)) {
            item.id = static_cast<std::int32_t>(mDatabase.identities.Number(*id));
        }
        const bool task = item.kind == Kind::kTask;
        bool ranked = false;
        bool hasStatus = false;
        bool completed = false;
        bool hasStart = false;
        std::string status;
        std::string_view due;
        std::string_view start;
        std::array<bool, kAttributes> located{};
        std::array<double, kAttributes> location{};
        location.fill(std::nan(""));
        // Index 0 is the item itself. Below its direct children only the contents of a project
        // matter here; those of a note are read by NoteText.
        for (std::size_t i = 1; i < mElements.size(); ++i) {
            const Element& element = mElements[i];
            if (element.parent != 0) {
                // A project's status and folders, one level further down.
                const Element& parent = mElements[static_cast<std::size_t>(element.parent)];
                // parent.parent is 0 when the project element is itself a direct child of the
                // item, so a project nested deeper is ignored.
                if (task && parent.parent == 0 && parent.name == Name::kProject) {
                    if (element.name == Name::kStatus && !hasStatus) {
                        hasStatus = true;
                        status = Text(element);
                    } else if (element.name == Name::kFolder) {
                        if (const auto folder = Value(element, kIdref)) {
                            mFolders.push_back(*folder);
                        }
                    }
                }
                continue;
            }
            const auto idref = Value(element, kIdref);
            switch (element.name) {
            case Name::kName:
                // Of several names the first is taken, as XPath's string() does with a set of
                // nodes. Rank, due, start and a project's status follow the same rule.
                if (!item.hasName) {
                    item.hasName = true;
                    item.name = mDatabase.texts.Keep(Text(element));
                }
                break;
            case Name::kRank:
                if (!ranked) {
                    ranked = true;
                    item.rank = Number(Text(element));
                }
                break;
            case Name::kNote:
                if (auto note = NoteText(i)) {
                    mNoteTexts.push_back(std::move(*note));
                }
                break;
            case Name::kTask:
            case Name::kFolder:
                // The element names a parent only when it is of the item's own kind, a task in a
                // task or a folder in a folder. A folder directly in a task is ignored; a
                // project's folders come from its project element above.
                if (idref && ((task && element.name == Name::kTask) ||
                              (item.kind == Kind::kFolder && element.name == Name::kFolder))) {
                    mParents.push_back(*idref);
                }
                break;
            case Name::kContext:
                // The same element has two meanings: in a task it names one of the task's
                // contexts, in a context it names the parent.
                if (idref && task) {
                    mContexts.push_back(*idref);
                } else if (idref && item.kind == Kind::kContext) {
                    mParents.push_back(*idref);
                }
                break;
            case Name::kProject:
                item.project = item.project || task;
                break;
            case Name::kCompleted:
                // An empty element means not completed. Otherwise its text is not examined, so
                // whatever stands there counts.
                completed = completed || !IsBlank(Text(element));
                break;
            case Name::kOrder:
                item.inOrder = item.inOrder || Text(element) == "sequential";
                break;
            case Name::kDue:
                if (!item.hasDue) {
                    item.hasDue = true;
                    due = Text(element);
                }
                break;
            case Name::kStart:
                if (!hasStart) {
                    hasStart = true;
                    start = Text(element);
                }
                break;
            case Name::kLocation:
                // Each value comes from the first location element that gives it, so the three may
                // come from different elements. A value that is no number counts as given and
                // stays NaN.
                for (const Attribute which : {kLatitude, kLongitude, kRadius}) {
                    const auto value = Value(element, which);
                    if (value && !located[which]) {
                        located[which] = true;
                        location[which] = Number(*value);
                    }
                }
                break;
            default:
                break;
            }
        }
        if (!ranked) {
            // A missing rank is treated like an unreadable one, so SortByRank puts both first.
            item.rank = std::nan("");
        }
        // status stays empty without a project element, so a plain task is done only through
        // completed and cannot be dropped. A project is done through either.
        item.done = task && (completed || status == "done");
        item.dropped = task && status == "dropped";
        item.latitude = location[kLatitude];
        item.longitude = location[kLongitude];
        item.radius = location[kRadius];
        if (task && item.hasDue) {
            // due and start are views of mText, which still holds this item; the results are
            // copied into the TextStore.
            if (const auto attributes = dueDates.Read(due, start)) {
                item.dueDate = mDatabase.texts.Keep(attributes->first);
                item.leadTime = mDatabase.texts.Keep(attributes->second);
            } else {
                // A due text that gives no date is treated as if there were none, and no byDueDate
                // is written.
                item.hasDue = false;
            }
        }
        // The lists hold views of mValues, which the next item clears. AddLinks turns them into
        // numbers, which last as long as the database.
        item.parents = mDatabase.AddLinks(mParents);
        item.folders = mDatabase.AddLinks(mFolders);
        item.contexts = mDatabase.AddLinks(mContexts);
        item.notes = mDatabase.AddNotes(mNoteTexts);
        mDatabase.items.push_back(item);
    }

    // Separate caches, since the same text of the dictionary may be looked up as an element's name
    // and as an attribute's.
    InternedCache<int> mSpaceCache;
    InternedCache<Name> mNameCache;
    InternedCache<Attribute> mAttributeCache;
    int mDepth = -1;
    int mSpaces = 0;
    bool mCapturing = false;
    // The length of the text run being read, over all calls of Characters that deliver it.
    std::size_t mRun = 0;
    std::vector<Element> mElements;
    // Indices of the elements begun but not ended, the innermost last; empty between items.
    std::vector<int> mOpen;
    std::string mText;
    std::vector<std::string> mValues;
    // The links of the item being read, and its notes' texts.
    std::vector<std::string_view> mParents;
    std::vector<std::string_view> mFolders;
    std::vector<std::string_view> mContexts;
    std::vector<std::string> mNoteTexts;
};

struct ParseState {
    Reader reader;
    DueDates dueDates;
};

ParseState& StateOf(void* context) {
    // libxml2 hands its callbacks the parser as their context, and Convert puts the ParseState
    // into the _private field before the parse begins.
    return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// No exception may pass through libxml2's frames: one (memory running out)
// stops the parse and fails the conversion.
template <typename Function>
void Guarded(void* context, Function function) {
    ParseState& state = StateOf(context);
    try {
        function(state);
    } catch (...) {
        // Stop sets at most a value and halts the parser, so the handler does not throw in its
        // turn.
        state.reader.Stop(static_cast<xmlParserCtxtPtr>(context),
                          OmniFocusConverter::Outcome::Failed);
    }
}

void OnStartElement(void* context, const xmlChar* local, const xmlChar*, const xmlChar* uri, int,
                    const xmlChar**, int attributeCount, int defaulted,
                    const xmlChar** attributes) {
    Guarded(context, [&](ParseState& state) {
        state.reader.StartElement(static_cast<xmlParserCtxtPtr>(context), local, uri,
                                  attributeCount, defaulted, attributes);
    });
}

void OnEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    Guarded(context, [](ParseState& state) { state.reader.EndElement(state.dueDates); });
}

void OnCharacters(void* context, const xmlChar* text, int length) {
    Guarded(context, [&](ParseState& state) {
        state.reader.Characters(static_cast<xmlParserCtxtPtr>(context), text, length);
    });
}

void OnComment(void* context, const xmlChar*) {
    // The tree builder makes two text nodes of the text on either side of a comment, so the run is
    // counted afresh, while mText goes on joining both. Nothing here can throw, hence no Guarded.
    StateOf(context).reader.EndTextRun();
}

void OnProcessingInstruction(void* context, const xmlChar*, const xmlChar*) {
    StateOf(context).reader.EndTextRun();
}

// Takes the place of libxml2's own handler, which would add a node to a tree that is not built
// here.
void OnReference(void*, const xmlChar*) {}

// As the safe parse of XMLDocument: a declared entity ends the parse and
// nothing outside the file is loaded.
void RefuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*,
                             xmlChar*) {
    // Convert fails a file with this mark. Declarations stand before the root element, so no item
    // has been read when the parse stops.
    StateOf(context).reader.mRefused = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

xmlParserInputPtr RefuseExternalEntity(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}

void IgnoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// --- Writing ---------------------------------------------------------------

// The exchange file as libxml2 writes the stylesheet's result: two spaces
// of indentation a level, elements of text alone on one line.
class Writer {
public:
    explicit Writer(PrivateTemporaryFile& file)
        : mFile(file) {
        // Flush clears the buffer but keeps its storage, so this one reservation serves for the
        // whole file.
        mBuffer.reserve(kChunk);
    }

    bool Finish() {
        // Must come last: text short of a chunk stays in the buffer until now, and the destructor
        // does not write it.
        Flush();
        return !mFailed;
    }

    Writer& operator<<(std::string_view text) {
        mBuffer += text;
        // Only this operator looks at the size. Line, Escaped and Attribute append directly and
        // leave it to the next use of the operator to write a full buffer out.
        if (mBuffer.size() >= kChunk) {
            Flush();
        }
        return *this;
    }

    // Appends the text with each character of special written as a
    // reference, as libxslt's serializer writes it (text keeps quotes, new
    // lines and tabs as they are; attribute values do not).
    void Escaped(std::string_view text, std::string_view special) {
        // The part before the first special character is appended at once. Without one, plain is
        // npos: the first substr takes the whole text, and min keeps the second within it, where
        // nothing is left.
        const std::size_t plain = text.find_first_of(special);
        mBuffer.append(text.substr(0, plain));
        for (char c : text.substr(std::min(plain, text.size()))) {
            if (special.find(c) == std::string_view::npos) {
                mBuffer += c;
                continue;
            }
            switch (c) {
            case '<':
                mBuffer += "&lt;";
                break;
            case '>':
                mBuffer += "&gt;";
                break;
            case '&':
                mBuffer += "&amp;";
                break;
            case '"':
                mBuffer += "&quot;";
                break;
            case '\n':
                mBuffer += "&#10;";
                break;
            case '\r':
                mBuffer += "&#13;";
                break;
            default: // '\t'
                mBuffer += "&#9;";
            }
        }
    }

    // A new line indented for the level.
    void Line(int level) {
        mBuffer += '\n';
        // Level 2 gives 4 blanks; level 31 gives 60, the same as level 30.
        mBuffer.append(2 * static_cast<std::size_t>(std::min(level, kMaximumIndentLevel)), ' ');
    }

    // An XML parser reads a plain carriage return as a new line, so it is written as a reference;
    // new lines and tabs come back unchanged in text.
    void Text(std::string_view text) { Escaped(text, "<>&\r"); }

    void Attribute(std::string_view name, std::string_view value) {
        mBuffer += ' ';
        mBuffer += name;
        mBuffer += "=\"";
        // In an attribute a parser turns plain new lines and tabs into blanks, so these need
        // references too, as does the quote that would end the value.
        Escaped(value, "<>&\"\n\r\t");
        mBuffer += '"';
    }

    // <name>text</name>, or <name/> for no text.
    void TextElement(int level, std::string_view name, std::string_view text) {
        Line(level);
        *this << "<" << name;
        if (text.empty()) {
            *this << "/>";
            return;
        }
        *this << ">";
        Text(text);
        *this << "</" << name << ">";
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;

    void Flush() {
        if (!mBuffer.empty() && !mFailed) {
            // After the first failed write nothing more goes to the file. The text is still
            // dropped, so the buffer does not grow, and Finish reports the failure.
            mFailed = !mFile.Write(mBuffer.data(), mBuffer.size());
        }
        mBuffer.clear();
    }

    PrivateTemporaryFile& mFile;
    std::string mBuffer;
    bool mFailed = false;
};

// Items listed under identities, each list in document order and each item
// once in a list: filled in two passes over the items, one to count and
// one to place.
class Lists {
public:
    explicit Lists(std::uint32_t identities)
        : mOffsets(identities + 1, 0)
        , mLast(identities, -1) {}

    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;

    void Count(std::uint32_t identity, int item) {
        // The calls for one item come together, so comparing with the last item under the identity
        // is enough to pass over a repeated link. The count is kept one place further up, where
        // Place needs it.
        if (mLast[identity] != item) {
            mLast[identity] = item;
            ++mOffsets[identity + 1];
        }
    }

    void Place() {
        // Adding up turns counts into beginnings. With 2, 0 and 1 items under three identities,
        // mOffsets goes from 0, 2, 0, 1 to 0, 2, 2, 3: list i runs from mOffsets[i] to before
        // mOffsets[i + 1].
        for (std::size_t i = 1; i < mOffsets.size(); ++i) {
            mOffsets[i] += mOffsets[i - 1];
        }
        mItems = Blocks<int>(mOffsets[mOffsets.size() - 1], 0);
        for (std::size_t i = 0; i + 1 < mOffsets.size(); ++i) {
            mNext.push_back(mOffsets[i]);
            // Add goes through the same items again. Left as it is, the mark would make it skip
            // the last item counted under each identity.
            mLast[i] = -1;
        }
    }

    void Add(std::uint32_t identity, int item) {
        if (mLast[identity] != item) {
            mLast[identity] = item;
            // mNext is the next free place in the identity's list. The calls must repeat those to
            // Count, since each list has just the room that was counted.
            mItems[mNext[identity]++] = item;
        }
    }

    // The items under the identity; none for -1.
    std::vector<int> Of(std::int32_t identity) const {
        if (identity < 0) {
            return {};
        }
        const auto at = static_cast<std::size_t>(identity);
        std::vector<int> items;
        for (std::uint32_t i = mOffsets[at]; i < mOffsets[at + 1]; ++i) {
            items.push_back(mItems[i]);
        }
        return items;
    }

private:
    Blocks<std::uint32_t> mOffsets;
    Blocks<std::uint32_t> mNext;
    Blocks<int> mLast;
    Blocks<int> mItems;
};

class Outline {
public:
    Outline(const Database& database, Writer& writer)
        : mDatabase(database)
        , mItems(database.items)
        , mOut(writer)
        , mTasks(database.identities.size(), 0)
        , mFolders(database.identities.size(), 0)
        , mNamedContexts(database.identities.size(), kNoContext)
        , mTaskChildren(database.identities.size())
        , mFolderChildren(database.identities.size())
        , mContextChildren(database.identities.size()) {
        // Notes first which identities exist, because a link to an item that is not in the file
        // must not count. An item without an id cannot be linked to.
        for (std::size_t i = 0; i < mItems.size(); ++i) {
            const Item& item = mItems[i];
            if (item.id < 0) {
                continue;
            }
            const auto id = static_cast<std::size_t>(item.id);
            switch (item.kind) {
            case Kind::kTask:
                mTasks[id] = 1;
                break;
            case Kind::kFolder:
                mFolders[id] = 1;
                break;
            case Kind::kContext:
                // The first context of the identity with a name; a context
                // without one still makes a place.
                if (mNamedContexts[id] < 0 && item.hasName) {
                    // The test below 0 covers kNoContext and kUnnamedContext alike, so a named
                    // context replaces an unnamed one found earlier, while a second named one
                    // changes nothing.
                    mNamedContexts[id] = static_cast<int>(i);
                } else if (mNamedContexts[id] == kNoContext) {
                    mNamedContexts[id] = kUnnamedContext;
                }
                break;
            }
        }
        // The same walk is made twice, to count and then to fill, with Place between them laying
        // out the lists.
        ListChildren(&Lists::Count);
        for (Lists* lists : {&mTaskChildren, &mFolderChildren, &mContextChildren}) {
            lists->Place();
        }
        ListChildren(&Lists::Add);
    }

    void Write() {
        std::vector<int> inbox;
        std::vector<int> top;
        std::vector<int> contexts;
        for (std::size_t i = 0; i < mItems.size(); ++i) {
            // Collects where the writing starts; other items are reached through the child lists.
            // A link to an item that is not in the file counts as none, so a task whose parent was
            // deleted lands in the inbox.
            const Item& item = mItems[i];
            const int index = static_cast<int>(i);
            switch (item.kind) {
            case Kind::kTask:
                if (!item.project && !AnyIn(item.parents, mTasks)) {
                    inbox.push_back(index);
                }
                if (item.project && !AnyIn(item.folders, mFolders)) {
                    top.push_back(index);
                }
                break;
            case Kind::kFolder:
                if (!AnyIn(item.parents, mFolders)) {
                    top.push_back(index);
                }
                break;
            case Kind::kContext:
                contexts.push_back(index);
                break;
            }
        }
        SortByRank(inbox);
        SortByRank(top);
        SortByRank(contexts);

        mOut << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<merrow-exchange xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\""
                " xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\">";
        mOut.Line(1);
        // A dropped project writes nothing, so with such projects alone the outline would have no
        // content and takes the short form. Folders are not dropped, so a single one opens the
        // outline.
        const bool empty = inbox.empty() && std::all_of(top.begin(), top.end(), [&](int index) {
                               return mItems[static_cast<std::size_t>(index)].dropped;
                           });
        if (empty) {
            mOut << "<outline/>";
        } else {
            mOut << "<outline>";
            // Tasks outside any project or parent are gathered under one task named Inbox, ahead
            // of the folders and projects.
            if (!inbox.empty()) {
                mOut.Line(2);
                mOut << "<task>";
                mOut.TextElement(3, "name", "Inbox");
                for (int index : inbox) {
                    WriteTask(index, 3);
                }
                mOut.Line(2);
                mOut << "</task>";
            }
            for (int index : top) {
                WriteItem(index, 2);
            }
            mOut.Line(1);
            mOut << "</outline>";
        }
        if (!contexts.empty()) {
            mOut.Line(1);
            mOut << "<places>";
            // Places are not nested: each context has one of its own at this level, children
            // included, and WritePlace only names the children of a context.
            for (int index : contexts) {
                WritePlace(index, 2);
            }
            mOut.Line(1);
            mOut << "</places>";
        }
        mOut << "\n</merrow-exchange>\n";
    }

private:
    // Both constants are below 0, so one comparison with 0 tells whether an entry is an item's
    // index.
    static constexpr int kNoContext = -2;
    static constexpr int kUnnamedContext = -1;

    // Each item under the identities it names as its parent.
    void ListChildren(void (Lists::*list)(std::uint32_t, int)) {
        // The argument is Lists::Count or Lists::Add. Sharing the walk gives both passes the same
        // calls in the same order, which the lists depend on.
        for (std::size_t i = 0; i < mItems.size(); ++i) {
            const Item& item = mItems[i];
            const int index = static_cast<int>(i);
            Lists& lists = item.kind == Kind::kTask     ? mTaskChildren
                           : item.kind == Kind::kFolder ? mFolderChildren
                                                        : mContextChildren;
            const Span& parents = item.parents;
            for (std::uint32_t i = parents.first; i < parents.first + parents.count; ++i) {
                (lists.*list)(mDatabase.links[i], index);
            }
            // A project goes into the same lists as the child folders, so that both are sorted
            // together by rank within a folder.
            if (item.kind == Kind::kTask && item.project) {
                const Span& folders = item.folders;
                for (std::uint32_t i = folders.first; i < folders.first + folders.count; ++i) {
                    (mFolderChildren.*list)(mDatabase.links[i], index);
                }
            }
        }
    }

    bool AnyIn(Span links, const Blocks<char>& identities) const {
        for (std::uint32_t i = links.first; i < links.first + links.count; ++i) {
            if (identities[mDatabase.links[i]] != 0) {
                return true;
            }
        }
        return false;
    }

    // By rank, a missing or unreadable rank first, equal ranks in document
    // order: xsl:sort's order for numbers.
    void SortByRank(std::vector<int>& indices) const {
        // NaN compares false with every number and would thus pass as equal to all of them, which
        // breaks the ordering stable_sort requires. It is therefore placed explicitly: ranks 5,
        // NaN and -1 come out as NaN, -1, 5.
        std::stable_sort(indices.begin(), indices.end(), [&](int a, int b) {
            const double first = mItems[static_cast<std::size_t>(a)].rank;
            const double second = mItems[static_cast<std::size_t>(b)].rank;
            if (std::isnan(first)) {
                return !std::isnan(second);
            }
            return !std::isnan(second) && first < second;
        });
    }

    std::vector<int> SortedChildren(const Lists& children, const Item& item) const {
        // An item without an id has no children, as nothing can name it.
        std::vector<int> sorted = children.Of(item.id);
        SortByRank(sorted);
        return sorted;
    }

    void WriteNotes(const Item& item, int level) {
        for (std::uint32_t i = item.notes.first; i < item.notes.first + item.notes.count; ++i) {
            mOut.TextElement(level, "note", mDatabase.notes[i]);
        }
    }

    void WriteItem(int index, int level) {
        // Folder lists and the top level hold folders and projects, and a project is written as a
        // task.
        if (mItems[static_cast<std::size_t>(index)].kind == Kind::kFolder) {
            WriteFolder(index, level);
        } else {
            WriteTask(index, level);
        }
    }

    void WriteFolder(int index, int level) {
        // Besides bounding the stack, this ends a recursion through links that lead back to an
        // identity above, as when two folders share an id and one names it as its parent. Convert
        // then answers NeedsStylesheet.
        if (level > OmniFocusConverter::kMaximumDepth) {
            throw TooDeep();
        }
        const Item& folder = mItems[static_cast<std::size_t>(index)];
        mOut.Line(level);
        mOut << "<task>";
        mOut.TextElement(level + 1, "name", folder.name);
        WriteNotes(folder, level + 1);
        for (int child : SortedChildren(mFolderChildren, folder)) {
            WriteItem(child, level + 1);
        }
        mOut.Line(level);
        mOut << "</task>";
    }

    void WriteTask(int index, int level) {
        if (level > OmniFocusConverter::kMaximumDepth) {
            throw TooDeep();
        }
        const Item& task = mItems[static_cast<std::size_t>(index)];
        // Returning before the children are listed leaves the subtasks out along with the task.
        if (task.dropped) {
            return;
        }
        mOut.Line(level);
        mOut << "<task";
        if (task.done) {
            mOut.Attribute("done", "true");
        }
        if (task.inOrder) {
            mOut.Attribute("subtasksInOrder", "true");
        }
        mOut << ">";
        mOut.TextElement(level + 1, "name", task.name);
        // The first name, in document order, of the contexts it names.
        bool placed = false;
        // Each entry of mNamedContexts is the first named context of its identity, and indices
        // follow the document, so the smallest is the first of all. With contexts at 7 and 3 the
        // name of 3 is written.
        int named = -1;
        for (std::uint32_t i = task.contexts.first; i < task.contexts.first + task.contexts.count;
             ++i) {
            const int context = mNamedContexts[mDatabase.links[i]];
            placed = placed || context != kNoContext;
            if (context >= 0) {
                named = named < 0 ? context : std::min(named, context);
            }
        }
        // Contexts that exist but have no name still give a place, with an empty name. Links to
        // contexts not in the file give none.
        if (placed) {
            mOut.Line(level + 1);
            mOut << "<place";
            mOut.Attribute(
                "name", named < 0 ? std::string_view()
                                  : std::string_view(mItems[static_cast<std::size_t>(named)].name));
            mOut << "/>";
        }
        if (task.hasDue) {
            mOut.Line(level + 1);
            mOut << "<byDueDate";
            mOut.Attribute("dueDate", task.dueDate);
            if (!task.leadTime.empty()) {
                mOut.Attribute("leadTime", task.leadTime);
            }
            mOut << "/>";
        }
        WriteNotes(task, level + 1);
        for (int child : SortedChildren(mTaskChildren, task)) {
            WriteTask(child, level + 1);
        }
        mOut.Line(level);
        mOut << "</task>";
    }

    void WritePlace(int index, int level) {
        const Item& context = mItems[static_cast<std::size_t>(index)];
        mOut.Line(level);
        mOut << "<place";
        mOut.Attribute("name", context.name);
        const std::vector<int> children = SortedChildren(mContextChildren, context);
        // A location needs both coordinates. With one of them missing it is left out altogether,
        // radius included.
        const bool located = !std::isnan(context.latitude) && !std::isnan(context.longitude);
        if (children.empty() && context.notes.count == 0 && !located) {
            mOut << "/>";
            return;
        }
        mOut << ">";
        for (int child : children) {
            mOut.Line(level + 1);
            mOut << "<includes";
            mOut.Attribute("place", mItems[static_cast<std::size_t>(child)].name);
            mOut << "/>";
        }
        WriteNotes(context, level + 1);
        if (located) {
            mOut.Line(level + 1);
            mOut << "<location";
            mOut.Attribute("latitude", NumberText(context.latitude));
            mOut.Attribute("longitude", NumberText(context.longitude));
            if (!std::isnan(context.radius)) {
                mOut.Attribute("radius", NumberText(context.radius));
            }
            mOut << "/>";
        }
        mOut.Line(level);
        mOut << "</place>";
    }

    const Database& mDatabase;
    const Blocks<Item>& mItems;
    Writer& mOut;
    // By identity: whether a task or a folder has it, and the first context
    // with it that has a name (kUnnamedContext when none has one,
    // kNoContext when no context has it).
    Blocks<char> mTasks;
    Blocks<char> mFolders;
    Blocks<int> mNamedContexts;
    Lists mTaskChildren;
    Lists mFolderChildren;
    Lists mContextChildren;
};

} // namespace

OmniFocusConverter::Outcome OmniFocusConverter::Convert(const std::filesystem::path& contents,
                                                        PrivateTemporaryFile& output) {
    RegularFile file(contents);
    if (!file.IsOpen()) {
        return Outcome::Failed;
    }
    const std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser(xmlNewParserCtxt(),
                                                                            xmlFreeParserCtxt);
    if (!parser) {
        return Outcome::Failed;
    }
    ParseState state;
    parser->_private = &state;
    // Only these handlers are replaced. libxml2 still creates the document object itself, though
    // no elements are added to it, so a null document below tells that the parse failed.
    xmlSAXHandler& sax = *parser->sax;
    sax.startElementNs = OnStartElement;
    sax.endElementNs = OnEndElement;
    sax.characters = OnCharacters;
    // Blanks that libxml2 takes for ignorable go the same way as other text, so they count in runs
    // and string values.
    sax.ignorableWhitespace = OnCharacters;
    sax.comment = OnComment;
    sax.processingInstruction = OnProcessingInstruction;
    sax.reference = OnReference;
    sax.entityDecl = RefuseEntityDeclaration;
    sax.resolveEntity = RefuseExternalEntity;
    sax.externalSubset = IgnoreExternalSubset;
    // NOCDATA sends the contents of CDATA sections to OnCharacters; without it they would go to a
    // handler not set here and be missing from the texts. NONET keeps the parser from fetching
    // anything over the network.
    const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR |
                        XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    xmlDocPtr document =
        xmlCtxtReadFd(parser.get(), file.GetDescriptor(), contents.c_str(), nullptr, options);
    const bool wellFormed = parser->wellFormed != 0;
    // The document is needed no further, only the fact whether there was one; what was read is in
    // state.
    xmlFreeDoc(document);
    Reader& reader = state.reader;
    // Asked before the tests below, since a parse that was stopped on purpose could fail them too
    // and NeedsStylesheet would turn into Failed.
    if (reader.mStop != Outcome::Converted) {
        return reader.mStop;
    }
    // Writing begins only after these tests, so a file that breaks off half way leaves the output
    // untouched.
    if (document == nullptr || reader.mRefused || !wellFormed || !reader.mOmniFocus) {
        return Outcome::Failed;
    }
    Writer writer(output);
    try {
        // Full chunks are written as they arise, so the output may already hold the beginning of
        // the outline when TooDeep ends the writing.
        Outline(reader.mDatabase, writer).Write();
    } catch (const TooDeep&) {
        return Outcome::NeedsStylesheet;
    }
    return writer.Finish() ? Outcome::Converted : Outcome::Failed;
}

} // namespace Vantrell::Merrow
