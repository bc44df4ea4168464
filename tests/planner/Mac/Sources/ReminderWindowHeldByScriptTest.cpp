// A script that holds a document's reminder window while the document goes:
// what it asks through its reference fails as for an object that is gone
// (-1728), nothing of the window (its sound timer, its close, its release)
// reaches the dead document, and the window goes when the script lets go,
// its frame kept for the document.
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/ReminderWindow.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/ReminderRecord.h"
#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/TokenDesc.h"
#include "Interface/Windows/Window.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/Dictionary.h"
#include "Platform/String.h"
#include "Support/CodeOf.h"
#include "Support/ScratchFolder.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/ProcessFolders.h"
#include "storage/MWUserPrefs.h"

#include "planner/Mac/Sources/TestApplication.h"
#include <Carbon/EventClock.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Sound.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/AppleEvents.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using AppleEventWrappers::Desc;
using MacFramework::String;

namespace {

enum : DescType {
    kWindowClass = 'cwin',
    kDocumentClass = 'docu',
    kNameProperty = 'pnam',
    kVisibleProperty = 'pvis',
    kCloseEvent = 'clos',
};

// Plays nothing; counts what would play.
class SilentEngine : public Carbon::SoundEngine {
public:
    std::vector<std::string> FileTypes() const override { return {"wav"}; }
    void Play(const void*, const std::string&) override { ++mPlays; }
    void Stop(const void*) override {}
    int mPlays = 0;
};

Desc SpecifierOf(const AppleEventWrappers::Object& object) {
    AEDesc specifier{typeNull, nullptr};
    object.CreateObjectSpecifier(&specifier);
    Desc owned(&specifier);
    AEDisposeDesc(&specifier);
    return owned;
}

Desc NameOf(Desc object) {
    const DescType code = kNameProperty;
    Desc key(typeType, &code, sizeof code);
    return Desc(cProperty, &object, formPropertyID, &key);
}

// Sends the event to the object (or list of objects); its status and, when
// it answered, the result as text.
struct Answer {
    OSErr status;
    std::string text;
};

Answer Send(AEEventClass eventClass, AEEventID eventID, const Desc& directObject,
            const std::vector<std::pair<AEKeyword, Desc>>& parameters = {}) {
    AppleEvent event{typeNull, nullptr};
    AppleEvent reply{typeNull, nullptr};
    AECreateAppleEvent(eventClass, eventID, nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, kAutoGenerateReturnID,
                       kAnyTransactionID, &reply);
    AEPutParamDesc(&event, keyDirectObject, &directObject);
    for (const auto& [keyword, value] : parameters) {
        AEPutParamDesc(&event, keyword, &value);
    }
    Answer answer{AEDispatchAppleEvent(&event, &reply), {}};
    AEDesc utf8{typeNull, nullptr};
    if (answer.status == noErr &&
        AEGetParamDesc(&reply, keyDirectObject, typeUTF8Text, &utf8) == noErr) {
        answer.text.resize(static_cast<std::size_t>(AEGetDescDataSize(&utf8)));
        AEGetDescData(&utf8, answer.text.data(), static_cast<Size>(answer.text.size()));
        AEDisposeDesc(&utf8);
    }
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    return answer;
}

class ReminderWindowHeldByScript : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::SetSoundEngine(&mEngine);
        Carbon::SetEventClock(&mEventClock);
        Carbon::EnsureGuiApplication();
        OpenDocument();
    }
    void TearDown() override {
        mOutline.reset();
        if (mDocument != nullptr) {
            mDocument->Close();
        }
        Carbon::SetEventClock(nullptr);
        Carbon::SetSoundEngine(nullptr);
        ScratchFolder::TearDown();
    }

    // A windowless document, as the reminder monitor keeps, with its
    // reminder window showing.
    void OpenDocument() {
        mDocument = new MerrowDocument(false);
        mOutline.emplace(*mDocument, "Garden1 Weed2");
        // Reminders and their sound on, one reminder due: the window shows
        // and its sound timer runs.
        mDocument->SetRemindersOn(true);
        mDocument->SetPlaySound(true);
        mDocument->SetQuietHoursOn(false);
        mDocument->SetSoundRepeatInterval(5);
        auto* reminder =
            new ReminderRecord(mDocument->GetReminderDB(), (*mOutline)["Weed"].GetWishID());
        reminder->SetDueDate(Date(2026, 12, 14, 9, 0));
        reminder->SetPriority(0.5);
        mDocument->ShowReminderWindow();
        mWindow = mDocument->GetReminderWindow();
        ASSERT_NE(mWindow, nullptr);
        ASSERT_TRUE(mWindow->IsSoundTimerRunning());
        mContextID = mDocument->GetContextID();
    }

    // The document goes as the reminder monitor's does: its creator lets go.
    void CloseDocument() {
        mOutline.reset();
        std::exchange(mDocument, nullptr)->Close();
    }
    // Runs the loop past the time the next sound would be due.
    void RunPastTheNextSound() {
        mEventClock.Advance(600.0);
        RunCurrentEventLoop(kEventDurationNoWait);
    }
    // The frame the window kept for the document.
    MacFramework::Dictionary KeptFrame() const {
        MacFramework::Dictionary settings = MWUserPrefs::Get().GetUserPrefsForContextID(mContextID);
        MacFramework::Dictionary frame;
        settings.Get("ReminderWindow", frame);
        return frame;
    }

    TestApplication mApplication;
    SilentEngine mEngine;
    Carbon::ManualEventClock mEventClock{1000.0};
    FixedClock mClock{Date(2026, 12, 14, 10, 0)};
    MerrowDocument* mDocument = nullptr;
    std::optional<TestSupport::OutlineFixture> mOutline;
    Vantrell::Merrow::ReminderWindow* mWindow = nullptr;
    ContextID mContextID = 0;
};

