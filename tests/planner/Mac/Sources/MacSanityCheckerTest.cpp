// The check of a document being opened, answered by a stand-in for the
// user: one question however many problems, "Cancel" leaving the data set
// as it was read, and a failure of the check shown without stopping.
#include "Mac/Sources/MacSanityChecker.h"

#include "Engine/WishRecord.h"
#include "Interface/Application/InterfaceHooks.h"
#include "Platform/String.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <Carbon/Dialogs.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using TestSupport::OutlineFixture;
using Vantrell::Merrow::RunSanityCheck;

namespace {

// Answers every standard alert with one button and remembers its texts.
class User {
public:
    explicit User(DialogItemIndex answer)
        : mAnswer(answer) {
        SetStandardAlertResponder(&Respond, this);
    }
    ~User() { SetStandardAlertResponder(nullptr, nullptr); }
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    std::vector<std::string> mMessages;
    std::vector<std::string> mExplanations;

private:
    static DialogItemIndex Respond(void* context, AlertType, CFStringRef message,
                                   CFStringRef explanation) {
        auto* user = static_cast<User*>(context);
        user->mMessages.push_back(MacFramework::String::Retain(message).to_utf8());
        user->mExplanations.push_back(
            explanation ? MacFramework::String::Retain(explanation).to_utf8() : "");
        return user->mAnswer;
    }

    DialogItemIndex mAnswer;
};

class MacSanityCheckerTest : public testing::Test {
protected:
    // Two tasks with an importance out of range: two problems.
    void Damage() {
        mOutline["A"]->StoreImportance(1.5);
        mOutline["C"]->StoreImportance(-0.5);
    }

    DebuggingHooks::InterfaceHooks mHooks;
    DesktopContext mContext{false};
    OutlineFixture mOutline{mContext, "A1 B2 C1"};
    MacSanityChecker mChecker{MacFramework::String(L"The document is damaged."),
                              MacFramework::String(L"Some tasks are inconsistent.")};
};

TEST_F(MacSanityCheckerTest, AConsistentDocumentAsksNothing) {
    User user(kAlertStdAlertOKButton);
    RunSanityCheck(mContext, mChecker);
    EXPECT_TRUE(user.mMessages.empty());
    EXPECT_EQ(mChecker.GetProblemCount(), 0U);
}

TEST_F(MacSanityCheckerTest, SeveralProblemsAskOnceAndAreRepaired) {
    Damage();
    User user(kAlertStdAlertOKButton);
    RunSanityCheck(mContext, mChecker);
    ASSERT_EQ(user.mMessages.size(), 1U);
    EXPECT_EQ(user.mMessages[0], "The document is damaged.");
    EXPECT_EQ(user.mExplanations[0],
              "Some tasks are inconsistent.  Would you like Merrow to attempt to repair it?");
    EXPECT_EQ(mChecker.GetWishProblemCount(), 2U);
    EXPECT_LE(mOutline["A"]->GetImportance(), 1.0);
    EXPECT_GE(mOutline["C"]->GetImportance(), 0.0);
}

TEST_F(MacSanityCheckerTest, CancelLeavesTheDataSetUnrepaired) {
    Damage();
    User user(kAlertStdAlertCancelButton);
    RunSanityCheck(mContext, mChecker); // returns: opening goes on
    EXPECT_EQ(user.mMessages.size(), 1U);
    EXPECT_EQ(mOutline["A"]->GetImportance(), 1.5);
    EXPECT_EQ(mOutline["C"]->GetImportance(), -0.5);
}

// Another failure is not swallowed silently: the error alert shows it, and
// the check returns all the same.
TEST_F(MacSanityCheckerTest, AnotherFailureIsShown) {
    class FailingChecker : public SanityChecker {
    public:
        bool RepairWishProblem(const char*) override { throw std::runtime_error("disk on fire"); }
    } failing;
    Damage();
    User user(kAlertStdAlertOKButton);
    RunSanityCheck(mContext, failing);
    ASSERT_EQ(user.mMessages.size(), 1U);
    EXPECT_NE(user.mExplanations[0].find("disk on fire"), std::string::npos)
        << user.mExplanations[0];
}

} // namespace
