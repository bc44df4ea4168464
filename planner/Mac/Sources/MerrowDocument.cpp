/*
 * Ties a document's data set to the Mac around it: its file, windows, reminder timer, calendar
 * syncs, undo commands, scripts and the alerts of an exchange-file insert. Whether the document is
 * modified is judged from the action queue's serial number against the one last saved, together
 * with marks of the reminders and the main window, so saving has to record that number at the
 * right moment and put it back on failure. Script commands that start a sync finish the pending
 * action first, and SyncAndWait returns once this document's sync has ended.
 */
#include "Mac/Sources/MerrowDocument.h"

#include "Desktop/FileOutputStream.h"
#include "Engine/AppointmentEnumerator.h"
#include "Engine/FindAction.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/NewPlaceAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/OutlineWalk.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ReminderDatabase.h"
#include "Engine/TasksMovedUp.h"
#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/AppleEvents/TokenDesc.h"
#include "Interface/Controls/Control.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Windows/StdAlert.h"
#include "Mac/Sources/AEEvent.h"
#include "Mac/Sources/AEPlace.h"
#include "Mac/Sources/AETask.h"
#include "Mac/Sources/ICalCalendarSynchronizer.h"
#include "Mac/Sources/ICalSyncManager.h"
#include "Mac/Sources/MacSanityChecker.h"
#include "Mac/Sources/MerrowMainWindow.h"
#include "Mac/Sources/ReminderWindow.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ActionQueue.h"
#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorMessages.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/SaveFileSafely.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"
#include "STL/AppointmentRecord.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreServices/AEObjects.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

using MacFramework::String;
using Vantrell::Merrow::AEEvent;
using Vantrell::Merrow::AEPlace;
using Vantrell::Merrow::AETask;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::ICalSyncManager;

namespace {

// Four-character codes packed into 32 bits. The interface slot's code tags data in document files,
// and the class, property and event codes arrive in Apple events, so changing a value cuts off
// existing files or scripts.
enum : std::uint32_t {
    kDocumentClass = 'docu',
    kSelectedTaskProperty = 'SelT',
    kToDoListProperty = 'ToDo',
    kPlaceClass = 'Plac',
    kTopLevelTaskClass = 'SubT',
    kTaskClass = 'Task',
    kEventClass = 'Appt',
    kNameParameter = 'pnam',
    kSyncWithICal = 'iSyn',
    kSetUpICalTesting = 'MWts',
    kUserInterfaceSlot = 'CXUI',
    kUndoCommand = 'undo',
    kRedoCommand = 'redo',
};

// Theme font 5 (the application font) in theme text colour -1 (black).
constexpr ThemeFontID kDocumentFontID = 5;
constexpr ThemeTextColor kDocumentFontColor = -1;
// Reminders are first updated soon after they are enabled, then each minute.
constexpr double kFirstReminderUpdate = 2.0;
constexpr double kReminderUpdateInterval = 60.0;

// Throws and does not return, so the callers use it to end a branch: the task cases of the element
// lookups have no return or break after it and would otherwise run on into the next case.
[[noreturn]] void Fail(OSErr code) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, code);
}

// The 'pnam' of the properties as Unicode text, taken out of them so that
// the object model does not apply it a second time; the default without one.
String TakeName(AEDesc* properties, const String& defaultName) {
    if (properties == nullptr || properties->descriptorType != typeAERecord) {
        return defaultName;
    }
    AEDesc given{typeNull, nullptr};
    // A name that is missing and one that cannot be turned into Unicode text both give an error
    // here, so both end in the default name, with the record left as it was.
    if (AEGetKeyDesc(properties, kNameParameter, typeUnicodeText, &given) != noErr) {
        return defaultName;
    }
    String name;
    // An AEDesc has no destructor: the copy made by AEGetKeyDesc is disposed of by hand, both when
    // the conversion throws and when it succeeds.
    try {
        name = AppleEventWrappers::AEParameter<String, typeUnicodeText>(&given).Get();
    } catch (...) {
        AEDisposeDesc(&given);
        throw;
    }
    AEDisposeDesc(&given);
    AEDeleteKeyDesc(properties, kNameParameter);
    return name;
}

// The walk over 'Task' elements (the existing tasks in outline order) and
// 'SubT' elements (the existing top-level tasks); deleted and archived tasks
// are skipped with everything below them.
Wish FirstElementTask(Context& context) {
    return context.FindFirstExistingWish();
}

// With a top-level task A, its subtask A1 and a second top-level task B, 'Task' goes A, A1, B,
// while 'SubT' goes A, B.
Wish NextElementTask(std::uint32_t elementClass, const Wish& wish) {
    return elementClass == kTopLevelTaskClass ? wish->NextExistingSection() : wish->NextExisting();
}

} // namespace

// ---- Construction ----

MerrowDocument::MerrowDocument(bool createInitialData)
    : MerrowDataDocument(createInitialData)
    , mDocumentFont(kDocumentFontID, kDocumentFontColor)
    , mRemindersTimer(fastdelegate::FastDelegate0<void>(this, &MerrowDocument::UpdateReminders)) {
    Initialize();
}

MerrowDocument::MerrowDocument(DataInputStream& stream)
    : MerrowDataDocument(stream)
    , mDocumentFont(kDocumentFontID, kDocumentFontColor)
    , mRemindersTimer(fastdelegate::FastDelegate0<void>(this, &MerrowDocument::UpdateReminders)) {
    Initialize();
}

