// The document's sheets on the sample document: each built, sized, filled
// in, shown and answered with Cancel; the font menu built from 2,000
// faces; and a Find that matches nothing in the generated 10,000-task
// document, through the sheet and by the engine's search alone (the
// difference is the sheet's own share).
#include "GeneratedDocument.h"

#include "Engine/FindAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PostponeAction.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/Sheets/AlarmSettingsSheet.h"
#include "Mac/Interface/Sheets/FindSheet.h"
#include "Mac/Interface/Sheets/FindString.h"
#include "Mac/Interface/Sheets/FontDialog.h"
#include "Mac/Interface/Sheets/PostponeSheet.h"
#include "Mac/Interface/Sheets/PreferencesSheet.h"
#include "Mac/Interface/Sheets/PurgeSheet.h"
#include "Mac/Interface/Sheets/ToplevelColorSheet.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::AlarmSettingsSheet;
using Vantrell::Merrow::Interface::FindSheet;
using Vantrell::Merrow::Interface::FindString;
using Vantrell::Merrow::Interface::FontDialog;
using Vantrell::Merrow::Interface::PostponeSheet;
using Vantrell::Merrow::Interface::PreferencesSheet;
using Vantrell::Merrow::Interface::PurgeSheet;
using Vantrell::Merrow::Interface::ToplevelColorSheet;

namespace {

using MacFramework::String;

constexpr HICommand kCancel{0, kHICommandCancel, {}};

// A document in a shown test main window.
class WindowOn {
public:
    // Takes a function instead of a finished document, so that the document is made only after the
    // GUI application is up.
    explicit WindowOn(const std::function<MerrowDocument*()>& make) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Qt reads the platform variable when the application is created, so it has to be set
        // before this call. The final 0 in setenv keeps a value that was already set from outside.
        Carbon::EnsureGuiApplication();
        mDocument = make();
        mWindow = new TestSupport::TestMainWindow(mDocument);
        // A Rect lists top, left, bottom, right, so the content is 700 wide and 500 high.
        const Rect bounds{60, 60, 560, 760};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
    }
    ~WindowOn() { mWindow->Close(); }
    // A copy would close the same window a second time.
    WindowOn(const WindowOn&) = delete;
    WindowOn& operator=(const WindowOn&) = delete;

    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
};

// Builds a sheet over the window, shows it and answers it with Cancel.
using OpenSheet = std::function<MacFramework::Window*(WindowOn&)>;

// One window on one document serves all passes, and only the sheet is new each time. The time
// covers everything open does as well as the Cancel, and open must return a sheet that is ready to
// take the command.
void RunSheet(benchmark::State& state, const OpenSheet& open) {
    WindowOn on([] { return new MerrowDocument(true); });
    for (auto _ : state) {
        MacFramework::Window* sheet = open(on);
        sheet->ProcessCommand(kCancel, 0);
    }
}

void BM_PreferencesSheet(benchmark::State& state) {
    RunSheet(state, [](WindowOn& on) {
        auto* sheet = new PreferencesSheet(*on.mDocument);
        sheet->ShowSheet(*on.mWindow);
        return sheet;
    });
}
BENCHMARK(BM_PreferencesSheet)->Unit(benchmark::kMillisecond);

void BM_PurgeSheet(benchmark::State& state) {
    // There is no ShowSheet call here, because the constructor is given the window itself; the
    // postpone sheet works the same way.
    RunSheet(state, [](WindowOn& on) { return new PurgeSheet(*on.mWindow, *on.mDocument); });
}
BENCHMARK(BM_PurgeSheet)->Unit(benchmark::kMillisecond);

void BM_FontDialog(benchmark::State& state) {
    RunSheet(state, [](WindowOn& on) {
        auto* sheet = new FontDialog(*on.mDocument);
        sheet->ShowSheet(*on.mWindow);
        return sheet;
    });
}
BENCHMARK(BM_FontDialog)->Unit(benchmark::kMillisecond);

void BM_SectionColorSheet(benchmark::State& state) {
    RunSheet(state, [](WindowOn& on) {
        // Takes the first section, so the sample document needs at least one.
        auto* sheet =
            new ToplevelColorSheet(*on.mDocument, on.mDocument->FindExistingToplevelWishByIndex(0));
        sheet->ShowSheet(*on.mWindow);
        return sheet;
    });
}
BENCHMARK(BM_SectionColorSheet)->Unit(benchmark::kMillisecond);

void BM_ReminderSettingsSheet(benchmark::State& state) {
    RunSheet(state, [](WindowOn& on) {
        auto* sheet = new AlarmSettingsSheet(*on.mDocument);
        sheet->ShowSheet(*on.mWindow);
        return sheet;
    });
}
BENCHMARK(BM_ReminderSettingsSheet)->Unit(benchmark::kMillisecond);

