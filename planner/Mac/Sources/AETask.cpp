/*
 * Carries out a script's requests on one task: reading and setting properties, finding and making
 * elements, and moving, deleting or completing it. Reads go straight to the record, while a change
 * is first coerced and checked and then performed as an action on the record's context. Subtasks
 * and descendants are found by walking the outline from the record after the task up to the first
 * record past its section. PlaceFor turns an insertion position into a predecessor and a level,
 * both for new tasks and for moves. Failures leave as exceptions through Fail, and unknown codes
 * go to the base class.
 */
#include "Mac/Sources/AETask.h"

#include "Engine/OutlineWalk.h"
#include "Mac/Sources/AEEvent.h"
#include "Mac/Sources/AEPlace.h"
#include "Mac/Sources/AEScriptSupport.h"
#include "Mac/Sources/ScriptingDocument.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/CheckBoxAction.h"
#include "Engine/Context.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/Time.h"
#include "Engine/TimeAppleEvents.h"
#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/AppleEvents/AELocation.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"
#include "STL/AppointmentRecord.h"

#include <CoreServices/AEObjects.h>

#include <limits>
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

// Classes, properties and event IDs share one enum, and a code can serve twice: 'Comp' is the
// property read in GetProperty and also the ID of the event that completes the task.
enum : std::uint32_t {
    cTask = 'Task',
    cSubtask = 'SubT',
    cEvent = 'Appt',
    pID = 'ID  ',
    pName = 'pnam',
    pNotes = 'Note',
    pImportance = 'Impo',
    pLevel = 'Levl',
    pEffort = 'Efrt',
    pCompleted = 'Comp',
    pScheduleType = 'ScTy',
    pScheduledTime = 'SchT',
    pCompletedTime = 'ComT',
    pInOrder = 'CSiO',
    pDesiredSlice = 'DSli',
    pActualSlice = 'ASli',
    pLeadTime = 'Lead',
    pParent = 'Proj',
    pPlace = 'Plac',
    pStart = 'SDat',
    pAllDay = 'AllD',
    kAEMove = 'move',
    kAEDelete = 'delo',
};

// Both bounds are allowed values: with 0 and 1, a 1 passes and 1.5 fails with paramErr. An
// infinite high bound leaves just the lower one to refuse numbers.
double RealIn(const AEDesc* value, double low, double high) {
    const double real = AEParameter<double, typeIEEE64BitFloatingPoint>(value);
    // NaN fails both comparisons.
    if (!(real >= low && real <= high)) {
        Fail(paramErr);
    }
    return real;
}

// Indexed by ScheduleType, so the order must follow that enum from kScheduleNone to
// kScheduleByDueDate. GetProperty reads a code by type and SetProperty searches for the type by
// code; a new type needs its entry here for both.
constexpr std::uint32_t kScheduleCodes[] = {'Once', 'Rout', 'ByCa', 'ByDu'};

// True when the record is the task or lies inside its section.
bool InSection(const Wish& task, const Wish& start) {
    // Climbs from start through its parents, testing start itself first, so a task counts as
    // inside its own section. An empty start gives false.
    for (OutlineWalk record(start); record; record.MoveTo(record->Parent())) {
        if (*record == task) {
            return true;
        }
    }
    return false;
}

// The task's existing events, in the data set's order.
std::vector<AppointmentRecord*> EventsOf(WishRecord& task) {
    // Collected anew at each call and not kept, unlike the task elements. Records that no longer
    // exist are passed over, so counting and indexing see the same events.
    std::vector<AppointmentRecord*> events;
    for (auto walk = task.GetContext().AppointmentsForWish(task.GetWishID()); walk->IsValid();
         walk->Next()) {
        AppointmentRecord* event = walk->GetAppointment();
        if (event->GetExistence() == kRecordExists) {
            events.push_back(event);
        }
    }
    return events;
}

} // namespace

AETask::AETask(WishRecord* record)
    : mWish(record) {
    // Past this test mWish is set for the life of the object, which is why the other methods use
    // it without checking.
    if (!mWish) {
        Fail(errAENoSuchObject);
    }
}

AETask::~AETask() = default;

void AETask::CreateObjectSpecifier(AEDesc* specifier) const {
    ScriptingDocument::CreateElementSpecifier(mWish->GetContext(), cTask, mWish->GetWishID(),
                                              specifier);
}

