// The text kinds over Qt's text document: editing keys on an edit-text
// field, its key filter and validation, its control data, the clipboard as
// the windowing system's, text view data and change counts, and the text
// drawn upright in a snapshot.
#include "GuiApplication.h"
#include "Support/CarbonDriver.h"
#include "Support/TestPictures.h"

#include <Carbon/ClockControl.h>
#include <Carbon/EditTextControl.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/HITextView.h>
#include <Carbon/Pasteboard.h>
#include <Carbon/TextEditing.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/MacMemory.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drives an edit-text field and text views with key presses, control data, command events and
// pasteboard calls, then checks the resulting text, selection, clipboard or pixels. The fixture
// gives each test a new window with a focused field. The helpers read and set a field through its
// control data, whereas key presses go through the driver to whatever holds the keyboard focus.
// Selection offsets count UTF-16 units, so a character beyond 16 bits takes two. The clipboard,
// gFiltered and gValidations live outside the fixture and carry over from one test to the next.
struct Key {
    UInt32 code;
    UniChar character;
    UInt32 modifiers = 0;
};
const Key kLeft{0x7B, kLeftArrowCharCode};
const Key kRight{0x7C, kRightArrowCharCode};
const Key kShiftLeft{0x7B, kLeftArrowCharCode, shiftKey};
const Key kBackspace{0x33, kBackspaceCharCode};
const Key kForwardDelete{0x75, kDeleteCharCode};
const Key kHome{0x73, kHomeCharCode};
const Key kEnd{0x77, kEndCharCode};
const Key kUp{0x7E, kUpArrowCharCode};
// Passes key code 0 whatever the character, so what gets typed rests on the character alone. Fit
// for ASCII only: where char is signed, a byte above 0x7F would widen to a wrong code unit.
Key Char(char c) {
    return Key{0, static_cast<UniChar>(c)};
}

// Copies the text out as UTF-16 units. CFStringGetLength counts units, not characters, so the
// buffer fits exactly even with surrogate pairs. The caller owns the string it gets back and must
// release it.
std::u16string FieldText(ControlRef field) {
    CFStringRef text = nullptr;
    GetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(text), &text,
                   nullptr);
    std::u16string units(static_cast<std::size_t>(CFStringGetLength(text)), u'\0');
    CFStringGetCharacters(text, CFRangeMake(0, CFStringGetLength(text)),
                          reinterpret_cast<UniChar*>(units.data()));
    CFRelease(text);
    return units;
}

// The data handed over is the string reference itself, so the size is that of a reference and not
// of the text. The program's own changes made this way do not count as typing: neither key filter
// nor validation runs for them.
void SetFieldText(ControlRef field, const std::u16string& units) {
    CFStringRef text =
        CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data()),
                                     static_cast<CFIndex>(units.size()));
    SetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(text), &text);
    CFRelease(text);
}

// Starts zeroed, so a call that writes nothing reads as a caret at 0.
ControlEditTextSelectionRec Selection(ControlRef field) {
    ControlEditTextSelectionRec selection{};
    GetControlData(field, kControlEditTextPart, kControlEditTextSelectionTag, sizeof(selection),
                   &selection, nullptr);
    return selection;
}

// Equal start and end place a caret; an end beyond the text is cut to its length.
void Select(ControlRef field, SInt16 start, SInt16 end) {
    ControlEditTextSelectionRec selection{start, end};
    SetControlData(field, kControlEditTextPart, kControlEditTextSelectionTag, sizeof(selection),
                   &selection);
}

