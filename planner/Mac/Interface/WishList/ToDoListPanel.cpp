#include "Mac/Interface/WishList/ToDoListPanel.h"

#include "Engine/ContextAggregator.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/FixedClock.h"
#include "Engine/OutlineWalk.h"
#include "Engine/PlaceRecord.h"
#include "Engine/Prioritizer.h"
#include "Engine/PrioritizerBase.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/Time.h"
#include "Engine/WishPriorityCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/AppleEvents/TokenDesc.h"
#include "Mac/Interface/Places/FollowPlaceSubstitutes.h"
#include "Mac/Sources/AEPlace.h"
#include "Mac/Sources/AETask.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFDate.h>
#include <CoreServices/AEObjects.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

[[noreturn]] void Fail(std::int32_t code,
                       std::source_location where = std::source_location::current()) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, code, where);
}

// The priority computation as the panel runs it: no progress shown, nothing
// to cancel.
class NullProgressMonitor : public ProgressMonitor {
public:
    void Stage(unsigned short) override {}
    void Step() override {}
};

// How far the wall clock is into its minute, in seconds: a time counted in
// whole minutes is that much nearer. None while a fixed clock stands in.
double SecondsIntoMinute() {
    Time fixed;
    if (FixedClock::Current(fixed)) {
        return 0.0;
    }
    return std::fmod(CFAbsoluteTimeGetCurrent(), 60.0);
}

// Holds back the list cursors' change notices while the priorities are
// worked out: the update marks tasks one at a time, and a list that
// repositioned all its rows on each mark would cost the square of the task
// count. Each cursor that changed tells its list once at the end.
class BatchedCursorChanges {
public:
    explicit BatchedCursorChanges(const std::vector<WishCursor*>& cursors) {
        mAggregators.reserve(cursors.size());
        for (WishCursor* cursor : cursors) {
            mAggregators.push_back(
                std::make_unique<Vantrell::Merrow::ContextAggregator::WishCursorAggregator>(
                    cursor));
        }
    }
    BatchedCursorChanges(const BatchedCursorChanges&) = delete;
    BatchedCursorChanges& operator=(const BatchedCursorChanges&) = delete;
    // Withdrawn in silence when the update did not finish.
    ~BatchedCursorChanges() { Withdraw(); }

    void Finish() {
        Withdraw();
        for (auto& aggregator : mAggregators) {
            aggregator->Flush();
        }
    }

private:
    void Withdraw() {
        for (auto& aggregator : mAggregators) {
            aggregator->Pop();
        }
    }

    std::vector<std::unique_ptr<Vantrell::Merrow::ContextAggregator::WishCursorAggregator>>
        mAggregators;
};

} // namespace

class ToDoListPanel::PlaceMemento : public Action::Memento {
public:
    PlaceMemento(const std::shared_ptr<ToDoListPanel*>& panel, PlaceID place)
        : mPanel(panel)
        , mPlace(place) {}

    void Restore() override {
        const std::shared_ptr<ToDoListPanel*> panel = mPanel.lock();
        if (!panel) {
            return;
        }
        ToDoListPanel& p = **panel;
        p.mPlaceID = mPlace;
        p.mPlacePopup.SetPlaceID(mPlace);
        p.UpdateIfUnlocked();
    }

private:
    std::weak_ptr<ToDoListPanel*> mPanel;
    PlaceID mPlace;
};