// The common end of both constructors, when the base has made or read the data set. Events are
// placed before the serial number is recorded, so that a change of the number caused by the
// placing does not make the document look modified.
void MerrowDocument::Initialize() {
    mICalSynchronizer =
        std::make_unique<Vantrell::Merrow::ICalCalendarSynchronizer>(GetICalCalendarDB(), *this);
    mICalSynchronizer->PlaceEventsInSystemZone();
    // Taken once the data set is complete: a new or freshly read document
    // is not modified.
    mSavedSerialNumber = GetActionQueue().GetCurrentSerialNumber();
    // Added last: a call of ActionQueueSerialNumberChanged compares against mSavedSerialNumber,
    // which has to hold its value by then.
    GetActionQueue().AddMonitor(static_cast<ActionQueueMonitor*>(this));
}

MerrowDocument::~MerrowDocument() {
    // A sync still running works on this document: it ends first.
    ICalSyncManager::DocumentClosing(*this);
    // The reminder window and the timer both reach back to this document, the timer through a
    // delegate bound to this, so they are ended while its members still exist.
    CloseReminderWindow();
    mRemindersTimer.StopTimer();
    // Reset by hand and not left to the destruction of the members: the synchronizer was given
    // this document and its calendar database, and goes while both are still whole.
    mICalSynchronizer.reset();
}

std::vector<MerrowDocument*> MerrowDocument::AllDocuments() {
    return AllOf<MerrowDocument>();
}

// ---- The file ----

const VantPlatform::FileType& MerrowDocument::GetDocumentFileType() {
    return VantPlatform::FileType::MerrowDocument();
}

const VantPlatform::FileType& MerrowDocument::GetDefaultFileType() const {
    return GetDocumentFileType();
}

void MerrowDocument::Open(const VantPlatform::FileSpecification& file) {
    // Reading needs no write permission: a read-only document opens.
    LoadMWDFile(file.AsPath());
    // Reached only when the load did not throw, so a document whose reading failed is not tied to
    // the file, and the folder is not swept for it.
    SetFile(file);
    // Parent turns the specification itself into that of its folder, so it works on a copy and the
    // file's own stays as it is.
    VantPlatform::FileSpecification folder(file);
    folder.Parent();
    VantPlatform::SaveFileSafely::RemoveStaleTemporariesIn(folder);
}

void MerrowDocument::SaveInto(const VantPlatform::FileSpecification& file) {
    // Text still being typed and an action still pending would otherwise be missing from the file.
    // The field goes first, so that an action its commit leaves pending is finished as well.
    CommitFieldBeingEdited();
    GetActionQueue().FinishPendingAction(nullptr);
    {
        VantPlatform::OpenFileHandle handle(file, fsRdWrPerm);
        WriteDocumentInto(handle);
    }
    // Recorded after the write came through: an exception from it keeps the old number, and with
    // it the modified state. Should a later step of the save fail, SaveSafely puts the old number
    // back.
    mSavedSerialNumber = GetActionQueue().GetCurrentSerialNumber();
}

void MerrowDocument::SaveAs(const FSRef& target, bool fromSaveDialog) {
    // A new identity is needed when a document that has a file goes into a different one through
    // the save dialog, because two files then exist that must not pass for the same document. The
    // first save of an untitled document keeps the identity, and so does saving over its own file.
    SaveSafely(fromSaveDialog && HasFile() && !IsForFile(target),
               [&] { Document::SaveAs(target, fromSaveDialog); });
}

void MerrowDocument::SaveAs(NavReplyRecord& reply, bool fromSaveDialog) {
    SaveSafely(fromSaveDialog && HasFile(), [&] { Document::SaveAs(reply, fromSaveDialog); });
}

void MerrowDocument::SaveSafely(bool newIdentity, const std::function<void()>& save) {
    // A save can still fail after the document was written, when the new
    // file takes the old one's place: the document then stays as modified,
    // and of the identity, it had, since its file holds what it held.
    const std::uint32_t savedSerialNumber = mSavedSerialNumber;
    const ContextID identity = GetContextID();
    // The identity changes before the save, so that the file is written with the new one, and the
    // synchronizer is told at once, so that it does not go on with the old one.
    if (newIdentity) {
        GenerateNewContextID();
        mICalSynchronizer->ContextIDChanged();
    }
    try {
        save();
    } catch (...) {
        // SaveInto may already have moved this number on before the failure.
        mSavedSerialNumber = savedSerialNumber;
        if (newIdentity) {
            // The old identity is put back before the synchronizer is told, so even if telling it
            // throws, the document itself again agrees with its file.
            SetContextID(identity);
            try {
                mICalSynchronizer->ContextIDChanged();
            } catch (...) {
                // The save's own failure is the one to report.
            }
        }
        throw;
    }
    // Reached only after a save that went through. Besides the serial number it clears the
    // reminders' mark, which SaveInto leaves alone.
    ClearModifications();
}

bool MerrowDocument::IsModified() {
    // The test is for a different number, not a greater one, so a number below the saved one
    // counts as a change too.
    if (mSavedSerialNumber != GetActionQueue().GetCurrentSerialNumber()) {
        return true;
    }
    if (GetReminderDB().IsModified()) {
        return true;
    }
    return MainWindowStateIsModified();
}

// True when the reminders' mark is the sole reason for IsModified to say yes, as after a timer
// update of a document just saved. One user action on top of that moves the serial number and
// makes this false.
bool MerrowDocument::IsModifiedByRemindersOnly() {
    return mSavedSerialNumber == GetActionQueue().GetCurrentSerialNumber() &&
           !MainWindowStateIsModified() && GetReminderDB().IsModified();
}

// Settles the two marks the document answers for; the main window's state is judged by the window
// itself and is not touched here.
void MerrowDocument::ClearModifications() {
    mSavedSerialNumber = GetActionQueue().GetCurrentSerialNumber();
    GetReminderDB().SetModified(false);
}

void MerrowDocument::ActionQueueSerialNumberChanged() {
    CheckDocumentModificationState();
}

