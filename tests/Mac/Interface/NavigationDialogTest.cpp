// The file dialogs answered through their windows' controls: which client
// operation each answer reaches, the format popup of a save-as sheet, the
// filtered folder listing of choose-file, invalid replies, exceptions thrown
// by a client, and the attention request of a program in the background.
#include "Interface/Documents/NavigationDialog.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileType.h"
#include "Support/BarredFolder.h"
#include "Support/CarbonDriver.h"
#include "Support/GoldenPictures.h"
#include "Support/ScratchFolder.h"
#include "Support/TestPictures.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/Compositing.h>
#include <Carbon/DataBrowser.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Navigation.h>
#include <Carbon/Notification.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/Files.h>
#include <CoreServices/Processes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using MacFramework::NavigationDialog;
using VantPlatform::FileType;

namespace {

// Records the operations the dialogs call, and what a reply held.
class RecordingClient : public NavigationDialog::Client {
public:
    // Every operation appends its name, so comparing calls with a list of one name shows both
    // which operation ran and that nothing else did, not even the same one twice.
    void SaveChanges() override { calls.push_back("SaveChanges"); }
    void DiscardChanges() override { calls.push_back("DiscardChanges"); }
    void ReviewDocuments() override { calls.push_back("ReviewDocuments"); }
    void DiscardDocuments() override { calls.push_back("DiscardDocuments"); }
    void CancelNavigation() override { calls.push_back("CancelNavigation"); }
    void ChooseFile(NavReplyRecord& reply) override {
        calls.push_back("ChooseFile");
        path = ItemPath(reply);
        // paths holds the last reply alone; without this, two choices in a row would add up.
        paths.clear();
        SInt32 count = 0;
        AECountItems(&reply.selection, &count);
        // Items of an Apple event list are numbered from 1, so the loop includes count itself.
        for (SInt32 i = 1; i <= count; ++i) {
            paths.push_back(ItemPath(reply, i));
        }
    }
    void SaveAs(NavReplyRecord& reply) override {
        calls.push_back("SaveAs");
        path = ItemPath(reply);
        // The name still belongs to the reply, so the string takes a reference of its own. A reply
        // without a name gives an empty string.
        name = reply.saveFileName ? MacFramework::String::Retain(reply.saveFileName).to_utf8()
                                  : std::string();
        replacing = reply.replacing;
        // Read while the operation runs, because that is when a real client would decide which
        // format to write.
        typeAtSave = GetSelectedFileType();
        // Thrown after everything is recorded, so a test can still see that SaveAs was reached.
        if (throwOnSave) {
            ThrowErrorCodeException(ErrorCodeException::kUnknown, -36);
        }
    }

    // Turns one item of the selection into a path. For a choice that is the file; for a save it is
    // the folder, and the file's name travels apart in saveFileName. An index past the end, or a
    // path that does not fit the buffer, gives "?", which no expected path equals, so the
    // comparison fails visibly.
    static std::string ItemPath(const NavReplyRecord& reply, SInt32 index = 1) {
        FSRef ref{};
        AEKeyword keyword = 0;
        DescType type = 0;
        Size size = 0;
        UInt8 text[4096] = {};
        if (AEGetNthPtr(&reply.selection, index, typeFSRef, &keyword, &type, &ref, sizeof(ref),
                        &size) != noErr ||
            FSRefMakePath(&ref, text, sizeof(text)) != noErr) {
            return "?";
        }
        return reinterpret_cast<const char*>(text);
    }

    std::vector<std::string> calls;
    std::string path;
    std::vector<std::string> paths; // every file of the last choice
    std::string name;
    bool replacing = false;
    bool throwOnSave = false;
    // Compared by address with the types the tests pass in; null until a save has happened.
    const FileType* typeAtSave = nullptr;
};

// Records its calls in a log that outlives it.
class LoggingClient : public NavigationDialog::Client {
public:
    // The log is held by reference and must live longer than the client. That is the point of this
    // class: the log can still be read after the client is destroyed.
    explicit LoggingClient(std::vector<std::string>& log)
        : mLog(log) {}
    void SaveChanges() override { mLog.push_back("SaveChanges"); }
    void DiscardChanges() override { mLog.push_back("DiscardChanges"); }
    void ChooseFile(NavReplyRecord&) override { mLog.push_back("ChooseFile"); }
    void SaveAs(NavReplyRecord&) override { mLog.push_back("SaveAs"); }
    void CancelNavigation() override { mLog.push_back("CancelNavigation"); }

private:
    std::vector<std::string>& mLog;
};

// Whether a file dialog is left, shown or hidden.
bool AnyNavDialogLeft() {
    for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
        if (Carbon::GetNavDialogOfWindow(window)) {
            return true;
        }
    }
    return false;
}

class NavigationDialogTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // Needs the scratch folder made by the base class one line earlier, so the order of these
        // calls matters.
        Carbon::SetNavStartFolder(mFolder.string());
        Rect bounds{100, 100, 600, 800};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds,
                                  &mWindow),
                  noErr);
        ShowWindow(mWindow);
    }
    void TearDown() override {
        // A sheet still up is cancelled when its parent goes, which calls mClient. That works here
        // because members are destroyed after TearDown.
        DisposeWindow(mWindow);
        // The start folder is taken back before the base class finishes with the scratch folder,
        // so no later dialog opens in it.
        Carbon::SetNavStartFolder(std::string());
        ScratchFolder::TearDown();
    }

    // Reads the popup of the dialog in front; a dialog without a format popup gives an empty list.
    static std::vector<std::string> Formats() {
        return Carbon::GetNavDialogFormats(CarbonDriver::GetFrontNavDialog());
    }
    static std::string NameInDialog() {
        CFStringRef name = NavDialogGetSaveFileName(CarbonDriver::GetFrontNavDialog());
        // AlreadyRetained takes over the reference the call returned, unlike the Retain used for a
        // reply's name. Without a name the result is empty.
        return name ? MacFramework::String::AlreadyRetained(name).to_utf8() : std::string();
    }

    CarbonDriver mDriver;
    WindowRef mWindow = nullptr;
    RecordingClient mClient;
};