ToDoListPanel::ToDoListPanel(MacFramework::Control& parent, MerrowDocument& document,
                             MainWindowServices& window)
    : PrintingPanel(parent, kPageFormatSlot)
    , mPriorityList(document.GetDataSet())
    , mDocument(&document)
    , mPlacePopup(*this, document.GetDataSet(),
                  PlacesPopupButton::kAllPlacesEntry | PlacesPopupButton::kAnywhereEntry |
                      PlacesPopupButton::kSmallVersion,
                  String::Localized("Place:", "Title of To Do List Place popup").Get(),
                  kPlaceAnywhere)
    , mIncludeClosedCheckBox(*this, String::Localized("Include closed places", "").Get(), 1, true)
    , mListFrame(*this, 1)
    , mScrollBar(mListFrame, nullptr)
    , mWishList(mListFrame, document,
                std::make_unique<WishPriorityCursor>(document.GetDataSet(), mPriorityList,
                                                     kPlaceAnyOpen, true),
                mScrollBar)
    , mButtonRow(*this)
    , mLockToggle(mButtonRow)
    , mUpdateButton(mButtonRow, String::Localized("Update", "to do list Update button").Get(),
                    kUpdateCommand, false)
    , mClockTimer(
          fastdelegate::FastDelegate0<void>(this, &ToDoListPanel::ClockReachedOpeningOrClosing))
    , mLifetime(std::make_shared<ToDoListPanel*>(this)) {
    SetPrintable(mWishList);
    mWishList.SetMainWindowServices(&window);
    mUpdateButton.UseSmallVersion();
    mIncludeClosedCheckBox.UseSmallVersion();
    mIncludeClosedCheckBox.mAlignment = kAlignControlLeft;
    mUpdateButton.mAlignment = kAlignControlMiddle;
    mIncludeClosedCheckBox.SetValue(mIncludeClosedPlaces ? 1 : 0);
    mPlacePopup.SetPlaceID(mPlaceID);
    mIncludeClosedCheckBox.SetCommandID(kIncludeClosedCommand);
    mWishList.DisplayDueDates(true);
    mWishList.SetNewWishPlacer(
        [this](const Wish& made, const Wish& after) { PlaceNewWish(made, after); });
    mWishList.SetNameTypingEnded([this] { NameTypingEnded(); });
    Context& context = document.GetDataSet();
    WishMonitor::MonitorChannel(context.GetWishUIChannel());
    PlaceMonitor::MonitorChannel(context.GetPlaceUIChannel());
}

ToDoListPanel::~ToDoListPanel() {
    mLifetime.reset();
    // The list outlives the lock and the button, which go first: what it
    // tells the panel as it goes must not reach them.
    mWishList.SetNewWishPlacer(nullptr);
    mWishList.SetNameTypingEnded(nullptr);
}

Context& ToDoListPanel::GetContext() const {
    return mDocument->GetDataSet();
}

std::unique_ptr<WishPriorityCursor> ToDoListPanel::NewCursor() {
    return std::make_unique<WishPriorityCursor>(GetContext(), mPriorityList, mPlaceID,
                                                mIncludeClosedPlaces);
}

void ToDoListPanel::ReplaceCursor() {
    std::unique_ptr<WishPriorityCursor> cursor = NewCursor();
    ScheduleClockUpdate(*cursor);
    mWishList.ReplaceCursor(std::move(cursor));
}

void ToDoListPanel::ScheduleClockUpdate(const WishPriorityCursor& cursor) {
    // The cursor's filter holds the places open at the moment it was made;
    // the next opening or closing among the places it looks at is the
    // first moment a new one could hold others. One timer for that moment,
    // set again by the update it brings (a timer that comes a little early
    // finds nothing changed and is set again for the rest of the wait).
    const Time made = cursor.GetFilter().GetWindowEnd();
    const Time next = IsLocked() ? Time() : cursor.GetFilter().NextOpeningOrClosing(made);
    if (!next.IsSet()) {
        mClockTimer.StopTimer();
        return;
    }
    // The seconds are read first: should the minute turn in between, the
    // timer comes early rather than a minute late.
    const double seconds = SecondsIntoMinute();
    const double delay = std::max(0.0, double((next - Time::Now()).GetValue()) * 60.0 - seconds);
    if (mClockTimer.IsRunning()) {
        mClockTimer.ResetTimer(delay);
    } else {
        mClockTimer.StartTimer(delay, 0);
    }
}