void MerrowDocument::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    MerrowMainWindow* window = GetMainWindowPart();
    if (tag == kUserInterfaceSlot && window != nullptr) {
        // The window's state takes the slot's data from the stream itself, so the base must not
        // read the same slot again: hence the return.
        window->GetUIState().Read(stream);
        return;
    }
    // Without a window the state is kept and written back as it was.
    MerrowDataDocument::ReadSlot(stream, tag, length);
}

void MerrowDocument::WriteSlots(DataOutputStream& stream) {
    MerrowDataDocument::WriteSlots(stream);
    // The counterpart of ReadSlot: with a main window its present state is written here, under the
    // same tag by which ReadSlot knows it.
    if (MerrowMainWindow* window = GetMainWindowPart()) {
        window->GetUIState().WriteObject(stream, kUserInterfaceSlot);
    }
}

void MerrowDocument::SanityCheckReadData() {
    // Comes first, so that what follows does not meet an outline that cannot be walked.
    RepairOutlineIfUnwalkable();
    // Events the calendar holds are instants: read on another clock than
    // the one they were placed on (the computer's zone changed, or the file
    // moved to another computer), they are placed again on this one.
    if (mICalSynchronizer) {
        // Without a synchronizer nothing needs doing here, because Initialize places the events as
        // soon as it has made one.
        mICalSynchronizer->PlaceEventsInSystemZone();
    }
}

// ---- Reminders ----

void MerrowDocument::EnableReminders() {
    DebugBlock block('Remi', "MerrowDocument::EnableReminders");
    // When this is false the timer is not started, but an open reminder window is still told below
    // that the preferences changed.
    if (GetRemindersOn()) {
        mRemindersTimer.StartTimer(kFirstReminderUpdate, kReminderUpdateInterval);
    }
    ReminderPreferencesChanged();
}

void MerrowDocument::DisableReminders() {
    mRemindersTimer.StopTimer();
    ReminderPreferencesChanged();
}

void MerrowDocument::UpdateReminders() {
    DebugBlock block('Remi', "MerrowDocument::UpdateReminders");
    // A true result opens the window if there is none; a false one refreshes a window that is
    // already open and does not make one.
    if (GetReminderDB().UpdateReminders()) {
        ShowReminderWindow();
    } else {
        RefreshReminderWindow();
    }
    // Every update marks the reminders modified.
    CheckDocumentModificationState();
}

// Called by the window as it goes. Forgetting the pointer keeps later refreshes and timer calls
// off it and lets ShowReminderWindow make a new one; the document does not delete the window.
void MerrowDocument::ReminderWindowIsClosing() {
    mReminderWindow = nullptr;
}

// ---- Display ----

Vantrell::Graphics::Color MerrowDocument::GetWishColor(const Wish& wish) const {
    // Ancestor(1) is the top-level task the wish belongs to, so a whole section shares one hue. Of
    // the full 0xFFFF, the saturation 0x6666 is 40 percent and the brightness 0xDDDD about 87
    // percent.
    const Wish section = wish->Ancestor(1);
    return Vantrell::Graphics::Color(HSVColor{section->GetHue(), 0x6666, 0xDDDD});
}

Vantrell::Graphics::Color MerrowDocument::GetSelectedWishColor(const Wish& wish) const {
    // The same hue as in GetWishColor, but fully saturated and darker: 0x8888 is about 53 percent
    // of the full brightness, so a selected task stands out within its section's colour.
    const Wish section = wish->Ancestor(1);
    return Vantrell::Graphics::Color(HSVColor{section->GetHue(), 0xFFFF, 0x8888});
}

void MerrowDocument::SetDocumentFont(const MacFramework::TextFontStyle& style) {
    // Stored before the broadcast, so that a monitor asking the document finds the new font. The
    // pointer handed out is to the member, which outlives the caller's style.
    mDocumentFont = style;
    FocusedChannel<MerrowDocumentMonitor>::Broadcast(&MerrowDocumentMonitor::ChangedDocumentFont,
                                                     &mDocumentFont);
}

// ---- Selection, checks, imports ----

void MerrowDocument::RestoreSelection() {
    // The three are read before Deselect clears the selection. They are then tried in the order
    // task, place, event, and the first one found is selected again; with none, nothing stays
    // selected.
    const Wish wish = GetSelectedWish();
    const Place place = GetSelectedPlace();
    const Appointment appointment = GetSelection().GetAppointment();
    Deselect();
    if (wish) {
        Select(wish);
    } else if (place) {
        Select(place);
    } else if (appointment) {
        Select(appointment, appointment->GetEffectiveStartTime(), false);
    }
}

void MerrowDocument::SpotlightSearch(const String& text) {
    if (text.empty()) {
        return;
    }
    // An empty text has returned above, so it leaves the selection as it is.
    Deselect();
    // Run straight from the stack with Do and not through Perform, so this method does not hand
    // the search to the action queue.
    FindAction find(*this, text, true);
    find.Do();
}

void MerrowDocument::RunSanityCheck(SanityChecker& checker) {
    // The qualified name is needed: inside this class a plain RunSanityCheck would find this
    // method and not the function that handles the checker's exceptions.
    Vantrell::Merrow::RunSanityCheck(*this, checker);
}

