// The font dialog: the menu it builds from a list of faces, a face picked
// in a family's submenu reaching the document font and its listeners, the
// face remembered for the document, and Cancel.
#include "Mac/Interface/Sheets/FontDialog.h"

#include "Interface/Text/TextFontStyle.h"
#include "Mac/Sources/MerrowDocumentMonitor.h"
#include "Platform/FileSpecification.h"
#include "planner/Mac/Interface/MainWindow/MerrowWindowFixture.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

#include <filesystem>
#include <fstream>

using Vantrell::Merrow::Interface::FontDialog;
using Vantrell::Merrow::Interface::MerrowWindow;

namespace {

using MacFramework::String;

// CopyMenuItemTextAsCFString hands back a string the caller owns; AlreadyRetained takes over that
// reference, so there is no CFRelease here.
std::string ItemText(MenuRef menu, MenuItemIndex item) {
    CFStringRef text = nullptr;
    CopyMenuItemTextAsCFString(menu, item, &text);
    return String::AlreadyRetained(text).to_utf8();
}

// The menu as text: "Family" or "Family[Style,Style]" per item.
std::string Describe(MenuRef menu) {
    std::string out;
    // Menu items count from 1, so both loops run up to and including the count. A space parts the
    // items, and a family name may hold one too: "Alpha alpha mono beta Beta Serif" is four items,
    // not six.
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
        out += (i > 1 ? " " : "") + ItemText(menu, i);
        // Reset for each item, so that a plain item is not given the brackets of the one before
        // it.
        MenuRef submenu = nullptr;
        GetMenuItemHierarchicalMenu(menu, i, &submenu);
        if (submenu) {
            out += "[";
            for (MenuItemIndex j = 1; j <= CountMenuItems(submenu); ++j) {
                out += (j > 1 ? "," : "") + ItemText(submenu, j);
            }
            out += "]";
        }
    }
    return out;
}

