/*
 * Turns a data set into text that tests can compare: a line of settings, then a line for each
 * place, task and appointment. Places and appointments are first gathered in maps keyed by ID and
 * written once their walk is done, while tasks are written as the outline's walk meets them. The
 * small helpers at the top quote text, tag records that do not plainly exist and count
 * annotations. The second dump holds IDs and stamps alone, in the order the enumerators give.
 */
#include "planner/support/DataSetDump.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"

#include <iomanip>
#include <map>
#include <sstream>

namespace TestSupport {

namespace {

// The tags begin with a blank so that callers can append them straight after a name or an ID, and
// a record that exists adds nothing.
const char* ExistenceTag(RecordExistence existence) {
    switch (existence) {
    case kRecordExists:
        return "";
    case kRecordDeleted:
        return " [deleted]";
    case kRecordArchived:
        return " [archived]";
    default:
        return " [other]";
    }
}

// Quotes a text so that a line break in a name or a note cannot split a record's line: a"b is
// written as "a\"b". Other control characters pass through unchanged.
std::string Text(const MacFramework::String& text) {
    std::string out = "\"";
    for (char c : text.to_utf8()) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Takes the enumerator over and uses it up, as the number comes from walking it to its end.
template <typename Enumerator>
int Count(std::unique_ptr<Enumerator> enumerator) {
    int count = 0;
    for (; enumerator->IsValid(); enumerator->Next()) {
        ++count;
    }
    return count;
}

// In ascending unsigned ID order whatever order the store enumerates in,
// so that data sets of different stores dump alike.
void DumpPlaces(Context& context, std::ostream& sorted) {
    // The map does the sorting. Two places under one ID leave one line, that of the place
    // enumerated last.
    std::map<PlaceID, std::string> lines;
    for (auto places = context.AllPlaces(); places->IsValid(); places->Next()) {
        const PlaceRecord& place = *places->GetPlace();
        if (place.GetRecordExistence() == kRecordDeleted) {
            continue;
        }
        std::ostringstream out;
        out << "place " << place.GetPlaceID() << ' ' << Text(place.GetName())
            << ExistenceTag(place.GetRecordExistence());
        if (place.GetRecordExistence() != kRecordExists) {
            out << " substitute=" << place.GetSubstitutePlace();
        }
        out << " notes=" << Text(place.GetNotes()) << " hours=";
        for (std::uint8_t byte : place.GetHours().GetBytes()) {
            // The width holds for one output, so it is set again for each byte, and the cast keeps
            // a byte from being written as a character: 10 gives 0a.
            out << std::hex << std::setw(2) << std::setfill('0') << int(byte);
        }
        // Back to decimal and blanks, or the IDs and numbers after the hours would be written in
        // hexadecimal.
        out << std::dec << std::setfill(' ') << " includes={";
        const char* separator = "";
        for (PlaceID id : place.GetIncludedPlaces()) {
            out << separator << id;
            separator = ",";
        }
        out << "}";
        if (place.HasLocation()) {
            out << " at=" << place.GetLatitude() << ',' << place.GetLongitude()
                << " radius=" << place.GetRadius();
        }
        const int annotations = Count(context.FindPlaceAnnotations(place.GetPlaceID()));
        if (annotations != 0) {
            out << " annotations=" << annotations;
        }
        out << '\n';
        lines[place.GetPlaceID()] = out.str();
    }
    for (const auto& line : lines) {
        sorted << line.second;
    }
}

void DumpOutline(Context& context, std::ostream& out) {
    for (Wish wish = context.FindFirstWish(); wish; wish = wish->Next()) {
        const WishRecord& w = *wish;
        // Two blanks per level, so level 3 is indented by six. A level below 1 counts as 1, as a
        // negative one would become a huge length in the cast.
        out << std::string(std::size_t(std::max(w.GetLevel(), 1)) * 2, ' ') << w.GetWishID();
        if (w.GetGoverningExistence() == kRecordDeleted) {
            out << ExistenceTag(w.GetRecordExistence()) << " in a deleted part\n";
            continue;
        }
        out << ' ' << Text(w.GetName()) << ExistenceTag(w.GetRecordExistence())
            << " notes=" << Text(w.GetNotes()) << " importance=" << w.GetImportance()
            << " done=" << w.IsDone() << " staged=" << w.IsStaged()
            << " schedule=" << int(w.GetScheduleType());
        // The due time is told for this schedule type alone, so a time left over from another type
        // does not make two dumps differ.
        if (w.GetScheduleType() == kScheduleByDueDate) {
            out << " due=" << w.GetScheduledTime().GetValue() << (w.IsDueDay() ? " day" : "");
        }
        out << " place=" << w.GetPlaceID() << " last=" << w.GetLastDone().GetValue()
            << " prev=" << w.GetPrevDone().GetValue() << " lead=" << w.GetLeadTime()
            << " period=" << w.GetPeriod() << " credits=" << w.GetCredits().GetAmount() << '@'
            << w.GetCredits().GetStamp().GetValue()
            << " prevCredits=" << w.GetPrevCredits().GetAmount() << '@'
            << w.GetPrevCredits().GetStamp().GetValue() << " desired=" << w.GetDesiredCredits()
            << " increment=" << w.GetCreditIncrement() << " hue=" << w.GetHue()
            << (w.GetHueIsUserDefined() ? "!" : "");
        const int annotations = Count(context.FindAnnotations(w.GetWishID()));
        if (annotations != 0) {
            out << " annotations=" << annotations;
        }
        out << '\n';
    }
}

// In ascending unsigned ID order, as the places.
void DumpAppointments(Context& context, std::ostream& sorted) {
    std::map<AppointmentID, std::string> lines;
    for (auto appointments = context.AllAppointmentsByID(); appointments->IsValid();
         appointments->Next()) {
        const AppointmentRecord& a = *appointments->GetAppointment();
        if (a.GetExistence() == kRecordDeleted) {
            continue;
        }
        std::ostringstream out;
        // The repeat rule is six values parted by slashes: type, frequency, last time, days of the
        // week, start of the week and occurrence. The casts to int keep the narrow ones from being
        // written as characters. Exceptions are told by their number, not their dates.
        out << "appointment " << a.GetAppointmentID() << ExistenceTag(a.GetExistence())
            << " task=" << a.GetWishID() << " start=" << a.GetStartTime().GetValue()
            << (a.IsSpecificTime() ? "" : " all-day") << " duration=" << a.GetDuration()
            << " repeat=" << int(a.GetRepeatType()) << '/' << a.GetRepeatFrequency() << '/'
            << a.GetRepeatLastTime().GetValue() << '/' << int(a.GetRepeatDaysOfWeek()) << '/'
            << int(a.GetRepeatStartOfWeek()) << '/' << int(a.GetRepeatOccurrence())
            << " exceptions=" << a.GetExceptions().size() << " notes=" << Text(a.GetNotes());
        const int annotations = Count(context.FindAppointmentAnnotations(a.GetAppointmentID()));
        if (annotations != 0) {
            out << " annotations=" << annotations;
        }
        out << '\n';
        lines[a.GetAppointmentID()] = out.str();
    }
    for (const auto& line : lines) {
        sorted << line.second;
    }
}

} // namespace

std::string DumpDataSet(Context& context) {
    std::ostringstream out;
    out << "settings weight=" << context.GetRebalanceWeight()
        << " half-life=" << context.GetCreditHalfLife()
        << " start=" << context.GetDefaultAppointmentStartTime()
        << " duration=" << context.GetDefaultAppointmentDuration() << '\n';
    DumpPlaces(context, out);
    DumpOutline(context, out);
    DumpAppointments(context, out);
    return out.str();
}

// Nothing is skipped or sorted here, deleted records included, so the text suits comparing one
// data set before and after a step. A task shows both its stamps, as in 5:12/9, and the other
// records one.
std::string DumpStamps(Context& context) {
    std::ostringstream out;
    for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
        const Wish w = wishes->GetWish();
        out << w->GetWishID() << ':' << w->GetModificationStamp() << '/'
            << w->GetStructuralModificationStamp() << ' ';
    }
    for (auto places = context.AllPlaces(); places->IsValid(); places->Next()) {
        out << places->GetPlace()->GetPlaceID() << ':' << places->GetPlace()->GetModificationStamp()
            << ' ';
    }
    for (auto appointments = context.AllAppointmentsByID(); appointments->IsValid();
         appointments->Next()) {
        out << appointments->GetAppointment()->GetAppointmentID() << ':'
            << appointments->GetAppointment()->GetModificationStamp() << ' ';
    }
    return out.str();
}

} // namespace TestSupport
