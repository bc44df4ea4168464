// The standard xCal form (the IETF's namespace, typed value elements) of
// values written as iCalendar text, for tests that send the same event in
// both forms this program reads.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace TestSupport {

// The rule text's parts as the standard form's "recur" element.
inline std::string StandardRecur(const std::string& rule) {
    std::string recur = "<recur>";
    std::size_t at = 0;
    while (at < rule.size()) {
        const std::size_t end = std::min(rule.find(';', at), rule.size());
        const std::string part = rule.substr(at, end - at);
        std::string name = part.substr(0, part.find('='));
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        std::string value = part.substr(part.find('=') + 1);
        std::size_t from = 0;
        do {
            const std::size_t comma = std::min(value.find(',', from), value.size());
            std::string one = value.substr(from, comma - from);
            if (name == "until") {
                one = one.substr(0, 4) + "-" + one.substr(4, 2) + "-" + one.substr(6, 2) +
                      (one.size() > 8
                           ? "T" + one.substr(9, 2) + ":" + one.substr(11, 2) + ":" + one.substr(13)
                           : "");
            }
            recur += "<" + name + ">" + one + "</" + name + ">";
            from = comma + 1;
        } while (from <= value.size() && name == "byday");
        at = end + 1;
    }
    return recur + "</recur>";
}

// A date or date and time of the basic form in the standard form's typed
// value element.
inline std::string StandardDate(const std::string& text) {
    const std::string date = text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
    if (text.size() == 8) {
        return "<date>" + date + "</date>";
    }
    return "<date-time>" + date + "T" + text.substr(9, 2) + ":" + text.substr(11, 2) + ":" +
           text.substr(13) + "</date-time>";
}

} // namespace TestSupport
