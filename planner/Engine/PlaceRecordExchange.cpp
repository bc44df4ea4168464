// A place as the exchange file's "place" element: name, included places,
// notes, opening hours grouped by days with the same hours, and location.
#include "Engine/PlaceRecord.h"

#include "Engine/Context.h"
#include "Engine/ExchangeNamespaces.h"
#include "Engine/ExchangeReading.h"
#include "Engine/PlaceNameLessThan.h"
#include "Engine/XercesValues.h"

#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace Vantrell::Merrow;

namespace {

// The position of a code is the day number used by Hours and the bit number in the mask ReadDays
// returns, so 0 is Sunday and 6 is Saturday. Reordering the table would shift the days both on
// writing and on reading.
const char* const kDayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Slots are half hours and endSlot is the first slot no longer open, so slots 18 to 34 become 540
// and 1020 minutes, 9:00 and 17:00.
void WriteOpenElement(VantXML::XMLWriter& writer, const std::string& days, int startSlot,
                      int endSlot) {
    writer.StartElement("open");
    writer.WriteAttribute("days", days);
    writer.WriteAttribute("endTime", VantPlatform::XercesFormatTime(endSlot * 30));
    writer.WriteAttribute("startTime", VantPlatform::XercesFormatTime(startSlot * 30));
    writer.EndElement();
}

// Each open day either starts a group or has already joined that of an earlier day with the same
// hours. Monday to Friday alike and a different Saturday give "MO TU WE TH FR" and "SA"; a closed
// Sunday gives nothing. A group with a midday break writes two elements with the same days.
void WriteHours(VantXML::XMLWriter& writer, const Hours& hours) {
    bool written[7] = {};
    for (int day = 0; day < 7; ++day) {
        if (written[day] || hours.AlwaysClosedOnDay(day)) {
            continue;
        }
        std::string group = kDayCodes[day];
        for (int other = day + 1; other < 7; ++other) {
            if (!written[other] && hours.DaysHaveSameHours(day, other)) {
                group += ' ';
                group += kDayCodes[other];
                // Marking the day here keeps the outer loop from writing its hours a second time.
                written[other] = true;
            }
        }
        written[day] = true;
        for (int slot = 0; slot < Hours::kSlotsPerDay;) {
            if (!hours.IsOpenAt(day, slot)) {
                ++slot;
                continue;
            }
            // The scan resumes at this slot, so it must lie beyond the current one for the loop to
            // end.
            const int end = hours.NextClosedSlot(day, slot);
            WriteOpenElement(writer, group, slot, end);
            slot = end;
        }
    }
}

// The days of an "open" element's "days" text, as a mask; reading stops at
// the first text that is not a day code.
int ReadDays(const VantXML::UnicodeString& text) {
    // "MO WE" sets bits 1 and 3, giving 2 + 8 = 10. Empty text gives 0, and "MO XX FR" gives
    // Monday alone.
    int mask = 0;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && text[i] == ' ') {
            ++i;
        }
        // Two characters must remain before both are compared below; a single trailing letter ends
        // the reading.
        if (i + 2 > text.size()) {
            break;
        }
        int found = -1;
        for (int day = 0; day < 7; ++day) {
            if (text[i] == kDayCodes[day][0] && text[i + 1] == kDayCodes[day][1]) {
                found = day;
            }
        }
        if (found < 0) {
            break;
        }
        mask |= 1 << found;
        i += 2;
        // One character after a code is passed over whatever it is, so "MO,WE" reads like "MO WE".
        if (i < text.size()) {
            ++i;
        }
    }
    return mask;
}

// Only places made here are appended to createdPlaces; one that was found by its name is returned
// without being listed.
Place FindOrCreatePlace(Context& context, const MacFramework::String& name,
                        std::vector<Place>& createdPlaces) {
    Place place = context.FindPlace(name);
    if (!place) {
        place = context.CreatePlace(name, 0);
        createdPlaces.push_back(place);
    }
    return place;
}

} // namespace

// An included place that is not in writtenPlaces is dropped, so the element names no place the
// caller has not listed as written.
void PlaceRecord::WriteXML(VantXML::XMLWriter& writer, std::uint32_t flags,
                           const std::vector<Place>& writtenPlaces) const {
    writer.StartElement("place");
    writer.StartAttribute("name");
    writer.WriteString(ToUnicode(mName, flags));
    writer.EndAttribute();
    // By name, then ID: IDs are new on every import, so name order keeps
    // the bytes of a round trip equal.
    std::vector<Place> included;
    for (PlaceID id : mIncludedPlaces) {
        Place place = mContext.FindPlace(id);
        if (place &&
            std::find(writtenPlaces.begin(), writtenPlaces.end(), place) != writtenPlaces.end()) {
            included.push_back(place);
        }
    }
    // The set yields its IDs in ascending order, and the stable sort keeps that order among equal
    // names; an unstable sort would lose the tie-break.
    std::stable_sort(included.begin(), included.end(), PlaceNameLessThan());
    for (const Place& place : included) {
        writer.StartElement("includes");
        writer.StartAttribute("place");
        writer.WriteString(ToUnicode(place->GetName(), flags));
        writer.EndAttribute();
        writer.EndElement();
    }
    if (const VantXML::UnicodeString notes = ToUnicode(mNotes, flags); !notes.empty()) {
        writer.StartElement("note");
        writer.WriteString(notes);
        writer.EndElement();
    }
    // A place that is always open writes no hours element. On reading, a missing element leaves
    // the hours the place already has, so nothing resets them.
    if (mHours.AlwaysClosed()) {
        writer.WriteElement("alwaysClosed");
    } else if (!mHours.AlwaysOpen()) {
        WriteHours(writer, mHours);
    }
    // A location is a finite latitude and longitude: an infinite one (a
    // damaged document's) is no place on earth, and a number the file
    // cannot hold. A radius that is not finite is left out the same way,
    // and the place read back keeps the usual one.
    if (HasLocation() && std::isfinite(mLatitude) && std::isfinite(mLongitude)) {
        writer.StartElement("location");
        WriteNumberAttribute(writer, "latitude", mLatitude, flags);
        WriteNumberAttribute(writer, "longitude", mLongitude, flags);
        if (std::isfinite(mRadius)) {
            WriteNumberAttribute(writer, "radius", mRadius, flags);
        }
        writer.EndElement();
    }
    writer.EndElement();
}