void BM_PostponeSheet(benchmark::State& state) {
    RunSheet(state, [](WindowOn& on) {
        Wish task;
        // Stops at the first task that can be postponed, and relies on the sample document having
        // one. The walk is repeated on every pass, so it is part of the measured time.
        for (Wish wish = on.mDocument->FindFirstWish(); wish && !task; ++wish) {
            if (PostponeAction::CanPostpone(wish)) {
                task = wish;
            }
        }
        return new PostponeSheet(*on.mWindow, task, on.mDocument->GetActionQueue());
    });
}
BENCHMARK(BM_PostponeSheet)->Unit(benchmark::kMillisecond);

// The find sheet is the window's own and only hides: built once per run,
// as the main window does, then shown and answered.
void BM_FindSheet(benchmark::State& state) {
    WindowOn on([] { return new MerrowDocument(true); });
    FindString findString;
    findString.Set(String::Constant("laundry"));
    for (auto _ : state) {
        // Construction lies inside the loop and is measured with the rest. Cancel only hides this
        // sheet, so Close has to follow before the next one is made.
        auto* sheet = new FindSheet(*on.mDocument, findString);
        sheet->ShowSheet(*on.mWindow);
        sheet->ProcessCommand(kCancel, 0);
        sheet->Close();
    }
}
BENCHMARK(BM_FindSheet)->Unit(benchmark::kMillisecond);

// 500 families of four styles each, in no order, some differing only in
// case.
std::vector<FontDialog::Face> ManyFaces() {
    std::vector<FontDialog::Face> faces;
    const char* styles[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    for (int family = 0; family < 500; ++family) {
        // 7919 and 500 have no common factor, so each number from 0 to 499 comes up exactly once,
        // out of order: family 1 becomes 419 and family 2 becomes 338.
        const int shuffled = (family * 7919) % 500;
        // Multiples of 3 get the lower-case spelling, so "font family 3" sorts next to "Font
        // Family 4" only if case is ignored.
        const std::string name =
            (shuffled % 3 == 0 ? "font family " : "Font Family ") + std::to_string(shuffled);
        for (const char* style : styles) {
            // The size is read before the face is added, so the ids run from 1 to 2000 and 0 is
            // not used.
            faces.push_back({String::UTF8(name), String::UTF8(style),
                             static_cast<ATSUFontID>(faces.size() + 1)});
        }
    }
    return faces;
}

void BM_FontMenuOf2000Faces(benchmark::State& state) {
    const std::vector<FontDialog::Face> faces = ManyFaces();
    for (auto _ : state) {
        // The faces are made once outside the loop, so the time covers collecting them, building
        // the menu and releasing it. Without the release every pass would leave a menu behind.
        MenuRef menu = FontDialog::BuildMenu(FontDialog::CollectFaces(faces));
        ReleaseMenu(menu);
    }
}
BENCHMARK(BM_FontMenuOf2000Faces)->Unit(benchmark::kMillisecond);

// Handed to WindowOn as its maker by both searches below, so that they run over documents of the
// same size.
MerrowDocument* Generated() {
    auto* document = new MerrowDocument(false);
    GenerateDocument(*document, 10000);
    return document;
}

// Both searches use this one text, because their times can be compared only if they look for the
// same thing.
const String& Nowhere() {
    static const String text = String::Constant("no task is named this");
    return text;
}

void BM_FindNothingThroughTheSheet(benchmark::State& state) {
    WindowOn on(Generated);
    FindString findString;
    findString.Set(Nowhere());
    // Built once before the loop, unlike in BM_FindSheet, so the time holds only the showing, the
    // OK command and the search it starts. The sheet is shown again on each pass and closed at the
    // end.
    auto* sheet = new FindSheet(*on.mDocument, findString);
    for (auto _ : state) {
        sheet->ShowSheet(*on.mWindow);
        sheet->ProcessCommand(HICommand{0, kHICommandOK, {}}, 0);
    }
    sheet->Close();
}
BENCHMARK(BM_FindNothingThroughTheSheet)->Unit(benchmark::kMillisecond);

void BM_FindNothingInTheEngine(benchmark::State& state) {
    // The search itself needs no window, but with one open the document is in the same state as in
    // the run through the sheet.
    WindowOn on(Generated);
    for (auto _ : state) {
        // A search without a match ends in an exception, which is the expected result here.
        // Throwing and catching it is part of the measured time.
        try {
            FindAction(*on.mDocument, Nowhere(), false).Do();
        } catch (...) {
            // not found
        }
    }
}
BENCHMARK(BM_FindNothingInTheEngine)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so this file has to be linked into a program of its own, apart from other files
// that do the same.
BENCHMARK_MAIN();
