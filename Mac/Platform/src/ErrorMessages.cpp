#include "Platform/ErrorMessages.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/StdAlert.h"
#include "Platform/String.h"

#include <memory>
#include <new>

namespace Vantrell {
namespace {
constexpr std::int32_t kPermissionErr = -54;
constexpr std::int32_t kAccessDeniedErr = -5000;
} // namespace

MacFramework::String CreateErrorMessage(MacFramework::String action, const std::exception& error) {
    using MacFramework::String;
    if (const auto* exception = dynamic_cast<const ErrorCodeException*>(&error)) {
        std::int32_t code = exception->GetErrorCode();
        if (code == kAccessDeniedErr || code == kPermissionErr) {
            return String::Format(
                String::Localized(
                    "Merrow was unable to %@ because a file permission error occurred. You may be "
                    "able to fix this problem by going to the Finder and using the Get Info "
                    "command to make sure that the document is unlocked and you have read/write "
                    "access to it.\r\r[%s line %d, error code %d]"),
                action, exception->GetFile(), exception->GetLine(), code);
        }
        return String::Format(
            String::Localized("Merrow was unable to %@ because an error occurred.\r\r[%s line %d, "
                              "error code %d]"),
            action, exception->GetFile(), exception->GetLine(), code);
    }
    if (dynamic_cast<const std::bad_alloc*>(&error)) {
        return String::Format(
            String::Localized("Merrow was unable to %@ because it ran out of memory."), action);
    }
    return String::Format(String::Localized("Merrow was unable to %@ because an error "
                                            "occurred.\r\rThe error message was: %s"),
                          action, error.what());
}

void DisplayErrorAlert(MacFramework::String action, const std::exception& error) {
    MacFramework::String message = CreateErrorMessage(action, error);
    std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
    alert->DisplayAlert(kAlertStopAlert, MacFramework::String::Localized("Merrow error"), message);
}

} // namespace Vantrell