class TextEditingTest : public ::testing::Test {
protected:
    // Leaves the field focused in a shown, selected window, so a test can press keys at once. The
    // field lies at 10, 10 in the content and is 200 wide by 20 high; the pixel tests at the end
    // count on these numbers.
    TextEditingTest() {
        EnsureGuiApplication();
        Carbon::InstallQtTextEditing();
        Rect bounds{100, 100, 300, 500};
        CreateNewWindow(kDocumentWindowClass, 0, &bounds, &mWindow);
        HIViewFindByID(HIViewGetRoot(mWindow), kHIViewWindowContentID, &mContent);
        Rect fieldBounds{10, 10, 30, 210};
        CreateEditUnicodeTextControl(mWindow, &fieldBounds, nullptr, false, nullptr, &mField);
        HIViewAddSubview(mContent, mField);
        // From here the content view keeps the field alive, so mField is good only as long as the
        // window is.
        Carbon::ReleaseView(mField);
        ShowWindow(mWindow);
        SelectWindow(mWindow);
        SetKeyboardFocus(mWindow, mField, kControlFocusNextPart);
        mDriver.Pump();
    }
    ~TextEditingTest() override { DisposeWindow(mWindow); }

    void Press(const std::vector<Key>& keys) {
        for (const Key& key : keys) {
            mDriver.PressKey(key.code, key.character, key.modifiers);
        }
    }
    // Sends the command straight to the field's event target, with no menu involved. The status
    // tells whether anything on the way handled it: eventNotHandledErr means neither the field nor
    // what lies behind it did.
    OSStatus Command(MenuCommand id) {
        HICommand command{};
        command.commandID = id;
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &event);
        SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof(command), &command);
        OSStatus status = SendEventToEventTarget(event, GetControlEventTarget(mField));
        ReleaseEvent(event);
        return status;
    }

    CarbonDriver mDriver;
    WindowRef mWindow = nullptr;
    HIViewRef mContent = nullptr;
    ControlRef mField = nullptr;
};

