// The reconciliation sheet: the versions in the list's order, the answer
// handed back only on OK with a choice, and a list that goes while its sheet
// shows.
#include "Mac/Interface/Common/ReconciliationSheet.h"

#include "Interface/Controls/RadioButton.h"
#include "Interface/Windows/Window.h"
#include "Support/CarbonDriver.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::ReconciliationSheet;

using MacFramework::String;

namespace {

class ParentWindow : public MacFramework::Window {
public:
    ParentWindow()
        : Window(kDocumentWindowClass, kWindowStandardDocumentAttributes, &kBounds) {}

protected:
    ~ParentWindow() override = default;

private:
    static constexpr Rect kBounds{100, 100, 400, 600};
};

// A list that names versions by a table and records what it is asked.
class RecordingTarget : public ReconciliationSheet::Target {
public:
    void Reconcile(ContextID version) override { mReconciled.push_back(version); }
    String GetContextString(ContextID version) override { return String::UTF8(mNames.at(version)); }

    std::map<ContextID, std::string> mNames{
        {7, "This document"}, {3, "Ann's handheld"}, {9, "Phone"}};
    std::vector<ContextID> mReconciled;
};

// The sheet shown on the parent, null when none is.
WindowRef ShownSheet(WindowRef parent) {
    for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
        WindowRef shownOn = nullptr;
        if (GetSheetWindowParent(window, &shownOn) == noErr && shownOn == parent &&
            IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

class ReconciliationSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Carbon::EnsureGuiApplication();
        mParent = new ParentWindow;
        mParent->InitialDisplay(0, false);
    }
    void TearDown() override { mParent->Close(); }

    ReconciliationSheet* Open(ReconciliationSheet::Target& target) {
        return new ReconciliationSheet(*mParent, target, String::UTF8("wish"),
                                       String::UTF8("Buy milk"), {7, 3, 9});
    }
    void Press(WindowRef sheet, UInt32 command) {
        HIViewRef button = CarbonDriver::FindViewByCommand(sheet, command);
        ASSERT_NE(button, nullptr);
        mDriver.Click(button, CGPointMake(5, 5));
    }

    CarbonDriver mDriver;
    ParentWindow* mParent = nullptr;
};

TEST_F(ReconciliationSheetTest, OffersTheVersionsInTheListsOrder) {
    RecordingTarget target;
    ReconciliationSheet* sheet = Open(target);
    ASSERT_EQ(ShownSheet(mParent->GetWindowRef()), sheet->GetWindowRef());
    ASSERT_EQ(sheet->CountChoices(), 3U);
    const char* expected[] = {"This document", "Ann's handheld", "Phone"};
    for (std::size_t i = 0; i < 3; ++i) {
        CFStringRef title = nullptr;
        CopyControlTitleAsCFString(sheet->GetChoiceButton(i).GetControlRef(), &title);
        EXPECT_EQ(String::AlreadyRetained(title).to_utf8(), expected[i]);
        EXPECT_EQ(sheet->GetChoiceButton(i).GetValue(), 0);
    }
}

// The whole question shows across the sheet, however long the name: the
// sheet is as wide as a line and as tall as the wrapped question needs.
TEST_F(ReconciliationSheetTest, TheWholeQuestionShowsAcrossTheSheet) {
    RecordingTarget target;
    Rect content[2]{};
    for (const char* name : {"Buy milk", "Sort the receipts of the whole year by month before the "
                                         "accountant calls back on Thursday"}) {
        auto* sheet = new ReconciliationSheet(*mParent, target, String::UTF8("task"),
                                              String::UTF8(name), {7, 3});
        GetWindowBounds(sheet->GetWindowRef(), kWindowContentRgn, &content[name[0] == 'S']);
        Press(sheet->GetWindowRef(), kHICommandCancel);
        EXPECT_GE(content[name[0] == 'S'].right - content[name[0] == 'S'].left, 360);
    }
    // Two more lines of text make the sheet taller.
    EXPECT_GT(content[1].bottom - content[1].top, content[0].bottom - content[0].top + 20);
}

TEST_F(ReconciliationSheetTest, OnlyOKWithAChoiceReconciles) {
    struct Row {
        const char* name;
        const char* choice; // the radio button clicked, or none
        UInt32 command;
        std::vector<ContextID> reconciled;
    };
    const Row rows[] = {
        {"OK with the second version", "Ann's handheld", kHICommandOK, {3}},
        {"OK with the last version", "Phone", kHICommandOK, {9}},
        {"OK without a choice", nullptr, kHICommandOK, {}},
        {"Cancel after a choice", "Phone", kHICommandCancel, {}},
    };
    for (const Row& row : rows) {
        RecordingTarget target;
        WindowRef sheet = Open(target)->GetWindowRef();
        if (row.choice) {
            HIViewRef button = CarbonDriver::FindViewByTitle(sheet, row.choice);
            ASSERT_NE(button, nullptr) << row.name;
            mDriver.Click(button, CGPointMake(5, 5));
        }
        Press(sheet, row.command);
        EXPECT_EQ(target.mReconciled, row.reconciled) << row.name;
        EXPECT_EQ(ShownSheet(mParent->GetWindowRef()), nullptr) << row.name;
    }
}

TEST_F(ReconciliationSheetTest, AListThatGoesCancelsItsSheet) {
    auto target = std::make_unique<RecordingTarget>();
    Open(*target);
    target.reset();
    EXPECT_EQ(ShownSheet(mParent->GetWindowRef()), nullptr);
    // The parent still closes cleanly afterwards (TearDown), with no sheet
    // left to answer.
}

TEST_F(ReconciliationSheetTest, TheParentClosingCancelsTheSheet) {
    RecordingTarget target;
    ReconciliationSheet* sheet = Open(target);
    mDriver.Click(CarbonDriver::FindViewByTitle(sheet->GetWindowRef(), "Phone"), CGPointMake(5, 5));
    ParentWindow* parent = mParent;
    mParent = new ParentWindow; // TearDown closes this one instead
    parent->Close();
    EXPECT_TRUE(target.mReconciled.empty());
    // The target going later finds no sheet to cancel.
}

} // namespace
