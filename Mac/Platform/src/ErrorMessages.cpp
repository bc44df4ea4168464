#include "Platform/ErrorMessages.h"

#include "Platform/DebuggingHooks.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <MacErrors.h>

#include <new>

namespace Vantrell {
MacFramework::String CreateErrorMessage(MacFramework::String action, const std::exception& error) {
    using MacFramework::String;
    if (const auto* exception = dynamic_cast<const ErrorCodeException*>(&error)) {
        std::int32_t code = exception->GetErrorCode();
        if (code == afpAccessDenied || code == permErr) {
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
    DebuggingHooks::DisplayAlert(MacFramework::String::Localized("Merrow error").to_utf8().c_str(),
                                 message.to_utf8().c_str(), DebuggingHooks::kStopAlert);
}

} // namespace Vantrell