TEST_F(TextEditingTest, EditingKeysMoveAndDelete) {
    struct Case {
        const char* name;
        std::u16string text;
        SInt16 start, end;
        std::vector<Key> keys;
        std::u16string result;
        // Where selection start and end must both lie afterwards, in UTF-16 units.
        SInt16 caret;
    };
    // Traced: in the first case the caret goes 3, 2, 1 and backspace takes the a, leaving it at 0.
    // Two shifted arrows from 3 select 1 to 3, which Z replaces, so the caret ends at 2. Right
    // with 1 to 2 selected only goes to the selection's end, 2, before the dash is typed. In the
    // pair case the text is four units long: left goes from 4 to 3, then over both halves to 1,
    // and forward delete removes both.
    const Case cases[] = {
        {"backspace before the caret", u"abc", 3, 3, {kLeft, kLeft, kBackspace}, u"bc", 0},
        {"forward delete after it", u"abc", 0, 0, {kForwardDelete}, u"bc", 0},
        {"home, then typing", u"abc", 2, 2, {kHome, Char('x')}, u"xabc", 1},
        {"end, then typing", u"abc", 0, 0, {kEnd, Char('y')}, u"abcy", 4},
        {"up in one line goes to the start", u"abc", 2, 2, {kUp, Char('>')}, u">abc", 1},
        {"shift extends, typing replaces",
         u"abc",
         3,
         3,
         {kShiftLeft, kShiftLeft, Char('Z')},
         u"aZ",
         2},
        {"an arrow collapses the selection", u"abc", 1, 2, {kRight, Char('-')}, u"ab-c", 3},
        {"backspace deletes the selection", u"abcd", 1, 3, {kBackspace}, u"ad", 1},
        {"arrows step over a pair",
         u"a\U0001F600b",
         4,
         4,
         {kLeft, kLeft, kForwardDelete},
         u"ab",
         1},
        {"backspace deletes a whole pair", u"a\U0001F600", 3, 3, {kBackspace}, u"a", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFieldText(mField, c.text);
        // Has to follow the text, since a range is cut to the text that is there when it is set.
        Select(mField, c.start, c.end);
        Press(c.keys);
        EXPECT_EQ(FieldText(mField), c.result);
        EXPECT_EQ(Selection(mField).selStart, c.caret);
        EXPECT_EQ(Selection(mField).selEnd, c.caret);
    }
}

// The filter's signature has no room for user data, so what it saw is gathered in a global.
std::vector<std::u16string> gFiltered;

// Records the text before changing it, so gFiltered holds the a as typed and not the A that
// reaches the field. Blocking drops the key altogether; changing *text and passing the key inserts
// the changed text.
ControlKeyFilterResult UpperCaseA(ControlRef, SInt16*, std::u16string* text, UInt32*) {
    gFiltered.push_back(*text);
    if (*text == u"b") {
        return kControlKeyFilterBlockKey;
    }
    if (*text == u"a") {
        // In place: GCC 12 at -O2 warns wrongly of an overlapping copy for
        // an assignment here.
        (*text)[0] = u'A';
    }
    return kControlKeyFilterPassKey;
}

// Global for the same reason as gFiltered: the validation callback receives only the control.
int gValidations = 0;
void CountValidation(ControlRef) {
    ++gValidations;
}

TEST_F(TextEditingTest, TheKeyFilterSeesUTF16AndMayRewriteOrBlock) {
    // The data for this tag is the function pointer itself, so a variable is needed to take the
    // address of.
    ControlKeyFilterUPP filter = UpperCaseA;
    SetControlData(mField, kControlEditTextPart, kControlEditTextKeyFilterTag, sizeof(filter),
                   &filter);
    ControlEditTextValidationUPP validation = CountValidation;
    SetControlData(mField, kControlEditTextPart, kControlEditTextValidationProcTag,
                   sizeof(validation), &validation);
    // Reset just before typing, so that only the keys below are counted.
    gFiltered.clear();
    gValidations = 0;
    // Five characters in nine bytes of UTF-8: a, b, c, one of two bytes and one of four. The
    // filter runs five times; b is blocked, which leaves four changes to validate.
    mDriver.Type("abc\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(FieldText(mField), u"Ac\u00E9\U0001F600");
    // An assertion that ends the test, because the next line indexes the fifth entry.
    ASSERT_EQ(gFiltered.size(), 5U);
    EXPECT_EQ(gFiltered[4], u"\U0001F600") << "the whole pair in one key";
    EXPECT_EQ(gValidations, 4) << "after each change, not for the blocked key";
    SetFieldText(mField, u"set");
    EXPECT_EQ(gValidations, 4) << "not for the program's own changes";
}

TEST_F(TextEditingTest, ControlDataReadsBackInEveryForm) {
    SetFieldText(mField, u"caf\u00E9");
    ByteCount size = 0;
    // Asking for the size first lets the buffer fit exactly: four characters, one byte apiece in
    // this encoding.
    ASSERT_EQ(GetControlDataSize(mField, kControlEditTextPart, kControlEditTextTextTag, &size),
              noErr);
    std::string bytes(size, '\0');
    GetControlData(mField, kControlEditTextPart, kControlEditTextTextTag, size, bytes.data(),
                   nullptr);
    EXPECT_EQ(bytes, "caf\x8E") << "Mac Roman";
    const char roman[] = "na\x8Fve";
    // The size alone sets the length: five bytes, without the literal's closing zero.
    SetControlData(mField, kControlEditTextPart, kControlEditTextTextTag, 5, roman);
    EXPECT_EQ(FieldText(mField), u"na\u00E8ve");
    // Far past the end on purpose; the text has five units, so the end must read back as 5.
    Select(mField, 0, 32767);
    EXPECT_EQ(Selection(mField).selStart, 0);
    EXPECT_EQ(Selection(mField).selEnd, 5);
    CFStringRef text = nullptr;
    // Two bytes cannot hold a string reference, so the call must refuse instead of writing part of
    // one.
    EXPECT_EQ(GetControlData(mField, kControlEditTextPart, kControlEditTextCFStringTag, 2, &text,
                             nullptr),
              errDataSizeMismatch);
}

TEST_F(TextEditingTest, CutCopyAndPasteGoThroughTheSystemClipboard) {
    SetFieldText(mField, u"hello world");
    Select(mField, 0, 5);
    EXPECT_EQ(Command('copy'), noErr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    // The space at 5 belongs to the cut, hence the leading space on the clipboard below. The caret
    // is left at 5, the end of what remains, and that is where the paste goes in.
    Select(mField, 5, 11);
    // Command codes are four characters long, so this one is padded with a space.
    EXPECT_EQ(Command('cut '), noErr);
    EXPECT_EQ(FieldText(mField), u"hello");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" world"));
    // Set through Qt and not by the field, so the paste can only succeed by reading the system
    // clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("!"));
    EXPECT_EQ(Command('past'), noErr);
    EXPECT_EQ(FieldText(mField), u"hello!");
    // Clear removes just the selection, so everything is selected first.
    EXPECT_EQ(Command('sall'), noErr);
    EXPECT_EQ(Command('clea'), noErr);
    EXPECT_EQ(FieldText(mField), u"");
    // Emptying the scrap through Carbon must show on Qt's side too.
    EXPECT_EQ(ClearCurrentScrap(), noErr);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    // Nothing in this window handles the command, so it comes back unhandled and not swallowed by
    // the field.
    EXPECT_EQ(Command('quit'), eventNotHandledErr);
}

// A focused field or text view stops only its own edit commands: Quit, Save
// and the window's commands go on to the window, for status and to act.
TEST_F(TextEditingTest, CommandsAFieldDoesNotKnowReachItsWindow) {
    HIRect frame = CGRectMake(10, 50, 200, 100);
    HIViewRef view = nullptr;
    ASSERT_EQ(HITextViewCreate(&frame, 0, 0, &view), noErr);
    HIViewAddSubview(mContent, view);
    Carbon::ReleaseView(view);
    // Turns on the view's own processing and status updates for edit commands; the loop below
    // expects it to stop Select All in both kinds.
    TXNSetCommandEventSupport(HITextViewGetTXNObject(view),
                              kTXNSupportEditCommandProcessing | kTXNSupportEditCommandUpdating);
    std::vector<UInt32> reached;
    const EventTypeSpec commands[] = {{kEventClassCommand, kEventCommandProcess},
                                      {kEventClassCommand, kEventCommandUpdateStatus}};
    EventHandlerRef handler = nullptr;
    // Records whatever gets as far as the window and answers noErr. Both a command the control
    // stops and one that passes through therefore return noErr below, and only the list tells them
    // apart.
    ASSERT_EQ(InstallEventHandler(
                  GetWindowEventTarget(mWindow),
                  [](EventHandlerCallRef, EventRef event, void* data) -> OSStatus {
                      HICommand command{};
                      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
                                        sizeof command, nullptr, &command);
                      static_cast<std::vector<UInt32>*>(data)->push_back(command.commandID);
                      return noErr;
                  },
                  2, commands, &reached, &handler),
              noErr);
    for (ControlRef text : {mField, static_cast<ControlRef>(view)}) {
        SCOPED_TRACE(text == mField ? "field" : "text view");
        // The fixture has already focused the field, so clearing first makes both rounds start
        // with no focus.
        ClearKeyboardFocus(mWindow);
        SetKeyboardFocus(mWindow, text, kControlFocusNextPart);
        reached.clear();
        for (UInt32 kind : {kEventCommandProcess, kEventCommandUpdateStatus}) {
            for (MenuCommand id : {MenuCommand('quit'), MenuCommand('sall')}) {
                HICommand command{};
                command.commandID = id;
                command.attributes = kHICommandFromMenu;
                EventRef event = nullptr;
                CreateEvent(nullptr, kEventClassCommand, kind, 0, 0, &event);
                SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof(command),
                                  &command);
                EXPECT_EQ(SendEventToEventTarget(event, GetControlEventTarget(text)), noErr);
                ReleaseEvent(event);
            }
        }
        // Four events are sent per control. Quit arrives twice, once to process and once for its
        // status, while Select All must not arrive at all.
        EXPECT_EQ(reached, (std::vector<UInt32>{'quit', 'quit'}));
    }
    // The handler holds a pointer to the local list, and the window outlives this function until
    // the fixture is destroyed, so it must go first.
    RemoveEventHandler(handler);
}

