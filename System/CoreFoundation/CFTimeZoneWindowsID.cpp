// Windows zone names to the time-zone database's, by the Unicode
// consortium's mapping, kept here rather than taken from ICU: the copy in a
// distribution's ICU ages with it, and Windows' zones change (its "Mountain
// Standard Time (Mexico)" is Mazatlán's clock, seven hours behind GMT, while
// ICU 72 still reads it as Chihuahua's, which moved to six in 2022).
#include "CFStringObject.h"

#include <CoreFoundation/CFTimeZoneWindowsID.h>

#include <string_view>

namespace {

// Turns a Windows zone name into a database zone name by searching a fixed table built at compile
// time. The one public function takes the caller's CFString, compares its UTF-16 units with the
// first column row by row, and makes a new CFString from the second column of the row that
// matches. The table is constant and a call changes no shared state, so calls need no lock or
// set-up and can come in any order. The installed database is not consulted here; a caller learns
// whether it has the zone by giving the result to CFTimeZoneCreateWithName, which returns null
// when it does not.
struct WindowsZone {
    // The search key, which has to be spelled unit for unit as callers pass it, capitals, full
    // stops and brackets included: the table has both "AUS Central Standard Time" and "Aus Central
    // W. Standard Time". The views own no text. They point at string literals, which last for the
    // whole run, so a row must not be built from a temporary string.
    std::u16string_view windows;
    // The name handed back, in the database's own spelling. The "Etc/GMT" names count hours west
    // of Greenwich as positive, so their sign is the reverse of the Windows one: "UTC-11" pairs
    // with "Etc/GMT+11" and "UTC+12" with "Etc/GMT-12". Making the signs agree would put such a
    // zone on the wrong side of GMT.
    std::u16string_view database;
};

// The territory "001" rows of the Unicode CLDR's windowsZones.xml
// (common/supplemental/windowsZones.xml of github.com/unicode-org/cldr at
// commit 062dc06d16b0884bc42b0b04e5408aec6b85eb20): each Windows zone's
// usual zone of the database. Where CLDR keeps an older name that the
// database now lists only as a link (Asia/Calcutta, Europe/Kiev, ...), the
// row gives the zone the link leads to, so that a database without the
// backward links still knows it.
constexpr WindowsZone kWindowsZones[] = {
    {u"Dateline Standard Time", u"Etc/GMT+12"},
    {u"UTC-11", u"Etc/GMT+11"},
    {u"Aleutian Standard Time", u"America/Adak"},
    {u"Hawaiian Standard Time", u"Pacific/Honolulu"},
    {u"Marquesas Standard Time", u"Pacific/Marquesas"},
    {u"Alaskan Standard Time", u"America/Anchorage"},
    {u"UTC-09", u"Etc/GMT+9"},
    {u"Pacific Standard Time (Mexico)", u"America/Tijuana"},
    {u"UTC-08", u"Etc/GMT+8"},
    {u"Pacific Standard Time", u"America/Los_Angeles"},
    {u"US Mountain Standard Time", u"America/Phoenix"},
    {u"Mountain Standard Time (Mexico)", u"America/Mazatlan"},
    {u"Mountain Standard Time", u"America/Denver"},
    {u"Yukon Standard Time", u"America/Whitehorse"},
    {u"Central America Standard Time", u"America/Guatemala"},
    {u"Central Standard Time", u"America/Chicago"},
    {u"Easter Island Standard Time", u"Pacific/Easter"},
    {u"Central Standard Time (Mexico)", u"America/Mexico_City"},
    {u"Canada Central Standard Time", u"America/Regina"},
    {u"SA Pacific Standard Time", u"America/Bogota"},
    {u"Eastern Standard Time (Mexico)", u"America/Cancun"},
    {u"Eastern Standard Time", u"America/New_York"},
    {u"Haiti Standard Time", u"America/Port-au-Prince"},
    {u"Cuba Standard Time", u"America/Havana"},
    {u"US Eastern Standard Time", u"America/Indiana/Indianapolis"},
    {u"Turks And Caicos Standard Time", u"America/Grand_Turk"},
    {u"Paraguay Standard Time", u"America/Asuncion"},
    {u"Atlantic Standard Time", u"America/Halifax"},
    {u"Venezuela Standard Time", u"America/Caracas"},
    {u"Central Brazilian Standard Time", u"America/Cuiaba"},
    {u"SA Western Standard Time", u"America/La_Paz"},
    {u"Pacific SA Standard Time", u"America/Santiago"},
    {u"Newfoundland Standard Time", u"America/St_Johns"},
    {u"Tocantins Standard Time", u"America/Araguaina"},
    {u"E. South America Standard Time", u"America/Sao_Paulo"},
    {u"SA Eastern Standard Time", u"America/Cayenne"},
    {u"Argentina Standard Time", u"America/Argentina/Buenos_Aires"},
    {u"Greenland Standard Time", u"America/Nuuk"},
    {u"Montevideo Standard Time", u"America/Montevideo"},
    {u"Magallanes Standard Time", u"America/Punta_Arenas"},
    {u"Saint Pierre Standard Time", u"America/Miquelon"},
    {u"Bahia Standard Time", u"America/Bahia"},
    {u"UTC-02", u"Etc/GMT+2"},
    {u"Azores Standard Time", u"Atlantic/Azores"},
    {u"Cape Verde Standard Time", u"Atlantic/Cape_Verde"},
    {u"UTC", u"Etc/UTC"},
    {u"GMT Standard Time", u"Europe/London"},
    {u"Greenwich Standard Time", u"Atlantic/Reykjavik"},
    {u"Sao Tome Standard Time", u"Africa/Sao_Tome"},
    {u"Morocco Standard Time", u"Africa/Casablanca"},
    {u"W. Europe Standard Time", u"Europe/Berlin"},
    {u"Central Europe Standard Time", u"Europe/Budapest"},
    {u"Romance Standard Time", u"Europe/Paris"},
    {u"Central European Standard Time", u"Europe/Warsaw"},
    {u"W. Central Africa Standard Time", u"Africa/Lagos"},
    {u"Jordan Standard Time", u"Asia/Amman"},
    {u"GTB Standard Time", u"Europe/Bucharest"},
    {u"Middle East Standard Time", u"Asia/Beirut"},
    {u"Egypt Standard Time", u"Africa/Cairo"},
    {u"E. Europe Standard Time", u"Europe/Chisinau"},
    {u"Syria Standard Time", u"Asia/Damascus"},
    {u"West Bank Standard Time", u"Asia/Hebron"},
    {u"South Africa Standard Time", u"Africa/Johannesburg"},
    {u"FLE Standard Time", u"Europe/Kyiv"},
    {u"Israel Standard Time", u"Asia/Jerusalem"},
    {u"South Sudan Standard Time", u"Africa/Juba"},
    {u"Kaliningrad Standard Time", u"Europe/Kaliningrad"},
    {u"Sudan Standard Time", u"Africa/Khartoum"},
    {u"Libya Standard Time", u"Africa/Tripoli"},
    {u"Namibia Standard Time", u"Africa/Windhoek"},
    {u"Arabic Standard Time", u"Asia/Baghdad"},
    {u"Turkey Standard Time", u"Europe/Istanbul"},
    {u"Arab Standard Time", u"Asia/Riyadh"},
    {u"Belarus Standard Time", u"Europe/Minsk"},
    {u"Russian Standard Time", u"Europe/Moscow"},
    {u"E. Africa Standard Time", u"Africa/Nairobi"},
    {u"Iran Standard Time", u"Asia/Tehran"},
    {u"Arabian Standard Time", u"Asia/Dubai"},
    {u"Astrakhan Standard Time", u"Europe/Astrakhan"},
    {u"Azerbaijan Standard Time", u"Asia/Baku"},
    {u"Russia Time Zone 3", u"Europe/Samara"},
    {u"Mauritius Standard Time", u"Indian/Mauritius"},
    {u"Saratov Standard Time", u"Europe/Saratov"},
    {u"Georgian Standard Time", u"Asia/Tbilisi"},
    {u"Volgograd Standard Time", u"Europe/Volgograd"},
    {u"Caucasus Standard Time", u"Asia/Yerevan"},
    {u"Afghanistan Standard Time", u"Asia/Kabul"},
    {u"West Asia Standard Time", u"Asia/Tashkent"},
    {u"Ekaterinburg Standard Time", u"Asia/Yekaterinburg"},
    {u"Pakistan Standard Time", u"Asia/Karachi"},
    {u"Qyzylorda Standard Time", u"Asia/Qyzylorda"},
    {u"India Standard Time", u"Asia/Kolkata"},
    {u"Sri Lanka Standard Time", u"Asia/Colombo"},
    {u"Nepal Standard Time", u"Asia/Kathmandu"},
    {u"Central Asia Standard Time", u"Asia/Bishkek"},
    {u"Bangladesh Standard Time", u"Asia/Dhaka"},
    {u"Omsk Standard Time", u"Asia/Omsk"},
    {u"Myanmar Standard Time", u"Asia/Yangon"},
    {u"SE Asia Standard Time", u"Asia/Bangkok"},
    {u"Altai Standard Time", u"Asia/Barnaul"},
    {u"W. Mongolia Standard Time", u"Asia/Hovd"},
    {u"North Asia Standard Time", u"Asia/Krasnoyarsk"},
    {u"N. Central Asia Standard Time", u"Asia/Novosibirsk"},
    {u"Tomsk Standard Time", u"Asia/Tomsk"},
    {u"China Standard Time", u"Asia/Shanghai"},
    {u"North Asia East Standard Time", u"Asia/Irkutsk"},
    {u"Singapore Standard Time", u"Asia/Singapore"},
    {u"W. Australia Standard Time", u"Australia/Perth"},
    {u"Taipei Standard Time", u"Asia/Taipei"},
    {u"Ulaanbaatar Standard Time", u"Asia/Ulaanbaatar"},
    {u"Aus Central W. Standard Time", u"Australia/Eucla"},
    {u"Transbaikal Standard Time", u"Asia/Chita"},
    {u"Tokyo Standard Time", u"Asia/Tokyo"},
    {u"North Korea Standard Time", u"Asia/Pyongyang"},
    {u"Korea Standard Time", u"Asia/Seoul"},
    {u"Yakutsk Standard Time", u"Asia/Yakutsk"},
    {u"Cen. Australia Standard Time", u"Australia/Adelaide"},
    {u"AUS Central Standard Time", u"Australia/Darwin"},
    {u"E. Australia Standard Time", u"Australia/Brisbane"},
    {u"AUS Eastern Standard Time", u"Australia/Sydney"},
    {u"West Pacific Standard Time", u"Pacific/Port_Moresby"},
    {u"Tasmania Standard Time", u"Australia/Hobart"},
    {u"Vladivostok Standard Time", u"Asia/Vladivostok"},
    {u"Lord Howe Standard Time", u"Australia/Lord_Howe"},
    {u"Bougainville Standard Time", u"Pacific/Bougainville"},
    {u"Russia Time Zone 10", u"Asia/Srednekolymsk"},
    {u"Magadan Standard Time", u"Asia/Magadan"},
    {u"Norfolk Standard Time", u"Pacific/Norfolk"},
    {u"Sakhalin Standard Time", u"Asia/Sakhalin"},
    {u"Central Pacific Standard Time", u"Pacific/Guadalcanal"},
    {u"Russia Time Zone 11", u"Asia/Kamchatka"},
    {u"New Zealand Standard Time", u"Pacific/Auckland"},
    {u"UTC+12", u"Etc/GMT-12"},
    {u"Fiji Standard Time", u"Pacific/Fiji"},
    {u"Chatham Islands Standard Time", u"Pacific/Chatham"},
    {u"UTC+13", u"Etc/GMT-13"},
    {u"Tonga Standard Time", u"Pacific/Tongatapu"},
    {u"Samoa Standard Time", u"Pacific/Apia"},
    {u"Line Islands Standard Time", u"Pacific/Kiritimati"},
};

} // namespace

