// The application's debugging hooks: standard alerts by type, assertion
// reports, alerts requested on other threads, and the error alert.
#include "Interface/Application/InterfaceHooks.h"
#include "Mac/Interface/AlertRecorder.h"
#include "Platform/ErrorMessages.h"
#include "Platform/StringDestination.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace Vantrell::Debugging;

namespace {
// The application's hooks are current for each test, as they are for the
// application's run.
class InterfaceHooksTest : public testing::Test {
protected:
    // Constructing this member is enough to make the hooks current; the first test compares gHooks
    // with its address. GoogleTest builds a new fixture for each test, so no test shares its hooks
    // object with another.
    DebuggingHooks::InterfaceHooks mHooks;
};
} // namespace

// The only test that fails assertions through MacHooks' report: the first
// failure of the run is the one shown.
TEST_F(InterfaceHooksTest, EveryAssertionFailureIsLoggedAndTheFirstShown) {
    ASSERT_EQ(DebuggingHooks::gHooks.load(), &mHooks);
    AlertRecorder recorder;
    StringDestination log(kAssertionMessages);
    // The log keeps only the last part of the path, so this becomes "Wish.cpp". A null file name,
    // as in the next call, is reported as "(Unknown)".
    DebuggingHooks::AssertionFailed("/src/planner/Wish.cpp", 120);
    DebuggingHooks::AssertionFailed(nullptr, 7);
    EXPECT_EQ(log.GetText(), "Assertion failure, Wish.cpp, line 120\n"
                             "Assertion failure, (Unknown), line 7\n");
    std::vector<RecordedAlert> alerts = recorder.Alerts();
    // Two failures were logged, but only the first raised an alert; its text announces that later
    // ones go to the console.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].type, kAlertCautionAlert);
    EXPECT_EQ(alerts[0].message, "Merrow Assertion Failure");
    EXPECT_EQ(alerts[0].explanation,
              "Assertion failure, Wish.cpp, line 120\n\nThis and any future assertion failures "
              "will be written to the console.");
}

TEST_F(InterfaceHooksTest, AlertTypesMapOntoStandardAlerts) {
    AlertRecorder recorder;
    // The numbers 1, 2 and 3 have alerts of their own. Values outside them, here 0 and 7, fall
    // back to the plain alert instead of failing.
    const std::pair<std::int32_t, AlertType> rows[] = {
        {1, kAlertNoteAlert},  {2, kAlertCautionAlert}, {3, kAlertStopAlert},
        {0, kAlertPlainAlert}, {7, kAlertPlainAlert},
    };
    for (const auto& [type, shown] : rows)
        DebuggingHooks::DisplayAlert("Merrow", "text", DebuggingHooks::AlertType(type));
    std::vector<RecordedAlert> alerts = recorder.Alerts();
    // The loop below pairs alerts with rows by index, so the counts have to match first.
    ASSERT_EQ(alerts.size(), std::size(rows));
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        EXPECT_EQ(alerts[i].type, rows[i].second) << rows[i].first;
        EXPECT_EQ(alerts[i].message, "Merrow");
        EXPECT_EQ(alerts[i].explanation, "text");
    }
}

TEST_F(InterfaceHooksTest, AlertsFromOtherThreadsAreShownByTheMainThread) {
    AlertRecorder recorder;
    // The main thread is blocked in join while these threads run, so a DisplayAlert that waited
    // for it would hang the test. The calls only post their requests.
    std::thread first([] {
        DebuggingHooks::DisplayAlert("Merrow", "iPhone sync server exited with error code 5",
                                     DebuggingHooks::kStopAlert);
    });
    std::thread second([] {
        DebuggingHooks::DisplayAlert("Other", "second request", DebuggingHooks::kNoteAlert);
    });
    first.join();
    second.join();
    EXPECT_TRUE(recorder.Alerts().empty()) << "the requests returned before anything was shown";

    // Running the posted delegates on the main thread is what shows the alerts, one for each
    // request.
    EXPECT_EQ(RunPostedDelegates(), 2);
    std::vector<RecordedAlert> alerts = recorder.Alerts();
    ASSERT_EQ(alerts.size(), 2u);
    // Either thread may post first, so the two alerts are put into a known order before they are
    // compared.
    if (alerts[0].message != "Merrow")
        std::swap(alerts[0], alerts[1]);
    EXPECT_EQ(alerts[0].explanation, "iPhone sync server exited with error code 5");
    EXPECT_EQ(alerts[0].type, kAlertStopAlert);
    EXPECT_EQ(alerts[1].message, "Other");
    EXPECT_EQ(alerts[1].explanation, "second request");
    EXPECT_EQ(alerts[1].type, kAlertNoteAlert);
}

TEST_F(InterfaceHooksTest, AlertTextThatIsNotUTF8IsStillShown) {
    AlertRecorder recorder;
    // The byte E9 at the end of the text is no complete UTF-8 sequence. It is read as a
    // single-byte "é" and comes out as the UTF-8 pair C3 A9. The null explanation must not keep
    // the alert from being shown.
    DebuggingHooks::DisplayAlert("Caf\xE9", nullptr, DebuggingHooks::kNoteAlert);
    ASSERT_EQ(recorder.Alerts().size(), 1u);
    EXPECT_EQ(recorder.Alerts()[0].message, "Caf\xC3\xA9");
}

TEST(ApplicationBase, AnEmptyDelegatePostsNothing) {
    MacFramework::ApplicationBase::CallDelegateInMainThread({});
    // The queue is counted before RunPostedDelegates, which could otherwise empty it and hide an
    // event that was posted.
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
    EXPECT_EQ(RunPostedDelegates(), 0);
}

TEST_F(InterfaceHooksTest, TheErrorAlertIsAStopAlertTitledMerrowError) {
    AlertRecorder recorder;
    // The first text completes the sentence "Merrow was unable to ...", so it has to begin with a
    // verb. The exception's own message follows after a blank line.
    Vantrell::DisplayErrorAlert(MacFramework::String::UTF8("save the document"),
                                std::runtime_error("no space left"));
    std::vector<RecordedAlert> alerts = recorder.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].type, kAlertStopAlert);
    EXPECT_EQ(alerts[0].message, "Merrow error");
    EXPECT_EQ(alerts[0].explanation, "Merrow was unable to save the document because an error "
                                     "occurred.\r\rThe error message was: no space left");
}