// Reads the first item, counted from 1. Failures come back as a text in parentheses, so they show
// up in the comparison that called this. The bytes are copied before the data, which the caller
// owns, is released.
std::string FlavorText(PasteboardRef pasteboard, CFStringRef flavor) {
    PasteboardItemID item = nullptr;
    if (PasteboardGetItemIdentifier(pasteboard, 1, &item) != noErr) {
        return "(no item)";
    }
    CFDataRef data = nullptr;
    if (PasteboardCopyItemFlavorData(pasteboard, item, flavor, &data) != noErr) {
        return "(no flavor)";
    }
    std::string bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                      static_cast<std::size_t>(CFDataGetLength(data)));
    CFRelease(data);
    return bytes;
}

TEST_F(TextEditingTest, TheClipboardPasteboardIsTheSystemClipboardsText) {
    // Two references to the one clipboard, acting as two independent users of it.
    PasteboardRef mine = nullptr, other = nullptr;
    ASSERT_EQ(PasteboardCreate(kPasteboardClipboard, &mine), noErr);
    ASSERT_EQ(PasteboardCreate(kPasteboardClipboard, &other), noErr);
    // Clearing makes this reference the owner, which it must be before it may put data.
    ASSERT_EQ(PasteboardClear(mine), noErr);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    // Six bytes for five characters, as the accented one takes two.
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("h\xC3\xA9llo"), 6);
    // An identifier picked by the program, cast to the type the call wants; it points to nothing.
    auto item = reinterpret_cast<PasteboardItemID>(std::uintptr_t{1});
    ASSERT_EQ(PasteboardPutItemFlavor(mine, item, CFSTR("public.utf8-plain-text"), data, 0), noErr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("h\xC3\xA9llo"));
    // The second reference learns of the change by synchronizing, and does so before it reads.
    EXPECT_TRUE(PasteboardSynchronize(other) & kPasteboardModified);
    EXPECT_EQ(FlavorText(other, CFSTR("public.utf8-plain-text")), "h\xC3\xA9llo");
    // This reference never cleared the clipboard, so it may read but not add to it.
    EXPECT_EQ(PasteboardPutItemFlavor(other, item, CFSTR("public.tiff"), data, 0),
              notPasteboardOwnerErr);
    // Another program copies: its text replaces what was put, and the
    // earlier owner no longer owns the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("outside"));
    PasteboardSyncFlags flags = PasteboardSynchronize(mine);
    EXPECT_TRUE(flags & kPasteboardModified);
    EXPECT_FALSE(flags & kPasteboardClientIsOwner);
    // Seven letters of two bytes, low byte first. The length is given because the text is full of
    // zero bytes, and a plain literal would end at the first.
    EXPECT_EQ(FlavorText(mine, CFSTR("public.utf16-plain-text")),
              std::string("o\0u\0t\0s\0i\0d\0e\0", 14));
    CFRelease(data);
    CFRelease(mine);
    CFRelease(other);
}