void ToDoListPanel::ClockReachedOpeningOrClosing() {
    UpdateIfUnlocked();
}

// ---- Settings and updates ----

void ToDoListPanel::InitialDisplay() {
    // A saved place may have gone since: its replacement stands in, and
    // "All places" when the trail ends nowhere. The two fixed entries stay
    // as they were chosen.
    if (mPlaceID != kPlaceAnywhere && mPlaceID != kPlaceAnyOpen) {
        const PlaceID followed = FollowPlaceSubstitutes(GetContext(), mPlaceID);
        mPlaceID = followed == kPlaceAnywhere ? kPlaceAnyOpen : followed;
    }
    mPlacePopup.SetPlaceID(mPlaceID);
    // The list shows what was read: the saved place and flag, and a frozen
    // order, without waiting for an update.
    ReplaceCursor();
    if (!mReadSavedState) {
        // Locked over nothing, the list of a new document would stay empty
        // as the tasks are made: it follows them until the lock is closed.
        mLockToggle.SetIsLocked(false);
    } else if (IsLocked() && !mReadFrozenOrder) {
        // Locked, but never worked out: there is no order to keep yet.
        const bool modified = IsModified();
        Update();
        SetIsModified(modified);
    }
}

void ToDoListPanel::Update() {
    mUpdatePending = false;
    const Time now = Time::Now();
    Context& context = GetContext();
    PrioritizerBase base(context);
    NullProgressMonitor monitor;
    BatchedCursorChanges batch(mDocument->GetDataSet().GetListCursors());
    Prioritizer(context, base).UpdatePrioritiesNow(monitor, now, true);
    batch.Finish();
    base.StoreResults(mPriorityList, now);
    ReplaceCursor();
    if (IsLocked()) {
        // The frozen order is part of what the window saves.
        SetIsModified(true);
    }
}

void ToDoListPanel::UpdateIfUnlocked() {
    if (IsLocked() || mUpdatePending) {
        return;
    }
    mUpdatePending = true;
    QueueCommand(kUpdateCommand);
}

void ToDoListPanel::UpdatedContext() {
    ReplaceCursor();
}

void ToDoListPanel::MakeWishVisible(const Wish& wish) {
    mWishList.MakeWishVisible(wish);
}

bool ToDoListPanel::IsModified() const {
    return mIsModified || mWishList.IsModified();
}

void ToDoListPanel::SetIsModified(bool modified) {
    if (modified != mIsModified) {
        mIsModified = modified;
        mDocument->CheckDocumentModificationState();
    }
    mWishList.MacFramework::Printable::SetIsModified(modified);
}

void ToDoListPanel::SuspendAllTimers() {
    mWishList.SuspendAllTimers();
    mClockTimer.Suspend();
}

void ToDoListPanel::ResumeAllTimers() {
    mWishList.ResumeAllTimers();
    mClockTimer.Resume();
}

void ToDoListPanel::Print() {
    const String place = mPlacePopup.GetText(mPlacePopup.SelectedMenuItemIndex());
    const String closed = mIncludeClosedPlaces ? String::Localized("includes", "")
                                               : String::Localized("excludes", "");
    mWishList.DoPrint(
        String::Format(String::Localized("Place: %@, %@ closed places",
                                         "format string for printing ToDo list title"),
                       place, closed));
}

// ---- View ----

OSStatus ToDoListPanel::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kIncludeClosedCommand:
        mIncludeClosedPlaces = mIncludeClosedCheckBox.GetValue() != 0;
        ReplaceCursor();
        SetIsModified(true);
        return noErr;
    case PlacesPopupButton::kCommandID:
        mPlaceID = mPlacePopup.GetPlaceID();
        ReplaceCursor();
        SetIsModified(true);
        return noErr;
    case LockToggle::kCommand:
        // The padlock has switched itself already.
        LockChanged();
        return noErr;
    case kUpdateCommand:
        // The update queued by a change waits while a name is typed in the
        // list, so that the rows do not move (or the task leave) under the
        // keys; the Update button does not wait.
        if (mUpdatePending && (command.attributes & kHICommandFromControl) == 0 &&
            mWishList.IsTypingName()) {
            mUpdateAfterTyping = true;
            return noErr;
        }
        Update();
        return noErr;
    default:
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
}

