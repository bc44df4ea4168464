// Printing to real PDF files, read back with poppler's pdfinfo and
// pdftotext: page ranges and footers, paper sizes, the title's room on the
// first page, zero pages, cancelling, failures, the page-setup dialog's
// effect on the document, and a window closed while a print sheet shows.
#include "Engine/ByteIOStream.h"
#include "Engine/VectorOutputStream.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/UserPane.h"
#include "Interface/Documents/Document.h"
#include "Interface/Documents/PageFormat.h"
#include "Interface/Documents/PageFormatStreaming.h"
#include "Interface/Documents/PageSetupDialog.h"
#include "Interface/Documents/Paginator.h"
#include "Interface/Documents/PrintDialog.h"
#include "Interface/Documents/PrintSession.h"
#include "Interface/Documents/Printable.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/Window.h"
#include "Platform/FileType.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/PopplerTools.h"
#include "Support/ScratchFolder.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Printing.h>
#include <CoreFoundation/CFLocale.h>
#include <CoreServices/MacMemory.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace MacFramework;
namespace fs = std::filesystem;

namespace {

// A document that counts the checks of its modification state.
class PrintTestDocument : public Document {
public:
    // The document is reduced to fixed answers and empty actions, so what a test sees of it is its
    // count of modification checks.
    std::uint32_t GetAppleEventObjectClass() const override { return 'docu'; }
    bool IsModified() override { return false; }
    const VantPlatform::FileType& GetDefaultFileType() const override {
        return VantPlatform::FileType::MerrowDocument();
    }
    void SaveInto(const VantPlatform::FileSpecification&) override {}
    void BringToFront() override {}
    void CheckDocumentModificationState() override { ++mChecks; }

    // Stays at 0 until something asks the document to look at its state again. The page-setup
    // tests read it to tell an accepted dialog from a cancelled one.
    int mChecks = 0;
};

// Pages of text lines. With a line count, each page takes as many of the
// lines as fit its rectangle, so the number of pages follows the rectangles;
// else every page holds "Body n" and a few lines.
class LinesPaginator : public Paginator {
public:
    // A positive line count selects line mode, where the page count is ignored. With zero lines
    // the page count alone decides.
    LinesPaginator(PrintDialog& dialog, std::uint32_t pages, int lines)
        : Paginator(dialog)
        , mPages(pages)
        , mLines(lines) {}

    // The title test divides the main rectangle by this same height to predict how many lines fit,
    // so both must use one value.
    static constexpr double kLineHeight = 14;

    // Returns false once nothing is left and true for each page taken. The position moves on in
    // the same way whether or not the page is drawn, so a counting or skipping pass breaks the
    // pages exactly where a drawing pass does. The rectangle matters even without drawing, because
    // in line mode it decides how many lines the page uses up.
    bool PrintNextPage(CGContextRef context, const PMRect& rect, bool draw) override {
        if (mLines > 0) {
            if (mNextLine >= mLines) {
                return false;
            }
            // The quotient is cut to whole lines: a height of 100 gives 100 / 14 = 7 lines. At
            // least one line is taken even from a rectangle lower than a line, or the position
            // would stand still and a caller looping until false would never finish.
            int fit = std::max(1, static_cast<int>((rect.bottom - rect.top) / kLineHeight));
            for (int i = 0; i < fit && mNextLine < mLines; ++i, ++mNextLine) {
                if (draw) {
                    char text[32];
                    std::snprintf(text, sizeof text, "Line %03d", mNextLine + 1);
                    Draw(context, text, rect.left, rect.top + i * kLineHeight, rect.right);
                }
            }
            return true;
        }
        if (mPage >= mPages) {
            return false;
        }
        ++mPage;
        if (draw) {
            Draw(context, "Body " + std::to_string(mPage), rect.left, rect.top, rect.right);
        }
        return true;
    }
    // Both positions go back to the start, whichever mode is in use, so that another pass yields
    // the same pages again.
    void Reset() override {
        mPage = 0;
        mNextLine = 0;
    }

private:
    static void Draw(CGContextRef context, const std::string& text, double left, double top,
                     double right) {
        Printable::GetSystemStyle().DrawTextBox(
            String::UTF8(text).Get(), CGRectMake(left, top, right - left, kLineHeight), context, 0);
    }

