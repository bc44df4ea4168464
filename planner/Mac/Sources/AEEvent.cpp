/*
 * Lets scripts read, change and delete a calendar event through Apple events. Reads write values
 * straight from the appointment record into the reply stream. Writes coerce the incoming
 * descriptor, wrap the new value in an action and hand it to Perform with the event's context and
 * a name for the change; the record is not modified directly here. Codes and events not handled
 * here go on to the base Object.
 */
#include "Mac/Sources/AEEvent.h"

#include "Mac/Sources/AEScriptSupport.h"
#include "Mac/Sources/AETask.h"
#include "Mac/Sources/ScriptingDocument.h"

#include "Engine/Context.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/TimeAppleEvents.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/AppleEventException.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"
#include "STL/AppointmentRecord.h"

#include <CoreServices/AEObjects.h>

#include <memory>
#include <vector>

namespace Vantrell::Merrow {

using AppleEventWrappers::AEParameter;
using AppleEventWrappers::Desc;
using AppleEventWrappers::Stream;

namespace {

using AEScript::DateOf;
using AEScript::Fail;
using AEScript::Perform;

// The codes are compared as whole four-byte values, so the two trailing spaces in 'ID  ' are part
// of the code.
enum : std::uint32_t {
    cEvent = 'Appt',
    pID = 'ID  ',
    pStart = 'SDat',
    pRecurrence = 'Recu',
    pAllDay = 'AllD',
    pNotes = 'Note',
    pDuration = 'Dura',
    pExcludedDates = 'ExDa',
    pTask = 'Task',
    kAEDelete = 'delo',
};

// Runs inside the constructor's initialiser, so a null record is reported as errAENoSuchObject
// before mAppointment is set; the other methods use mAppointment without testing it.
AppointmentRecord* Checked(AppointmentRecord* record) {
    if (record == nullptr) {
        Fail(errAENoSuchObject);
    }
    return record;
}

} // namespace

AEEvent::AEEvent(AppointmentRecord* record)
    : mAppointment(Checked(record)) {}

AEEvent::~AEEvent() = default;

void AEEvent::CreateObjectSpecifier(AEDesc* specifier) const {
    // The specifier names the event by its appointment ID, so it does not depend on the event's
    // position among the others.
    ScriptingDocument::CreateElementSpecifier(mAppointment->GetContext(), cEvent,
                                              mAppointment->GetAppointmentID(), specifier);
}

std::uint32_t AEEvent::GetAppleEventObjectClass() const {
    return cEvent;
}

AppleEventWrappers::Object* AEEvent::GetObjectProperty(std::uint32_t code) {
    // The task is handed out as an object of its own and not as a value, which is why GetProperty
    // has no case for it and GetProperties does not list it.
    if (code == pTask) {
        return new AETask(mAppointment->GetWish().Get());
    }
    return Object::GetObjectProperty(code);
}

void AEEvent::GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType) {
    const AppointmentRecord& event = *mAppointment;
    switch (code) {
    case pID:
        stream << FormatUniqueID(event.GetAppointmentID());
        return;
    case pStart:
        stream << event.GetStartTime();
        return;
    case pRecurrence:
        stream << event.GetRecurrence();
        return;
    case pAllDay:
        // The record stores the opposite of what scripts see: a specific time means not all day.
        // SetProperty turns the value round again.
        stream << !event.IsSpecificTime();
        return;
    case pNotes:
        stream << event.GetNotes();
        return;
    case pDuration:
        stream << static_cast<std::int32_t>(event.GetDuration());
        return;
    case pExcludedDates: {
        // The list is opened before the loop and lives until the return, so all dates go into it;
        // an event without exceptions answers with an empty list.
        const Stream::List list(stream);
        for (const Time exception : event.GetExceptions()) {
            stream << exception;
        }
        return;
    }
    default:
        Object::GetProperty(code, stream, requestedType);
    }
}