std::uint32_t AETask::GetAppleEventObjectClass() const {
    return cTask;
}

AppleEventWrappers::Object* AETask::GetObjectProperty(std::uint32_t code) {
    if (code == pParent) {
        // A task without a parent answers with null, not with an error.
        const Wish parent = mWish->Parent();
        return parent ? new AETask(parent.Get()) : nullptr;
    }
    if (code == pPlace) {
        const PlaceID id = mWish->GetPlaceID();
        // The two pseudo-places have no record to look up, so they are built from the document and
        // the identifier. Other identifiers go through FindPlace, and one without a record fails
        // in the AEPlace constructor.
        if (id == AEPlace::kAnywhere || id == AEPlace::kAllPlaces) {
            ScriptingDocument* document = ScriptingDocument::FindDocument(mWish->GetContext());
            if (document == nullptr) {
                Fail(errAENoSuchObject);
            }
            return new AEPlace(*document, id);
        }
        return new AEPlace(mWish->GetContext().FindPlace(id).Get());
    }
    return Object::GetObjectProperty(code);
}

void AETask::GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType) {
    WishRecord& task = *mWish;
    switch (code) {
    case pID:
        stream << FormatUniqueID(task.GetWishID());
        return;
    case pName:
        stream << task.GetName();
        return;
    case pNotes:
        stream << task.GetNotes();
        return;
    case pImportance:
        stream << task.GetImportance();
        return;
    case pLevel:
        stream << task.GetStoredLevel();
        return;
    case pEffort:
        stream << task.GetCreditIncrement();
        return;
    case pCompleted:
        stream << task.IsDone();
        return;
    case pScheduleType: {
        const ScheduleType type = task.GetScheduleType();
        // A stored type outside the known range is reported as 'Once' instead of reading beyond
        // the array.
        const std::uint32_t scheduleCode =
            type >= kScheduleNone && type <= kScheduleByDueDate ? kScheduleCodes[type] : 'Once';
        stream.WriteData(scheduleCode, typeEnumerated);
        return;
    }
    case pScheduledTime:
        // The update must come before the read, or the script could be given a time that the
        // update would have replaced.
        task.UpdateScheduledTime();
        stream << task.GetScheduledTime();
        return;
    case pCompletedTime:
        stream << task.GetLastDone();
        return;
    case pInOrder:
        stream << task.IsStaged();
        return;
    case pDesiredSlice:
        stream << task.GetDesiredCredits();
        return;
    case pActualSlice:
        // The total is taken as of the moment of the request, so two reads can differ with no
        // change between them.
        stream << task.TotalActualCredits(Time::Now());
        return;
    case pLeadTime:
        // Goes out as a plain whole number; SetProperty takes a 32-bit integer back and wraps it
        // in Minutes.
        stream << static_cast<std::int32_t>(task.GetLeadTime());
        return;
    default:
        Object::GetProperty(code, stream, requestedType);
    }
}

// False tells the caller that the property has no text here, and text is then left untouched.
bool AETask::GetTextProperty(std::uint32_t code, MacFramework::String& text) {
    if (code == pName) {
        text = mWish->GetName();
        return true;
    }
    if (code == pNotes) {
        text = mWish->GetNotes();
        return true;
    }
    return false;
}

void AETask::GetProperties(Stream& stream) {
    Object::GetProperties(stream);
    for (const std::uint32_t code :
         {pID, pName, pNotes, pImportance, pLevel, pEffort, pCompleted, pScheduleType,
          pScheduledTime, pCompletedTime, pInOrder, pDesiredSlice, pActualSlice, pParent}) {
        // The desired slice is listed for level 1 tasks only, though GetProperty answers a direct
        // request at any level. Skipping comes before WriteKey, so no key is left without a value.
        if (code == pDesiredSlice && mWish->GetLevel() != 1) {
            continue;
        }
        stream.WriteKey(code);
        GetProperty(code, stream, typeWildCard);
    }
}