// Works in two syncs. The first brings the calendars alone, so that there is a list to make tasks
// from; then each calendar in it gets a task of its name and a group of its own, and the second,
// full sync runs with those pairs. Two calendars Home and Work give two tasks of these names, in
// groups 1 and 2, both at index 0.
void MerrowDocument::ImportFromICal() {
    ICalCalendarDB& calendars = GetICalCalendarDB();
    calendars.SetSyncWithICal(true);
    calendars.SetSyncFrequency(ICalCalendarDB::kSyncOnRequest);
    SyncAndWait(ICalSyncManager::kCalendarsOnly);
    // Earlier pairs are erased before new ones are made, so that no calendar keeps a group number
    // that is about to be given to another.
    calendars.EraseAllSyncSettingsForCurrentICalContext();
    std::vector<std::pair<Vantrell::Merrow::ICalCalendarReference, Wish>> made;
    // Runs from the first ungrouped calendar to the last grouped one, so both ranges are covered
    // in one walk.
    for (auto it = calendars.UngroupedCalendarsBegin(); it != calendars.GroupedCalendarsEnd();
         ++it) {
        const Vantrell::Merrow::ICalCalendarReference& calendar = it->second;
        // The pairs are collected here and numbered in a second loop, because setting a group
        // number takes a calendar out of the ungrouped range being walked.
        made.emplace_back(calendar, CreateWish(calendar->GetName(), Wish(), 0));
    }
    std::int32_t group = 1;
    for (const auto& [calendar, wish] : made) {
        calendar->SetGroupNumber(group);
        calendar->SetIndexInGroup(0);
        // The task's project and the calendar must carry the same group number, since that is what
        // joins them.
        calendars.NewProject(wish->GetWishID(), group, 0);
        ++group;
    }
    SyncAndWait(ICalSyncManager::kFullSync);
}

void MerrowDocument::SyncAndWait(std::int32_t options) {
    // Only this request's result counts.
    ICalSyncManager::TakeLastResult(*this);
    ICalSyncManager::SyncDocument(*this, static_cast<ICalSyncManager::EntityOptions>(options),
                                  ICalSyncManager::kBlock);
    // While another sync runs, the manager leaves this one to the loop that
    // waits for that one (or, while this document's own runs, starts it
    // after it) and returns at once: what comes next needs it finished.
    while (ICalSyncManager::IsSyncing(*this)) {
        // The condition is asked again after each wait: the sync waited for may have been another
        // document's, with this one's still to come.
        ICalSyncManager::BlockUntilComplete();
    }
    // A sync that failed fails the caller (a script gets its code).
    if (const std::optional<std::int32_t> result = ICalSyncManager::TakeLastResult(*this)) {
        // Without a stored result nothing is thrown. A normal return therefore means that the sync
        // is over and reported no error, and the callers go on to use the calendars it brought.
        ThrowIfError(*result);
    }
}

// ---- Commands ----

OSStatus MerrowDocument::UpdateMenuCommandStatus(const HICommand& command) {
    if (command.commandID != kUndoCommand && command.commandID != kRedoCommand) {
        return Document::UpdateMenuCommandStatus(command);
    }
    const bool undo = command.commandID == kUndoCommand;
    String name;
    // The queue fills in the name and returns whether there is an action to take. For an action
    // named "Move Task" the item reads "Undo Move Task"; without one it reads "Can't Undo" and is
    // disabled below.
    const bool named = undo ? GetActionQueue().CurrentUndoActionName(name)
                            : GetActionQueue().CurrentRedoActionName(name);
    if (named) {
        DebugBlock block('undo', "MerrowDocument::UpdateMenuCommandStatus");
        MacFramework::SetCommandItemText(
            command, String::Format(undo ? String::Localized("Undo %@", "menu text for Undo %@")
                                         : String::Localized("Redo %@", "menu text for Redo %@"),
                                    name)
                         .Get());
    } else {
        MacFramework::SetCommandItemText(
            command, (undo ? String::Localized("Can't Undo", "menu text for Can't undo")
                           : String::Localized("Can't Redo", "menu text for Can't redo"))
                         .Get());
    }
    // A sync holding the data set must not have it changed behind its back.
    MacFramework::EnableCommandItem(command, named && !IsHeldBySync());
    return noErr;
}

OSStatus MerrowDocument::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID != kUndoCommand && command.commandID != kRedoCommand) {
        return Document::ProcessCommand(command, modifiers);
    }
    // Tested here as well as in the menu item's state, so that a command that arrives while a sync
    // holds the data set is refused even if the item was last updated before the hold began.
    if (IsHeldBySync()) {
        Fail(paramErr);
    }
    if (command.commandID == kUndoCommand) {
        GetActionQueue().Undo();
    } else {
        GetActionQueue().Redo();
    }
    return noErr;
}

// ---- Synchronisation from outside the user ----

std::string MerrowDocument::GetListedName() {
    // An unsaved document has no file name to give, and all such documents get the same text, so a
    // listed name does not tell documents apart.
    if (HasFile()) {
        return VantPlatform::FileSpecification(GetFile()).GetDisplayName().to_utf8();
    }
    return String::Localized("(Unsaved)", "description of unsaved file").to_utf8();
}

// ---- Exchange-file inserts ----

namespace {

// Shows what an insert cannot take as the file gives it; "Stop" ends the
// insert there.
void AskWhetherToGoOn(const String& explanation) {
    const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
    alert->SetOKButton(String::Localized("Continue", "go on inserting an exchange file"));
    alert->AddCancelButton(String::Localized("Stop", "stop inserting an exchange file"));
    // Only the Stop button ends the insert; another result of the alert lets it go on.
    if (alert->DisplayAlert(kAlertCautionAlert,
                            String::Localized("Error importing exchange file",
                                              "title of the alert about an inserted file's value"),
                            explanation) == kAlertStdAlertCancelButton) {
        // Leaves through the handler method that asked and on to the code that reported the
        // problem, which is how the insert learns of the choice.
        throw StopInsertingExchangeFile();
    }
}

} // namespace

// The first problem of a reading asks; later ones are counted until ReadingEnded starts afresh.
// Five bad values give one question and then, if the person goes on, a count of 4 in the closing
// note.
void MerrowDocument::InsertErrorHandler::AskOnce(const String& explanation) {
    if (mAsked) {
        ++mSkippedUnasked;
        return;
    }
    // Set before the alert, so it holds even when Stop leaves by an exception.
    mAsked = true;
    AskWhetherToGoOn(explanation);
}

