// A shown test main window on a document holding the sample data (seven
// places with hours and inclusions), driven through the Carbon driver, for
// the tests of the place views.
#pragma once

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SampleData.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <string>

class PlacesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(false);
        CreateSampleData(*mDocument);
        mWindow = new TestSupport::TestMainWindow(mDocument, &mGone);
        Rect bounds{260, 100, 700, 600};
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
    }

    Context& DataSet() { return *mDocument; }
    Place PlaceNamed(const char* name) {
        return DataSet().FindPlace(MacFramework::String::UTF8(name));
    }
    PlaceID IDOf(const char* name) { return PlaceNamed(name).GetPlaceID(); }

    CarbonDriver mDriver;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    bool mGone = false;
};