// Each case finishes its coercion and checks before it calls Perform, so a refused value leaves
// the task unchanged and adds no action. Codes without a case, such as 'Comp', go to the base
// class.
void AETask::SetProperty(std::uint32_t code, const AEDesc* value) {
    Context& context = mWish->GetContext();
    switch (code) {
    case pName: {
        const AEParameter<MacFramework::String, typeUnicodeText> name(value);
        Perform(context, "Change Task Name", std::make_unique<SetWishNameAction>(mWish, name));
        return;
    }
    case pNotes: {
        const AEParameter<MacFramework::String, typeUnicodeText> notes(value);
        Perform(context, "Change Task Notes", std::make_unique<SetWishNotesAction>(mWish, notes));
        return;
    }
    case pImportance: {
        const double importance = RealIn(value, 0, 1);
        Perform(context, "Change Task Importance",
                std::make_unique<SetWishImportanceAction>(mWish, importance));
        return;
    }
    case pEffort: {
        const double effort = RealIn(value, 0, 2);
        Perform(context, "Change Task Effort",
                std::make_unique<SetCreditIncrementAction>(mWish, effort));
        return;
    }
    case pDesiredSlice: {
        const double desired = RealIn(value, 0, std::numeric_limits<double>::infinity());
        Perform(context, "Change Desired Slice Size",
                std::make_unique<SetDesiredCreditAction>(mWish, desired));
        return;
    }
    case pLeadTime: {
        const std::int32_t minutes = AEParameter<std::int32_t, typeSInt32>(value);
        // Zero is a valid lead time; a negative one fails with paramErr.
        if (minutes < 0) {
            Fail(paramErr);
        }
        Perform(context, "Change Task Lead Time",
                std::make_unique<SetWishLeadTimeAction>(mWish, Minutes(minutes)));
        return;
    }
    case pInOrder: {
        const bool staged = AEParameter<bool, typeBoolean>(value);
        Perform(context, "Change Complete Subtasks in Order",
                std::make_unique<SetWishStagedAction>(mWish, staged));
        return;
    }
    case pScheduleType: {
        const std::uint32_t scheduleCode = AEParameter<std::uint32_t, typeEnumerated>(value);
        // The index of the matching code is the new type: 'ByCa' matches at index 2 and is stored
        // as type 2. A code that matches nothing falls out of the loop to paramErr.
        for (std::int32_t type = kScheduleNone; type <= kScheduleByDueDate; ++type) {
            if (kScheduleCodes[type] == scheduleCode) {
                Perform(context, "Change Task Schedule Type",
                        std::make_unique<SetWishScheduleTypeAction>(
                            mWish, static_cast<ScheduleType>(type)));
                return;
            }
        }
        Fail(paramErr);
    }
    case pScheduledTime: {
        const Time time = DateOf(value);
        // Only a task scheduled by due date accepts a date, so a script that changes both must set
        // the schedule type first. The value is coerced before this test, so a missing date fails
        // as a coercion whatever the type.
        if (mWish->GetScheduleType() != kScheduleByDueDate) {
            Fail(paramErr);
        }
        Perform(context, "Change Task Due Date",
                std::make_unique<SetWishScheduledTimeAction>(mWish, time));
        return;
    }
    case pPlace: {
        const AppleEventWrappers::ObjectReference object =
            AppleEventWrappers::AECoordinator::CoerceToObject(value);
        // The cast gives null when the value names something other than a place. The pointer
        // refers to what object holds, so object has to stay in scope until the action is made.
        const auto* place = dynamic_cast<const AEPlace*>(object.Get());
        if (place == nullptr) {
            Fail(errAECoercionFail);
        }
        // A place record's identifier has meaning only in its own data set, so a place of another
        // document is refused. Pseudo-places pass, since 0 and 1 mean the same in each document.
        if (place->GetPlace() && &place->GetContext() != &context) {
            Fail(paramErr);
        }
        Perform(context, "Change Task Place",
                std::make_unique<SetWishPlaceIDAction>(mWish, place->GetPlaceID()));
        return;
    }
    default:
        Object::SetProperty(code, value);
    }
}

// 'SubT' jumps over the current record's own section and so stays among the direct children;
// 'Task' goes to the very next record and so descends. If a task holds B and D, and B holds C, the
// first walk gives B, D and the second B, C, D.
Wish AETask::Step(std::uint32_t elementClass, const Wish& current) const {
    return elementClass == cSubtask ? current->NextExistingSection() : current->NextExisting();
}