// These three shorten the tables below. The tests compare addresses, so a type must be the same
// object on every call.
const FileType& Document() {
    return FileType::MerrowDocument();
}
const FileType& Exchange() {
    return FileType::MerrowExchangeFile();
}
const FileType& SQLite() {
    return FileType::MerrowSQLiteDocument();
}

TEST_F(NavigationDialogTest, EachAnswerCallsItsOperationOnceAndClearsTheKind) {
    // kind is the number GetDialogKind reports while a dialog is up: 1 for save changes, 2 for
    // save as, 3 for review and 4 for choose file. It returns to 0 once the dialog is answered.
    struct Case {
        const char* name;
        NavUserAction action;
        std::uint32_t kind;
        std::string expected;
    };
    const Case cases[] = {
        {"save changes: Save", kNavUserActionSaveChanges, 1, "SaveChanges"},
        {"save changes: Don't Save", kNavUserActionDontSaveChanges, 1, "DiscardChanges"},
        {"save changes: Cancel", kNavUserActionCancel, 1, "CancelNavigation"},
        {"review: Review Changes", kNavUserActionReviewDocuments, 3, "ReviewDocuments"},
        {"review: Discard Changes", kNavUserActionDiscardDocuments, 3, "DiscardDocuments"},
        {"review: Cancel", kNavUserActionCancel, 3, "CancelNavigation"},
        {"save as: Cancel", kNavUserActionCancel, 2, "CancelNavigation"},
        {"choose file: Cancel", kNavUserActionCancel, 4, "CancelNavigation"},
    };
    // One builder shows them all: what a dialog was given (a sheet's parent,
    // a name, a popup) reaches no later one.
    RecordingClient client;
    NavigationDialog dialog(client, 0);
    for (const Case& c : cases) {
        // One client serves all the cases, so what the previous case recorded has to go first.
        client.calls.clear();
        switch (c.kind) {
        case 1:
            dialog.DisplaySaveChangesDialog(mWindow, CFSTR("Plans"));
            // A sheet answers after the caller returned.
            EXPECT_EQ(client.GetDialogKind(), 1u) << c.name;
            EXPECT_TRUE(client.calls.empty()) << c.name;
            EXPECT_TRUE(mDriver.AnswerNav(c.action)) << c.name;
            break;
        case 2:
            dialog.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans"), Document(),
                                       'svas');
            EXPECT_EQ(client.GetDialogKind(), 2u) << c.name;
            EXPECT_TRUE(mDriver.AnswerNav(c.action)) << c.name;
            break;
        case 3:
            // Application-modal: answered in its own loop before the call
            // returns.
            mDriver.AnswerNextNav(c.action);
            dialog.DisplayReviewDocumentsDialog(3);
            break;
        default:
            // Choose file runs its own loop like the review dialog, so its answer is queued before
            // the call too.
            mDriver.AnswerNextNav(c.action);
            dialog.DisplayChooseFileDialog(Document(), 'open');
            break;
        }
        EXPECT_EQ(client.calls, std::vector<std::string>{c.expected}) << c.name;
        // A kind left over would make the client look as if a dialog were still open.
        EXPECT_EQ(client.GetDialogKind(), 0u) << c.name;
        EXPECT_FALSE(AnyNavDialogLeft()) << c.name;
        EXPECT_EQ(Carbon::GetWindowSheet(mWindow), nullptr) << c.name;
    }
}

// A sheet goes with its parent window, cancelled, so its client is not left
// waiting; a client that goes takes its dialogs with it, unanswered, so
// nothing calls it afterwards.
TEST_F(NavigationDialogTest, NoDialogOutlivesItsWindowOrItsClient) {
    // Runs once with a save-changes sheet and once with a save-as sheet that has a format popup,
    // since the two are built differently but must end alike.
    for (bool saveAs : {false, true}) {
        Rect bounds{120, 120, 500, 700};
        WindowRef parent = nullptr;
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds,
                                  &parent),
                  noErr);
        ShowWindow(parent);
        RecordingClient client;
        NavigationDialog dialog(client, 0);
        if (saveAs) {
            dialog.DisplaySaveAsDialog(parent, MacFramework::String::UTF8("Plans"), Document(),
                                       Exchange(), 'svas');
        } else {
            dialog.DisplaySaveChangesDialog(parent, CFSTR("Plans"));
        }
        // Makes sure there is a sheet to lose; otherwise the checks after the window goes could
        // pass for the wrong reason.
        ASSERT_NE(Carbon::GetWindowSheet(parent), nullptr) << saveAs;
        // No button is pressed: closing the parent is itself the answer, and it arrives as one
        // CancelNavigation.
        DisposeWindow(parent);
        EXPECT_EQ(client.calls, std::vector<std::string>{"CancelNavigation"}) << saveAs;
        EXPECT_EQ(client.GetDialogKind(), 0u) << saveAs;
        EXPECT_FALSE(AnyNavDialogLeft()) << saveAs;
    }

    std::vector<std::string> log;
    // On the heap so that the test can choose the moment the client is destroyed.
    auto client = std::make_unique<LoggingClient>(log);
    NavigationDialog sheet(*client, 0);
    sheet.DisplaySaveChangesDialog(mWindow, CFSTR("Plans"));
    // The sheet is still up here. Destroying the client must remove it without calling the client,
    // which the empty log at the end confirms.
    client.reset();
    EXPECT_EQ(Carbon::GetWindowSheet(mWindow), nullptr);
    EXPECT_FALSE(AnyNavDialogLeft());

    // An application-modal dialog whose client goes while it runs ends its
    // loop.
    struct ClientGoes : Carbon::NavDialogPresenter {
        // Keeps a reference to the test's own pointer, which is empty now and filled before the
        // dialog runs. Resetting it from inside the loop therefore destroys the client that dialog
        // is using.
        explicit ClientGoes(std::unique_ptr<LoggingClient>& client)
            : client(client) {}
        bool PresentNavDialog(NavDialogRef) override {
            client.reset();
            // No answer was given to the dialog, so it is the client's going that has to end the
            // loop. If it did not, the display call would never return.
            return true;
        }
        std::unique_ptr<LoggingClient>& client;
    } goes(client);
    client = std::make_unique<LoggingClient>(log);
    NavigationDialog chooser(*client, 0);
    Carbon::SetNavDialogPresenter(&goes);
    chooser.DisplayChooseFileDialog(Document(), 'open');
    // goes lives on this stack, so the driver is put back as presenter as soon as the dialog has
    // ended.
    Carbon::SetNavDialogPresenter(&mDriver);
    EXPECT_EQ(client, nullptr);
    EXPECT_FALSE(AnyNavDialogLeft());
    // Covers both clients, as they shared the log: neither was called on its way out.
    EXPECT_TRUE(log.empty());
}

