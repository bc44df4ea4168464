// What a way in brought, as text to compare.
#include "planner/support/DoorResults.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/GeneratedOutlines.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace TestSupport {

std::string Joined(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// A name as the results tell it: printable ASCII as it is, but for the
// blank, the brackets and "@", which the results use; every other unit as
// "\u" and its number; a name longer than 24 units by its first 16, its
// length and a hash of all its units, so that a megabyte of it stays short.
std::string NameText(const MacFramework::String& name) {
    const std::basic_string<UniChar> units(name);
    std::string text;
    for (std::size_t i = 0; i < units.size() && (units.size() <= 24 || i < 16); ++i) {
        const UniChar unit = units[i];
        if (unit > 0x20 && unit < 0x7F && unit != '[' && unit != ']' && unit != '@' &&
            unit != '\\') {
            text += static_cast<char>(unit);
        } else {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unit);
            text += escaped;
        }
    }
    if (units.size() > 24) {
        std::uint64_t hash = 14695981039346656037ull;
        for (const UniChar unit : units) {
            hash = (hash ^ unit) * 1099511628211ull;
        }
        char tail[64];
        std::snprintf(tail, sizeof tail, "...(%zu,%016llx)", units.size(),
                      static_cast<unsigned long long>(hash));
        text += tail;
    }
    return text;
}

// The name as opening a desktop document reads it: without the control
// characters but tab and the line breaks.
MacFramework::String AsDesktopReadsIt(const MacFramework::String& name) {
    std::basic_string<UniChar> units(name);
    std::erase_if(units, [](UniChar unit) {
        return unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r';
    });
    return MacFramework::String(units);
}

std::string Brought(Context& context) {
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
    const std::uint32_t count = context.CountWishes();
    std::uint32_t steps = 0;
    for (Wish w = context.FindFirstWish(); w && steps <= count; w = w->Next(), ++steps) {
        if (w->GetRecordExistence() != kRecordExists) {
            continue;
        }
        (w->GetLevel() <= kDeepestShownLevel ? shown : hidden).push_back(NameText(w->GetName()));
    }
    if (steps > count) {
        hidden.emplace_back("(the outline goes round)");
    }
    std::vector<std::string> places;
    for (auto all = context.AllPlaces(); all->IsValid(); all->Next()) {
        if (all->GetPlace()->GetRecordExistence() == kRecordExists) {
            places.push_back(NameText(all->GetPlace()->GetName()));
        }
    }
    std::vector<std::string> events;
    for (auto all = context.AllAppointmentsByID(); all->IsValid(); all->Next()) {
        const AppointmentRecord* event = all->GetAppointment();
        if (event->GetExistence() != kRecordExists) {
            continue;
        }
        const Wish task = context.FindWish(event->GetWishID());
        events.push_back(EventText(task ? NameText(task->GetName()) : std::string("?"),
                                   event->GetStartTime().GetValue(), event->IsSpecificTime()));
    }
    std::string text = "tasks [" + Joined(shown) + "]";
    if (!hidden.empty()) {
        text += " hidden [" + Joined(hidden) + "]";
    }
    return text + " places [" + Joined(places) + "] events [" + Joined(events) + "]";
}

// What the outline was written with, as Brought tells it: every task shown,
// and every event but one that starts at no instant (0 or never), which the
// check's repair leaves out; the names as opening the SQLite document, or
// the desktop document, reads them.
std::string Written(const GeneratedOutline& outline, bool desktop) {
    const auto name = [desktop](const MacFramework::String& held) {
        return NameText(desktop ? AsDesktopReadsIt(held) : held);
    };
    std::vector<std::string> tasks;
    for (std::size_t i = 0; i < outline.mTasks.size(); ++i) {
        tasks.push_back(name(outline.TaskName(i)));
    }
    std::vector<std::string> places;
    for (std::size_t i = 0; i < outline.mPlaces; ++i) {
        places.push_back(name(outline.PlaceName(i)));
    }
    std::vector<std::string> events;
    for (std::size_t i = 0; i < outline.mEvents.size(); ++i) {
        if (outline.StartsAtNoInstant(i)) {
            continue;
        }
        events.push_back(
            EventText(name(outline.TaskName(static_cast<std::size_t>(outline.mEvents[i].mTask))),
                      outline.StartOf(i), outline.HasSpecificTime(i, desktop)));
    }
    return "tasks [" + Joined(tasks) + "] places [" + Joined(places) + "] events [" +
           Joined(events) + "]";
}

std::string EventText(const std::string& taskName, std::int32_t start, bool specificTime) {
    if (specificTime) {
        return taskName + "@" + std::to_string(start);
    }
    const std::int64_t day =
        (std::int64_t{start} - ((std::int64_t{start} % 1440 + 1440) % 1440)) / 1440;
    return taskName + "@d" + std::to_string(day);
}

std::string WithEventsCountedWhereTasksShare(const GeneratedOutline& outline,
                                             const std::string& text) {
    const std::size_t events = text.find(" events [");
    if (!outline.TasksShareIdentities() || events == std::string::npos) {
        return text;
    }
    return text.substr(0, events) + " events: " +
           std::to_string(
               std::count(text.begin() + static_cast<std::ptrdiff_t>(events), text.end(), '@'));
}

} // namespace TestSupport