void ToDoListPanel::ToggleLock() {
    mLockToggle.SetIsLocked(!mLockToggle.IsLocked());
    LockChanged();
}

void ToDoListPanel::LockChanged() {
    if (IsLocked()) {
        mClockTimer.StopTimer();
    }
    UpdateIfUnlocked();
    SetIsModified(true);
}

void ToDoListPanel::PlaceNewWish(const Wish& made, const Wish& after) {
    // The task takes the row after the task it was made from (the last row
    // when that one is not listed), with its priority, so that a locked list
    // keeps it where its name was typed; an open list puts it in its place
    // at its next update.
    std::vector<PriorityList::PriorityPair> pairs = mPriorityList.GetPairs();
    auto at = after ? std::find_if(pairs.begin(), pairs.end(),
                                   [&](const PriorityList::PriorityPair& pair) {
                                       return pair.second == after.GetWishID();
                                   })
                    : pairs.end();
    double priority = 0.0;
    if (at != pairs.end()) {
        priority = at->first;
        ++at;
    } else if (!pairs.empty()) {
        priority = pairs.back().first;
    }
    pairs.insert(at, PriorityList::PriorityPair(priority, made.GetWishID()));
    mPriorityList.SetPriorities(pairs.begin(), pairs.end(), mPriorityList.GetTime());
    ReplaceCursor();
    if (IsLocked()) {
        // The frozen order is part of what the window saves.
        SetIsModified(true);
    }
}

void ToDoListPanel::NameTypingEnded() {
    if (!mUpdateAfterTyping) {
        return;
    }
    mUpdateAfterTyping = false;
    if (IsLocked()) {
        // Closed meanwhile: the list keeps its order.
        mUpdatePending = false;
        return;
    }
    QueueCommand(kUpdateCommand);
}

void ToDoListPanel::UserSelectedThisTab() {
    VerticalLayout::UserSelectedThisTab();
    mWishList.GrabKeyboardFocus();
}

// ---- Notifications ----

void ToDoListPanel::ChangedWishSectionExistence(Wish, RecordExistence, RecordExistence) {
    UpdateIfUnlocked();
}
void ToDoListPanel::ChangedWishCredits(Wish) {
    UpdateIfUnlocked();
}
void ToDoListPanel::ChangedDesiredCredits() {
    UpdateIfUnlocked();
}
void ToDoListPanel::ChangedWishDone(Wish) {
    UpdateIfUnlocked();
}
void ToDoListPanel::ChangedWishPlace(Wish, PlaceID) {
    UpdateIfUnlocked();
}
void ToDoListPanel::ChangedWishImportance(Wish) {
    UpdateIfUnlocked();
}
void ToDoListPanel::ChangedWishSchedule(Wish) {
    UpdateIfUnlocked();
}
void ToDoListPanel::ChangedWishPeriod(Wish) {
    UpdateIfUnlocked();
}
void ToDoListPanel::ChangedWishLeadTime(Wish) {
    UpdateIfUnlocked();
}
void ToDoListPanel::ChangedWishIsStaged(Wish) {
    UpdateIfUnlocked();
}
void ToDoListPanel::ImportedWishes() {
    UpdateIfUnlocked();
}
void ToDoListPanel::MovedWishSection(Wish) {
    UpdateIfUnlocked();
}
void ToDoListPanel::ChangedWishes() {
    UpdateIfUnlocked();
}

void ToDoListPanel::CreatedPlace(PlaceRecord*) {
    UpdateIfUnlocked();
}