TEST_F(NavigationDialogTest, FormatPopupChangesTheExtensionAndTheSelectedType) {
    // The dialog is told to show no type popup of its own, yet three types still give a format
    // popup. That popup comes from the list of types passed in.
    NavigationDialog dialog(mClient, kNavNoTypePopup);
    dialog.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans"), Document(), Exchange(),
                               SQLite(), 'svas');
    // A four-character literal is a signed int, so the cast keeps the comparison between unsigned
    // values.
    EXPECT_EQ(mClient.GetDialogCommand(), UInt32('svas'));
    EXPECT_EQ(mClient.GetSelectedFileType(), &Document());
    EXPECT_EQ(NameInDialog(), "Plans.mwd");
    // The native format and one entry for each further type.
    std::vector<std::string> formats = Formats();
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[1], Exchange().GetName().to_utf8());
    EXPECT_EQ(formats[2], SQLite().GetName().to_utf8());

    // Popup items count from 1 while formats counts from 0: item 3 is formats[2], SQLite. The
    // extension is replaced rather than added to, so the name goes from Plans.mwd to Plans.mwsql
    // and, with item 1, back to Plans.mwd.
    ASSERT_TRUE(mDriver.ChooseNavFormat(3));
    EXPECT_EQ(NameInDialog(), "Plans.mwsql");
    EXPECT_EQ(mClient.GetSelectedFileType(), &SQLite());
    ASSERT_TRUE(mDriver.ChooseNavFormat(1));
    EXPECT_EQ(NameInDialog(), "Plans.mwd");
    EXPECT_EQ(mClient.GetSelectedFileType(), &Document());
    ASSERT_TRUE(mDriver.ChooseNavFormat(2));
    EXPECT_EQ(NameInDialog(), "Plans.mwe");

    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs));
    EXPECT_EQ(mClient.calls, std::vector<std::string>{"SaveAs"});
    EXPECT_EQ(mClient.name, "Plans.mwe");
    // The reply names the folder; the file need not exist yet, so its name is given separately.
    EXPECT_EQ(mClient.path, mFolder.string());
    // The last popup choice before Save was item 2, and the selected type must still be that one
    // while the client saves.
    EXPECT_EQ(mClient.typeAtSave, &Exchange());
    EXPECT_FALSE(mClient.replacing);
}

// The typed name and the type saved agree: a name in the extension of one
// of the dialog's types saves that type (the popup shows it), one in the
// extension of a known type the dialog does not write takes the chosen
// type's, and any other name stays as typed.
TEST_F(NavigationDialogTest, TheTypedNameAndTheSavedTypeAgree) {
    // One row is one typed name. saved and type are what the client must receive, and shown is
    // what the popup must have changed to by then.
    struct Case {
        const char* name;
        bool threeTypes;
        int format; // chosen in the popup first; 0: left as it was
        const char* typed;
        const char* saved;
        const FileType* type;
        SInt32 shown; // the popup's item at the answer; 0: no popup
    };
    // In the third row SQLite is chosen first, which makes popup item 3 current. Typing plans.mwd
    // then wins over that choice: the document type is saved and the popup goes to item 1. In the
    // fifth row SQLite is not on offer, so plans.mwsql becomes plans.mwd.
    const Case cases[] = {
        {"SQLite name, popup left", true, 0, "plans.mwsql", "plans.mwsql", &SQLite(), 3},
        {"exchange name in capitals", true, 0, "Plans.MWE", "Plans.MWE", &Exchange(), 2},
        {"document name after SQLite chosen", true, 3, "plans.mwd", "plans.mwd", &Document(), 1},
        {"a name of no known type", true, 0, "plans.txt", "plans.txt", &Document(), 1},
        {"SQLite name, one type", false, 0, "plans.mwsql", "plans.mwd", &Document(), 0},
        {"XML name, one type", false, 0, "plans.xml", "plans.mwd", &Document(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mClient.calls.clear();
        NavigationDialog dialog(mClient, kNavNoTypePopup);
        if (c.threeTypes) {
            dialog.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans"), Document(),
                                       Exchange(), SQLite(), 'svas');
        } else {
            dialog.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans"), Document(),
                                       'svas');
        }
        // The popup is used before the name is typed, so a row can show that the later of the two
        // decides.
        if (c.format != 0) {
            ASSERT_TRUE(mDriver.ChooseNavFormat(c.format));
        }
        NavDialogRef shown = CarbonDriver::GetFrontNavDialog();
        // Stays null when the lookup finds nothing, which is the normal case for a dialog with one
        // type. The rest of the loop tests for that.
        HIViewRef popup = nullptr;
        HIViewID id{Carbon::kNavControlSignature, Carbon::kNavFormatPopupID};
        HIViewFindByID(HIViewGetRoot(NavDialogGetWindow(shown)), id, &popup);
        // Held past the answer, which disposes of the dialog.
        if (popup != nullptr) {
            Carbon::RetainView(popup);
        }
        ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, c.typed));
        EXPECT_EQ(mClient.calls, std::vector<std::string>{"SaveAs"});
        EXPECT_EQ(mClient.name, c.saved);
        EXPECT_EQ(mClient.typeAtSave, c.type);
        if (c.shown != 0) {
            ASSERT_NE(popup, nullptr);
            // Safe to read after the dialog is gone because of the reference taken above, which is
            // released just below.
            EXPECT_EQ(GetControl32BitValue(popup), c.shown);
        }
        if (popup != nullptr) {
            Carbon::ReleaseView(popup);
        }
    }
}

