// A main window over a document, shown as the application shows one, for
// the tests of its layout, saved state and commands.
#pragma once

#include "Engine/ByteIOStream.h"
#include "Engine/VectorOutputStream.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Support/CarbonDriver.h"
#include "planner/support/ProcessFolders.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class MerrowWindowFixture : public ::testing::Test {
protected:
    ~MerrowWindowFixture() override { CloseWindow(); }

    // A window over a new document: the sample one, or an empty one.
    Vantrell::Merrow::Interface::MerrowWindow& Open(bool sample = true) {
        Carbon::EnsureGuiApplication();
        return Open(new MerrowDocument(sample));
    }

    Vantrell::Merrow::Interface::MerrowWindow& Open(MerrowDocument* document) {
        CloseWindow();
        mDocument = document;
        mWindow = new Vantrell::Merrow::Interface::MerrowWindow(mDocument, false);
        return *mWindow;
    }

    // Cascaded, as a new document's window; a window opened from its file
    // keeps its place (method 0).
    void Show(UInt32 method = kWindowCascadeOnMainScreen) {
        mWindow->InitialDisplay(method, true);
        SelectWindow(mWindow->GetWindowRef());
        mDriver.Pump();
    }

    void CloseWindow() {
        if (mWindow != nullptr) {
            mWindow->Close();
            mWindow = nullptr;
            mDriver.Pump();
        }
    }

    // The window's saved state, as the document writes it.
    std::vector<unsigned char> SavedState() {
        VectorOutputStream stream;
        mWindow->GetUIState().Write(stream);
        return stream.GetData();
    }

    void ReadState(const std::vector<unsigned char>& state) {
        ByteInputStream stream(state.data(), static_cast<std::uint32_t>(state.size()));
        mWindow->GetUIState().Read(stream);
    }

    Rect Frame() {
        Rect frame{};
        GetWindowBounds(mWindow->GetWindowRef(), kWindowStructureRgn, &frame);
        return frame;
    }

    CarbonDriver mDriver;
    MerrowDocument* mDocument = nullptr;
    Vantrell::Merrow::Interface::MerrowWindow* mWindow = nullptr;
};