void AEEvent::GetProperties(Stream& stream) {
    // The base class's properties come first, then this class's own. A key has to be written
    // directly before its value, so a code added to this array needs a case in GetProperty.
    Object::GetProperties(stream);
    for (const std::uint32_t code :
         {pID, pStart, pRecurrence, pAllDay, pNotes, pDuration, pExcludedDates}) {
        stream.WriteKey(code);
        GetProperty(code, stream, typeWildCard);
    }
}

void AEEvent::SetProperty(std::uint32_t code, const AEDesc* value) {
    Context& context = mAppointment->GetContext();
    // The present start goes into most of the actions beside the new value.
    const Time start = mAppointment->GetStartTime();
    switch (code) {
    case pStart: {
        const Time newStart = DateOf(value);
        // The event stays all-day or timed as it was; only its start moves, for all occurrences.
        Perform(context, "Change Event Start Time",
                std::make_unique<SetAppointmentStartTimeAction>(
                    context, mAppointment, start, newStart, mAppointment->IsSpecificTime(),
                    kModifyAllOccurrences));
        return;
    }
    case pRecurrence: {
        const AEParameter<MacFramework::String, typeUnicodeText> rule(value);
        Perform(context, "Set Event Recurrence",
                std::make_unique<SetAppointmentRecurrenceAction>(context, mAppointment, start, rule,
                                                                 kModifyAllOccurrences));
        return;
    }
    case pAllDay: {
        const bool allDay = AEParameter<bool, typeBoolean>(value);
        // Passing the same start twice leaves the time alone and changes only the flag: all day =
        // true becomes specific time = false.
        Perform(context, "Set Event Is Specific Time",
                std::make_unique<SetAppointmentStartTimeAction>(context, mAppointment, start, start,
                                                                !allDay, kModifyAllOccurrences));
        return;
    }
    case pNotes: {
        const AEParameter<MacFramework::String, typeUnicodeText> notes(value);
        Perform(context, "Change Event Notes",
                std::make_unique<SetAppointmentNotesAction>(context, mAppointment, notes));
        return;
    }
    case pDuration: {
        const std::int32_t minutes = AEParameter<std::int32_t, typeSInt32>(value);
        // Zero is accepted; a negative length is refused before any action is made.
        if (minutes < 0) {
            throw AppleEventException(paramErr, "Event duration must be >= 0");
        }
        Perform(context, "Change Event Duration",
                std::make_unique<SetAppointmentDurationAction>(context, mAppointment, start,
                                                               Minutes(minutes), kModifyNotAsked));
        return;
    }
    case pExcludedDates: {
        AEDesc coerced{typeNull, nullptr};
        // Coercing to a list also lets a script give a single date, which becomes a list of one
        // item.
        ThrowIfError(AECoerceDesc(value, typeAEList, &coerced));
        const Desc list(&coerced);
        // The coerced descriptor is released as soon as the wrapper is built, so the code below
        // must use list and no longer coerced.
        AEDisposeDesc(&coerced);
        SInt32 count = 0;
        ThrowIfError(AECountItems(&list, &count));
        std::vector<Time> dates;
        // Apple event lists count from 1, so the last index equals count.
        for (SInt32 index = 1; index <= count; ++index) {
            const Desc item(&list, index, typeWildCard);
            // Only the day matters for an exclusion: 5 March 14:30 is kept as 5 March. An empty
            // list leaves dates empty and is still performed.
            dates.push_back(DateOf(&item).DateOnly());
        }
        Perform(context, "Change Event Excluded Dates",
                std::make_unique<SetAppointmentExceptionsAction>(mAppointment, dates));
        return;
    }
    default:
        Object::SetProperty(code, value);
    }
}

OSErr AEEvent::HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                              const AEDesc* event, AEDesc* reply) {
    // Both the suite and the event ID must match; the whole series is deleted, not one occurrence,
    // and the reply is left untouched.
    if (eventClass == AppleEventWrappers::kAECoreSuite && eventID == kAEDelete) {
        Context& context = mAppointment->GetContext();
        Perform(context, "Delete Event",
                std::make_unique<DeleteAppointmentAction>(
                    context, mAppointment, mAppointment->GetStartTime(), kModifyAllOccurrences));
        return noErr;
    }
    return Object::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
}

} // namespace Vantrell::Merrow