// The name the type gave is the one a replacement is asked about.
TEST_F(NavigationDialogTest, TheNameTheTypeGaveIsTheOneAskedAboutReplacing) {
    // The existing file is Plans.mwd while the typed name is Plans.mwsql. A check for an existing
    // file made on the typed name would find nothing and ask nothing.
    Write("Plans.mwd", "old");
    NavigationDialog dialog(mClient, kNavNoTypePopup);
    dialog.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans"), Document(), 'svas');
    // The question comes up while the Save button is being handled, so its answer must be queued
    // before the button is pressed.
    mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, "Plans.mwsql"));
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    // The curly quotes are part of the search, so the alert must name exactly this file and not
    // one whose name merely contains it.
    EXPECT_NE(mDriver.GetShownAlerts()[0].description.message.find("\u201CPlans.mwd\u201D"),
              std::string::npos)
        << mDriver.GetShownAlerts()[0].description.message;
    EXPECT_EQ(mClient.name, "Plans.mwd");
    EXPECT_TRUE(mClient.replacing);
}

TEST_F(NavigationDialogTest, OneTypeHasNoFormatsAndAnExistingNameAsksToReplace) {
    Write("Other.mwd", "old");
    NavigationDialog dialog(mClient, kNavNoTypePopup);
    dialog.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans.txt"), Document(),
                               'svas');
    EXPECT_TRUE(Formats().empty());
    // The suggested name loses its .txt and gets the type's extension. A name the person types is
    // treated differently: there plans.txt stays as it is.
    EXPECT_EQ(NameInDialog(), "Plans.mwd");
    EXPECT_EQ(mClient.GetSelectedFileType(), &Document());

    // Declining the replacement leaves the sheet up; agreeing answers.
    mDriver.AnswerNextAlert(kAlertStdAlertCancelButton);
    // True means the button was pressed, not that the dialog ended. Here the replacement is
    // declined, so the sheet stays, the client hears nothing and the kind remains 2.
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, "Other.mwd"));
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    EXPECT_NE(mDriver.GetShownAlerts()[0].description.message.find("Other.mwd"), std::string::npos);
    EXPECT_TRUE(mClient.calls.empty());
    EXPECT_EQ(mClient.GetDialogKind(), 2u);
    mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, "Other.mwd"));
    EXPECT_EQ(mClient.calls, std::vector<std::string>{"SaveAs"});
    EXPECT_EQ(mClient.name, "Other.mwd");
    // Reaches the client so that it knows a file of that name is already there and the person
    // agreed to replace it.
    EXPECT_TRUE(mClient.replacing);

    // A typed path saves into its folder; one into a folder that is not
    // there says which folder, in words, and the sheet stays up.
    std::filesystem::create_directory(PathOf("sub"));
    NavigationDialog again(mClient, kNavNoTypePopup);
    again.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans"), Document(), 'svas');
    // The second path ends in a slash and has no file name at all. Both must be answered with the
    // folder that is missing.
    for (const char* missing : {"nowhere/New.mwd", "nowhere/"}) {
        SCOPED_TRACE(missing);
        mClient.calls.clear();
        // The driver keeps adding to its list of alerts, so the test compares against the count
        // before this answer.
        const std::size_t shown = mDriver.GetShownAlerts().size();
        // The same sheet takes both wrong paths and then the right one, which shows that an error
        // leaves it usable.
        ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, PathOf(missing).string()));
        ASSERT_EQ(mDriver.GetShownAlerts().size(), shown + 1);
        const Carbon::AlertDescription& said = mDriver.GetShownAlerts().back().description;
        EXPECT_NE(said.message.find(PathOf("nowhere").string() + "\u201D does not exist"),
                  std::string::npos)
            << said.message;
        EXPECT_FALSE(said.explanation.empty());
        EXPECT_TRUE(mClient.calls.empty());
        EXPECT_EQ(mClient.GetDialogKind(), 2u);
    }
    // A full path is split on saving: the folder part becomes the reply's selection and the last
    // part becomes the file name, whatever folder the dialog was showing.
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, PathOf("sub/New.mwd").string()));
    EXPECT_EQ(mClient.path, PathOf("sub").string());
    EXPECT_EQ(mClient.name, "New.mwd");
    EXPECT_FALSE(mClient.replacing);
}