TEST_F(ReminderWindowHeldByScript, TheReferenceFailsAsForAGoneObjectAndLetsGoCleanly) {
    const Desc window = SpecifierOf(*mWindow);
    const std::string title = String::Localized("Merrow reminders", "").to_utf8();
    EXPECT_EQ(
        Send(AppleEventWrappers::kAECoreSuite, AppleEventWrappers::kAEGetData, NameOf(window)).text,
        title);

    // The script resolves the window and keeps what it resolved to.
    auto held = std::make_unique<AppleEventWrappers::TokenDesc>(&window);
    CloseDocument();

    // Through its reference: -1728 for reading, setting and commands alike.
    AppleEventWrappers::Object* object = held->GetObject();
    AppleEventWrappers::Stream stream;
    EXPECT_EQ(CodeOf([&] {
                  AppleEventWrappers::AECoordinator::GetDataFromToken(held->Get(), stream,
                                                                      AppleEventWrappers::typeBest);
              }),
              errAENoSuchObject);
    EXPECT_EQ(CodeOf([&] { object->GetProperty(kNameProperty, stream, typeWildCard); }),
              errAENoSuchObject);
    const Boolean hidden = false;
    const Desc visible(typeBoolean, &hidden, sizeof hidden);
    EXPECT_EQ(CodeOf([&] { object->SetProperty(kVisibleProperty, &visible); }), errAENoSuchObject);
    EXPECT_EQ(CodeOf([&] {
                  object->HandleAppleEventAsDirectObject(AppleEventWrappers::kAECoreSuite,
                                                         kCloseEvent, nullptr, nullptr);
              }),
              errAENoSuchObject);
    // Looked up afresh, it is not found; it is out of sight.
    EXPECT_EQ(Send(AppleEventWrappers::kAECoreSuite, AppleEventWrappers::kAEGetData, NameOf(window))
                  .status,
              errAENoSuchObject);
    EXPECT_FALSE(IsWindowVisible(mWindow->GetWindowRef()));

    // Its sound timer no longer fires for the dead document.
    const int plays = mEngine.mPlays;
    RunPastTheNextSound();
    EXPECT_EQ(mEngine.mPlays, plays);

    // The script lets go: the window goes without reaching the document,
    // which kept its frame when it went.
    held.reset();
    const MacFramework::Dictionary frame = KeptFrame();
    std::int16_t left = 0, right = 0, top = 0, bottom = 0;
    EXPECT_TRUE(frame.Get("Left", left) && frame.Get("Right", right) && frame.Get("Top", top) &&
                frame.Get("Bottom", bottom));
    EXPECT_LT(left, right);
    EXPECT_LT(top, bottom);
}

} // namespace
