#include "Engine/EventsLeftOut.h"

using MacFramework::String;

String EventsLeftOutTitle() {
    return String::Localized("Events left out",
                             "title of the alert about events that start at no instant");
}

String EventsLeftOutExplanation(const std::vector<std::string>& tasks) {
    if (tasks.size() == 1) {
        return String::Format(String::Localized("EVENT_AT_NO_INSTANT_LEFT_OUT",
                                                "an event of a file starts at no instant: its "
                                                "task's name"),
                              String::UTF8(tasks.front()));
    }
    std::string names;
    for (const std::string& task : tasks) {
        names += (names.empty() ? "“" : ", “") + task + "”";
    }
    return String::Format(String::Localized("EVENTS_AT_NO_INSTANT_LEFT_OUT",
                                            "events of a file start at no instant: their number "
                                            "and their tasks' names"),
                          static_cast<int>(tasks.size()), String::UTF8(names));
}