    std::uint32_t mPages;
    int mLines;
    std::uint32_t mPage = 0;
    int mNextLine = 0;
};

// A printable view: a user pane in the window that prints its pages.
class PrintableView : public UserPane, public Printable {
public:
    PrintableView(Control& parent, Document& document, WindowRef window)
        : UserPane(parent, 0)
        , Printable(document, window) {}

    // The call is counted before the kind is chosen, so the default paginator counts too. The
    // settings are read here, which means a test must set them before it prints.
    Paginator* CreatePaginator(PrintDialog& dialog) override {
        ++mPaginators;
        if (mDefault) {
            return Printable::CreatePaginator(dialog);
        }
        return new LinesPaginator(dialog, mPages, mLines);
    }
    // One margin for all four sides. A large enough value makes opposite margins cross, which the
    // rectangle test uses on purpose.
    void SetMargins(double margin) {
        mTopMargin = mLeftMargin = mBottomMargin = mRightMargin = margin;
    }

    bool mDefault = false;
    std::uint32_t mPages = 5;
    int mLines = 0;
    // How often a paginator was asked for. A count of 1 after a cancelled or empty job shows that
    // the pages were counted but no second paginator was made to print them.
    int mPaginators = 0;
};

class PrintWindow : public Window {
public:
    // The title doubles as the job name: the tests look for it as the PDF's title, in the text of
    // the pages and as the default file name.
    PrintWindow()
        : Window(kDocumentWindowClass, kWindowStandardDocumentAttributes, &kContent) {
        SetWindowTitleWithCFString(GetWindowRef(), CFSTR("Weekly Plan"));
    }
    // The window owns its view. As a member of the derived class it is destroyed before the Window
    // base, so the view goes while the base part of the window still exists. A test may also reset
    // it early to take the view away under an open sheet.
    std::unique_ptr<PrintableView> mView;

private:
    // A Rect lists top, left, bottom, right, so the content is 400 high and 600 wide.
    static constexpr Rect kContent{100, 100, 500, 700};
};

class PrintingTest : public ScratchFolder {
protected:
    // The order matters: the folders and the environment come first, so that the Documents folder
    // resolves inside the scratch folder, then the window, and last the view, which needs the
    // window's root control and its reference.
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        fs::create_directories(PathOf("home/Documents"));
        mHome.emplace("HOME", PathOf("home").c_str());
        mConfig.emplace("XDG_CONFIG_HOME", PathOf("config").c_str());
        CFLocaleSetCurrentIdentifier("en_US");
        // Files to be opened are only recorded, so no viewer starts during a test. The lambda
        // needs no capture because the list is static.
        Carbon::SetPrintedFileOpener([](const std::string& path) { sOpened.push_back(path); });
        // The list outlives a single fixture, so entries from an earlier test in the same process
        // have to go.
        sOpened.clear();
        mDocument = new PrintTestDocument;
        mWindow = new PrintWindow;
        mWindow->mView =
            std::make_unique<PrintableView>(mWindow->GetRootControl(), *mDocument, Ref());
        ShowWindow(Ref());
        mDriver.Pump();
    }
    // The window closes before the document because its view was built with a reference to that
    // document. The environment is put back before the scratch folder it points into is torn down.
    void TearDown() override {
        // Null means that the test has closed the window itself.
        if (mWindow != nullptr) {
            mWindow->Close();
        }
        mDocument->Close();
        CFLocaleSetCurrentIdentifier(nullptr);
        mConfig.reset();
        mHome.reset();
        ScratchFolder::TearDown();
    }

    WindowRef Ref() const { return mWindow->GetWindowRef(); }
    // Valid only while both the window and its view exist. Tests that close the window or reset
    // the view must not call this afterwards.
    PrintableView& View() const { return *mWindow->mView; }
    // Where the job "Weekly Plan" writes by default.
    fs::path DefaultPdf() const { return PathOf("home/Documents/Weekly Plan.pdf"); }