// A save dialog lists its folder's files for reference: they are dimmed and
// a click does not pick them; its folders are drawn in black and can be.
TEST_F(NavigationDialogTest, TheSaveDialogsFilesAreDimmedAndCannotBePicked) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    std::filesystem::create_directory(PathOf("Archive"));
    Write("notes.txt", "x");
    NavigationDialog dialog(mClient, kNavNoTypePopup);
    dialog.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans"), Document(), 'svas');
    NavDialogRef nav = CarbonDriver::GetFrontNavDialog();
    ASSERT_NE(nav, nullptr);
    WindowRef sheet = NavDialogGetWindow(nav);
    // Lets waiting events run before the sheet is drawn.
    mDriver.Pump();
    CGContextRef context = Carbon::CreateRecordingContext(600, 400);
    Carbon::RenderWholeWindow(sheet, context);
    const std::string drawn = Carbon::GetRecording(context);
    CGContextRelease(context);
    // Finds the name in the recorded drawing and returns the first colour written after it. A name
    // that was never drawn gives a text of its own.
    auto colourOf = [&](const std::string& name) {
        std::size_t at = drawn.find("text \"" + name + "\"");
        if (at == std::string::npos) {
            return std::string("not drawn");
        }
        std::size_t colour = drawn.find("rgba(", at);
        return drawn.substr(colour, drawn.find(')', colour) + 1 - colour);
    };
    EXPECT_EQ(colourOf("Archive/"), "rgba(0,0,0,1)") << drawn;
    EXPECT_NE(colourOf("notes.txt"), "rgba(0,0,0,1)") << drawn;
    // Needed beside the check above it: "not drawn" also differs from black, so a missing file
    // would otherwise pass as a dimmed one.
    EXPECT_NE(colourOf("notes.txt"), "not drawn") << drawn;

    HIViewRef list = nullptr;
    const ControlID listID{Carbon::kNavControlSignature, Carbon::kNavFileListID};
    ASSERT_EQ(HIViewFindByID(HIViewGetRoot(sheet), listID, &list), noErr);
    const std::vector<std::string> items = Carbon::GetNavDialogItems(nav);
    UInt16 rowHeight = 0, headerHeight = 0;
    GetDataBrowserTableViewRowHeight(list, &rowHeight);
    GetDataBrowserListViewHeaderBtnHeight(list, &headerHeight);
    for (const std::string name : {"notes.txt", "Archive/"}) {
        auto found = std::find(items.begin(), items.end(), name);
        ASSERT_NE(found, items.end()) << name;
        // Item IDs start at 1 in the order of the listing, so the name at position 0 has ID 1.
        const auto item = static_cast<DataBrowserItemID>(found - items.begin() + 1);
        UInt32 row = 0;
        ASSERT_EQ(GetDataBrowserTableViewItemRow(list, item, &row), noErr);
        // Aims at the middle of the row, below the header. With a header of 20 and rows of 16, row
        // 1 is clicked at 20 + 16 * 1.5 = 44.
        mDriver.Click(list, CGPointMake(20, headerHeight + rowHeight * (row + 0.5)));
        EXPECT_EQ(IsDataBrowserItemSelected(list, item), name == "Archive/") << name;
        // Picking a folder must not put its name in the name field, and neither must a click on a
        // dimmed file.
        EXPECT_EQ(NameInDialog(), "Plans.mwd") << name;
    }
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionCancel));
}

// The files cover the filter's rules: plans.MWD matches although its extension is in capitals,
// notes.txt has the wrong type, and .hidden.mwd has the right type but a name starting with a dot.
// A folder is listed with a slash whatever it contains.
TEST_F(NavigationDialogTest, ChooseFileShowsFoldersAndMatchingFiles) {
    std::filesystem::create_directory(PathOf("Archive"));
    Write("Archive/Old.mwd", "x");
    Write("plans.MWD", "x");
    Write("export.mwe", "x");
    Write("notes.txt", "x");
    Write(".hidden.mwd", "x");
    // Records what the dialog lists as it is shown, then lets the driver
    // answer.
    struct Listing : Carbon::NavDialogPresenter {
        explicit Listing(CarbonDriver& driver)
            : driver(driver) {}
        bool PresentNavDialog(NavDialogRef dialog) override {
            items.push_back(Carbon::GetNavDialogItems(dialog));
            // Handing on to the driver is what uses up the queued answer; recording alone would
            // leave the dialog waiting.
            return driver.PresentNavDialog(dialog);
        }
        CarbonDriver& driver;
        std::vector<std::vector<std::string>> items;
    } listing(mDriver);
    Carbon::SetNavDialogPresenter(&listing);

    NavigationDialog dialog(mClient, 0);
    mDriver.AnswerNextNav(kNavUserActionChoose, "export.mwe");
    dialog.DisplayChooseFileDialog(Document(), Exchange(), 'open');
    mDriver.AnswerNextNav(kNavUserActionChoose, "Archive/Old.mwd");
    // The same builder is used with one type instead of two. The listing must lose export.mwe, so
    // the types of a new dialog replace the earlier ones.
    dialog.DisplayChooseFileDialog(Document(), 'open');
    Carbon::SetNavDialogPresenter(&mDriver);

    ASSERT_EQ(listing.items.size(), 2u);
    EXPECT_EQ(listing.items[0], (std::vector<std::string>{"Archive/", "export.mwe", "plans.MWD"}));
    EXPECT_EQ(listing.items[1], (std::vector<std::string>{"Archive/", "plans.MWD"}));
    EXPECT_EQ(mClient.calls, (std::vector<std::string>{"ChooseFile", "ChooseFile"}));
    // The path goes through the folder given in the answer, although the dialog had opened one
    // level higher.
    EXPECT_EQ(mClient.path, PathOf("Archive/Old.mwd").string());
    EXPECT_EQ(mClient.GetDialogCommand(), UInt32('open'));

    // A file the filter hides cannot be chosen by typing its name: the
    // alert sound says so.
    mClient.calls.clear();
    mDriver.AnswerNextNav(kNavUserActionChoose, "notes.txt");
    dialog.DisplayChooseFileDialog(Document(), 'open');
    // ChooseFile is missing because the name was refused; the dialog then ended as cancelled.
    EXPECT_EQ(mClient.calls, std::vector<std::string>{"CancelNavigation"});
    ASSERT_EQ(mDriver.GetPlayedSounds().size(), 1u);
    EXPECT_TRUE(mDriver.GetPlayedSounds()[0].ends_with("/Sounds/Alert.wav"));
}

// A typed path to a file in a folder the person may not open is answered
// in words: the file cannot be read, though it may be there, and what to
// do. The dialog stays up for another path.
TEST_F(NavigationDialogTest, ATypedPathInAFolderOneMayNotOpenSaysSo) {
    const std::filesystem::path locked = PathOf("Locked");
    NavigationDialog dialog(mClient, 0);
    {
        // Lives in a block of its own so that the folder is barred while the dialog runs and not
        // during the checks that follow.
        const BarredFolder barred(locked, "plans.mwd");
        mDriver.AnswerNextNav(kNavUserActionChoose, barred.File().string());
        dialog.DisplayChooseFileDialog(Document(), 'open');
    }
    // The refused path never reaches the client as a choice.
    EXPECT_EQ(mClient.calls, std::vector<std::string>{"CancelNavigation"});
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    const Carbon::AlertDescription& said = mDriver.GetShownAlerts()[0].description;
    EXPECT_EQ(said.message, "\u201Cplans.mwd\u201D cannot be read.");
    // The explanation must name the folder, since that is what the person has to gain access to,
    // while the message names the file.
    EXPECT_NE(said.explanation.find("not allowed to open the folder \u201C" + locked.string()),
              std::string::npos)
        << said.explanation;
}