void MerrowDocument::InsertErrorHandler::XCalError(const String& wishName,
                                                   const String& elementName, const String& text,
                                                   const String& message) {
    // Written before the question and for each value reported, including those no alert shows:
    // ReadingEnded sends the person to the log for these, and a Stop below would skip a later
    // line.
    std::fprintf(stderr,
                 "Merrow: the insert skipped the value \"%s\" of %s in the task \"%s\": %s\n",
                 text.to_utf8().c_str(), elementName.to_utf8().c_str(), wishName.to_utf8().c_str(),
                 message.to_utf8().c_str());
    // The texts go in reverse order: the reader's message first, the task
    // last.
    const String explanation =
        String::Format(String::Localized("%@ The value \"%@\" of %@ in the task \"%@\" is "
                                         "skipped if you continue.",
                                         "XCAL_ERROR_MESSAGE: an event value of an inserted file "
                                         "is not valid"),
                       message, text, elementName, wishName);
    AskOnce(explanation);
}

void MerrowDocument::InsertErrorHandler::EventLeftOut(const String& wishName, const String&,
                                                      const String& text, const String& message) {
    std::fprintf(stderr,
                 "Merrow: the insert left out the event starting \"%s\" in the task "
                 "\"%s\": %s\n",
                 text.to_utf8().c_str(), wishName.to_utf8().c_str(), message.to_utf8().c_str());
    // Whether the person continues or stops, the event is not inserted. The
    // value is always the start's, so its element is not named.
    const String explanation =
        text.empty()
            ? String::Format(String::Localized("EVENT_LEFT_OUT_WITHOUT_VALUE",
                                               "an event of an inserted file is left out: the "
                                               "reason, the task"),
                             message, wishName)
            : String::Format(String::Localized("EVENT_LEFT_OUT",
                                               "an event of an inserted file is left out: the "
                                               "reason, the start's value, the task"),
                             message, text, wishName);
    // Shares its one question with XCalError, ValueRounded and PlacesJoined: whichever reports
    // first in a reading asks, and the others add to the count.
    AskOnce(explanation);
}

void MerrowDocument::InsertErrorHandler::ValueRounded(const String& wishName,
                                                      const String& elementName, const String& text,
                                                      const String& message) {
    std::fprintf(stderr,
                 "Merrow: the insert read the value \"%s\" of %s in the task \"%s\" as near as "
                 "it can hold it: %s\n",
                 text.to_utf8().c_str(), elementName.to_utf8().c_str(), wishName.to_utf8().c_str(),
                 message.to_utf8().c_str());
    const String explanation = String::Format(
        String::Localized("VALUE_ROUNDED", "an event value of an inserted file is read as near as "
                                           "Merrow can hold it: the reason and what is done, the "
                                           "value, the element, the task"),
        message, text, elementName, wishName);
    AskOnce(explanation);
}

void MerrowDocument::InsertErrorHandler::PlacesJoined(const String& placeName) {
    std::fprintf(stderr, "Merrow: the insert takes the places named \"%s\" as one place\n",
                 placeName.to_utf8().c_str());
    // The alert's wording comes from PlacesJoinedExplanation, while the log line above is written
    // even when the question was already used up.
    AskOnce(PlacesJoinedExplanation(placeName));
}

void MerrowDocument::InsertErrorHandler::ReadingEnded() {
    // The count is copied and both members are reset before the method can return or an alert can
    // fail, so the next reading starts with a question of its own.
    const std::uint32_t skipped = mSkippedUnasked;
    mAsked = false;
    mSkippedUnasked = 0;
    if (skipped == 0) {
        return;
    }
    // The place the skipped values are named in: the log file's path.
    const String log = Vantrell::WhereTheDetailsAre();
    // One skipped value has a text of its own that takes just the log's path; the other text takes
    // the number as well, in that order.
    const String explanation =
        skipped == 1
            ? String::Format(String::Localized("IMPORT_SKIPPED_ONE_MORE",
                                               "after the person chose to go on, one more value "
                                               "or event of an inserted file could not be taken: "
                                               "where it is named"),
                             log)
            : String::Format(String::Localized("IMPORT_SKIPPED_MORE",
                                               "after the person chose to go on, more values or "
                                               "events of an inserted file could not be taken: "
                                               "their number, and where they are named"),
                             static_cast<int>(skipped), log);
    const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
    // A note with nothing to decide, so the result is not looked at: by now the reading is over.
    alert->DisplayAlert(kAlertNoteAlert,
                        String::Localized("Values skipped",
                                          "title of the alert that counts the values an insert "
                                          "skipped without asking"),
                        explanation);
}

void MerrowDocument::InsertErrorHandler::NameCut(const String& name) {
    // The beginning of the name, enough to find the task by.
    constexpr std::size_t kShown = 60;
    // Lengths here count UTF-16 units, not characters, so one character may take up two of them.
    const std::basic_string<UniChar> units(name);
    std::size_t shown = std::min(units.size(), kShown);
    // Keeps the cut from splitting a surrogate pair: a last kept unit from 0xD800 to 0xDBFF is the
    // first half of one and is dropped. If a pair lies at units 59 and 60, counted from 0, the cut
    // at 60 would keep its first half alone, so 59 units are shown. A name shown whole is left as
    // it is.
    if (shown > 0 && shown < units.size() && units[shown - 1] >= 0xD800 &&
        units[shown - 1] < 0xDC00) {
        --shown;
    }
    // 0x2026 is the ellipsis character, put after the beginning to show that the name goes on.
    const String beginning(units.substr(0, shown) + static_cast<UniChar>(0x2026));
    const String explanation = String::Format(
        String::Localized("IMPORTED_NAME_CUT",
                          "an inserted file's task name is too long: the name's beginning, the "
                          "longest name kept"),
        beginning, static_cast<int>(kLongestImportedName), static_cast<int>(kLongestImportedName));
    // Does not go through AskOnce: each name reported here asks again and is not counted by
    // ReadingEnded.
    AskWhetherToGoOn(explanation);
}