void ToDoListPanel::ChangedIncludedPlaces(PlaceRecord*) {
    UpdateIfUnlocked();
}

void ToDoListPanel::ChangedPlaceHours(PlaceRecord*) {
    UpdateIfUnlocked();
}

void ToDoListPanel::DeletedPlace(PlaceID deleted, PlaceID substitute) {
    if (mPlaceID == deleted) {
        mPlaceID = substitute;
        // Undoing the deletion brings the place back, and the list with it.
        if (Action* performing = GetContext().GetActionQueue().GetPerformingAction()) {
            performing->AttachMemento(std::make_unique<PlaceMemento>(mLifetime, deleted));
        }
    }
    UpdateIfUnlocked();
}

void ToDoListPanel::ChangedPlaces() {
    // A place that went away hands on to its replacement; a trail that ends
    // nowhere, or comes back on itself, leaves "Anywhere".
    if (mPlaceID != kPlaceAnywhere && mPlaceID != kPlaceAnyOpen) {
        mPlaceID = FollowPlaceSubstitutes(GetContext(), mPlaceID);
    }
    UpdateIfUnlocked();
}

// ---- Saved state ----

void ToDoListPanel::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    switch (tag) {
    case kSettingsSlot: {
        if (length < 10) {
            PrintingPanel::ReadSlot(stream, tag, length);
            return;
        }
        unsigned char locked = 0;
        std::uint64_t place = 0;
        unsigned char include = 0;
        stream >> locked >> place >> include;
        mLockToggle.SetIsLocked(locked != 0);
        mPlaceID = place;
        mIncludeClosedPlaces = include != 0;
        mIncludeClosedCheckBox.SetValue(mIncludeClosedPlaces ? 1 : 0);
        mReadSavedState = true;
        return;
    }
    case kPrioritiesSlot: {
        const std::vector<PriorityList::PriorityPair> none;
        mPriorityList.SetPriorities(none.begin(), none.end(), mPriorityList.GetTime());
        for (std::uint32_t n = length / 16; n > 0; --n) {
            double priority = 0;
            std::uint64_t wish = 0;
            stream >> priority >> wish;
            mPriorityList.AddPriorityPair(priority, wish);
        }
        mReadFrozenOrder = length >= 16;
        return;
    }
    default:
        PrintingPanel::ReadSlot(stream, tag, length);
    }
}

void ToDoListPanel::WriteSlots(DataOutputStream& stream) {
    {
        const SlotWriter slot(stream, kSettingsSlot);
        stream << static_cast<unsigned char>(IsLocked() ? 1 : 0) << std::uint64_t(mPlaceID)
               << static_cast<unsigned char>(mIncludeClosedPlaces ? 1 : 0);
    }
    if (IsLocked()) {
        const SlotWriter slot(stream, kPrioritiesSlot);
        for (auto it = mPriorityList.PrioritiesBegin(); !(it == mPriorityList.PrioritiesEnd());
             ++it) {
            stream << it->first << std::uint64_t(it->second);
        }
    }
    PrintingPanel::WriteSlots(stream);
}

// ---- Scripting ----

std::uint32_t ToDoListPanel::GetAppleEventObjectClass() const {
    return kClass;
}

void ToDoListPanel::CreateObjectSpecifier(AEDesc* specifier) const {
    AppleEventWrappers::Desc container;
    mDocument->CreateObjectSpecifier(&container);
    const std::uint32_t property = kDocumentProperty;
    AppleEventWrappers::Desc key(typeType, &property, sizeof property);
    AppleEventWrappers::Desc made(kClass, &container, formPropertyID, &key);
    made.MoveInto(specifier);
}

