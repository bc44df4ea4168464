/*
 * Puts one question between finding a problem and repairing it. Both repair overrides go through
 * AskUser, which remembers a yes and throws on a no; RunSanityCheck turns that exception into a
 * quiet end of the check and shows other failures in an alert.
 */
#include "Mac/Sources/MacSanityChecker.h"

#include "Engine/Context.h"
#include "Interface/Windows/StdAlert.h"
#include "Platform/EndRequest.h"
#include "Platform/ErrorMessages.h"

#include <Carbon/Dialogs.h>

#include <memory>
#include <stdexcept>

using MacFramework::String;

MacSanityChecker::MacSanityChecker(const String& title, const String& message)
    : mTitle(title)
    , mMessage(message) {}

void MacSanityChecker::AskUser() {
    if (mAsked) {
        return;
    }
    const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
    alert->SetOKButton(String::Localized("Repair", "button that lets a document be repaired"));
    alert->AddCancelButton(String::Localized("Cancel", "button that leaves a document as it is"));
    const String explanation =
        String::Format(String::Localized("%@  Would you like Merrow to attempt to repair it?",
                                         "question after the description of a damaged document"),
                       static_cast<CFStringRef>(mMessage));
    // Whatever is not the Repair button counts as a refusal, so a document is changed on a clear
    // yes alone.
    if (alert->DisplayAlert(kAlertStopAlert, mTitle, explanation) != kAlertStdAlertOKButton) {
        throw UserCanceled();
    }
    // Set after a yes only: a refusal has left by the exception, and the same checker would ask
    // again if it were used once more.
    mAsked = true;
}

bool MacSanityChecker::RepairProblem(const char* description) {
    AskUser();
    return SanityChecker::RepairProblem(description);
}

bool MacSanityChecker::RepairWishProblem(const char* description) {
    AskUser();
    return SanityChecker::RepairWishProblem(description);
}

void MacSanityChecker::YieldCycles() {
    VantPlatform::EndIfRequested();
}

namespace Vantrell::Merrow {

namespace {

// Shows the failure; an alert that cannot be shown must not stop the
// opening either.
void Report(const String& action, const std::exception& error) {
    try {
        DisplayErrorAlert(action, error);
    } catch (...) {
    }
}

} // namespace

void RunSanityCheck(Context& dataSet, SanityChecker& checker) {
    const String action = String::Localized("check the document for problems",
                                            "what failed when a document's check fails");
    try {
        // UserCanceled is a std::exception too, so its handler has to stand before the general
        // one, or a refusal would be shown as an error.
        dataSet.SanityCheck(checker);
    } catch (const MacSanityChecker::UserCanceled&) {
        // The user chose to keep the document as it was read.
    } catch (const std::exception& error) {
        Report(action, error);
    } catch (...) {
        Report(action, std::runtime_error("unknown error"));
    }
}

} // namespace Vantrell::Merrow
