/*
 * Builds a repeatable data set, damages it on request, ranks it, and writes exchange files for
 * import runs. Generation and ranking use the same fixed moment, so stored times and computed
 * priorities agree from run to run. GenerateDocument makes the places first, since tasks refer to
 * their IDs, then the sections with their tasks, and ends with a consistency check that refuses
 * repairs. DamageGeneratedDocument expects a context that is already filled. Exchange files go
 * into a scratch folder created on first request.
 */
#include "GeneratedDocument.h"

#include "Engine/Date.h"
#include "Engine/Hours.h"
#include "Engine/PlaceRecord.h"
#include "Engine/Prioritizer.h"
#include "Engine/PrioritizerBase.h"
#include "Engine/PriorityList.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SanityChecker.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

const Time kGeneratedDocumentNow = Date(2026, 3, 2, 10, 0);

namespace {
constexpr int kSections = 50;
constexpr int kPlaces = 10;
} // namespace

std::vector<Place> GenerateDocument(DesktopContext& context, int tasks) {
    const Time now = kGeneratedDocumentNow;
    std::vector<Place> places;
    // The C++ standard fixes the raw output of mt19937 for a given seed, and the % reductions
    // below keep that repeatability across libraries. Each task takes two draws, importance and
    // then offset; adding or dropping a draw changes the tasks after it.
    std::mt19937 random(12345);
    for (int p = 0; p < kPlaces; ++p) {
        Place place = context.CreatePlace(
            MacFramework::String::UTF8(("Place " + std::to_string(p)).c_str()), 0);
        Hours hours;
        if (p % 3 == 1) {
            hours.SetAlwaysClosed();
            hours.SetRange(1, 5, 9 * 60, 17 * 60, true);
        }
        place->SetHours(hours);
        if (p > 0) {
            place->AddIncludedPlace(places.back().GetPlaceID());
        }
        places.push_back(place);
    }

    // Integer division, with the section head counted as a task: 10,000 gives 200 per section, a
    // head and 199 below it. A remainder is dropped, and fewer than 50 tasks still yield 50 heads.
    const int perSection = tasks / kSections;
    // Each level at most one below the task before it (the section's head
    // is at level 1, and the pattern starts over after its last entry), so
    // that the outline is one the check at open accepts as it stands.
    static const short kLevels[] = {2, 2, 3, 3, 4, 2, 3, 2, 2, 3, 4, 4};
    Wish previous;
    for (int s = 0; s < kSections; ++s) {
        Wish section = context.CreateBlankWish(0);
        section->StoreName(MacFramework::String::UTF8(("Section " + std::to_string(s)).c_str()));
        section->StoreDesiredCredits(1.0 + s % 4);
        section->StoreCredits(Credits(1.0 + s % 7, now - 600 * (s % 5)));
        section->StoreIsStaged(s % 10 == 9);
        previous = section;
        for (int i = 1; i < perSection; ++i) {
            Wish wish = context.CreateBlankWish(0);
            wish->StoreName(MacFramework::String::UTF8("Task"));
            wish->PlaceAfter(previous, kLevels[i % 12]);
            previous = wish;
            wish->StoreImportance((random() % 100) / 99.0);
            wish->StorePlaceID(i % 12 < kPlaces ? places[i % 12].GetPlaceID() : kPlaceAnywhere);
            // The draw is unsigned, so it is cast before the subtraction; otherwise values below
            // 10000 would wrap instead of turning negative. The result runs from -10000 to 9999.
            const int offset = static_cast<int>(random() % 20000) - 10000;
            switch (i % 10) {
            case 0:
                wish->StoreScheduleType(kScheduleRoutinely);
                wish->StorePeriod(1440);
                // Last done lies exactly one period of 1440 before the scheduled time. A positive
                // offset puts that time after now, and the task then counts as done.
                wish->StoreLastDone(now + offset - 1440);
                wish->StoreScheduledTime(now + offset);
                wish->StoreIsDone(offset > 0);
                break;
            case 1: {
                wish->StoreScheduleType(kScheduleByCalendar);
                wish->StoreLeadTime(60);
                wish->StoreLastDone(now - 1440);
                // Given the offset's range, the start falls from 30000 to 10001 before now, so the
                // series has already begun.
                auto appointment =
                    context.CreateAppointment(wish.GetWishID(), now - 20000 + offset, true, 0);
                appointment->StoreRepeatType(i % 20 == 1 ? kRepeatWeekly : kRepeatDaily);
                appointment->StoreRepeatFrequency(1);
                wish->UpdateScheduledTime();
                break;
            }
            case 2:
            case 3:
                wish->StoreScheduleType(kScheduleByDueDate);
                wish->StoreScheduledTime(now + offset);
                wish->StoreLeadTime(480);
                break;
            case 4:
                wish->StoreIsDone(true);
                break;
            default:
                break;
            }
        }
    }
    RequireNoRepairs(context);
    return places;
}

