// A phone's merge into a large open document, as a person meets it on the
// virtual screen under a window manager, with curl as the phone: after a
// moment a window says that the phone's changes are being merged and how
// far, and the person is heard meanwhile. Escape and Stop end the merge with
// the document as it was, and the phone is told so in words; Ctrl-Q ends it
// and the program; a signal ends the program within moments, the task the
// person typed before the merge saved aside without anything of the merge,
// and the phone is told. The merge, held half way by the program's test
// hold (MERROW_HOLD_PHONE_WORK), waits for the person however fast the
// build.
#include "Engine/WishRecord.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Common/WorkProgress.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/PhoneSyncControl.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/FreePort.h"
#include "Support/SpawnedProgram.h"
#include "planner/Mac/Application/ProgramOnScreen.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

using namespace ProgramOnScreen;
using Vantrell::Merrow::Interface::WorkProgress;

// Enough that the merge takes more than the moment after which its window
// shows, on any build.
constexpr int kTasks = 20000;
constexpr int kPhoneTasks = 50;
constexpr const char* kTyped = "Typed before the merge";

using PhoneMergeGuiTest = ProgramOnScreenTest;

// Where the window of long work shows its Stop button, from its bottom right
// corner, as the window lays it out here.
HIPoint StopFromBottomRight() {
    CarbonDriver driver;
    WorkProgress progress(MacFramework::String::UTF8("Syncing"), MacFramework::String::UTF8("-"),
                          WorkProgress::Looks::kProgressWindowOnly);
    driver.AdvanceClock(WorkProgress::kShownAfter + WorkProgress::kLooksEvery);
    progress.Look([] { return MacFramework::String(); });
    if (progress.GetWindow() == nullptr) {
        ADD_FAILURE() << "the progress window did not show";
        return {};
    }
    WindowRef window = progress.GetWindow()->GetWindowRef();
    Rect frame{};
    GetWindowBounds(window, kWindowStructureRgn, &frame);
    ControlRef button = nullptr;
    EXPECT_EQ(GetWindowCancelButton(window, &button), noErr);
    HIRect bounds{};
    HIViewGetFrame(button, &bounds);
    const HIPoint middle =
        CarbonDriver::ToGlobal(button, CGPointMake(bounds.size.width / 2, bounds.size.height / 2));
    return HIPoint{frame.right - middle.x, frame.bottom - middle.y};
}

void SetPreference(const char* key, CFPropertyListRef value) {
    const CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
    CFPreferencesSetAppValue(name, value, CFSTR("com.vantrell.Merrow"));
    CFRelease(name);
}

} // namespace

