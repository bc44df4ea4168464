#include "Engine/ExceptionScenarioChecks.h"

#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/NewWishAction.h"
#include "Platform/ThrowIfError.h"
#include "STL/AppointmentRecord.h"

#include <MacErrors.h>

#include <memory>
#include <stdexcept>

using MacFramework::String;

namespace Vantrell::Merrow {

namespace {

// Each step goes through the undo queue, as a person's edit would.
void RunExceptionScenario(const ContextFactory& makeContext, bool specificTime) {
    // An empty factory, or one that yields nothing, has no data set to run
    // on.
    if (!makeContext) {
        ThrowIfError(paramErr);
    }
    const std::unique_ptr<Context> context(makeContext());
    if (!context) {
        ThrowIfError(paramErr);
    }

    context->Perform(std::make_unique<NewWishAction>(*context, context->GetSelectedWish(),
                                                     String::UTF8("Test"), 0));
    const Wish wish = context->FindWishByName("Test");
    if (!wish) {
        throw std::logic_error("the scenario's new task cannot be found by its name");
    }
    context->Perform(std::make_unique<CreateAppointmentAction>(
        *context, wish, Date(2008, 3, 18, 10, 4), specificTime));
    const auto repeat = [&context](std::int32_t type, AppointmentModificationFlag flag) {
        const Selection& selection = context->GetSelection();
        if (!selection.GetAppointment()) {
            throw std::logic_error("the scenario's event is not selected");
        }
        context->Perform(std::make_unique<SetAppointmentRepeatTypeAction>(
            *context, selection.GetAppointment(), selection.GetTime(), type, flag));
    };
    repeat(kRepeatWeekly, kModifyAllOccurrences);
    repeat(kRepeatMonthlyByWeek, kModifyThisOccurrence);
}

} // namespace

void TestCreateExceptionSpecificTime(ContextFactory makeContext) {
    RunExceptionScenario(makeContext, true);
}

void TestCreateExceptionNoTime(ContextFactory makeContext) {
    RunExceptionScenario(makeContext, false);
}

} // namespace Vantrell::Merrow