// A test presses an application-modal dialog's buttons by their titles
// or commands, from inside the dialog's loop.
TEST_F(NavigationDialogTest, ATestPressesTheModalDialogsButtonsByName) {
    Write("plans.mwd", "x");
    NavigationDialog dialog(mClient, 0);
    WindowRef seen = nullptr;
    // Two actions are queued here and used in order, one for each dialog shown below. They have to
    // be queued first because each display call blocks until its dialog is answered.
    mDriver.OnNextModalLoop([&](WindowRef window) {
        seen = window;
        // A chooser opens and does not save, so a search by title must find nothing rather than
        // some similar button.
        EXPECT_EQ(CarbonDriver::FindViewByTitle(window, "Save"), nullptr);
        HIViewRef cancel = CarbonDriver::FindViewByTitle(window, "Cancel");
        // Inside a lambda this leaves the lambda and not the test, so the lines after it here are
        // protected from a null view but the test itself goes on.
        ASSERT_NE(cancel, nullptr);
        // Both ways of searching must lead to the same view.
        EXPECT_EQ(CarbonDriver::FindViewByCommand(window, kHICommandCancel), cancel);
        mDriver.Click(cancel, CGPointMake(5, 5));
    });
    // The next one is answered as a person would: the name, then "Open".
    mDriver.OnNextModalLoop([&](WindowRef window) {
        HIViewRef open = CarbonDriver::FindViewByCommand(window, kHICommandOK);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(CarbonDriver::FindViewByTitle(window, "Open"), open);
        // The keys go to whatever has the keyboard focus, so this also shows that the name field
        // has it when the dialog opens.
        mDriver.Type("plans.mwd");
        mDriver.Click(open, CGPointMake(5, 5));
    });
    dialog.DisplayChooseFileDialog(Document(), 'open');
    // Shows that the first action really ran; its own checks would stay silent if it had never
    // been called.
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(mClient.calls, std::vector<std::string>{"CancelNavigation"});
    dialog.DisplayChooseFileDialog(Document(), 'open');
    EXPECT_EQ(mClient.calls, (std::vector<std::string>{"CancelNavigation", "ChooseFile"}));
    EXPECT_EQ(mClient.path, PathOf("plans.mwd").string());
    EXPECT_EQ(mDriver.CountShownNavDialogs(), 2);
}

// Any number of types filter the list and several files come back in one
// reply; a dialog made without kNavAllowMultipleFiles keeps one row. The
// dialog is application-modal and no sheet, even from a builder that
// showed a sheet before.
TEST_F(NavigationDialogTest, ChooseFileTakesAnyTypesAndSeveralFilesWhenAllowed) {
    Write("a.mwd", "x");
    Write("b.mwe", "x");
    Write("c.mwsql", "x");
    Write("notes.txt", "x");
    struct Chooser : Carbon::NavDialogPresenter {
        explicit Chooser(CarbonDriver& driver)
            : driver(driver) {}
        bool PresentNavDialog(NavDialogRef dialog) override {
            items = Carbon::GetNavDialogItems(dialog);
            WindowRef window = NavDialogGetWindow(dialog), parent = nullptr;
            // A window counts as a sheet when it has a parent; both the result and the pointer are
            // looked at.
            sheet = GetSheetWindowParent(window, &parent) == noErr && parent;
            GetWindowModality(window, &modality, nullptr);
            chose = driver.ChooseNavItems(dialog, names);
            return true;
        }
        CarbonDriver& driver;
        std::vector<std::string> names;
        std::vector<std::string> items;
        // Starts with the value the test does not expect, as do chose and modality, so a dialog
        // that was never presented fails the checks.
        bool sheet = true;
        bool chose = false;
        WindowModality modality = kWindowModalityNone;
    } chooser(mDriver);

    const std::vector<const FileType*> types{&Document(), &Exchange(), &SQLite()};
    NavigationDialog several(mClient, 0); // the default options allow several files
    // Shows and cancels a sheet first, so the builder has been given a parent window that the next
    // dialog must not inherit.
    several.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans"), Document(), 'svas');
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionCancel));
    mClient.calls.clear();

    Carbon::SetNavDialogPresenter(&chooser);
    // Chosen in the order a, c, b but expected back as a, b, c: the reply follows the order of the
    // list and not that of the clicks.
    chooser.names = {"a.mwd", "c.mwsql", "b.mwe"};
    several.DisplayChooseFileDialog(types, 'open');
    EXPECT_TRUE(chooser.chose);
    EXPECT_EQ(chooser.items, (std::vector<std::string>{"a.mwd", "b.mwe", "c.mwsql"}));
    EXPECT_FALSE(chooser.sheet);
    EXPECT_EQ(chooser.modality, kWindowModalityAppModal);
    EXPECT_EQ(mClient.calls, std::vector<std::string>{"ChooseFile"});
    EXPECT_EQ(mClient.paths,
              (std::vector<std::string>{PathOf("a.mwd").string(), PathOf("b.mwe").string(),
                                        PathOf("c.mwsql").string()}));
    EXPECT_EQ(mClient.GetFileTypes().size(), 3u);

    // A dialog made without the flag keeps one row: the second click
    // replaces the first.
    mClient.calls.clear();
    NavDialogCreationOptions options{};
    ASSERT_EQ(NavGetDefaultDialogCreationOptions(&options), noErr);
    // Clears this one flag and leaves the other default options as they are.
    options.optionFlags &= ~NavDialogOptionFlags{kNavAllowMultipleFiles};
    NavDialogRef single = nullptr;
    // Made directly with the class's callbacks, as NavigationDialog is not asked for this variant.
    // mClient is passed as the callbacks' data and still holds the three types of the dialog
    // before, so both files named below can be listed.
    ASSERT_EQ(NavCreateChooseFileDialog(&options, nullptr, NavigationDialog::GetNavEventUPP(),
                                        nullptr, NavigationDialog::GetNavObjectFilterUPP(),
                                        &mClient, &single),
              noErr);
    chooser.names = {"a.mwd", "c.mwsql"};
    ASSERT_EQ(NavDialogRun(single), noErr);
    EXPECT_EQ(mClient.calls, std::vector<std::string>{"ChooseFile"});
    // Two names were clicked and the second one counts.
    EXPECT_EQ(mClient.paths, std::vector<std::string>{PathOf("c.mwsql").string()});
    Carbon::SetNavDialogPresenter(&mDriver);

    NavigationDialog one(mClient, 0);
    // Without types there is nothing to filter by, so an empty list is refused with an exception
    // before a dialog is shown.
    EXPECT_THROW(one.DisplayChooseFileDialog(std::vector<const FileType*>{}, 'open'),
                 ErrorCodeException);
}

