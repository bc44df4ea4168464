// The texts a person types into records, by record, as the tests of typing
// through the whole program compare them: each task's name and notes, each
// place's name and notes and each event's notes, of the records that exist.
#pragma once

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"

#include <map>
#include <set>
#include <string>

namespace TestSupport {

// By record ("task 12", "place 3", "event 7"): its texts.
using RecordTexts = std::map<std::string, std::string>;

inline std::string TaskKey(WishID id) {
    return "task " + std::to_string(id);
}
inline std::string PlaceKey(PlaceID id) {
    return "place " + std::to_string(id);
}
inline std::string EventKey(AppointmentID id) {
    return "event " + std::to_string(id);
}

inline RecordTexts RecordTextsOf(Context& data) {
    RecordTexts records;
    std::size_t guard = data.CountWishes() + 1;
    for (Wish w = data.FindFirstExistingWish(); w && guard-- > 0; w = w->NextExisting()) {
        records[TaskKey(w.GetWishID())] = w->GetName().to_utf8() + " | " + w->GetNotes().to_utf8();
    }
    for (auto places = data.AllPlaces(); places->IsValid(); places->Next()) {
        PlaceRecord* place = places->GetPlace();
        if (place->GetRecordExistence() == kRecordExists) {
            records[PlaceKey(place->GetPlaceID())] =
                place->GetName().to_utf8() + " | " + place->GetNotes().to_utf8();
        }
    }
    for (auto events = data.AllAppointmentsByID(); events->IsValid(); events->Next()) {
        AppointmentRecord* event = events->GetAppointment();
        if (event->GetExistence() == kRecordExists) {
            records[EventKey(event->GetAppointmentID())] = event->GetNotes().to_utf8();
        }
    }
    return records;
}

// The records whose texts differ; with comings and goings, also the records
// that came or went.
inline std::set<std::string> ChangedRecords(const RecordTexts& was, const RecordTexts& now,
                                            bool comingsAndGoings = true) {
    std::set<std::string> changed;
    for (const auto& [key, text] : was) {
        const auto found = now.find(key);
        if (found == now.end() ? comingsAndGoings : found->second != text) {
            changed.insert(key);
        }
    }
    if (comingsAndGoings) {
        for (const auto& [key, text] : now) {
            if (was.count(key) == 0) {
                changed.insert(key);
            }
        }
    }
    return changed;
}

inline std::string JoinRecords(const std::set<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        text += (text.empty() ? "" : ", ") + key;
    }
    return text.empty() ? "(none)" : text;
}

} // namespace TestSupport
