// The consistency checker of a document being opened: before the first
// repair of a check it asks the user, once, whether repairs may be made, and
// ends the whole check when the user declines. RunSanityCheck runs a check
// with it over a data set.
#pragma once

#include "Engine/SanityChecker.h"
#include "Platform/String.h"

#include <exception>

class Context;

class MacSanityChecker : public SanityChecker {
public:
    // Thrown when the user declines repairs; ends the check.
    class UserCanceled : public std::exception {};

    // The question's main text, and the description of the situation put
    // in front of the question in its explanation.
    MacSanityChecker(const MacFramework::String& title, const MacFramework::String& message);

    // Asks, in a stop alert, unless the user already agreed during this
    // check; "Cancel" throws UserCanceled.
    void AskUser();
    // Ask, then count the problem and repair it.
    bool RepairProblem(const char* description) override;
    bool RepairWishProblem(const char* description) override;
    // Between two items: an end of the program asked for meanwhile ends it.
    void YieldCycles() override;

private:
    bool mAsked = false;
    MacFramework::String mTitle;
    MacFramework::String mMessage;
};

namespace Vantrell::Merrow {

// Checks the data set with the checker, as opening a document does. The
// user's refusal to repair ends the check quietly; any other failure is
// shown in the error alert. Either way the caller goes on opening, with the
// data set as far as it was checked and repaired.
void RunSanityCheck(Context& dataSet, SanityChecker& checker);

} // namespace Vantrell::Merrow