TEST_F(NavigationDialogTest, AnInvalidReplyCallsNothing) {
    std::filesystem::create_directory(PathOf("gone"));
    // The dialog must open in a folder that exists, so the folder is removed further down, while
    // the sheet is up. The reply then has no folder to name.
    Carbon::SetNavStartFolder(PathOf("gone").string());
    NavigationDialog dialog(mClient, kNavNoTypePopup);
    dialog.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans"), Document(), 'svas');
    std::filesystem::remove(PathOf("gone"));
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs));
    EXPECT_TRUE(mClient.calls.empty());
    // The client is not told, but its state is cleared and the sheet is gone, so another dialog
    // can follow.
    EXPECT_EQ(mClient.GetDialogKind(), 0u);
    EXPECT_EQ(Carbon::GetWindowSheet(mWindow), nullptr);
}

TEST_F(NavigationDialogTest, AThrowingClientIsReportedAndTheProgramRunsOn) {
    mClient.throwOnSave = true;
    NavigationDialog dialog(mClient, kNavNoTypePopup);
    dialog.DisplaySaveAsDialog(mWindow, MacFramework::String::UTF8("Plans"), Document(), 'svas');
    // Returning normally is part of the test: the exception must be caught on the way and must not
    // come out through the event handling.
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs));
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    const Carbon::AlertDescription& alert = mDriver.GetShownAlerts()[0].description;
    EXPECT_EQ(alert.type, kAlertStopAlert);
    EXPECT_EQ(alert.message, "Merrow error");
    // The client threw error -36, and the person is told about the disk in words instead of seeing
    // the number.
    EXPECT_EQ(alert.explanation, "Merrow was unable to finish what you asked because the disk "
                                 "could not be read or written.");
    EXPECT_EQ(Carbon::GetWindowSheet(mWindow), nullptr);

    // The dialog is gone and the next one works.
    mClient.throwOnSave = false;
    dialog.DisplaySaveChangesDialog(mWindow, CFSTR("Plans"));
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveChanges));
    // Starts with the SaveAs that threw, since the client records the call before throwing.
    EXPECT_EQ(mClient.calls, (std::vector<std::string>{"SaveAs", "SaveChanges"}));
}

TEST_F(NavigationDialogTest, InTheBackgroundASheetAsksForAttentionUntilActivation) {
    // Counts requests and withdrawals instead of troubling the desktop.
    struct Requests : Carbon::AttentionRequester {
        void RequestAttention() override { ++requested; }
        void WithdrawAttention() override { ++withdrawn; }
        int requested = 0;
        int withdrawn = 0;
    } requests;
    // Becoming active withdraws what earlier sheets asked for.
    auto activate = [this] {
        EventRef activated = nullptr;
        CreateEvent(nullptr, kEventClassApplication, kEventAppActivated, 0, kEventAttributeNone,
                    &activated);
        mDriver.PostAndRun(activated, GetApplicationEventTarget());
        ReleaseEvent(activated);
    };
    // Done before the counter is installed, so that withdrawals for earlier tests are not counted
    // in this one.
    activate();
    Carbon::AttentionRequester* previous = Carbon::GetAttentionRequester();
    Carbon::SetAttentionRequester(&requests);
    ProcessSerialNumber front{};
    // Success means that this program has a process in front, in which case a sheet has no need to
    // ask for attention. The former requester is put back first, as requests ends with this
    // function.
    if (GetFrontProcess(&front) == noErr) {
        Carbon::SetAttentionRequester(previous);
        GTEST_SKIP() << "the test program is in front";
    }
    NavigationDialog dialog(mClient, 0);
    dialog.DisplaySaveChangesDialog(mWindow, CFSTR("Plans"));
    EXPECT_EQ(requests.requested, 1);
    // The request is still pending while the sheet waits; activation below must bring this to 0.
    EXPECT_EQ(Carbon::CountNotificationRequests(), 1u);

    activate();
    EXPECT_EQ(requests.withdrawn, 1);
    EXPECT_EQ(Carbon::CountNotificationRequests(), 0u);
    // Restored before requests goes out of scope.
    Carbon::SetAttentionRequester(previous);
    mDriver.AnswerNav(kNavUserActionCancel);
}