// A password field keeps what is typed, with characters beyond 16 bits
// whole, shows only bullets (drawn as a plain field holding the same bullets
// draws them) and never hands its text to the clipboard.
TEST_F(TextEditingTest, HiddenEntryKeepsItsTextAndShowsBullets) {
    // Same size and left edge, 40 rows apart, so the pictures of the two fields can be compared
    // pixel by pixel.
    Rect hiddenBounds{50, 10, 70, 210}, bulletsBounds{90, 10, 110, 210};
    ControlRef hidden = nullptr, bullets = nullptr;
    ASSERT_EQ(CreateEditUnicodeTextControl(mWindow, &hiddenBounds, nullptr, true, nullptr, &hidden),
              noErr);
    CreateEditUnicodeTextControl(mWindow, &bulletsBounds, nullptr, false, nullptr, &bullets);
    for (ControlRef control : {hidden, bullets}) {
        HIViewAddSubview(mContent, control);
        Carbon::ReleaseView(control);
    }
    SetKeyboardFocus(mWindow, hidden, kControlFocusNextPart);
    // The literal is broken before the c because c is a hex digit and would be read as part of the
    // escape in front of it.
    mDriver.Type("s\xC3\xA9"
                 "c\xF0\x9D\x84\x9E"
                 "x");
    // The text is six units long. Left moves from 6 to 5, and backspace then removes units 3 and 4
    // together, leaving the caret at 3.
    mDriver.PressKey(0x7B, kLeftArrowCharCode);
    mDriver.PressKey(0x33, kBackspaceCharCode); // the character beyond 16 bits, whole
    EXPECT_EQ(FieldText(hidden), u"s\u00E9cx");
    EXPECT_EQ(Selection(hidden).selStart, 3);
    Select(hidden, 1, 2);
    mDriver.Type("e");
    EXPECT_EQ(FieldText(hidden), u"secx");

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Selects everything, so copy and cut would have something to take.
    Select(hidden, 0, 4);
    HICommand copy{};
    copy.commandID = 'copy';
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &event);
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof(copy), &copy);
    SendEventToEventTarget(event, GetControlEventTarget(hidden));
    copy.commandID = 'cut ';
    // The same event is sent again with its command overwritten.
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof(copy), &copy);
    SendEventToEventTarget(event, GetControlEventTarget(hidden));
    ReleaseEvent(event);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // A refused cut must not delete the text either.
    EXPECT_EQ(FieldText(hidden), u"secx");

    // Without focus, the hidden field has no caret or focus ring to make it differ from the other.
    ClearKeyboardFocus(mWindow);
    // One bullet for each of the four characters left in the hidden field.
    SetFieldText(bullets, u"\u2022\u2022\u2022\u2022");
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("merrow-hidden-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(mDriver.Snapshot(mWindow, path.c_str()));
    QImage image = QImageReader(QString::fromStdString(path.string())).read();
    std::filesystem::remove(path);
    Rect structure{}, content{};
    GetWindowBounds(mWindow, kWindowStructureRgn, &structure);
    GetWindowBounds(mWindow, kWindowContentRgn, &content);
    // The snapshot begins at the structure's corner, so content positions are shifted by the title
    // bar and any border.
    const int left = content.left - structure.left, top = content.top - structure.top;
    int differing = 0, dark = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 200; ++x) {
            QColor shown = image.pixelColor(left + 10 + x, top + 50 + y);
            differing += shown != image.pixelColor(left + 10 + x, top + 90 + y) ? 1 : 0;
            dark += shown.lightness() < 100 ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    // Two blank fields would match as well, so some dark pixels must be there.
    EXPECT_GT(dark, 10);
}

