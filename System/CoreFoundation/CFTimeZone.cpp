// CFTimeZone over the system's time-zone database (the tzdata files the C
// library reads), through the cctz library: zones by name and the zone the
// system runs in. cctz keeps every zone it has read for the rest of the run,
// so making a zone again is a look-up, and a zone's conversions are lock-free
// reads of its transitions (its rule for years past them included).
#include "CFRuntime.h"
#include "CFStringObject.h"
#include "CFTimeZoneObject.h"
#include "CFTimeZonePosixRule.h"

#include <CoreFoundation/CFTimeZone.h>

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>

#include <unistd.h>

namespace {

using Instant = cctz::time_point<cctz::seconds>;

// Seconds from 1970-01-01 to 2001-01-01, both GMT.
constexpr long long kSince1970 = 978307200;
// Instants are held to some three million years either side of 2001 (and a
// non-number to 2001), far beyond any date the program shows.
constexpr double kLimit = 1e14;

Instant InstantOf(CFAbsoluteTime at) {
    const double held = std::isnan(at) ? 0.0 : std::clamp(at, -kLimit, kLimit);
    return Instant(cctz::seconds(static_cast<long long>(std::floor(held)) + kSince1970));
}

// The same instant as seconds since 1970.
std::int64_t UnixSeconds(CFAbsoluteTime at) {
    return InstantOf(at).time_since_epoch().count();
}

// A name as the database writes them ("Europe/Berlin", "Etc/GMT+5",
// "America/Argentina/Buenos_Aires"): parts of letters, digits and "_-+."
// between single slashes, none of them "." or "..". Anything else, a path
// above all, is no zone of the database, whatever file it might name.
bool IsZoneName(const std::string& name) {
    if (name.empty() || name.size() > 255) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        for (char c : part) {
            const bool letterOrDigit =
                (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (!letterOrDigit && c != '_' && c != '-' && c != '+' && c != '.') {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

// The folder of the database: TZDIR's, as for the C library and cctz.
std::string DatabaseFolder() {
    const char* folder = std::getenv("TZDIR");
    return folder && *folder ? folder : "/usr/share/zoneinfo";
}

// Reads the names of the database's zones and links from its tzdata.zi, the
// database in the form zic compiles: a line "Z name ..." per zone and
// "L target name" per link. False when there is no such file.
bool ReadCompiledNames(const std::string& folder, std::unordered_set<std::string>& names) {
    std::ifstream file(folder + "/tzdata.zi");
    if (!file) {
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string kind, first, second;
        fields >> kind >> first >> second;
        if (kind == "Z" && !first.empty()) {
            names.insert(first);
        } else if (kind == "L" && !second.empty()) {
            names.insert(second);
        }
    }
    return true;
}

// Where a system's database has no tzdata.zi: the zones of its zone tables
// (the third column), with GMT and UTC.
void ReadTableNames(const std::string& folder, std::unordered_set<std::string>& names) {
    for (const char* table : {"/zone1970.tab", "/zone.tab"}) {
        std::ifstream file(folder + table);
        std::string line;
        while (std::getline(file, line)) {
            if (line.empty() || line.front() == '#') {
                continue;
            }
            std::istringstream fields(line);
            std::string codes, place, name;
            fields >> codes >> place >> name;
            if (!name.empty()) {
                names.insert(name);
            }
        }
    }
    for (const char* name : {"GMT", "UTC", "Etc/GMT", "Etc/UTC"}) {
        names.insert(name);
    }
}

// The names of the database's zones and of the links to them, read once:
// only these name zones. The folder also holds files that are no zones of
// the database, though cctz and the C library read them as zones: Debian's
// "localtime" (a link to the machine's own zone), "posixrules" (New
// York's), the "posix/" and "right/" variants and the tables.
const std::unordered_set<std::string>& DatabaseNames() {
    static const auto* names = [] {
        auto* read = new std::unordered_set<std::string>;
        const std::string folder = DatabaseFolder();
        if (!ReadCompiledNames(folder, *read)) {
            ReadTableNames(folder, *read);
        }
        return read;
    }();
    return *names;
}

bool IsDatabaseName(const std::string& name) {
    return IsZoneName(name) && DatabaseNames().count(name) != 0;
}

// A zone of the database by name; GMT and UTC even without the database.
bool LoadZone(const std::string& name, cctz::time_zone& rules) {
    if (name == "GMT" || name == "UTC") {
        rules = cctz::utc_time_zone();
        return true;
    }
    return IsDatabaseName(name) && cctz::load_time_zone(name, &rules);
}

// The database name in a path: the part after its zoneinfo folder; empty
// when there is none.
std::string NameInPath(const std::string& path) {
    const std::string folder = "/zoneinfo/";
    const std::size_t at = path.rfind(folder);
    if (at == std::string::npos) {
        return {};
    }
    std::string name = path.substr(at + folder.size());
    // The folders of the database's variants hold the same names.
    for (const char* variant : {"posix/", "right/"}) {
        if (name.rfind(variant, 0) == 0) {
            name.erase(0, std::string(variant).size());
        }
    }
    return IsDatabaseName(name) ? name : std::string();
}

// The database name of a zone file given by its path: the name the link
// there gives (a link's own, "US/Eastern", as the system's settings chose
// it), else where all its links lead; empty when that is no zone file of
// the database.
std::string NameOfZoneFile(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length > 0) {
        std::string name = NameInPath(std::string(target, static_cast<std::size_t>(length)));
        if (!name.empty()) {
            return name;
        }
    }
    return realpath(path.c_str(), target) ? NameInPath(target) : std::string();
}

// The zone the system runs in, as the C library finds it: TZ names a zone
// of the database or a zone file (with or without a leading colon), empty
// it means UTC; without TZ, /etc/localtime is the zone. Its name is the
// database's name of the zone the file is, from where its links lead (or,
// for a copied /etc/localtime, from what /etc/timezone says). What the
// database cannot read is UTC, as it is to the C library.
//
// A TZ that names no zone file is a POSIX rule to the C library
// ("CET-1CEST,M3.5.0,M10.5.0/3"), and so it is here; the zone is named by
// the rule. One that is neither is UTC.
void FindSystemZone(cctz::time_zone& rules, std::optional<CFRuntime::PosixRule>& posix,
                    std::string& name) {
    const char* variable = std::getenv("TZ");
    std::string given = variable ? variable : "/etc/localtime";
    if (!given.empty() && given.front() == ':') {
        given.erase(0, 1);
    }
    // A name is a file of the database's folder, as the C library reads it:
    // cctz would also take "Fixed/UTC+05:00" for a zone of five hours.
    const bool isFile =
        !given.empty() && (given.front() == '/' || given == "UTC" ||
                           access((DatabaseFolder() + "/" + given).c_str(), R_OK) == 0);
    if (!isFile || !cctz::load_time_zone(given, &rules)) {
        rules = cctz::utc_time_zone();
        name = "UTC";
        if (variable != nullptr && !given.empty()) {
            posix = CFRuntime::PosixRule::Parse(given);
            if (posix) {
                name = given;
            }
        }
        return;
    }
    if (given.front() != '/') {
        // A name of the database names the zone; another file of its folder
        // ("localtime", "posixrules") is named by the zone it leads to.
        name = IsDatabaseName(given) ? given : NameOfZoneFile(DatabaseFolder() + "/" + given);
    } else {
        name = NameOfZoneFile(given);
    }
    if (name.empty() && variable == nullptr) {
        std::ifstream file("/etc/timezone");
        std::getline(file, name);
        cctz::time_zone named;
        if (!IsDatabaseName(name) || !cctz::load_time_zone(name, &named)) {
            name.clear();
        }
    }
    if (name.empty()) {
        name = "localtime";
    }
}

} // namespace

struct __CFTimeZone : CFRuntime::Object {
    __CFTimeZone(cctz::time_zone rules, const std::string& name,
                 std::optional<CFRuntime::PosixRule> posix = std::nullopt)
        : Object(CFRuntime::kTimeZoneTypeID)
        , mRules(rules)
        , mPosix(std::move(posix))
        , mIdentifier(CFRuntime::FromUTF8(name))
        , mName(__CFString::Create(mIdentifier)) {}
    ~__CFTimeZone() override { CFRelease(mName); }

    bool Equal(const Object& other) const override {
        return CFEqual(mName, static_cast<const __CFTimeZone&>(other).mName);
    }
    CFHashCode Hash() const override { return CFHash(mName); }
    std::u16string Description() const override {
        return __CFString::From(mName, "CFCopyDescription")->mUnits;
    }

    double SecondsFromGMT(CFAbsoluteTime at) const {
        if (mPosix) {
            return static_cast<double>(mPosix->OffsetAt(UnixSeconds(at)));
        }
        return mRules.lookup(InstantOf(at)).offset;
    }

    // The instant of the first change of offset after the instant; 0 when
    // none follows.
    CFAbsoluteTime NextTransition(CFAbsoluteTime at) const {
        if (mPosix) {
            const std::optional<std::int64_t> change = mPosix->NextChange(UnixSeconds(at));
            return change ? static_cast<CFAbsoluteTime>(*change - kSince1970) : 0;
        }
        cctz::time_zone::civil_transition change;
        if (!mRules.next_transition(InstantOf(at), &change)) {
            return 0;
        }
        const Instant when = mRules.lookup(change.to).trans;
        return static_cast<CFAbsoluteTime>(when.time_since_epoch().count() - kSince1970);
    }

    // A skipped time counts with the offset from before the change (it is
    // read as that clock would have gone on); a repeated one is the first.
    double SecondsFromGMTAtWallClock(CFAbsoluteTime wallClock) const {
        if (mPosix) {
            return static_cast<double>(mPosix->OffsetAtWallClock(UnixSeconds(wallClock)));
        }
        const Instant asGMT = InstantOf(wallClock);
        const cctz::civil_second civil = cctz::convert(asGMT, cctz::utc_time_zone());
        return static_cast<double>((asGMT - mRules.lookup(civil).pre).count());
    }

    const cctz::time_zone mRules;
    // The rule of a system zone that TZ gives as one, which mRules (UTC)
    // then stands aside for.
    const std::optional<CFRuntime::PosixRule> mPosix;
    const std::u16string mIdentifier;
    CFStringRef mName;
};

namespace {
const __CFTimeZone* From(CFTimeZoneRef tz, const char* function) {
    return CFRuntime::Checked<const __CFTimeZone>(tz, CFRuntime::kTimeZoneTypeID, function);
}

// The system zone, made on first use; the lock and the pointer live for the
// whole run.
std::mutex& SystemZoneMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
CFTimeZoneRef sSystemZone = nullptr;
} // namespace

namespace CFRuntime {
const std::u16string& ZoneIdentifier(CFTimeZoneRef tz, const char* function) {
    return From(tz, function)->mIdentifier;
}

CFTimeInterval SecondsFromGMTAtWallClock(CFTimeZoneRef tz, CFAbsoluteTime wallClock) {
    return From(tz, "CFGregorianDateGetAbsoluteTime")->SecondsFromGMTAtWallClock(wallClock);
}
} // namespace CFRuntime

CFTypeID CFTimeZoneGetTypeID() {
    return CFRuntime::kTimeZoneTypeID;
}

CFTimeZoneRef CFTimeZoneCopySystem() {
    std::lock_guard<std::mutex> lock(SystemZoneMutex());
    if (!sSystemZone) {
        cctz::time_zone rules;
        std::optional<CFRuntime::PosixRule> posix;
        std::string name;
        FindSystemZone(rules, posix, name);
        sSystemZone = new __CFTimeZone(rules, name, std::move(posix));
    }
    return static_cast<CFTimeZoneRef>(CFRetain(sSystemZone));
}

void CFTimeZoneResetSystem() {
    CFTimeZoneRef old;
    {
        std::lock_guard<std::mutex> lock(SystemZoneMutex());
        old = sSystemZone;
        sSystemZone = nullptr;
    }
    if (old) {
        CFRelease(old);
    }
}

CFTimeZoneRef CFTimeZoneCopyDefault() {
    return CFTimeZoneCopySystem();
}

CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef, CFStringRef name, Boolean) {
    const std::string text =
        CFRuntime::ToUTF8(__CFString::From(name, "CFTimeZoneCreateWithName")->mUnits);
    cctz::time_zone rules;
    if (!LoadZone(text, rules)) {
        return nullptr;
    }
    return new __CFTimeZone(rules, text);
}

CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz) {
    return From(tz, "CFTimeZoneGetName")->mName;
}

CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at) {
    return From(tz, "CFTimeZoneGetSecondsFromGMT")->SecondsFromGMT(at);
}

CFAbsoluteTime CFTimeZoneGetNextDaylightSavingTimeTransition(CFTimeZoneRef tz, CFAbsoluteTime at) {
    return From(tz, "CFTimeZoneGetNextDaylightSavingTimeTransition")->NextTransition(at);
}