const std::vector<Wish>& AETask::Elements(std::uint32_t elementClass) {
    // The kept list serves one class at a time; asking for the other rebuilds it and invalidates
    // references into the old content. The initial class 0 equals neither code, so the first call
    // always walks.
    if (mElementsClass != elementClass) {
        mElements.clear();
        // The first record past the section ends both kinds of walk, because the last child's next
        // section is that same record. For a task without children the walk starts at the end and
        // the list stays empty. When nothing follows the section, the walk stops by running out of
        // records.
        const Wish end = mWish->NextExistingSection();
        for (OutlineWalk record(mWish->NextExisting()); record && !(*record == end);
             record.MoveTo(Step(elementClass, *record))) {
            mElements.push_back(*record);
        }
        mElementsClass = elementClass;
    }
    return mElements;
}

std::int32_t AETask::CountElements(std::uint32_t elementClass) {
    // Events are counted apart from the outline elements, since they come from the data set's
    // appointments and not from the section walk.
    if (elementClass == cEvent) {
        return static_cast<std::int32_t>(EventsOf(*mWish).size());
    }
    if (elementClass != cSubtask && elementClass != cTask) {
        return Object::CountElements(elementClass);
    }
    return static_cast<std::int32_t>(Elements(elementClass).size());
}

AppleEventWrappers::Object* AETask::FindElementByIndex(std::uint32_t elementClass,
                                                       std::int32_t index) {
    if (elementClass == cEvent) {
        const std::vector<AppointmentRecord*> events = EventsOf(*mWish);
        // Indexes count from zero here: with three events 2 is the last one, and 3 or a negative
        // index fails with errAENoSuchObject. Tasks below follow the same rule.
        if (index < 0 || static_cast<std::size_t>(index) >= events.size()) {
            Fail(errAENoSuchObject);
        }
        return new AEEvent(events[static_cast<std::size_t>(index)]);
    }
    if (elementClass != cSubtask && elementClass != cTask) {
        return Object::FindElementByIndex(elementClass, index);
    }
    const std::vector<Wish>& elements = Elements(elementClass);
    if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) {
        Fail(errAENoSuchObject);
    }
    return new AETask(elements[static_cast<std::size_t>(index)].Get());
}

AppleEventWrappers::Object* AETask::FindElementByName(std::uint32_t elementClass,
                                                      const MacFramework::String& name) {
    if (elementClass != cSubtask && elementClass != cTask) {
        return Object::FindElementByName(elementClass, name);
    }
    // Walks the outline directly and not through Elements, so it can stop at the first match.
    // Among tasks of the same name the first in outline order is found.
    const Wish end = mWish->NextExistingSection();
    for (OutlineWalk record(mWish->NextExisting()); record && !(*record == end);
         record.MoveTo(Step(elementClass, *record))) {
        if (record->GetName() == name) {
            return new AETask((*record).Get());
        }
    }
    Fail(errAENoSuchObject);
}

// Gives the record that the task will follow and the level it will have. For a target at level 2,
// before means the previous record and level 2, beginning the target itself and level 3, after the
// last record of its section and level 2, and end that same last record and level 3. After and end
// thus differ in the level alone.
void AETask::PlaceFor(std::uint32_t position, Wish& predecessor, std::int32_t& level) const {
    level = mWish->GetLevel();
    switch (position) {
    case kAEBefore:
        predecessor = mWish->PrevExisting();
        break;
    case kAEBeginning:
        predecessor = mWish;
        ++level;
        break;
    case kAEAfter:
        predecessor = mWish->LastExistingWishInSection();
        break;
    // The end position and any unlisted one land here, as the last child of this task.
    default:
        predecessor = mWish->LastExistingWishInSection();
        ++level;
        break;
    }
}

AppleEventWrappers::Object* AETask::CreateElement(std::uint32_t elementClass,
                                                  std::uint32_t position, AEDesc* properties) {
    // An event has no place in the outline, so position is ignored for it.
    if (elementClass == cEvent) {
        return CreateEvent(properties);
    }
    if (elementClass != cSubtask && elementClass != cTask) {
        return Object::CreateElement(elementClass, position, properties);
    }
    ScriptingDocument* document = ScriptingDocument::FindDocument(mWish->GetContext());
    if (document == nullptr) {
        Fail(errAENoSuchObject);
    }
    Wish predecessor;
    std::int32_t level = 0;
    PlaceFor(position, predecessor, level);
    return document->CreateAETask(predecessor, level, properties);
}