// The handle's size is in bytes, two to a unit. The text is copied out before the handle, which
// belongs to the caller, is disposed of.
std::u16string ViewText(TXNObject object) {
    Handle data = nullptr;
    TXNGetDataEncoded(object, kTXNStartOffset, kTXNEndOffset, &data, kTXNUnicodeTextData);
    std::u16string text(static_cast<std::size_t>(GetHandleSize(data)) / 2, u'\0');
    std::copy_n(reinterpret_cast<const char16_t*>(*data), text.size(), text.data());
    DisposeHandle(data);
    return text;
}

TEST_F(TextEditingTest, TextViewCountsChangesAndGrowsByLines) {
    HIRect frame = CGRectMake(10, 50, 200, 100);
    HIViewRef view = nullptr;
    ASSERT_EQ(HITextViewCreate(&frame, 0, 0, &view), noErr);
    HIViewAddSubview(mContent, view);
    Carbon::ReleaseView(view);
    TXNObject object = HITextViewGetTXNObject(view);
    ASSERT_NE(object, nullptr);
    // An edit-text field is no text view, so asking it for a text object gives null.
    EXPECT_EQ(HITextViewGetTXNObject(mField), nullptr);
    // Mixes all three line ends. CR with LF counts as one break, so this makes four lines and not
    // five.
    const std::u16string lines = u"one\rtwo\nthree\r\nfour";
    ASSERT_EQ(TXNSetData(object, kTXNUnicodeTextData, lines.data(), lines.size() * 2,
                         kTXNStartOffset, kTXNEndOffset),
              noErr);
    EXPECT_EQ(ViewText(object), u"one\rtwo\rthree\rfour") << "every line end reads as CR";
    HIRect fourLines{}, oneLine{};
    TXNGetHIRect(object, kTXNTextRectKey, &fourLines);
    ItemCount before = 0;
    TXNGetActionChangeCount(object, kTXNAllCountMask, &before);
    SetKeyboardFocus(mWindow, view, kControlFocusNextPart);
    // Three keys, three changes. The closing return opens an empty fifth line, which must count
    // towards the height.
    mDriver.Type("ab\r");
    ItemCount after = 0;
    TXNGetActionChangeCount(object, kTXNAllCountMask, &after);
    EXPECT_EQ(after, before + 3);
    EXPECT_EQ(ViewText(object), u"one\rtwo\rthree\rfourab\r");
    HIRect fiveLines{};
    TXNGetHIRect(object, kTXNTextRectKey, &fiveLines);
    // Compared as a ratio, so the font's line height does not matter.
    EXPECT_NEAR(fiveLines.size.height / fourLines.size.height, 5.0 / 4.0, 0.01);
    TXNSelectAll(object);
    TXNClear(object);
    // With all text cleared, the view still measures one line, a quarter of the first height.
    TXNGetHIRect(object, kTXNTextRectKey, &oneLine);
    EXPECT_NEAR(oneLine.size.height * 4, fourLines.size.height, 0.5);
    // What the clipboard holds here depends on what ran before, so only the contradiction is ruled
    // out: pastable while there is no text.
    EXPECT_FALSE(TXNIsScrapPastable(object) && QGuiApplication::clipboard()->text().isEmpty());
}

