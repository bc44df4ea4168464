// A task list printed to real PDF files, read back with poppler: rows fill a
// page and the next row moves to a new one, a row taller than a page prints
// alone and printing ends, and the title and rows come out as text.
#include "WishListFixture.h"

#include "Platform/String.h"
#include "Support/PopplerTools.h"
#include "Support/ScratchFolder.h"

#include <Carbon/Printing.h>
#include <Carbon/TextWork.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using MacFramework::String;
using TestSupport::WishListFixture;

namespace {

class WishListPrintingTest : public ScratchFolder {
protected:
    // Prints the list with the title through the print sheet to a PDF in
    // the scratch folder; the PDF's path.
    std::filesystem::path Print(WishListFixture& f, const char* title = "") {
        f.mList->DoPrint(String::UTF8(title));
        f.mDriver.Pump();
        Carbon::PrintDialogAnswer answer;
        answer.path = PathOf("out.pdf").string();
        std::filesystem::remove(answer.path);
        EXPECT_TRUE(f.mDriver.AnswerPrintDialog(f.mWindow->GetWindowRef(), answer));
        f.mDriver.Pump();
        return answer.path;
    }
    // How many one-line rows a page without a title holds, once a job has
    // given the list its page format.
    int RowsPerPage() {
        WishListFixture f("A1");
        Print(f);
        PMRect page{};
        f.mList->GetPagePrintRect(2, page);
        return int(std::floor((page.bottom - page.top) / f.mList->GetRowHeight()));
    }
    static std::string Pages(const std::filesystem::path& pdf) {
        return PdfInfoField(CommandOutput("pdfinfo '" + pdf.string() + "' 2>&1"), "Pages");
    }
    static std::string Text(const std::filesystem::path& pdf, int page) {
        const std::string n = std::to_string(page);
        return CommandOutput("pdftotext -layout -f " + n + " -l " + n + " '" + pdf.string() +
                             "' - 2>&1");
    }
};

// The name of the i-th of many tasks: Taa, Tab...
std::string Nth(int i) {
    return std::string("T") + char('a' + i / 26) + char('a' + i % 26);
}

// One-line tasks, in order.
std::string Tasks(int count) {
    std::string outline;
    for (int i = 0; i < count; ++i) {
        outline += Nth(i) + "1 ";
    }
    return outline;
}

} // namespace

TEST_F(WishListPrintingTest, APageFullOfRowsIsOnePageAndOneMoreRowMakesTwo) {
    const int perPage = RowsPerPage();
    ASSERT_GT(perPage, 10);
    struct Case {
        int rows;
        const char* pages;
    };
    for (const Case c : {Case{perPage, "1"}, Case{perPage + 1, "2"}}) {
        SCOPED_TRACE(c.rows);
        WishListFixture f(Tasks(c.rows));
        const auto pdf = Print(f);
        EXPECT_EQ(Pages(pdf), c.pages);
        const std::string last = Nth(c.rows - 1);
        EXPECT_NE(Text(pdf, std::stoi(c.pages)).find(last), std::string::npos);
    }
}

TEST_F(WishListPrintingTest, ARowTallerThanAPagePrintsAloneAndPrintingEnds) {
    WishListFixture f("Before1 Long1 After1");
    std::string name;
    for (int i = 0; i < 400; ++i) {
        name += "line" + std::to_string(i) + "\n";
    }
    f["Long"]->SetName(String::UTF8(name));
    const auto pdf = Print(f, "Errands");
    ASSERT_EQ(Pages(pdf), "3");
    const std::string first = Text(pdf, 1);
    EXPECT_NE(first.find("Errands"), std::string::npos) << first;
    EXPECT_NE(first.find("Before"), std::string::npos) << first;
    EXPECT_EQ(first.find("line0"), std::string::npos) << "the tall row starts a page";
    const std::string second = Text(pdf, 2);
    EXPECT_NE(second.find("line0"), std::string::npos) << second;
    EXPECT_EQ(second.find("line399"), std::string::npos) << "cut at the page's bottom";
    EXPECT_NE(Text(pdf, 3).find("After"), std::string::npos);
}

// A name of 300,000 characters without a space fills its own page, cut at
// its bottom, and costs a page of lines.
TEST_F(WishListPrintingTest, AVeryLongNamePrintsAPageOfIt) {
    WishListFixture f("Before1 Long1 After1");
    std::string name;
    while (name.size() < 300'000) {
        name += "abcdefghijklmnopqrstuvwxyz";
    }
    f["Long"]->SetName(String::UTF8(name));
    Carbon::ResetTextWork();
    const auto pdf = Print(f);
    EXPECT_LE(Carbon::GetTextWork().longestPiece, 65'536u);
    ASSERT_EQ(Pages(pdf), "3");
    EXPECT_NE(Text(pdf, 2).find("abcdefghij"), std::string::npos);
    EXPECT_NE(Text(pdf, 3).find("After"), std::string::npos);
}

TEST_F(WishListPrintingTest, AnEmptyListPrintsNothing) {
    WishListFixture f("");
    f.mList->DoPrint(String());
    f.mDriver.Pump();
    Carbon::PrintDialogAnswer answer;
    answer.path = PathOf("out.pdf").string();
    f.mDriver.AnswerPrintDialog(f.mWindow->GetWindowRef(), answer);
    f.mDriver.Pump();
    EXPECT_FALSE(std::filesystem::exists(answer.path));
    ASSERT_EQ(f.mDriver.GetShownSheets().size(), 1u);
    EXPECT_EQ(f.mDriver.GetShownSheets().back().message, "Nothing to Print");
}