// Both repair methods of the local checker note the message and answer false. Only the first
// message is kept, and an empty mFirst stands for no problem found. The throw waits until
// SanityCheck has returned.
void RequireNoRepairs(Context& context) {
    // Declines every repair, so that looking changes nothing.
    class Declining : public SanityChecker {
    public:
        bool RepairProblem(const char* message) override { return Note(message); }
        bool RepairWishProblem(const char* message) override { return Note(message); }
        const std::string& First() const { return mFirst; }

    private:
        bool Note(const char* message) {
            if (mFirst.empty()) {
                mFirst = message;
            }
            return false;
        }
        std::string mFirst;
    };
    Declining checker;
    context.SanityCheck(checker);
    if (!checker.First().empty()) {
        throw std::logic_error("the generated document needs repairs: " + checker.First());
    }
}

void DamageGeneratedDocument(DesktopContext& context) {
    // Raw stores, which neither check nor announce anything: the damage
    // reaches the file as it is.
    int index = 0;
    for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next(), ++index) {
        const Wish wish = wishes->GetWish();
        if (index % 4 != 0) {
            wish->StoreImportance(1.0 + (index % 50) / 33.0);
        }
        // As 12 is a multiple of 4, an index that leaves 5 here leaves 1 in the test above, so a
        // task made deeper has also had its importance replaced. Heads at level 1 keep their
        // level.
        if (wish->GetLevel() > 1 && index % 12 == 5) {
            wish->StoreLevel(wish->GetLevel() + 1);
        }
    }
}

void ComputeToDoList(DesktopContext& context, PriorityList& list) {
    PrioritizerBase base(context);
    ProgressMonitor monitor;
    Prioritizer(context, base).UpdatePrioritiesNow(monitor, kGeneratedDocumentNow, true);
    base.StoreResults(list, kGeneratedDocumentNow);
}

namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "merrow-bench-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs the string's writable buffer, and
        // pattern holds the real name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::filesystem::filesystem_error(
                "mkdtemp", std::error_code(errno, std::generic_category()));
        }
        mPath = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

} // namespace

std::filesystem::path DailyEventsFile(int events, bool zoned) {
    static constexpr const char* kZones[] = {
        "Europe/London", "Europe/Paris",  "Europe/Helsinki", "Europe/Lisbon", "Europe/Berlin",
        "Europe/Dublin", "Europe/Athens", "Europe/Warsaw",   "Europe/Madrid", "Europe/Riga",
    };
    const std::filesystem::path path =
        BenchmarkScratchFolder() /
        ("daily-events-" + std::to_string(events) + (zoned ? "-zoned" : "") + ".mwe");
    // The name carries both arguments, as in daily-events-500-zoned.mwe, so calls with different
    // arguments do not share a file.
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::ofstream out(path);
    out << kXCalExchangeFileHead;
    for (int i = 0; i < events; ++i) {
        char start[32];
        // Days stop at 28 so that they exist in every month. For i = 13 the result is
        // 20250214T081500.
        std::snprintf(start, sizeof start, "2025%02d%02dT%02d%02d00", 1 + i % 12, 1 + i % 28,
                      7 + i % 12, i % 4 * 15);
        out << "<task><name>Task " << i << "</name><byCalendar><xcal:vevent><xcal:dtstart";
        if (zoned) {
            out << " tzid=\"" << kZones[i % 10] << "\"";
        }
        out << ">" << start
            << "</xcal:dtstart><xcal:duration>PT30M</xcal:duration>"
               "<xcal:rrule>FREQ=DAILY</xcal:rrule></xcal:vevent></byCalendar></task>\n";
    }
    out << "</outline></merrow-exchange>\n";
    return path;
}

const std::filesystem::path& BenchmarkScratchFolder() {
    // Built by the first call and destroyed at normal exit, which removes the folder.
    static ScratchFolder folder;
    return folder.Path();
}