// Follows the Copy rule of Core Foundation: a result that is not null belongs to the caller, who
// releases it with CFRelease. The argument stays the caller's and is only read. For example, "W.
// Europe Standard Time" gives a new string "Europe/Berlin".
CFStringRef CFTimeZoneCopyNameForWindowsID(CFStringRef windowsID) {
    // A reference to the units inside the caller's string object, so nothing is copied for the
    // search. The string therefore has to stay alive, and a mutable one unchanged, until the
    // function returns. The function name passed along is the public one, as the other entry
    // points do it.
    const std::u16string& units =
        __CFString::From(windowsID, "CFTimeZoneCopyNameForWindowsID")->mUnits;
    // A linear scan that ends at the first match. Should a Windows name ever be entered twice, the
    // earlier row would win and the later one would never be reached; otherwise the order of the
    // rows does not affect the result.
    for (const WindowsZone& zone : kWindowsZones) {
        // Compares length and every unit, with no folding of case and no trimming. "UTC" thus
        // passes over the earlier row "UTC-11" (three units against six) and goes on to its own
        // row, and "Pacific Standard Time" is not caught by the "(Mexico)" row above it.
        if (zone.windows == units) {
            // Create takes an owning string, and a view does not convert to one implicitly, hence
            // the explicit copy. Each successful call makes a separate object, so releasing one
            // result leaves the others and the table untouched.
            return __CFString::Create(std::u16string(zone.database));
        }
    }
    // Reached by a name the first column does not hold, including one in another case or with a
    // stray space. A name that is already the database's, such as "Europe/Berlin", ends here too,
    // since the second column is never searched. Null is the only sign of this, so callers must
    // test for it before using the result as a string.
    return nullptr;
}