// A text view in a scroll view whose bar hides itself: resizing lays the
// text out again, which reports new sizes to the scroll view while it is
// still placing its bar. The bar settles, shown only for text that does not
// fit.
TEST_F(TextEditingTest, AnAutoHidingBarOverATextViewSettles) {
    HIViewRef scroller = nullptr;
    ASSERT_EQ(HIScrollViewCreate(kHIScrollViewOptionsVertScroll, &scroller), noErr);
    HIScrollViewSetScrollBarAutoHide(scroller, true);
    HIViewAddSubview(mContent, scroller);
    Carbon::ReleaseView(scroller);
    HIRect frame = CGRectMake(0, 0, 100, 100);
    HIViewRef view = nullptr;
    ASSERT_EQ(HITextViewCreate(&frame, 0, 0, &view), noErr);
    HIViewAddSubview(scroller, view);
    Carbon::ReleaseView(view);
    HIRect bounds = CGRectMake(10, 50, 200, 120);
    HIViewSetFrame(scroller, &bounds);
    HIRect content{};
    HIViewGetFrame(view, &content);
    // The view fills the scroll view's full width, though it was created 100 wide.
    EXPECT_EQ(content.size.width, 200) << "short text: no bar";

    // One unbroken run with no spaces, so it has to wrap inside the word and grows taller than the
    // 120 high scroll view.
    const std::u16string text(400, u'w');
    TXNSetData(HITextViewGetTXNObject(view), kTXNUnicodeTextData, text.data(), text.size() * 2,
               kTXNStartOffset, kTXNEndOffset);
    // The new width makes this a real resize, which lays the long text out again while the bar is
    // being placed.
    bounds.size.width = 180;
    HIViewSetFrame(scroller, &bounds);
    HIViewGetFrame(view, &content);
    EXPECT_LT(content.size.width, 180) << "long text: the bar shows";
}

