// Printing a long document to PDF through the framework's print dialog:
// 100 pages of 50 text lines each, with the title and footers, written to a
// new file of a scratch folder each time (a file that exists already would
// stop the print at the question whether to replace it).
#include "Interface/Documents/Document.h"
#include "Interface/Documents/Paginator.h"
#include "Interface/Documents/PrintDialog.h"
#include "Interface/Documents/Printable.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/FileType.h"
#include "Platform/String.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Printing.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

using namespace MacFramework;

namespace {

constexpr std::uint32_t kPages = 100;
constexpr int kLinesPerPage = 50;

// The least a Document needs in order to be printed: it always reports itself unmodified, and
// saving or bringing it to the front does nothing.
class BenchmarkDocument : public Document {
public:
    std::uint32_t GetAppleEventObjectClass() const override { return 'docu'; }
    bool IsModified() override { return false; }
    const VantPlatform::FileType& GetDefaultFileType() const override {
        return VantPlatform::FileType::MerrowDocument();
    }
    void SaveInto(const VantPlatform::FileSpecification&) override {}
    void BringToFront() override {}
};

class LinesPaginator : public Paginator {
public:
    using Paginator::Paginator;

    // Counts the page before looking at draw, so a pass that only counts pages moves on just as a
    // drawing pass does. Calls 1 to 100 return true, and the next one returns false without
    // changing mPage, so it stays at the end until Reset.
    bool PrintNextPage(CGContextRef context, const PMRect& rect, bool draw) override {
        if (mPage >= kPages) {
            return false;
        }
        ++mPage;
        if (draw) {
            double height = (rect.bottom - rect.top) / kLinesPerPage;
            for (int line = 0; line < kLinesPerPage; ++line) {
                std::string text = "Page " + std::to_string(mPage) + ", task " +
                                   std::to_string(line + 1) + ": call the plumber about the sink";
                Printable::GetSystemStyle().DrawTextBox(
                    String::UTF8(text).Get(),
                    CGRectMake(rect.left, rect.top + line * height, rect.right - rect.left, height),
                    context, 0);
            }
        }
        return true;
    }
    void Reset() override { mPage = 0; }

private:
    std::uint32_t mPage = 0;
};

class LongPrintable : public Printable {
public:
    explicit LongPrintable(Document& document)
        : Printable(document, nullptr) {}
    Paginator* CreatePaginator(PrintDialog& dialog) override { return new LinesPaginator(dialog); }
};

// Global because the responder is a plain function that ignores its context pointer. It must be
// set before each DoPrint.
std::string gPath;

// Accepts the modal print dialog at once, printing to gPath, a file that
// does not exist yet.
bool AcceptPrintDialog(void*, WindowRef dialog) {
    Carbon::PrintDialogAnswer answer;
    answer.path = gPath;
    Carbon::FillPrintDialog(dialog, answer);
    HICommand command{};
    command.attributes = kHICommandFromControl;
    command.commandID = kHICommandOK;
    EventRef press = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, kEventAttributeUserEvent,
                &press);
    SetEventParameter(press, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    EventTargetRef target = GetWindowEventTarget(dialog);
    SetEventParameter(press, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
    // The command is queued, not sent, so this function returns before the dialog handles it. The
    // target parameter set above directs the queued event to this dialog's window.
    PostEventToQueue(GetMainEventQueue(), press, kEventPriorityStandard);
    // The queue keeps its own reference, so only the one from CreateEvent is given up here.
    ReleaseEvent(press);
    return true;
}

void BM_Print100PagesToPdf(benchmark::State& state) {
    Carbon::EnsureGuiApplication();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "merrow-print-benchmark-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so the folder path may be built from
    // pattern only after this call. A failure returns before the responder or the document exists,
    // leaving nothing to undo.
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path folder(pattern);
    Carbon::SetPrintDialogResponder(AcceptPrintDialog, nullptr);
    auto* document = new BenchmarkDocument;
    {
        // The inner block ends the printable, which was given a reference to the document, before
        // the document is closed.
        LongPrintable printable(*document);
        int printed = 0;
        for (auto _ : state) {
            gPath = (folder / ("print-" + std::to_string(++printed) + ".pdf")).string();
            printable.DoPrint(String::UTF8("Everything to Do"));
            // Checking and removing the file stay outside the measured time.
            state.PauseTiming();
            std::error_code error;
            const auto bytes = std::filesystem::file_size(gPath, error);
            if (error) {
                state.SkipWithError("the print wrote no file");
                // SkipWithError does not leave the loop body by itself. Breaking, not returning,
                // still lets the cleanup below run.
                break;
            }
            state.counters["bytes"] = static_cast<double>(bytes);
            std::filesystem::remove(gPath, error);
            state.ResumeTiming();
        }
    }
    Carbon::SetPrintDialogResponder(nullptr, nullptr);
    document->Close();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_Print100PagesToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The last argument, 0, keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