    // Prints through the print sheet, answered as given; the PDF's path.
    fs::path Print(Carbon::PrintDialogAnswer answer, const String& title = String()) {
        // The sheet has to be up before it can be answered, hence the pump between the two, and a
        // second pump after the answer for whatever is still pending.
        View().DoPrint(title);
        mDriver.Pump();
        // Without a path of its own the job goes to out.pdf in the scratch folder. Tests of the
        // default destination therefore answer the dialog themselves instead of using this helper.
        if (answer.path.empty()) {
            answer.path = PathOf("out.pdf").string();
        }
        // An expectation rather than an assertion, since a fatal assertion can only be used in a
        // function that returns void.
        EXPECT_TRUE(mDriver.AnswerPrintDialog(Ref(), answer));
        mDriver.Pump();
        // This is the path as typed. For a bare file name it is not where the file ends up.
        return answer.path;
    }
    // Passing false for accept cancels the dialog although a paper and an orientation were chosen,
    // which shows that the choice alone changes nothing.
    void PageSetup(Carbon::PaperKind paper, PMOrientation orientation, bool accept = true) {
        View().DoPageSetup();
        mDriver.Pump();
        Carbon::PrintDialogAnswer answer;
        answer.accept = accept;
        answer.paper = paper;
        answer.orientation = orientation;
        EXPECT_TRUE(mDriver.AnswerPrintDialog(Ref(), answer));
        mDriver.Pump();
    }

    // The box option is what makes pdfinfo list the MediaBox. Error output is merged in, so a PDF
    // that cannot be read explains itself in the failure message. The quotes are needed for names
    // with spaces, such as "Weekly Plan.pdf".
    static std::string Info(const fs::path& pdf) {
        return CommandOutput("pdfinfo -box '" + pdf.string() + "' 2>&1");
    }
    // Pages count from 1 within the file, and 0 means the whole file. Page 2 becomes "-f 2 -l 2",
    // first and last being the same. The lone dash sends the text to standard output.
    static std::string Text(const fs::path& pdf, int page = 0) {
        std::string range =
            page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
        return CommandOutput("pdftotext -layout" + range + " '" + pdf.string() + "' - 2>&1");
    }

    static inline std::vector<std::string> sOpened;
    // Optional, so that SetUp can start each override once the scratch folder is ready and
    // TearDown can end it before that folder goes.
    std::optional<ScopedEnvironment> mHome;
    std::optional<ScopedEnvironment> mConfig;
    CarbonDriver mDriver;
    PrintTestDocument* mDocument = nullptr;
    PrintWindow* mWindow = nullptr;
};

// ---- The page range ----

struct RangeCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the suite.
    const char* name;
    // The bounds are text, as typed into the dialog's fields, so values outside the document's
    // range can be given as well.
    const char* first;
    const char* last;
    // Per printed page: its body and its footer.
    std::vector<std::pair<std::string, std::string>> pages;
};

class PrintRangeTest : public PrintingTest, public testing::WithParamInterface<RangeCase> {};

// The position in the file and the page number differ: for pages 2 to 3 the first page of the file
// holds "Body 2". The footer's total is the last page printed and not the number of pages in the
// file, hence "Page 2/3" there.
TEST_P(PrintRangeTest, PrintsTheChosenPagesWithTheirFooters) {
    const RangeCase& c = GetParam();
    Carbon::PrintDialogAnswer answer;
    answer.firstPage = c.first;
    answer.lastPage = c.last;
    fs::path pdf = Print(answer);
    std::string info = Info(pdf);
    EXPECT_EQ(PdfInfoField(info, "Pages"), std::to_string(c.pages.size())) << info;
    EXPECT_EQ(PdfInfoField(info, "Title"), "Weekly Plan");
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        std::string text = Text(pdf, static_cast<int>(i + 1));
        EXPECT_NE(text.find(c.pages[i].first), std::string::npos) << text;
        EXPECT_NE(text.find(c.pages[i].second), std::string::npos) << text;
        EXPECT_NE(text.find("Weekly Plan"), std::string::npos) << text;
    }
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
}

