/*
 * Reports that no program can open a link: the target goes to stderr first, then a caution alert
 * shows the caller's message with an explanation that quotes the target, so the user can open it
 * by hand.
 */
#include "Interface/NoLauncherAlert.h"

#include "Interface/StdAlert.h"
#include "Platform/String.h"

#include <cstdio>
#include <exception>

namespace MacFramework {

void ShowNoLauncherAlert(const String& message, const String& target) {
    std::fprintf(stderr, "Merrow: no program (xdg-open) to open %s\n", target.to_utf8().c_str());
    const String explanation =
        String::Format(String::Localized("This computer has no program set up to open web pages "
                                         "and links (the xdg-utils package provides one). You "
                                         "can open it in your web browser yourself:\n\n%@",
                                         "no launcher for a link or page: what to open"),
                       target);
    // A standard exception thrown while the alert is made or shown ends here as a line on stderr.
    try {
        StdAlert alert;
        alert.DisplayAlert(kAlertCautionAlert, message, explanation);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Merrow: %s\n", e.what());
    }
}

} // namespace MacFramework