// Each row goes through CollectFaces and BuildMenu, and the finished menu is compared as text.
// With several families the order shows that case is ignored: "Alpha" comes before "alpha mono",
// and "beta" before "Beta Serif".
TEST(FontDialogMenuTest, FamiliesAndStylesSortIgnoringCaseAndTheLaterFaceWins) {
    const struct {
        const char* name;
        std::vector<FontDialog::Face> faces;
        const char* menu;
        ATSUFontID regular; // the face under "Sans" "Regular", or 0
    } rows[] = {
        {"a single style is a plain item",
         {{String::Constant("Sans"), String::Constant("Regular"), 1}},
         "Sans",
         1},
        {"three styles in order",
         {{String::Constant("Sans"), String::Constant("Regular"), 1},
          {String::Constant("Sans"), String::Constant("Bold"), 2},
          {String::Constant("Sans"), String::Constant("Italic"), 3}},
         "Sans[Bold,Italic,Regular]",
         1},
        {"families differing in case sit together",
         {{String::Constant("beta"), String::Constant("Regular"), 1},
          {String::Constant("Alpha"), String::Constant("Regular"), 2},
          {String::Constant("alpha mono"), String::Constant("Regular"), 3},
          {String::Constant("Beta Serif"), String::Constant("Regular"), 4}},
         "Alpha alpha mono beta Beta Serif",
         0},
        {"a duplicate face: the later wins",
         {{String::Constant("Sans"), String::Constant("Regular"), 1},
          {String::Constant("Sans"), String::Constant("Regular"), 7}},
         "Sans",
         7},
        {"a font without a family name is left out",
         {{String::Constant(""), String::Constant("Regular"), 1},
          {String::Constant("Sans"), String::Constant("Regular"), 2}},
         "Sans",
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FontDialog::FamilyMap families = FontDialog::CollectFaces(row.faces);
        MenuRef menu = FontDialog::BuildMenu(families);
        EXPECT_EQ(Describe(menu), row.menu);
        ReleaseMenu(menu);
        // A row with 0 has no "Sans" family, as in the row of alphas and betas, where the lookup
        // below would fail.
        if (row.regular) {
            // The keys are lower case while the faces say "Sans" and "Regular": the lookup must
            // ignore case at both levels. In the duplicate row it yields 7, the later font, not 1.
            EXPECT_EQ(families.at(String::Constant("sans")).at(String::Constant("regular")),
                      row.regular);
        }
    }
}

// Gives the dialog a short fixed list of faces, so that the menu positions are known whatever
// fonts are installed.
class FontDialogTest : public SheetsFixture {
protected:
    // Two families of installed faces under short names: "Alpha" with one
    // face, "Beta" with two.
    void SetUp() override {
        SheetsFixture::SetUp();
        std::vector<ATSUFontID> fonts;
        for (const FontDialog::Face& face : FontDialog::InstalledFaces()) {
            // The document's present font is left out, so that picking a face below is a real
            // change. Otherwise a test could pass although nothing was set, or although Cancel had
            // set it.
            if (!face.family.to_utf8().empty() &&
                face.font != mDocument->GetDocumentFont().GetATSUFontID()) {
                fonts.push_back(face.font);
            }
        }
        // Three are indexed below; with fewer the failure ends SetUp and the test body does not
        // run.
        ASSERT_GE(fonts.size(), 3U);
        // The menu sorts these as Alpha, then Beta with Bold and Regular. Item 2 with submenu item
        // 2 is therefore mFaces[2], which the tests count on.
        mFaces = {{String::Constant("Alpha"), String::Constant("Regular"), fonts[0]},
                  {String::Constant("Beta"), String::Constant("Bold"), fonts[1]},
                  {String::Constant("Beta"), String::Constant("Regular"), fonts[2]}};
    }
    FontDialog* Open() {
        auto* dialog = new FontDialog(*mDocument, mFaces);
        dialog->ShowSheet(*mWindow);
        mDriver.Pump();
        return dialog;
    }

    // Registers itself with the document on construction and keeps the font ID it was last told
    // of.
    struct FontListener : MerrowDocumentMonitor {
        explicit FontListener(MerrowDocument& document)
            : MerrowDocumentMonitor() {
            document.FocusedChannel<MerrowDocumentMonitor>::AddMonitor(this);
        }
        void ChangedDocumentFont(const MacFramework::TextFontStyle* font) override {
            mHeard = font->GetATSUFontID();
        }
        // Starts as no font, so a change that is not announced fails the comparison.
        ATSUFontID mHeard = kATSUInvalidFontID;
    };

    std::vector<FontDialog::Face> mFaces;
};

// The menu opens with item 1 over the button, beside the title; "Beta"
// lies one row down and opens its submenu right of the 120-wide menu,
// level with it.
TEST_F(FontDialogTest, AFacePickedInASubmenuBecomesTheDocumentFont) {
    // A copy, since the document font changes below; a reference could follow the change and make
    // the size check compare the font with itself.
    const MacFramework::TextFontStyle before = mDocument->GetDocumentFont();
    FontListener listener(*mDocument);
    FontDialog* dialog = Open();
    HIViewRef popup = dialog->GetFontPopup().GetControlRef();
    HIRect frame;
    HIViewGetBounds(popup, &frame);
    const CGFloat x = frame.size.width - 10;
    const CGFloat y = frame.size.height / 2;
    // Points are in the button's own coordinates. The drag starts over Alpha, goes 20 down to
    // Beta, then 120 across at the same height, staying on Beta's row until it reaches Bold in the
    // submenu. Another 20 down is Regular, where it ends.
    mDriver.Drag(popup, {{x, y}, {x, y + 20}, {x + 120, y + 20}, {x + 120, y + 40}});
    mDriver.Pump();
    EXPECT_EQ(dialog->GetFontPopup().SelectedMenuItemIndex(), 2);
    EXPECT_EQ(dialog->GetFontPopup().GetSelectedSubmenuItem(), 2);
    // The dialog holds the choice before OK; the document's font is checked after it.
    EXPECT_EQ(dialog->GetChosenFont(), mFaces[2].font);
    Press(dialog->GetWindowRef(), "OK");
    EXPECT_FALSE(SheetShows());

    const MacFramework::TextFontStyle& after = mDocument->GetDocumentFont();
    EXPECT_EQ(after.GetATSUFontID(), mFaces[2].font);
    EXPECT_EQ(after.GetFontSize(), before.GetFontSize());
    EXPECT_EQ(listener.mHeard, mFaces[2].font);
}

TEST_F(FontDialogTest, CancelKeepsTheDocumentFont) {
    const ATSUFontID before = mDocument->GetDocumentFont().GetATSUFontID();
    FontDialog* dialog = Open();
    // Item 1 is Alpha, whose font SetUp made sure differs from the document's.
    dialog->GetFontPopup().SelectMenuItem(1);
    Press(dialog->GetWindowRef(), "Cancel");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(mDocument->GetDocumentFont().GetATSUFontID(), before);
}

// The face chosen for a document is not in its file: the main window of
// the reopened document makes it the document font again, and the dialog
// opens on it, showing it on its button.
class FontDialogReopenTest : public MerrowWindowFixture {
protected:
    FontDialogReopenTest() {
        // mkdtemp writes the folder's name over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/merrow-font-XXXXXX";
        mFolder = mkdtemp(pattern);
    }
    ~FontDialogReopenTest() override {
        CloseWindow();
        // With an error code remove_all reports a failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    // Opens the dialog through the main window's command, so it lists its own faces, not a test's.
    // The result is null when no sheet is up or the sheet is another kind of window.
    FontDialog* OpenDialog() {
        HICommand command{};
        command.commandID = MerrowWindow::kFontCommand;
        mWindow->ProcessCommand(command, 0);
        mDriver.Pump();
        WindowRef sheet = Carbon::GetWindowSheet(mWindow->GetWindowRef());
        return sheet ? dynamic_cast<FontDialog*>(MacFramework::Window::GetWindowObject(sheet))
                     : nullptr;
    }
    void Press(FontDialog& dialog, const char* title) {
        HIViewRef button = CarbonDriver::FindViewByTitle(dialog.GetWindowRef(), title);
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_NE(button, nullptr) << title;
        mDriver.Click(button, CGPointMake(6, 6));
        mDriver.Pump();
    }

    std::filesystem::path mFolder;
};

TEST_F(FontDialogReopenTest, TheChosenFaceComesBackWithTheDocument) {
    Open();
    Show();
    const std::filesystem::path path = mFolder / "Plans.mwd";
    // An FSRef can refer only to a file that exists, so an empty one is made before SaveAs.
    std::ofstream(path).close();
    mDocument->SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), false);
    const MacFramework::TextFontStyle before = mDocument->GetDocumentFont();

    // The last style of a family with several that is not the font now.
    const FontDialog::FamilyMap families = FontDialog::CollectFaces(FontDialog::InstalledFaces());
    MenuItemIndex family = 0;
    MenuItemIndex style = 0;
    ATSUFontID face = kATSUInvalidFontID;
    // Counts menu positions from 1 and moves on for every family, also those passed over, since
    // each has an item. There is no break, so the last match wins: with families of 1, 3 and 2
    // styles that all qualify by font, family is 3 and style is 2.
    MenuItemIndex item = 1;
    for (const auto& entry : families) {
        const auto& styles = entry.second;
        // A family with one style is a plain item without a submenu, so there would be no style to
        // select.
        if (styles.size() > 1 && styles.rbegin()->second != before.GetATSUFontID()) {
            family = item;
            style = static_cast<MenuItemIndex>(styles.size());
            face = styles.rbegin()->second;
        }
        ++item;
    }
    ASSERT_NE(face, kATSUInvalidFontID) << "no installed family has two styles";

    FontDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // The family goes first: the style is given just as a position in a submenu.
    dialog->GetFontPopup().SelectMenuItem(family);
    dialog->GetFontPopup().SetSelectedSubmenuItem(style);
    Press(*dialog, "OK");
    ASSERT_EQ(mDocument->GetDocumentFont().GetATSUFontID(), face);
    CloseWindow();

    // Reopened as the application opens a file: the window first.
    Open(new MerrowDocument(false));
    mDocument->Open(VantPlatform::FileSpecification(path));
    mWindow->UpdatedContext();
    // Checked between reading the file and showing the window, to prove that the face comes back
    // with the showing and not with the file.
    EXPECT_NE(mDocument->GetDocumentFont().GetATSUFontID(), face) << "read from the file";
    Show(0);
    EXPECT_EQ(mDocument->GetDocumentFont().GetATSUFontID(), face);
    EXPECT_EQ(mDocument->GetDocumentFont().GetFontSize(), before.GetFontSize());

    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // The positions worked out from the installed faces must match the dialog's own menu, so both
    // have to sort alike.
    EXPECT_EQ(dialog->GetFontPopup().SelectedMenuItemIndex(), family);
    EXPECT_EQ(dialog->GetFontPopup().GetSelectedSubmenuItem(), style);
    EXPECT_EQ(dialog->GetChosenFont(), face);
    Press(*dialog, "Cancel");
    EXPECT_EQ(mDocument->GetDocumentFont().GetATSUFontID(), face);
}

} // namespace