void MerrowDocument::InsertErrorHandler::TasksMovedUp(std::uint32_t count) {
    const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
    alert->DisplayAlert(kAlertNoteAlert, TasksMovedUpTitle(), TasksMovedUpExplanation(count));
}

// ---- Scripting ----

std::uint32_t MerrowDocument::GetAppleEventObjectClass() const {
    return kDocumentClass;
}

AppleEventWrappers::Object* MerrowDocument::GetObjectProperty(std::uint32_t code) {
    // Null stands for a property with nothing behind it at the moment: no task selected, or no
    // main window to hold the To Do list.
    switch (code) {
    case kSelectedTaskProperty: {
        const Wish selected = GetSelectedWish();
        return selected ? new AETask(selected.Get()) : nullptr;
    }
    case kToDoListProperty: {
        MerrowMainWindow* window = GetMainWindowPart();
        return window != nullptr ? window->GetToDoListObject() : nullptr;
    }
    default:
        return Document::GetObjectProperty(code);
    }
}

void MerrowDocument::GetProperties(AppleEventWrappers::Stream& stream) {
    Document::GetProperties(stream);
    // Each key has to be followed at once by its value in the stream. The wildcard type leaves the
    // form of the value to the property.
    for (const std::uint32_t code : {kToDoListProperty, kSelectedTaskProperty}) {
        stream.WriteKey(code);
        GetProperty(code, stream, typeWildCard);
    }
}

void MerrowDocument::SetProperty(std::uint32_t code, const AEDesc* value) {
    if (code != kSelectedTaskProperty) {
        Document::SetProperty(code, value);
        return;
    }
    // Plain text or a number cannot name a task here: the value must be an object specifier, which
    // the token then resolves.
    if (value == nullptr || value->descriptorType != typeObjectSpecifier) {
        Fail(errAECoercionFail);
    }
    const AppleEventWrappers::TokenDesc token(value);
    // The pointer comes from the token, which stays in scope until the selection is made. An
    // object of another class gives null and is refused below.
    auto* task = dynamic_cast<AETask*>(token.GetObject());
    if (task == nullptr) {
        Fail(errAECoercionFail);
    }
    // A specifier can also name a task of another open document, and selecting it here would put a
    // foreign record into this document's selection.
    if (&task->GetWish()->GetContext() != static_cast<Context*>(this)) {
        Fail(paramErr);
    }
    Select(task->GetWish());
}

AppleEventWrappers::Object* MerrowDocument::FindElementByName(std::uint32_t elementClass,
                                                              const String& name) {
    switch (elementClass) {
    case kPlaceClass:
        // The two pseudo-places have no record to find, so their localized names are compared
        // before the real places are searched.
        if (name == String::Localized("Anywhere", "name of the pseudo-place anywhere")) {
            return new AEPlace(*this, AEPlace::kAnywhere);
        }
        if (name == String::Localized("All places", "name of the pseudo-place all places")) {
            return new AEPlace(*this, AEPlace::kAllPlaces);
        }
        return new AEPlace(FindPlace(name).Get());
    case kTopLevelTaskClass:
    case kTaskClass: {
        // The first match in outline order is returned: of two tasks with the same name a script
        // gets the upper one. For 'SubT' the subtasks are not looked at.
        for (OutlineWalk wish(FirstElementTask(*this)); wish;
             wish.MoveTo(NextElementTask(elementClass, *wish))) {
            if (wish->GetName() == name) {
                return new AETask((*wish).Get());
            }
        }
        Fail(errAENoSuchObject);
    }
    default:
        return Document::FindElementByName(elementClass, name);
    }
}

AppleEventWrappers::Object* MerrowDocument::FindElementByIndex(std::uint32_t elementClass,
                                                               std::int32_t index) {
    DebugBlock block('ApEv', "MerrowDocument::FindElementByIndex");
    switch (elementClass) {
    case kPlaceClass:
        // The index counts from 0, and its range is tested before the cast below, which would
        // otherwise fold a large or negative number into 16 bits.
        if (index < 0 || index >= CountExistingPlaces()) {
            Fail(errAENoSuchObject);
        }
        return new AEPlace(FindPlaceByAlphabeticIndex(static_cast<std::uint16_t>(index)).Get());
    case kTopLevelTaskClass:
    case kTaskClass: {
        Wish wish = FirstElementTask(*this);
        // Takes index steps from the first task: with tasks A, A1 and B, index 2 steps twice and
        // gives B. An index past the end leaves the wish empty, and a negative one never enters
        // the loop; both fail below.
        for (std::int32_t i = 0; wish && i < index; ++i) {
            wish = NextElementTask(elementClass, wish);
        }
        if (!wish || index < 0) {
            Fail(errAENoSuchObject);
        }
        return new AETask(wish.Get());
    }
    case kEventClass: {
        if (index >= 0) {
            std::int32_t position = 0;
            // Events are numbered in the order of their IDs and not of their dates.
            for (auto walk = AllAppointmentsByID(); walk->IsValid(); walk->Next()) {
                AppointmentRecord* event = walk->GetAppointment();
                // Events that no longer exist take no position, so the indexes run without gaps
                // over the existing ones.
                if (event->GetExistence() != kRecordExists) {
                    continue;
                }
                // Compares first and counts afterwards: for index 1 the first existing event
                // compares 0 and the second compares 1 and is returned.
                if (position++ == index) {
                    return new AEEvent(event);
                }
            }
        }
        Fail(errAENoSuchObject);
    }
    default:
        return Document::FindElementByIndex(elementClass, index);
    }
}