TEST_F(PhoneMergeGuiTest, APhonesLongMergeShowsItsProgressAndHearsThePerson) {
    Carbon::EnsureGuiApplication();
    const HIPoint stop = StopFromBottomRight();
    // The phone's server on a port of the test's.
    const std::uint16_t port = TestSupport::FreePort();
    ASSERT_NE(port, 0);
    SetPreference(Vantrell::Merrow::PhoneSyncControl::kEnableKey, kCFBooleanTrue);
    const CFStringRef portText =
        CFStringCreateWithCString(nullptr, std::to_string(port).c_str(), kCFStringEncodingASCII);
    SetPreference(Vantrell::Merrow::PhoneSyncControl::kPortKey, portText);
    CFRelease(portText);
    ASSERT_TRUE(CFPreferencesAppSynchronize(CFSTR("com.vantrell.Merrow")));

    const fs::path document = PathOf("Large.mwd");
    {
        auto* large = new MerrowDocument(false);
        {
            Context::ToplevelColorBatch colours(*large);
            for (int i = 0; i < kTasks; ++i) {
                large->CreateBlankWish(0)->SetName(
                    MacFramework::String::UTF8("Task " + std::to_string(i)));
            }
            colours.Finish();
        }
        SaveInto(*large, document);
        large->Close();
    }
    const fs::path phone = PathOf("phone.mwsql");
    {
        DesktopContext tasks(false);
        for (int i = 0; i < kPhoneTasks; ++i) {
            tasks.CreateBlankWish(0)->SetName(
                MacFramework::String::UTF8("Phone task " + std::to_string(i)));
        }
        SQLiteContext file(phone.c_str(), false);
        file.CopyFrom(tasks);
    }

    enum class Answer { kEscape, kStop, kCtrlQ, kSignal };
    struct Case {
        const char* name;
        Answer answer;
        const char* told;
    };
    // The signal last: the program it ends leaves its changes aside, which
    // the next start offers.
    const Case cases[] = {
        {"Escape", Answer::kEscape, "Someone at the computer stopped it"},
        {"Stop", Answer::kStop, "Someone at the computer stopped it"},
        {"Ctrl-Q", Answer::kCtrlQ, "Merrow is quitting on the computer"},
        {"SIGTERM", Answer::kSignal, "Merrow is ending on the computer"},
    };
    const ScopedEnvironment hold("MERROW_HOLD_PHONE_WORK", "1");
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = "case" + std::to_string(++number);
        SpawnedProgram program({MERROW_PROGRAM, document.string()}, PathOf(prefix + ".out"),
                               PathOf(prefix + ".err"));
        ASSERT_TRUE(program.Started());
        const std::string window = WaitForWindow(document.filename().string());
        ASSERT_FALSE(window.empty()) << program.Errors();
        if (c.answer == Answer::kSignal) {
            // The document settles before the person types: the keys
            // typed while it is busy are another matter.
            ASSERT_TRUE(Settles(program.GetPid())) << program.Errors();
            ASSERT_TRUE(KeysTo(window, "key ctrl+k"));
            ASSERT_TRUE(Settles(program.GetPid())) << program.Errors();
            ASSERT_TRUE(KeysTo(window, std::string("type '") + kTyped + "'"));
            ASSERT_TRUE(KeysTo(window, "key Return"));
            ASSERT_TRUE(Settles(program.GetPid())) << program.Errors();
        }
        // The phone lists the open documents, once the server is up.
        std::string xml;
        for (int attempt = 0; attempt < 600 && xml.find("<path>/open/") == std::string::npos;
             ++attempt) {
            SpawnedProgram list({"/usr/bin/curl", "-sS", "--max-time", "30", "-o",
                                 PathOf(prefix + "-open.xml").string(),
                                 "http://127.0.0.1:" + std::to_string(port) + "/open/"},
                                PathOf(prefix + "-l.out"), PathOf(prefix + "-l.err"));
            list.WaitForExit(std::chrono::seconds(60));
            std::ifstream listing(PathOf(prefix + "-open.xml"));
            xml.assign(std::istreambuf_iterator<char>(listing), {});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::size_t at = xml.find("<path>/open/");
        ASSERT_NE(at, std::string::npos) << xml;
        const std::string id = xml.substr(at + 12, xml.find('<', at + 12) - at - 12);
        const fs::path body = PathOf(prefix + "-reply.txt");
        SpawnedProgram merge({"/usr/bin/curl", "-sS", "--max-time", "600", "-o", body.string(),
                              "-w", "%{http_code}", "--data-binary", "@" + phone.string(),
                              "http://127.0.0.1:" + std::to_string(port) + "/open/" + id},
                             PathOf(prefix + "-status.txt"), PathOf(prefix + "-curl.err"));
        ASSERT_TRUE(merge.Started());
        // Half way through the merge, its window says what goes on.
        ASSERT_TRUE(
            WaitForLine(PathOf(prefix + ".err"), "MERROW_HOLD_PHONE_WORK", std::chrono::minutes(5)))
            << program.Errors();
        const std::string progress = WaitForWindow("with the Phone");
        ASSERT_FALSE(progress.empty()) << program.Errors();
        if (number == 1) {
            const std::string grab = std::string("\"") + MERROW_SCREEN_GRAB_PROGRAM + "\" 0 \"" +
                                     Picture("phone-merge-progress").string() + "\"";
            EXPECT_EQ(std::system(grab.c_str()), 0);
        }
        switch (c.answer) {
        case Answer::kEscape:
            ASSERT_TRUE(KeysTo(progress, "key Escape"));
            break;
        case Answer::kStop: {
            const HIPoint size = WindowSize(progress);
            ASSERT_TRUE(ClickIn(progress, HIPoint{size.x - stop.x, size.y - stop.y}));
            break;
        }
        case Answer::kCtrlQ:
            ASSERT_TRUE(KeysTo(progress, "key ctrl+q"));
            break;
        case Answer::kSignal:
            program.Signal(SIGTERM);
            break;
        }
        // The phone hears, in words, that nothing was merged. Bounded only
        // so that a program that never answers fails the test.
        EXPECT_EQ(merge.WaitForExit(std::chrono::seconds(120)), 0) << merge.Errors();
        std::ifstream status(PathOf(prefix + "-status.txt"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(status), {}), "503");
        std::ifstream reply(body);
        const std::string told{std::istreambuf_iterator<char>(reply), {}};
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_NE(told.find("left as it was"), std::string::npos) << told;

        switch (c.answer) {
        case Answer::kEscape:
        case Answer::kStop:
            // The window goes, and the document, as it was, quits without
            // a question.
            for (int attempt = 0; attempt < 200 && !WaitForWindow("with the Phone", 1).empty();
                 ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            EXPECT_TRUE(WaitForWindow("with the Phone", 1).empty());
            ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
            EXPECT_EQ(program.WaitForExit(std::chrono::seconds(60)), 0) << program.Errors();
            break;
        case Answer::kCtrlQ:
            EXPECT_EQ(program.WaitForExit(std::chrono::seconds(60)), 0) << program.Errors();
            break;
        case Answer::kSignal:
            // Bounded only so that a program that never answers fails the
            // test rather than hanging it.
            EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 0) << program.Errors();
            EXPECT_NE(program.Errors().find("asked to end"), std::string::npos) << program.Errors();
            break;
        }
    }

    // The next start offers what the signal saved aside: the typed task,
    // and nothing of the merge it stopped.
    EXPECT_FALSE(HasTask(document, kTyped)) << "the document itself was saved";
    {
        SpawnedProgram program({MERROW_PROGRAM}, PathOf("next.out"), PathOf("next.err"));
        ASSERT_TRUE(program.Started());
        const std::string alert = WaitForMenu();
        ASSERT_FALSE(alert.empty()) << program.Errors();
        ASSERT_TRUE(KeysTo(alert, "key Return"));
        const std::string window = WaitForWindow(document.filename().string());
        ASSERT_FALSE(window.empty()) << program.Errors();
        ASSERT_TRUE(KeysTo(window, "key ctrl+s"));
        ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(120)), 0) << program.Errors();
    }
    auto* recovered = new MerrowDocument(false);
    recovered->Open(VantPlatform::FileSpecification(document));
    EXPECT_TRUE(recovered->FindWishByName(kTyped));
    EXPECT_FALSE(recovered->FindWishByName("Phone task 0"));
    EXPECT_EQ(static_cast<int>(recovered->CountExistingWishes()), kTasks + 1);
    recovered->Close();
}