AppleEventWrappers::Object* AETask::CreateEvent(AEDesc* properties) {
    Context& context = mWish->GetContext();
    Time start = Time::Now();
    bool allDay = false;
    // Without a property record the defaults stand: a timed event that starts now.
    if (properties != nullptr && properties->descriptorType == typeAERecord) {
        AEDesc given{typeNull, nullptr};
        if (AEGetKeyDesc(properties, pStart, typeWildCard, &given) == noErr) {
            const Desc owned(&given);
            // The descriptor from AEGetKeyDesc is ours to dispose. Disposing of it before DateOf,
            // which can throw, keeps a refused date from leaking it; the all-day flag below is
            // handled the same way.
            AEDisposeDesc(&given);
            start = DateOf(&owned);
        }
        if (AEGetKeyDesc(properties, pAllDay, typeWildCard, &given) == noErr) {
            const Desc owned(&given);
            AEDisposeDesc(&given);
            allDay = AEParameter<bool, typeBoolean>(&owned);
        }
        // Both are made here; the object model sets the rest.
        AEDeleteKeyDesc(properties, pStart);
        AEDeleteKeyDesc(properties, pAllDay);
    }
    // The action's last argument is the reverse of the all-day flag: true stands for an event with
    // a time of day.
    context.Perform(std::make_unique<CreateAppointmentAction>(context, mWish, start, !allDay));
    // The new event is picked up from the data set's selection, so nothing may change the
    // selection between these two lines.
    return new AEEvent(context.GetSelection().GetAppointment().Get());
}

void AETask::Move(const AEDesc* event, AEDesc* reply) {
    Context& context = mWish->GetContext();
    const AppleEventWrappers::Location location(event, keyAEInsertHere,
                                                AppleEventWrappers::Location::kRequired);
    const std::uint32_t position = location.GetPosition();
    Wish predecessor;
    // Level 1 and an empty predecessor are the defaults for a target that is not a task: before or
    // beginning keeps them, while after or end takes the outline's last record as predecessor.
    std::int32_t level = 1;
    if (auto* target = dynamic_cast<AETask*>(location.GetObject().Get())) {
        // A target in another data set is refused, and so is one inside the moved section, which
        // would put the task within itself. The task itself counts as inside, so moving it
        // relative to itself also fails with paramErr.
        if (&target->mWish->GetContext() != &context || InSection(mWish, target->mWish)) {
            Fail(paramErr);
        }
        target->PlaceFor(position, predecessor, level);
    } else if (position == kAEAfter || position == kAEEnd) {
        predecessor = context.FindLastExistingWish();
    }
    if (!InSection(mWish, predecessor)) {
        Perform(context, "Move Task",
                std::make_unique<MoveTaskAction>(context, mWish, predecessor, level));
    }
    AEDesc specifier{typeNull, nullptr};
    // The specifier is by ID, so it still names the task after the move changed its position.
    CreateObjectSpecifier(&specifier);
    const Desc owned(&specifier);
    AEDisposeDesc(&specifier);
    // A null reply, or one of typeNull, means that the sender expects no answer, and nothing is
    // put into it.
    if (reply != nullptr && reply->descriptorType != typeNull) {
        ThrowIfError(AEPutParamDesc(reply, keyDirectObject, &owned));
    }
}

// Returns noErr for the events handled here; their failures travel as exceptions and not as a
// returned code.
OSErr AETask::HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                             const AEDesc* event, AEDesc* reply) {
    Context& context = mWish->GetContext();
    if (eventClass == AppleEventWrappers::kAECoreSuite && eventID == kAEMove) {
        Move(event, reply);
        return noErr;
    }
    if (eventClass == AppleEventWrappers::kAECoreSuite && eventID == kAEDelete) {
        Perform(context, "Delete Task", std::make_unique<DeleteWishSectionAction>(context, mWish));
        return noErr;
    }
    if (eventClass == AppleEventWrappers::kAppEventClass && eventID == pCompleted) {
        // Completing a task that is already done succeeds without an action, so a repeated event
        // adds nothing to undo.
        if (!mWish->IsDone()) {
            Perform(context, "Check Box", std::make_unique<CheckBoxAction>(context, mWish));
        }
        return noErr;
    }
    return Object::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
}

} // namespace Vantrell::Merrow