// Elements take effect one by one in file order, and what was set before a location throws stays
// set. Each branch has to consume its element, by Skip or by reading its text, before the loop
// moves on. An empty element changes nothing.
void PlaceRecord::ReadXML(VantXML::XMLReader& reader, std::vector<Place>& createdPlaces,
                          bool ownFile) {
    if (!reader.IsNotEmptyElementRead()) {
        return;
    }
    bool firstOpen = true;
    while (reader.MoveToSubElement()) {
        auto is = [&](const char* local) { return IsElement(reader, kExchangeNamespace, local); };
        if (is("includes")) {
            const MacFramework::String name =
                ToString(reader.GetAttribute("place", kExchangeNamespace));
            if (!name.empty() || ownFile) {
                AddIncludedPlace(FindOrCreatePlace(mContext, name, createdPlaces)->GetPlaceID());
            }
            reader.Skip();
        } else if (is("note")) {
            SetNotes(ToString(ReadElementText(reader)));
        } else if (is("alwaysOpen") || is("alwaysClosed")) {
            // The change is made on a copy because SetHours compares its argument with the current
            // hours; editing mHours directly would make it see no change and neither store nor
            // broadcast.
            Hours hours = mHours;
            hours.SetSlots(0, 6, 0, 47, is("alwaysOpen"));
            SetHours(hours);
            reader.Skip();
        } else if (is("location")) {
            // An absent attribute and one that does not parse both give no value here, which is
            // why the separate presence test below is needed. Only the local name is compared.
            auto value = [&](const char* name) -> std::optional<double> {
                for (const auto& attribute : reader.GetAttributes()) {
                    if (VantXML::XMLReader::Equals(attribute.localName, name)) {
                        return VantPlatform::XercesParseDouble(attribute.value);
                    }
                }
                return std::nullopt;
            };
            auto present = [&](const char* name) {
                for (const auto& attribute : reader.GetAttributes()) {
                    if (VantXML::XMLReader::Equals(attribute.localName, name)) {
                        return true;
                    }
                }
                return false;
            };
            // A latitude without a longitude, or the reverse, leaves the position as it is. When
            // both are there, one that does not parse rejects the element.
            if (present("latitude") && present("longitude")) {
                const auto latitude = value("latitude"), longitude = value("longitude");
                if (!latitude || !longitude) {
                    throw StorableObject::DataFormatError();
                }
                // The raw store is used, so a new position moves no stamp; the comparison spares
                // storage variants a needless write.
                if (*latitude != mLatitude || *longitude != mLongitude) {
                    StoreLocation(*latitude, *longitude);
                }
            }
            // The radius is read independently of the coordinates, so an element holding only a
            // radius still changes it.
            if (present("radius")) {
                const auto radius = value("radius");
                if (!radius) {
                    throw StorableObject::DataFormatError();
                }
                if (*radius != mRadius) {
                    StoreRadius(*radius);
                }
            }
            reader.Skip();
        } else if (is("open")) {
            Hours hours = mHours;
            // The first "open" element clears the week so that the file's hours replace the old
            // ones; later elements add to what SetHours stored before. A place open on weekdays
            // that reads a single element for "SA" ends up open on Saturday only.
            if (firstOpen) {
                hours.SetAlwaysClosed();
                firstOpen = false;
            }
            const auto start =
                VantPlatform::XercesParseTime(reader.GetAttribute("startTime", kExchangeNamespace));
            const auto end =
                VantPlatform::XercesParseTime(reader.GetAttribute("endTime", kExchangeNamespace));
            if (start && end) {
                // Midnight may be given as 0 or 1440 minutes, so it becomes 0 as a start and 1440
                // as an end: 1320 to 0 is read as 1320 to 1440, and 0 to 0 as the whole day. Other
                // reversed times are swapped, so 1020 to 540 opens 540 to 1020.
                int from = *start == 1440 ? 0 : start->GetValue();
                int to = *end == 0 ? 1440 : end->GetValue();
                if (from > to) {
                    std::swap(from, to);
                }
                const int days = ReadDays(reader.GetAttribute("days", kExchangeNamespace));
                for (int day = 0; day < 7; ++day) {
                    if (days & (1 << day)) {
                        hours.SetRange(day, day, from, to, true);
                    }
                }
            }
            // This runs even when a time did not parse, so the clearing done for the first element
            // still takes hold.
            SetHours(hours);
            reader.Skip();
        } else {
            reader.Skip();
        }
    }
}