// The texts a drawing recorded whose baseline lies outside the clip they
// were drawn in: a line cut off by its view.
std::vector<std::string> TextsOutsideTheirClip(const std::string& recording) {
    // The groups are the text, then the clip's left, top, width and height, then the position's x
    // and y. The expression is built once and kept for later calls.
    static const std::regex kText(
        R"re(text "([^"]*)".* clip ([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+) at ([-\d.]+),([-\d.]+))re");
    std::vector<std::string> outside;
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // Fills, lines and other recorded steps do not match and are passed over.
        if (!std::regex_search(line, m, kText)) {
            continue;
        }
        const double top = std::stod(m[3]), height = std::stod(m[5]), baseline = std::stod(m[7]);
        // A baseline on either edge still counts as inside. With a top of 10 and a height of 40, a
        // baseline of 50 passes and one of 51 is reported. Width is not looked at.
        if (baseline < top || baseline > top + height) {
            outside.push_back(m[1]);
        }
    }
    return outside;
}

// Each dialog that asks before closing or quitting shows its whole message
// and its buttons' whole titles, however many lines the message takes.
TEST_F(NavigationDialogTest, TheQuestionsTextsFitTheirWindows) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    struct Recorder : Carbon::NavDialogPresenter {
        explicit Recorder(CarbonDriver& driver)
            : driver(driver) {}
        bool PresentNavDialog(NavDialogRef dialog) override {
            // Drawn before the driver answers, because the window is gone afterwards.
            Record(NavDialogGetWindow(dialog));
            return driver.PresentNavDialog(dialog);
        }
        void Record(WindowRef window) {
            Rect bounds{};
            // The bounds of the whole window with its frame, so the recording has room for
            // everything RenderWholeWindow draws.
            GetWindowBounds(window, kWindowStructureRgn, &bounds);
            CGContextRef context = Carbon::CreateRecordingContext(bounds.right - bounds.left,
                                                                  bounds.bottom - bounds.top);
            Carbon::RenderWholeWindow(window, context);
            drawn = Carbon::GetRecording(context);
            CGContextRelease(context);
        }
        CarbonDriver& driver;
        std::string drawn;
    } recorder(mDriver);

    // Asking to review: a message of three lines and a long default button.
    Carbon::SetNavDialogPresenter(&recorder);
    mDriver.AnswerNextNav(kNavUserActionCancel);
    NavigationDialog review(mClient, 0);
    review.DisplayReviewDocumentsDialog(12);
    Carbon::SetNavDialogPresenter(&mDriver);
    // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
    // the lines that were cut off.
    EXPECT_EQ(TextsOutsideTheirClip(recorder.drawn), std::vector<std::string>{}) << recorder.drawn;
    // The closing quote ties the match to the end of a drawn line, so a message cut short before
    // its last word fails.
    EXPECT_NE(recorder.drawn.find("quitting?\""), std::string::npos) << recorder.drawn;
    EXPECT_NE(recorder.drawn.find("text \"Review Changes?\""), std::string::npos) << recorder.drawn;
    EXPECT_NE(recorder.drawn.find("text \"Discard Changes\""), std::string::npos) << recorder.drawn;

    // Asking to save a document with a long name.
    NavigationDialog save(mClient, 0);
    save.DisplaySaveChangesDialog(mWindow,
                                  CFSTR("The plans of the whole family for the summer holidays"));
    WindowRef sheet = Carbon::GetWindowSheet(mWindow);
    ASSERT_NE(sheet, nullptr);
    // This call returned with its sheet still up, so the test records the window itself.
    recorder.Record(sheet);
    EXPECT_EQ(TextsOutsideTheirClip(recorder.drawn), std::vector<std::string>{}) << recorder.drawn;
    EXPECT_NE(recorder.drawn.find("holidays??\""), std::string::npos) << recorder.drawn;
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionCancel));
}

TEST_F(NavigationDialogTest, TheSaveSheetAndTheChooseDialogAreDrawn) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    std::filesystem::create_directory(PathOf("Archive"));
    Write("Plans.mwd", "x");
    Write("notes.txt", "x");
    const std::filesystem::path out = TestPictures::Folder();
    const std::filesystem::path sheetPNG = out / "save-changes-sheet.png";
    const std::filesystem::path choosePNG = out / "choose-file-dialog.png";

    SetWindowTitleWithCFString(mWindow, CFSTR("Plans"));
    NavigationDialog dialog(mClient, 0);
    dialog.DisplaySaveChangesDialog(mWindow, CFSTR("Plans"));
    WindowRef sheet = Carbon::GetWindowSheet(mWindow);
    ASSERT_NE(sheet, nullptr);
    // Gives the sheet the chance to handle waiting events before its picture is taken.
    mDriver.Pump();
    EXPECT_TRUE(mDriver.Snapshot(sheet, sheetPNG.c_str()));
    // As the alert shows it: the caution icon and the message in bold.
    CGContextRef context = Carbon::CreateRecordingContext(480, 134);
    Carbon::RenderWholeWindow(sheet, context);
    const std::string drawn = Carbon::GetRecording(context);
    CGContextRelease(context);
    EXPECT_NE(drawn.find("fill nonzero rgba(0.98,0.78,0.1,1)"), std::string::npos) << drawn;
    // The match ends with this line of the message, so it also fixes where the text is wrapped as
    // well as its font, size and weight.
    EXPECT_NE(
        drawn.find("text \"Do you want to save the changes you made in\" DejaVu Sans 13 bold"),
        std::string::npos)
        << drawn;
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionCancel));

    // Drawn while it runs, then answered.
    struct Snapshot : Carbon::NavDialogPresenter {
        Snapshot(CarbonDriver& driver, std::filesystem::path path)
            : driver(driver)
            , path(std::move(path)) {}
        bool PresentNavDialog(NavDialogRef dialog) override {
            driver.Pump();
            // The result is kept in written and checked after the dialog has closed, which also
            // catches a presenter that was never called.
            written = driver.Snapshot(NavDialogGetWindow(dialog), path.c_str());
            // The queued Cancel is used here, once the picture has been taken.
            return driver.PresentNavDialog(dialog);
        }
        CarbonDriver& driver;
        std::filesystem::path path;
        bool written = false;
    } snapshot(mDriver, choosePNG);
    Carbon::SetNavDialogPresenter(&snapshot);
    mDriver.AnswerNextNav(kNavUserActionCancel);
    dialog.DisplayChooseFileDialog(Document(), 'open');
    Carbon::SetNavDialogPresenter(&mDriver);
    EXPECT_TRUE(snapshot.written);
    // One entry is from the sheet and one from the chooser; taking the pictures caused no other
    // call.
    EXPECT_EQ(mClient.calls, (std::vector<std::string>{"CancelNavigation", "CancelNavigation"}));
    EXPECT_TRUE(GoldenPictures::MatchesGolden(sheetPNG));
    // The chooser shows the scratch folder, whose name changes run to run:
    // it is kept for a person, not compared.
    ASSERT_TRUE(std::filesystem::exists(choosePNG)) << choosePNG;
    // A size above 1000 bytes rules out an empty or broken picture where no comparison is made.
    EXPECT_GT(std::filesystem::file_size(choosePNG), 1000u) << choosePNG;
}

} // namespace