// The view has five pages here. A first page of 0 is raised to 1, and a last page of 9 is lowered
// to 5, so a range of 4 to 9 prints two pages whose footers end in "/5".
INSTANTIATE_TEST_SUITE_P(
    Ranges, PrintRangeTest,
    testing::Values(
        RangeCase{"TwoToThreeOfFive", "2", "3", {{"Body 2", "Page 2/3"}, {"Body 3", "Page 3/3"}}},
        RangeCase{"FirstBelowOneIsOne", "0", "2", {{"Body 1", "Page 1/2"}, {"Body 2", "Page 2/2"}}},
        RangeCase{"LastPastTheCountIsLowered",
                  "4",
                  "9",
                  {{"Body 4", "Page 4/5"}, {"Body 5", "Page 5/5"}}}),
    [](const testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// ---- Paper ----

struct PaperCase {
    const char* name;
    const char* locale;
    // Chosen in page setup; none keeps the locale's default.
    std::optional<std::pair<Carbon::PaperKind, PMOrientation>> setup;
    // In points, with the orientation already applied: a landscape Letter page is 792 wide and 612
    // high.
    double width;
    double height;
};

class PrintPaperTest : public PrintingTest, public testing::WithParamInterface<PaperCase> {};

TEST_P(PrintPaperTest, MediaBoxIsThePageFormatsPaper) {
    const PaperCase& c = GetParam();
    // Must come before the first page setup or print. The view was already built under en_US, yet
    // the German case expects A4, so the default paper has to be picked after this point.
    CFLocaleSetCurrentIdentifier(c.locale);
    if (c.setup) {
        PageSetup(c.setup->first, c.setup->second);
    }
    fs::path pdf = Print(Carbon::PrintDialogAnswer{});
    std::string box = PdfInfoField(Info(pdf), "MediaBox");
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    // All four corners must parse. A missing field or a tool error yields fewer numbers and stops
    // the test before it compares zeros.
    ASSERT_EQ(std::sscanf(box.c_str(), "%lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4) << box;
    // Half a point of tolerance admits sizes rounded to whole points, such as 595 by 842 for A4.
    EXPECT_NEAR(x1 - x0, c.width, 0.5);
    EXPECT_NEAR(y1 - y0, c.height, 0.5);
}

// Under en_US the default is Letter, so A4 in the third case can only come from page setup. The
// last case checks that the orientation swaps the sides.
INSTANTIATE_TEST_SUITE_P(
    Papers, PrintPaperTest,
    testing::Values(PaperCase{"UnitedStatesDefaultIsLetter", "en_US", std::nullopt, 612, 792},
                    PaperCase{"GermanDefaultIsA4", "de_DE", std::nullopt, 595.28, 841.89},
                    PaperCase{"A4ChosenInPageSetup", "en_US",
                              std::make_pair(Carbon::PaperKind::kA4, kPMPortrait), 595.28, 841.89},
                    PaperCase{"LetterLandscape", "fr_FR",
                              std::make_pair(Carbon::PaperKind::kLetter, kPMLandscape), 792, 612}),
    [](const testing::TestParamInfo<PaperCase>& info) { return info.param.name; });

// ---- What is printed ----

TEST_F(PrintingTest, DefaultPaginatorPrintsHelloWorldToTheDocumentsFolder) {
    View().mDefault = true;
    // Printed directly rather than through the helper, which would fill in a path; the empty one
    // leaves the default destination in force.
    View().DoPrint(String());
    mDriver.Pump();
    ASSERT_TRUE(mDriver.AnswerPrintDialog(Ref(), Carbon::PrintDialogAnswer{}));
    std::string info = Info(DefaultPdf());
    EXPECT_EQ(PdfInfoField(info, "Pages"), "1") << info;
    std::string text = Text(DefaultPdf());
    EXPECT_NE(text.find("Hello, World!"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1/1"), std::string::npos) << text;
    EXPECT_TRUE(sOpened.empty());
}

// The first line printed on the page.
std::string FirstLine(const std::string& text) {
    // "Line " and three digits make eight characters. Text without such a line gives an empty
    // string.
    std::size_t at = text.find("Line ");
    return at == std::string::npos ? std::string() : text.substr(at, 8);
}

TEST_F(PrintingTest, WithATitlePagesCountedAndPrintedAgree) {
    // Exactly three full pages of lines: page 1 loses room to the title, so
    // a fourth page is needed.
    View().GetPageFormat().Validate(PrintSession());
    PMRect main{};
    View().GetMainPrintRect(main);
    // Rounded down exactly as the paginator does it. If the rectangle were 700 high, 50 lines
    // would fit and the job would have 150 lines.
    int perPage = static_cast<int>((main.bottom - main.top) / LinesPaginator::kLineHeight);
    View().mLines = 3 * perPage;
    String title = String::UTF8("Tasks for the Week");
    fs::path pdf = Print(Carbon::PrintDialogAnswer{}, title);
    std::string text = Text(pdf);
    EXPECT_NE(text.find("Tasks for the Week"), std::string::npos);
    EXPECT_EQ(PdfInfoField(Info(pdf), "Pages"), "4");
    // The total in the footer and the number of pages in the file must agree. If the count ignored
    // the title's room, the total would be 3 and the last lines would be missing.
    EXPECT_NE(Text(pdf, 4).find("Page 4/4"), std::string::npos);
    // Every line once: none lost at a page's end, none repeated.
    for (int line = 1; line <= 3 * perPage; ++line) {
        char label[32];
        std::snprintf(label, sizeof label, "Line %03d", line);
        // A second search starting just after the first hit finds any repetition of the same
        // label.
        std::size_t first = text.find(label);
        ASSERT_NE(first, std::string::npos) << label;
        EXPECT_EQ(text.find(label, first + 1), std::string::npos) << label;
    }
    // Printing from page 2 skips what page 1 holds, no more and no less.
    Carbon::PrintDialogAnswer fromTwo;
    fromTwo.firstPage = "2";
    fromTwo.path = PathOf("from-two.pdf").string();
    fs::path partial = Print(fromTwo, title);
    EXPECT_EQ(FirstLine(Text(partial, 1)), FirstLine(Text(pdf, 2)));
    // Two empty strings would also be equal, so the comparison above needs a real line to mean
    // anything.
    EXPECT_NE(FirstLine(Text(pdf, 2)), "");
}

TEST_F(PrintingTest, ZeroPagesShowsNothingToPrintAndWritesNothing) {
    View().mPages = 0;
    View().DoPrint(String());
    mDriver.Pump();
    // The pages are counted before the print sheet is shown, so an empty job gets the message in
    // its place.
    EXPECT_EQ(Carbon::GetPrintDialogWindow(Ref()), nullptr);
    ASSERT_EQ(mDriver.GetShownSheets().size(), 1u);
    EXPECT_EQ(mDriver.GetShownSheets()[0].message, "Nothing to Print");
    EXPECT_EQ(mDriver.GetShownSheets()[0].explanation, "There are no pages to print.");
    EXPECT_TRUE(mDriver.AnswerSheet(Ref(), kAlertStdAlertOKButton));
    EXPECT_FALSE(fs::exists(DefaultPdf()));
    // The one paginator is the one that counted.
    EXPECT_EQ(View().mPaginators, 1);
}

TEST_F(PrintingTest, CancelShowsNoAlertAndWritesNothing) {
    Carbon::PrintDialogAnswer answer;
    answer.accept = false;
    fs::path pdf = Print(answer);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
    EXPECT_EQ(View().mPaginators, 1); // counted, never printed
    EXPECT_EQ(Carbon::GetPrintDialogWindow(Ref()), nullptr);
}

TEST_F(PrintingTest, OpenWhenDoneOpensTheWrittenFile) {
    Carbon::PrintDialogAnswer answer;
    answer.openWhenDone = true;
    // A name without a folder goes into the Documents folder.
    answer.path = "Typed Name.pdf";
    // The returned path is dropped because it is only the bare name; the file is looked for in the
    // Documents folder instead.
    Print(answer);
    fs::path pdf = PathOf("home/Documents/Typed Name.pdf");
    ASSERT_EQ(sOpened.size(), 1u);
    EXPECT_EQ(sOpened[0], pdf.string());
    EXPECT_TRUE(fs::exists(pdf));
}

TEST_F(PrintingTest, AFileThatCannotBeWrittenIsReported) {
    Carbon::PrintDialogAnswer answer;
    // SetUp creates no such folder, and printing is expected to report that rather than create it.
    answer.path = PathOf("missing/folder/out.pdf").string();
    Print(answer);
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message, "Printing Error");
    EXPECT_EQ(mDriver.GetShownAlerts()[0].description.explanation,
              "Merrow was unable to print because a folder it needs could not be found.");
    EXPECT_FALSE(fs::exists(answer.path));
}

// ---- Rectangles ----

TEST_F(PrintingTest, PrintRectangleKeepsTheMarginsOrFallsBackToTheImageableArea) {
    View().GetPageFormat().Validate(PrintSession());
    // Letter: the paper runs from -18 to 594 by -18 to 774 around the
    // imageable area; 54-point margins leave 36 to 540 by 36 to 720,
    // divided by the 0.8 scale.
    PMRect r = View().GetPrintRectangle();
    EXPECT_DOUBLE_EQ(r.left, 45);
    EXPECT_DOUBLE_EQ(r.top, 45);
    EXPECT_DOUBLE_EQ(r.right, 675);
    EXPECT_DOUBLE_EQ(r.bottom, 900);
    // Margins that meet in the middle leave the whole imageable area.
    View().SetMargins(400);
    // With margins of 400 the left edge would be -18 + 400 = 382 and the right edge 594 - 400 =
    // 194, and top and bottom cross as well at 382 and 374. The fallback is the 576 by 756
    // imageable area, which the 0.8 scale turns into 720 by 945.
    r = View().GetPrintRectangle();
    EXPECT_DOUBLE_EQ(r.left, 0);
    EXPECT_DOUBLE_EQ(r.top, 0);
    EXPECT_DOUBLE_EQ(r.right, 576 / 0.8);
    EXPECT_DOUBLE_EQ(r.bottom, 756 / 0.8);
    PMRect main{};
    PMRect footer{};
    View().GetMainPrintRect(main);
    View().GetFooterPrintRect(footer);
    // A gap of 36 units separates the body from the footer, and it holds in the fallback case too.
    EXPECT_DOUBLE_EQ(main.bottom, footer.top - 36);
    EXPECT_LT(footer.top, footer.bottom);
}

// ---- Page setup ----

TEST_F(PrintingTest, AnAcceptedPageSetupMarksTheViewAndTheDocument) {
    // The cancelled dialog has to come first: once one is accepted, the mark and the check count
    // would hide a wrong reaction to cancelling.
    PageSetup(Carbon::PaperKind::kA4, kPMLandscape, false);
    EXPECT_FALSE(View().IsModified());
    EXPECT_EQ(mDocument->mChecks, 0);
    PageSetup(Carbon::PaperKind::kA4, kPMLandscape);
    EXPECT_TRUE(View().IsModified());
    EXPECT_EQ(mDocument->mChecks, 1);
    PMOrientation orientation = 0;
    ASSERT_EQ(PMGetOrientation(View().GetPageFormat(), &orientation), noErr);
    EXPECT_EQ(orientation, kPMLandscape);
}

TEST_F(PrintingTest, WithoutAWindowPageSetupRunsModally) {
    // The view still has a parent control in the window, but with a null window reference there is
    // nothing to attach a sheet to.
    PrintableView windowless(mWindow->GetRootControl(), *mDocument, nullptr);
    Carbon::PrintDialogAnswer answer;
    answer.paper = Carbon::PaperKind::kLegal;
    // The answer is queued beforehand because the modal dialog runs inside the call below, which
    // leaves no chance to answer it from here.
    mDriver.AnswerNextPrintDialog(answer);
    windowless.DoPageSetup();
    EXPECT_TRUE(windowless.IsModified());
    PMRect paper{};
    ASSERT_EQ(PMGetAdjustedPaperRect(windowless.GetPageFormat(), &paper), noErr);
    // Legal paper is 14 inches high, and 14 * 72 = 1008 points.
    EXPECT_DOUBLE_EQ(paper.bottom - paper.top, 1008);
}

TEST_F(PrintingTest, ClosingTheWindowAnswersItsPrintSheetAsCancelled) {
    View().DoPrint(String());
    mDriver.Pump();
    // Makes sure that a sheet is really up; without one, closing the window would prove nothing.
    ASSERT_NE(Carbon::GetPrintDialogWindow(Ref()), nullptr);
    EXPECT_NE(Carbon::GetWindowSheet(Ref()), nullptr);
    mWindow->Close(); // the view goes with the window
    // Keeps TearDown from closing the window a second time.
    mWindow = nullptr;
    mDriver.Pump();
    EXPECT_FALSE(fs::exists(DefaultPdf()));
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
}

TEST_F(PrintingTest, AViewThatGoesWhileItsPageSetupSheetShowsCancelsIt) {
    View().DoPageSetup();
    mDriver.Pump();
    ASSERT_NE(Carbon::GetPrintDialogWindow(Ref()), nullptr);
    // Only the view goes. The window stays, so its reference can still be used to check that the
    // sheet has disappeared.
    mWindow->mView.reset();
    mDriver.Pump();
    EXPECT_EQ(Carbon::GetPrintDialogWindow(Ref()), nullptr);
    EXPECT_EQ(mDocument->mChecks, 0);
}

// ---- Where the PDF goes ----

TEST_F(PrintingTest, TheJobNameBecomesOneSafeFileNameInTheDocumentsFolder) {
    struct Case {
        const char* jobName;
        const char* fileName;
    };
    // Slashes turn into dashes and leading dots are dropped, so "../../etc/passwd" becomes
    // "..-..-etc-passwd" and then "-..-etc-passwd". With no separator left, the name cannot lead
    // out of the folder.
    const Case cases[] = {
        {"Weekly Plan", "Weekly Plan.pdf"},
        {"../../etc/passwd", "-..-etc-passwd.pdf"},
        {".hidden", "hidden.pdf"},
        {"", "Untitled.pdf"},
    };
    PrintSettings settings;
    for (const Case& c : cases) {
        ASSERT_EQ(PMSetJobNameCFString(settings, String::UTF8(c.jobName).Get()), noErr);
        EXPECT_EQ(Carbon::GetPrintDestinationPath(settings),
                  PathOf("home/Documents").string() + "/" + c.fileName)
            << c.jobName;
    }
}

// ---- Page formats as stored bytes ----

TEST(PageFormatRecordTest, FlattenedFormatsComeBackAndForeignOnesBecomeTheDefault) {
    // Fixes the default paper to Letter, on which the width of 612 at the end depends.
    CFLocaleSetCurrentIdentifier("en_US");
    PrintSession session;
    PageFormat format;
    format.Validate(session);
    ASSERT_EQ(PMSetOrientation(format, kPMLandscape, false), noErr);
    Handle flat = nullptr;
    ASSERT_EQ(PMFlattenPageFormat(format, &flat), noErr);
    ASSERT_EQ(GetHandleSize(flat), 16);
    PMPageFormat back = nullptr;
    ASSERT_EQ(PMUnflattenPageFormat(flat, &back), noErr);
    PMOrientation orientation = 0;
    PMGetOrientation(back, &orientation);
    EXPECT_EQ(orientation, kPMLandscape);
    // Unflattening handed out a new format, which the caller has to release.
    PMRelease(back);

    // A record from elsewhere: another magic, a cut-off record, an unknown
    // paper.
    for (int damage = 0; damage < 3; ++damage) {
        // HandToHand replaces the handle in the variable with one to a duplicate, so each round
        // damages its own copy and the flat record stays whole.
        Handle copy = flat;
        ASSERT_EQ(HandToHand(&copy), noErr);
        if (damage == 0) {
            (*copy)[0] = 'X';
        } else if (damage == 1) {
            SetHandleSize(copy, 12);
        } else {
            (*copy)[6] = 9;
        }
        PMPageFormat foreign = nullptr;
        EXPECT_EQ(PMUnflattenPageFormat(copy, &foreign), kPMInvalidPageFormat) << damage;
        EXPECT_EQ(foreign, nullptr);
        DisposeHandle(copy);
        // The document then holds no format, and validating gives the default.
        PageFormat stored;
        stored.Adopt(foreign);
        stored.Validate(session);
        PMRect paper{};
        ASSERT_EQ(PMGetAdjustedPaperRect(stored, &paper), noErr);
        // 612 is Letter in portrait. The flattened record was landscape, 792 wide, so this also
        // shows that nothing of the rejected record was kept.
        EXPECT_DOUBLE_EQ(paper.right - paper.left, 612);
    }
    DisposeHandle(flat);
    CFLocaleSetCurrentIdentifier(nullptr);
}

// ---- Page formats in the slot stream ----

TEST(PageFormatStreamTest, AFormatTravelsAsItsCountAndFlattenedBytesAndNoneAsZero) {
    CFLocaleSetCurrentIdentifier("en_US");
    PrintSession session;
    PageFormat format;
    format.Validate(session);
    ASSERT_EQ(PMSetOrientation(format, kPMLandscape, false), noErr);
    VectorOutputStream out;
    // The cast gives the null the format's type, so that it is written as a page format.
    out << static_cast<PMPageFormat>(format) << static_cast<PMPageFormat>(nullptr);
    const std::vector<unsigned char>& bytes = out.GetData();
    ASSERT_EQ(bytes.size(), 4u + 16u + 4u);
    // The count is four bytes with the highest first, so 16 is written as 0, 0, 0, 16.
    EXPECT_EQ((std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4)),
              (std::vector<unsigned char>{0, 0, 0, 16}));
    EXPECT_EQ((std::vector<unsigned char>(bytes.end() - 4, bytes.end())),
              (std::vector<unsigned char>{0, 0, 0, 0}));

    ByteInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    PMPageFormat back = nullptr;
    PMPageFormat none = format; // overwritten with null
    in >> back >> none;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(none, nullptr);
    PMOrientation orientation = 0;
    PMGetOrientation(back, &orientation);
    EXPECT_EQ(orientation, kPMLandscape);
    PMRelease(back);
    // Reading has to consume all 24 bytes: 4 + 16 for the format and 4 for the absent one.
    EXPECT_TRUE(in.EndOfFile());
    CFLocaleSetCurrentIdentifier(nullptr);
}

// A damaged count never decides what is read: one larger than what remains
// gives no format and skips the rest; bytes that do not unflatten give no
// format and are consumed.
TEST(PageFormatStreamTest, DamagedCountsAndBytesReadAsNoFormat) {
    CFLocaleSetCurrentIdentifier("en_US");
    PrintSession session;
    PageFormat format;
    format.Validate(session);
    Handle flat = nullptr;
    ASSERT_EQ(PMFlattenPageFormat(format, &flat), noErr);
    // The bytes are copied out because the handle is disposed of on the next step while the cases
    // go on using them.
    const std::vector<unsigned char> good(reinterpret_cast<unsigned char*>(*flat),
                                          reinterpret_cast<unsigned char*>(*flat) + 16);
    DisposeHandle(flat);
    // As long as a real record, so only the contents can cause the refusal.
    const std::vector<unsigned char> garbage(16, 0x5A);
    constexpr unsigned char kTrailer = 0xAB; // what follows the value in the slot

    struct Case {
        const char* name;
        std::uint32_t count;
        // A reference, so the vectors must outlive the cases.
        const std::vector<unsigned char>& body;
        bool readsAFormat;
        std::uint32_t markerAfter;
    };
    // A slot has 4 + 16 + 1 = 21 bytes, leaving 17 after the count. A count of 18 is one too many
    // and moves the marker to the end at 21. With all bits set, adding 4 in 32 bits would wrap
    // around to 3, so that case catches a bounds check made by such a sum.
    const Case cases[] = {
        {"zero count", 0, good, false, 4},         {"exact count", 16, good, true, 20},
        {"one past the end", 18, good, false, 21}, {"all ones", 0xFFFFFFFFU, good, false, 21},
        {"garbage bytes", 16, garbage, false, 20},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> slot;
        slot.reserve(4 + c.body.size() + 1);
        for (const int shift : {24, 16, 8, 0}) {
            slot.push_back(static_cast<unsigned char>(c.count >> shift));
        }
        slot.insert(slot.end(), c.body.begin(), c.body.end());
        // The extra byte makes the end of the value differ from the end of the slot: consuming 16
        // bytes stops at 20, skipping the rest at 21.
        slot.push_back(kTrailer);
        ByteInputStream in(slot.data(), static_cast<std::uint32_t>(slot.size()));
        PMPageFormat read = nullptr;
        ASSERT_NO_THROW(in >> read) << c.name;
        EXPECT_EQ(read != nullptr, c.readsAFormat) << c.name;
        EXPECT_EQ(in.GetMarker(), c.markerAfter) << c.name;
        // Only the exact count yields a format, and that one belongs to the test.
        if (read) {
            PMRelease(read);
        }
    }
    CFLocaleSetCurrentIdentifier(nullptr);
}

} // namespace