AppleEventWrappers::Object* ToDoListPanel::GetObjectProperty(std::uint32_t code) {
    if (code != kCurrentPlaceProperty) {
        return Object::GetObjectProperty(code);
    }
    if (mPlaceID == kPlaceAnywhere || mPlaceID == kPlaceAnyOpen) {
        return new Vantrell::Merrow::AEPlace(*mDocument, mPlaceID);
    }
    return new Vantrell::Merrow::AEPlace(GetContext().FindPlace(mPlaceID).Get());
}

void ToDoListPanel::GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                                std::uint32_t requestedType) {
    switch (code) {
    case kAutomaticProperty:
        stream << !IsLocked();
        return;
    case kIncludeClosedProperty:
        stream << mIncludeClosedPlaces;
        return;
    default:
        Object::GetProperty(code, stream, requestedType);
    }
}

void ToDoListPanel::SetProperty(std::uint32_t code, const AEDesc* value) {
    switch (code) {
    case kCurrentPlaceProperty: {
        if (value == nullptr || value->descriptorType != typeObjectSpecifier) {
            Fail(errAENotAnObjSpec);
        }
        const AppleEventWrappers::TokenDesc token(value);
        auto* place = dynamic_cast<Vantrell::Merrow::AEPlace*>(token.GetObject());
        if (place == nullptr) {
            Fail(errAENotAnObjSpec);
        }
        if (&place->GetContext() != &GetContext()) {
            Fail(paramErr);
        }
        if (place->GetPlaceID() == mPlaceID) {
            return;
        }
        mPlacePopup.SetPlaceID(place->GetPlaceID());
        mPlaceID = place->GetPlaceID();
        ReplaceCursor();
        SetIsModified(true);
        return;
    }
    case kIncludeClosedProperty: {
        const bool include = AppleEventWrappers::AEParameter<bool, typeBoolean>(value);
        if (include == mIncludeClosedPlaces) {
            return;
        }
        mIncludeClosedCheckBox.SetValue(include ? 1 : 0);
        mIncludeClosedPlaces = include;
        ReplaceCursor();
        SetIsModified(true);
        return;
    }
    case kAutomaticProperty: {
        const bool locked = !AppleEventWrappers::AEParameter<bool, typeBoolean>(value);
        if (locked == IsLocked()) {
            return;
        }
        mLockToggle.SetIsLocked(locked);
        LockChanged();
        return;
    }
    default:
        Object::SetProperty(code, value);
    }
}

AppleEventWrappers::Object* ToDoListPanel::FindElementByIndex(std::uint32_t elementClass,
                                                              std::int32_t index) {
    if (elementClass != kTaskElement) {
        return Object::FindElementByIndex(elementClass, index);
    }
    if (index >= 0 && mWishList.GetCursor() != nullptr) {
        const std::unique_ptr<WishCursor> cursor = mWishList.GetCursor()->Clone();
        cursor->GotoFirst();
        for (std::int32_t i = 0; i < index && cursor->IsCursorValid(); ++i) {
            cursor->Next();
        }
        if (cursor->IsCursorValid()) {
            return new Vantrell::Merrow::AETask(cursor->GetWish().Get());
        }
    }
    Fail(errAENoSuchObject);
}

std::int32_t ToDoListPanel::CountElements(std::uint32_t elementClass) {
    if (elementClass != kTaskElement) {
        return Object::CountElements(elementClass);
    }
    std::int32_t count = 0;
    if (mWishList.GetCursor() != nullptr) {
        const std::unique_ptr<WishCursor> cursor = mWishList.GetCursor()->Clone();
        OutlineWalk seen;
        for (cursor->GotoFirst(); cursor->IsCursorValid() && seen.StepsTo(cursor->GetWish());
             cursor->Next()) {
            ++count;
        }
    }
    return count;
}

OSErr ToDoListPanel::HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                                    const AEDesc* event, AEDesc* reply) {
    if (eventClass == kUpdateEventClass && eventID == kUpdateEventID) {
        Update();
        return noErr;
    }
    return Object::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
}

} // namespace Vantrell::Merrow::Interface