AppleEventWrappers::Object* MerrowDocument::FindElementByID(std::uint32_t elementClass,
                                                            const AEDesc* id) {
    DebugBlock block('ApEv', "MerrowDocument::FindElementByID");
    switch (elementClass) {
    case kPlaceClass: {
        const std::uint64_t place = ParseUniqueID(id);
        // Compared before the number is narrowed to a PlaceID. The pseudo-places have no record,
        // so FindPlace must not be asked for them.
        if (place == AEPlace::kAnywhere || place == AEPlace::kAllPlaces) {
            return new AEPlace(*this, static_cast<PlaceID>(place));
        }
        return new AEPlace(FindPlace(static_cast<PlaceID>(place)).Get());
    }
    case kTaskClass: {
        return new AETask(FindWish(static_cast<WishID>(ParseUniqueID(id))).Get());
    }
    case kEventClass: {
        const Appointment found = FindAppointment(static_cast<AppointmentID>(ParseUniqueID(id)));
        // A missing event is reported here, as a missing task or place is.
        if (!found) {
            Fail(errAENoSuchObject);
        }
        return new AEEvent(found.Get());
    }
    default:
        return Document::FindElementByID(elementClass, id);
    }
}

std::int32_t MerrowDocument::CountElements(std::uint32_t elementClass) {
    switch (elementClass) {
    case kPlaceClass:
        // The same count that bounds the index in FindElementByIndex.
        return CountExistingPlaces();
    case kTopLevelTaskClass:
    case kTaskClass: {
        std::int32_t count = 0;
        // The same walk as in the lookups, so that the indexes from 0 to one below this count are
        // those FindElementByIndex can reach.
        for (OutlineWalk wish(FirstElementTask(*this)); wish;
             wish.MoveTo(NextElementTask(elementClass, *wish))) {
            ++count;
        }
        return count;
    }
    case kEventClass:
        return static_cast<std::int32_t>(CountExistingAppointments());
    default:
        return Document::CountElements(elementClass);
    }
}

OSErr MerrowDocument::HandleAppleEventAsDirectObject(std::uint32_t eventClass,
                                                     std::uint32_t eventID, const AEDesc* event,
                                                     AEDesc* reply) {
    if (eventClass == AppleEventWrappers::kAppEventClass && eventID == kSyncWithICal) {
        // A pending action is finished first, so that the sync does not start from a half-made
        // change.
        GetActionQueue().FinishPendingAction(nullptr);
        // Returns when the sync has ended, so a script's next command sees its outcome; a failure
        // leaves as an exception and noErr is not reached.
        SyncAndWait(ICalSyncManager::kFullSync);
        return noErr;
    }
    if (eventClass == AppleEventWrappers::kAppEventClass && eventID == kSetUpICalTesting) {
        SetUpICalTesting();
        return noErr;
    }
    return Document::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
}

// Pairs the first existing task named "MW testing" with the calendar of that name, both in group 1
// at index 0. Without the task it returns before a sync is started; without the calendar it
// returns after the calendars-only sync, with the existing pairs untouched.
void MerrowDocument::SetUpICalTesting() {
    GetActionQueue().FinishPendingAction(nullptr);
    const String name = String::UTF8("MW testing");
    OutlineWalk task(FindFirstExistingWish());
    while (task && !(task->GetName() == name)) {
        task.MoveTo(task->NextExisting());
    }
    if (!task) {
        return;
    }
    // The calendar may have been added since the last sync, so the list is brought up to date
    // before it is searched by name.
    SyncAndWait(ICalSyncManager::kCalendarsOnly);
    ICalCalendarDB& calendars = GetICalCalendarDB();
    Vantrell::Merrow::ICalCalendar* calendar = calendars.FindCalendarByName(name.Get());
    if (calendar == nullptr) {
        return;
    }
    // The other calendars leave their groups too: one left in group 1
    // would share the task with this calendar and take its records.
    calendars.EraseAllSyncSettingsForCurrentICalContext();
    calendars.NewProject(task->GetWishID(), 1, 0);
    calendar->SetGroupNumber(1);
    calendar->SetIndexInGroup(0);
    calendars.SetSyncWithICal(true);
    // Comes last, so that the filter is updated with the new pair and the sync switch already in
    // place.
    mICalSynchronizer->UpdateSyncServicesCalendarFilter();
}

AppleEventWrappers::Object* MerrowDocument::CreateElement(std::uint32_t elementClass,
                                                          std::uint32_t position,
                                                          AEDesc* properties) {
    switch (elementClass) {
    case kTopLevelTaskClass:
    case kTaskClass: {
        // Only "before" and "beginning" put the task at the front, for which the empty target
        // stands; other positions put it after the last existing task.
        const bool first = position == kAEBefore || position == kAEBeginning;
        // Level 1 is passed for both classes, so a 'Task' made directly in the document is a
        // top-level task just as a 'SubT' is. The last task is looked up before the new one
        // exists, so the target cannot be the new task itself.
        return CreateAETask(first ? Wish() : FindLastExistingWish(), 1, properties);
    }
    case kPlaceClass:
        return CreateAEPlace(properties);
    default:
        return Document::CreateElement(elementClass, position, properties);
    }
}

AppleEventWrappers::Object* MerrowDocument::CreateAETask(const Wish& target, std::int32_t level,
                                                         AEDesc* properties) {
    const String name =
        TakeName(properties, String::Localized("New Task", "name of a task a script makes"));
    // Made next to the present selection first and moved to its place afterwards. The new task is
    // reached through the selection, which the action leaves on it, so nothing that could change
    // the selection may come between these two steps.
    Perform(std::make_unique<NewWishAction>(*this, GetSelectedWish(), name, 0));
    const Wish made = GetSelectedWish();
    Perform(String::Localized("Move Task", "undo name of moving a task"),
            std::make_unique<MoveTaskAction>(*this, made, target, level));
    // The place is set after the move, when the parent is the final one. A top-level task gets the
    // place "anywhere", a deeper one takes over its parent's.
    if (level == 1) {
        made->SetWishPlaceID(kPlaceAnywhere);
    } else if (const Wish parent = made->Parent()) {
        made->SetWishPlaceID(parent->GetPlaceID());
    }
    return new AETask(made.Get());
}

