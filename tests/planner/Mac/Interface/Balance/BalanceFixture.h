// A shown test main window on a document, with the pinned clock the actual
// credits are computed at, for the tests of the balance views; the files a
// test drops or points to are copied into a scratch folder of its own.
#pragma once

#include "Engine/Context.h"
#include "Engine/FixedClock.h"
#include "Engine/SampleData.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/DualChannel.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

class BalanceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Carbon::EnsureGuiApplication();
        mFolder = std::filesystem::temp_directory_path() /
                  ("merrow-balance-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        mDocument = new MerrowDocument(false);
        FillDocument(*mDocument);
        mWindow = new TestSupport::TestMainWindow(mDocument, &mGone);
        Rect bounds{100, 100, 560, 620};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
        mDriver.Pump();
    }
    void TearDown() override {
        if (!mGone) {
            mWindow->Close();
        }
        mDriver.Pump();
        std::filesystem::remove_all(mFolder);
    }
    virtual void FillDocument(Context& context) { Vantrell::Merrow::CreateSampleData(context); }

    // Lays the window's views out at the content size.
    void LayOut(short width = 520, short height = 460) {
        mWindow->GetRootControl().SetHorizontalFrame(0, width);
        mWindow->GetRootControl().SetVerticalFrame(0, height);
        mDriver.Pump();
    }

    Context& DataSet() { return mDocument->GetDataSet(); }
    Wish Section(int index) { return DataSet().FindExistingToplevelWishByIndex(index); }
    std::string UndoName() {
        MacFramework::String name;
        return DataSet().GetActionQueue().CurrentUndoActionName(name) ? name.to_utf8() : "";
    }
    std::uint32_t Serial() { return DataSet().GetActionQueue().GetCurrentSerialNumber(); }

    // A copy of a file of the tests' data in the scratch folder.
    std::filesystem::path DataFile(const char* name, const char* as = nullptr) {
        const std::filesystem::path copy = mFolder / (as != nullptr ? as : name);
        std::filesystem::copy_file(std::filesystem::path(MERROW_BALANCE_TEST_DATA) / name, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    static FSRef RefOf(const std::filesystem::path& path) {
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr)
            << path;
        return ref;
    }
    // Gives the section a picture, without an undo step.
    void SetPicture(const Wish& section, const std::filesystem::path& path) {
        section->SetGraphicAlias(VantPlatform::FileSystemAlias(RefOf(path)));
    }

    FixedClock mClock{Time(221000000)};
    CarbonDriver mDriver;
    std::filesystem::path mFolder;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    bool mGone = false;
};