TEST_F(TextEditingTest, TypedTextIsDrawnInTheField) {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("merrow-edittext-" + std::to_string(::getpid()) + ".png");
    // Takes a new snapshot at each call, over the same file, and counts pixels with lightness
    // under 100 on a scale to 255. The area runs from 13 to 199 across and 12 to 27 down, within a
    // field that spans 10 to 210 and 10 to 30.
    auto darkPixels = [&] {
        EXPECT_TRUE(mDriver.Snapshot(mWindow, path.c_str()));
        QImage image = QImageReader(QString::fromStdString(path.string())).read();
        Rect structure{}, content{};
        GetWindowBounds(mWindow, kWindowStructureRgn, &structure);
        GetWindowBounds(mWindow, kWindowContentRgn, &content);
        int dark = 0;
        // Inside the field, clear of its frame and the caret's first column.
        for (int y = 12; y < 28; ++y) {
            for (int x = 13; x < 200; ++x) {
                QColor pixel = image.pixelColor(content.left - structure.left + x,
                                                content.top - structure.top + y);
                dark += pixel.lightness() < 100 ? 1 : 0;
            }
        }
        return dark;
    };
    // Drops the caret, which could otherwise count as dark pixels.
    ClearKeyboardFocus(mWindow);
    // The baseline: an empty field gives none, so those found next must come from the text.
    EXPECT_EQ(darkPixels(), 0);
    SetFieldText(mField, u"WWWW");
    EXPECT_GT(darkPixels(), 20);
    std::filesystem::remove(path);
}

} // namespace

namespace {

// The text kinds side by side, rendered as the screen shows them: a
// focused and an unfocused field, a disabled one, a text view and a clock.
// With MERROW_GALLERY_DIR set, the picture is kept there for a person.
TEST_F(TextEditingTest, TheTextKindsDrawWithTheirFocusRingOnlyWhenFocused) {
    // The fixture's own field, still holding the focus; the controls made below never receive it.
    SetFieldText(mField, u"Focused field");
    Rect plainBounds{50, 10, 70, 210}, disabledBounds{90, 10, 110, 210};
    ControlRef plain = nullptr, disabled = nullptr;
    CFStringRef text = CFSTR("Unfocused field");
    CreateEditUnicodeTextControl(mWindow, &plainBounds, text, false, nullptr, &plain);
    CreateEditUnicodeTextControl(mWindow, &disabledBounds, CFSTR("Disabled"), false, nullptr,
                                 &disabled);
    DisableControl(disabled);
    HIRect textFrame = CGRectMake(230, 10, 160, 100);
    HIViewRef view = nullptr;
    HITextViewCreate(&textFrame, 0, 0, &view);
    const std::u16string notes = u"A text view wraps its lines at its width. Second line.";
    TXNSetData(HITextViewGetTXNObject(view), kTXNUnicodeTextData, notes.data(), notes.size() * 2,
               kTXNStartOffset, kTXNEndOffset);
    Rect clockBounds{130, 10, 152, 130};
    ControlRef clock = nullptr;
    CreateClockControl(mWindow, &clockBounds, kControlClockTypeMonthDayYear, 0, &clock);
    for (ControlRef control : {plain, disabled, static_cast<ControlRef>(view), clock}) {
        HIViewAddSubview(mContent, control);
        Carbon::ReleaseView(control);
    }
    namespace fs = std::filesystem;
    // Not removed at the end, unlike the other snapshots here.
    const fs::path path = TestPictures::PathOf("text-kinds.png");
    ASSERT_TRUE(mDriver.Snapshot(mWindow, path.c_str()));
    QImage image = QImageReader(QString::fromStdString(path.string())).read();
    Rect structure{}, content{};
    GetWindowBounds(mWindow, kWindowStructureRgn, &structure);
    GetWindowBounds(mWindow, kWindowContentRgn, &content);
    auto at = [&](int x, int y) {
        return image.pixelColor(content.left - structure.left + x, content.top - structure.top + y);
    };
    // Just outside the frame, where the focus ring lies: coloured for the
    // focused field, the window's grey for the other.
    QColor ring = at(100, 10 - 5), none = at(100, 50 - 5);
    // Grey has equal channels, so blue minus red is near 0 without a ring and large with a
    // coloured one. The gap between 10 and 20 leaves room for slight tints.
    EXPECT_GT(std::abs(ring.blue() - ring.red()), 20);
    EXPECT_LT(std::abs(none.blue() - none.red()), 10);
}

} // namespace