AppleEventWrappers::Object* MerrowDocument::CreateAEPlace(AEDesc* properties) {
    const String name =
        TakeName(properties, String::Localized("New Place", "name of a place a script makes"));
    // A pending action could otherwise absorb the new one.
    GetActionQueue().FinishPendingAction(nullptr);
    auto action = std::make_unique<NewPlaceAction>(*this, name);
    // Moving the pointer into Perform does not move the action itself, so this reference still
    // reaches it afterwards. It holds only as long as the queue keeps the action, which is why the
    // new place is fetched right after.
    NewPlaceAction& made = *action;
    Perform(String::Localized("Create New Place", "undo name of making a place"),
            std::move(action));
    return new AEPlace(made.GetNewPlace().Get());
}

// ---- The main window ----

MacFramework::Window* MerrowDocument::GetMainWindow() const {
    return GetWindow();
}

MerrowMainWindow* MerrowDocument::GetMainWindowPart() const {
    // Null without a window, and also when the window is of another class, so the callers test it
    // before use.
    return dynamic_cast<MerrowMainWindow*>(GetWindow());
}

void MerrowDocument::CommitFieldBeingEdited() {
    // Without a window, or with no control holding the keyboard focus, there is nothing being
    // typed and nothing to commit.
    if (MacFramework::DocumentWindow* window = GetWindow()) {
        if (MacFramework::Control* field = window->GetControlWithKeyboardFocus()) {
            field->CommitFieldChanges(field);
        }
    }
}

bool MerrowDocument::MainWindowStateIsModified() const {
    const MacFramework::DocumentWindow* window = GetWindow();
    // A document without a window has no window state to save and is judged by its actions and
    // reminders alone.
    return window != nullptr && window->UIStateIsModified();
}

void MerrowDocument::BringToFront() {
    if (MacFramework::DocumentWindow* window = GetWindow()) {
        // A minimised window comes back first: opening its file again is
        // the way back to it from inside the program.
        if (IsWindowCollapsed(window->GetWindowRef())) {
            CollapseWindow(window->GetWindowRef(), false);
        }
        SelectWindow(window->GetWindowRef());
    }
}

void MerrowDocument::SyncHoldChanged() noexcept {
    MacFramework::DocumentWindow* window = GetWindow();
    if (window == nullptr) {
        return;
    }
    // The method is noexcept, so an exception getting out would end the program; the handler below
    // keeps a failed title change from doing that.
    try {
        if (IsHeldBySync()) {
            // Kept so that the end of the hold can put the same title back. This relies on one
            // call per change of the hold: a second call while held would keep the lengthened
            // title as the original.
            mTitleBeforeSync = window->GetTitle();
            const String title = String::Format(
                String::Localized("%@ (synchronizing with Calendar: changes wait until it ends)",
                                  "window title while a calendar sync holds the document"),
                mTitleBeforeSync);
            SetWindowTitleWithCFString(window->GetWindowRef(), title.Get());
        } else {
            SetWindowTitleWithCFString(window->GetWindowRef(), mTitleBeforeSync.Get());
        }
    } catch (...) {
        // Only the title is at stake.
    }
}

// Covers the document's own timer and those of the two windows, either of which may be missing.
// ResumeAllTimers has to reach the same three, or a suspended timer would stay still.
void MerrowDocument::SuspendAllTimers() {
    mRemindersTimer.Suspend();
    if (MerrowMainWindow* window = GetMainWindowPart()) {
        window->SuspendAllTimers();
    }
    if (mReminderWindow != nullptr) {
        mReminderWindow->SuspendAllTimers();
    }
}

void MerrowDocument::ResumeAllTimers() {
    mRemindersTimer.Resume();
    if (MerrowMainWindow* window = GetMainWindowPart()) {
        window->ResumeAllTimers();
    }
    if (mReminderWindow != nullptr) {
        mReminderWindow->ResumeAllTimers();
    }
}

// ---- The reminder window ----

void MerrowDocument::ShowReminderWindow() {
    DebugBlock block('Remi', "MerrowDocument::ShowReminderWindow");
    // A window that is already open is not placed again and does not start its sound again; it
    // goes straight to the refresh below.
    if (mReminderWindow == nullptr) {
        auto* window = new Vantrell::Merrow::ReminderWindow(*this);
        // Kept before the window is displayed, so that a call arriving during InitialDisplay finds
        // it and does not make a second one.
        mReminderWindow = window;
        // The alert position on the main screen, at the ideal size, unless
        // the window has a frame of its own.
        window->InitialDisplay(kWindowAlertPositionOnMainScreen, true);
        window->StartSoundSequence();
    }
    // Done for a new window as well as for one already open, so both show the reminders of the
    // update that led here.
    mReminderWindow->Refresh();
}

void MerrowDocument::RefreshReminderWindow() {
    if (mReminderWindow != nullptr) {
        mReminderWindow->Refresh();
    }
}

void MerrowDocument::ReminderPreferencesChanged() {
    if (mReminderWindow != nullptr) {
        mReminderWindow->PreferencesChanged();
    }
}

// The pointer is not cleared here: the window answers DocumentClosing by calling
// ReminderWindowIsClosing, which does that.
void MerrowDocument::CloseReminderWindow() {
    if (mReminderWindow != nullptr) {
        // The window forgets the document even when a script keeps it
        // alive, and tells the document it goes.
        mReminderWindow->DocumentClosing();
    }
}
