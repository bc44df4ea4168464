// Spell checking over Enchant and the en_US Hunspell dictionary: the words
// of a text found misspelt (apostrophes, characters beyond ASCII and beyond
// 16 bits, digits), the language taken from the locale, ignoring and
// learning, a checker made ahead on a thread of its own; and a text view
// that checks as the person types: red underlines under misspelt words but
// the one being typed, none with the switch off, and its contextual menu
// replacing, ignoring and learning a word.
#include "Support/CarbonDriver.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/HITextView.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Spelling.h>
#include <Carbon/TextEditing.h>
#include <CoreServices/MacMemory.h>

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Before anything reads them: the personal word list goes to a folder of
// this run, and the C locale asks for American English.
const fs::path kConfig = [] {
    fs::path folder = fs::temp_directory_path() / ("merrow-spelling-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(
            fs::temp_directory_path() / ("merrow-spelling-" + std::to_string(::getpid())), ignored);
    });
    return folder;
}();

bool HaveDictionary() {
    return fs::exists("/usr/share/hunspell/en_US.dic");
}

Carbon::SpellChecker& Checker() {
    Carbon::InstallEnchantSpelling();
    Carbon::SpellChecker* checker = Carbon::GetSpellChecker();
    EXPECT_NE(checker, nullptr);
    return *checker;
}

// The misspelt words as "start+length" each.
std::string Misspelled(std::u16string_view text) {
    std::string found;
    for (const Carbon::TextRange& word : Carbon::FindMisspelledWords(Checker(), text)) {
        found += (found.empty() ? "" : " ") + std::to_string(word.start) + "+" +
                 std::to_string(word.length);
    }
    return found;
}

class SpellingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDictionary()) {
            GTEST_SKIP() << "hunspell-en-us is not installed";
        }
    }
};

TEST_F(SpellingTest, MisspeltWordsOfAText) {
    const struct {
        const char* name;
        std::u16string text;
        const char* misspelled;
    } rows[] = {
        {"correct words", u"The quick brown fox jumps.", ""},
        {"one misspelt word", u"Paint the helo door", "10+4"},
        {"an apostrophe inside a word", u"don't stop, dont stop", "12+4"},
        {"a typographic apostrophe", u"don\u2019t stop", ""},
        {"quotes around words", u"'quoted' and dogs' tails", ""},
        {"letters beyond ASCII", u"Z\u00FCrich helo", "0+6 7+4"},
        {"a character beyond 16 bits before", u"\U0001F600 helo", "3+4"},
        {"words with digits are left alone", u"route66 abc123 4th", ""},
        {"a hyphen splits words", u"e-mail re-paint", ""},
        {"line ends and tabs", u"first\rsecnd\n\tthird", "6+5"},
        {"empty", u"", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Misspelled(row.text), row.misspelled) << row.name;
    }
    EXPECT_EQ(Checker().GetLanguage(), "en_US");
}

TEST_F(SpellingTest, SuggestionsIgnoreAndLearn) {
    Carbon::SpellChecker& checker = Checker();
    const std::vector<std::u16string> suggestions = checker.Suggest(u"recieve");
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front(), u"receive");

    const UInt32 generation = Carbon::GetSpellingGeneration();
    EXPECT_FALSE(checker.IsCorrect(u"Quorbly"));
    checker.Ignore(u"Quorbly");
    EXPECT_TRUE(checker.IsCorrect(u"Quorbly"));
    EXPECT_NE(Carbon::GetSpellingGeneration(), generation) << "texts are checked again";

    EXPECT_FALSE(checker.IsCorrect(u"Vantrellish"));
    checker.Learn(u"Vantrellish");
    EXPECT_TRUE(checker.IsCorrect(u"Vantrellish"));
    // Learnt into the personal word list of this run's configuration.
    bool stored = false;
    for (const auto& entry : fs::recursive_directory_iterator(kConfig)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        stored = stored || text.find("Vantrellish") != std::string::npos;
    }
    EXPECT_TRUE(stored);
}

TEST_F(SpellingTest, TheLanguageFollowsTheLocale) {
    const struct {
        const char* all;
        const char* lang;
        const char* language; // null: no checker
    } rows[] = {
        {"C", nullptr, "en_US"},
        {"en_US.UTF-8", nullptr, "en_US"},
        {"", "en_US.UTF-8@euro", "en_US"},
        {"xx_YY.UTF-8", nullptr, nullptr},
    };
    for (const auto& row : rows) {
        ::setenv("LC_ALL", row.all, 1);
        if (row.lang) {
            ::setenv("LANG", row.lang, 1);
        }
        Carbon::SetSpellCheckerFactory(nullptr);
        Carbon::InstallEnchantSpelling();
        Carbon::SpellChecker* checker = Carbon::GetSpellChecker();
        if (row.language) {
            ASSERT_NE(checker, nullptr) << row.all;
            EXPECT_EQ(checker->GetLanguage(), row.language) << row.all;
        } else {
            EXPECT_EQ(checker, nullptr) << row.all;
        }
    }
    ::setenv("LC_ALL", "C.UTF-8", 1);
    Carbon::SetSpellCheckerFactory(nullptr);
    Carbon::InstallEnchantSpelling();
}

// A checker made ahead, on its own thread, checks on the main thread as one
// made on first use does.
TEST_F(SpellingTest, ACheckerMadeAheadChecksAsOneMadeOnFirstUse) {
    Carbon::SetSpellCheckerFactory(nullptr);
    Carbon::InstallEnchantSpelling();
    Carbon::PrepareSpellChecker();
    EXPECT_EQ(Misspelled(u"Paint the helo door"), "10+4");
    EXPECT_EQ(Checker().GetLanguage(), "en_US");
}

namespace {
// A checker of no dictionary, named by its factory; the factories count
// the checkers they make and note the thread they ran on.
class NamedChecker : public Carbon::SpellChecker {
public:
    explicit NamedChecker(std::string name)
        : mName(std::move(name)) {}
    std::string GetLanguage() const override { return mName; }
    bool IsWordCharacter(char32_t, Place) const override { return true; }
    bool IsCorrect(std::u16string_view) override { return true; }
    std::vector<std::u16string> Suggest(std::u16string_view) override { return {}; }
    void Ignore(std::u16string_view) override {}
    void Learn(std::u16string_view) override {}

private:
    std::string mName;
};

int gMadeCount = 0;
std::thread::id gMadeOn;

std::unique_ptr<Carbon::SpellChecker> MakeFirst() {
    ++gMadeCount;
    gMadeOn = std::this_thread::get_id();
    return std::make_unique<NamedChecker>("first");
}

std::unique_ptr<Carbon::SpellChecker> MakeSecond() {
    ++gMadeCount;
    gMadeOn = std::this_thread::get_id();
    return std::make_unique<NamedChecker>("second");
}
} // namespace

// Prepared, the checker is made once, on a thread of its own, and the first
// use takes it over; a factory installed while one is made replaces it, and
// with none installed nothing is made.
TEST(SpellCheckerMadeAhead, IsMadeOnceAwayFromTheMainThread) {
    Carbon::SetSpellCheckerFactory(&MakeFirst);
    gMadeCount = 0;
    Carbon::PrepareSpellChecker();
    Carbon::PrepareSpellChecker();
    Carbon::SpellChecker* checker = Carbon::GetSpellChecker();
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetLanguage(), "first");
    EXPECT_EQ(gMadeCount, 1);
    EXPECT_NE(gMadeOn, std::this_thread::get_id());
    Carbon::PrepareSpellChecker();
    EXPECT_EQ(Carbon::GetSpellChecker(), checker) << "made already";
    EXPECT_EQ(gMadeCount, 1);

    Carbon::SetSpellCheckerFactory(&MakeSecond);
    Carbon::PrepareSpellChecker();
    Carbon::SetSpellCheckerFactory(&MakeFirst);
    gMadeCount = 0;
    ASSERT_NE(Carbon::GetSpellChecker(), nullptr);
    EXPECT_EQ(Carbon::GetSpellChecker()->GetLanguage(), "first");
    EXPECT_EQ(gMadeCount, 1);
    EXPECT_EQ(gMadeOn, std::this_thread::get_id()) << "made on first use";

    Carbon::SetSpellCheckerFactory(nullptr);
    Carbon::PrepareSpellChecker();
    EXPECT_EQ(Carbon::GetSpellChecker(), nullptr);
    Carbon::InstallEnchantSpelling();
}

namespace {
// The exit handler of the library a factory starts, registered as the
// library registers its own while a dictionary loads, on the factory's
// thread.
void LibraryEnded() {
    std::fputs("library ended\n", stderr);
}

class FreedChecker : public NamedChecker {
public:
    FreedChecker()
        : NamedChecker("freed") {}
    ~FreedChecker() override { std::fputs("checker freed\n", stderr); }
};

std::atomic<bool> gLibraryStarted{false};

std::unique_ptr<Carbon::SpellChecker> MakeWithExitHandler() {
    std::atexit(LibraryEnded);
    gLibraryStarted = true;
    return std::make_unique<FreedChecker>();
}
} // namespace

// A checker made ahead for a window that went before anything was checked
// is done with (its thread ended, the checker freed) when the program ends
// checking, before the exit handlers of the library its thread started.
TEST(SpellCheckerMadeAhead, NeverTakenOverIsFreedBeforeTheLibraryEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Carbon::SetSpellCheckerFactory(&MakeWithExitHandler);
            Carbon::PrepareSpellChecker();
            while (!gLibraryStarted) {
                std::this_thread::yield();
            }
            Carbon::EndSpellChecking();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "checker freed\nlibrary ended\n");
}

// A text view in a window, rendered as the screen shows it.
class SpellingTextViewTest : public SpellingTest {
protected:
    void SetUp() override {
        SpellingTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ::EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
        Rect bounds{100, 100, 300, 500};
        CreateNewWindow(kDocumentWindowClass, 0, &bounds, &mWindow);
        HIViewRef content = nullptr;
        HIViewFindByID(HIViewGetRoot(mWindow), kHIViewWindowContentID, &content);
        HIRect frame = CGRectMake(10, 10, 360, 160);
        HITextViewCreate(&frame, 0, 0, &mView);
        HIViewAddSubview(content, mView);
        Carbon::ReleaseView(mView);
        TXNSetCommandEventSupport(Object(), kTXNSupportSpellCheckCommandProcessing |
                                                kTXNSupportSpellCheckCommandUpdating);
        ShowWindow(mWindow);
        SelectWindow(mWindow);
        mDriver.Pump();
    }
    void TearDown() override {
        if (mWindow) {
            DisposeWindow(mWindow);
        }
    }

    TXNObject Object() { return HITextViewGetTXNObject(mView); }

    void SetText(std::u16string_view text) {
        TXNSetData(Object(), kTXNUnicodeTextData, text.data(), text.size() * sizeof(char16_t),
                   kTXNStartOffset, kTXNEndOffset);
        mDriver.Pump();
    }
    std::u16string Text() {
        Handle data = nullptr;
        TXNGetDataEncoded(Object(), kTXNStartOffset, kTXNEndOffset, &data, kTXNUnicodeTextData);
        std::u16string text(static_cast<std::size_t>(GetHandleSize(data)) / 2, u'\0');
        std::copy_n(reinterpret_cast<const char16_t*>(*data), text.size(), text.data());
        DisposeHandle(data);
        return text;
    }

    // The red pixels drawn under the text's words, by word: one count for
    // each range of the text, read from a snapshot of the window.
    std::vector<int> RedUnder(const std::vector<Carbon::TextRange>& words) {
        fs::path path = kConfig / "view.png";
        EXPECT_TRUE(mDriver.Snapshot(mWindow, path.c_str()));
        QImage image = QImageReader(QString::fromStdString(path.string())).read();
        Rect structure{}, content{};
        GetWindowBounds(mWindow, kWindowStructureRgn, &structure);
        GetWindowBounds(mWindow, kWindowContentRgn, &content);
        std::vector<int> counts;
        for (const Carbon::TextRange& word : words) {
            int red = 0;
            for (const CGRect& box : Boxes(word)) {
                for (int y = static_cast<int>(box.origin.y); y < CGRectGetMaxY(box) + 1; ++y) {
                    for (int x = static_cast<int>(box.origin.x); x < CGRectGetMaxX(box); ++x) {
                        const QColor pixel =
                            image.pixelColor(content.left - structure.left + 10 + x,
                                             content.top - structure.top + 10 + y);
                        red += pixel.red() > pixel.green() + 60 && pixel.red() > pixel.blue() + 60;
                    }
                }
            }
            counts.push_back(red);
        }
        return counts;
    }

    // Where the word lies in the view, as the text engine lays it out.
    std::vector<CGRect> Boxes(const Carbon::TextRange& word) {
        std::unique_ptr<Carbon::EditableText> copy = Carbon::NewEditableText();
        copy->SetFont(Carbon::EditableTextFont{});
        copy->SetWrapWidth(360);
        copy->ReplaceSelection(Text());
        return copy->GetRangeBoxes(word.start, word.start + word.length);
    }

    // The middle of the word, in the view.
    CGPoint Middle(const Carbon::TextRange& word) {
        const CGRect box = Boxes(word).front();
        return CGPointMake(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    }

    // A contextual click on the word choosing the menu's item: the menu
    // opens with its corner at the mouse, its items 20 points high below 4
    // points of margin, a separator 10.
    void ChooseFromMenu(const Carbon::TextRange& word, int item, bool afterSeparator) {
        const CGPoint at = CarbonDriver::ToGlobal(mView, Middle(word));
        const CGFloat y = at.y + 4 + 20 * (item - 1) + (afterSeparator ? 10 - 20 : 0) + 10;
        mDriver.QueueMouse(kEventMouseDown, at, controlKey);
        mDriver.QueueMouse(kEventMouseUp, CGPointMake(at.x + 30, y));
        mDriver.Pump();
    }

    CarbonDriver mDriver;
    WindowRef mWindow = nullptr;
    HIViewRef mView = nullptr;
};

TEST_F(SpellingTextViewTest, MisspeltWordsAreUnderlinedOnlyWhileCheckingIsOn) {
    SetText(u"Paint the helo door and recieve it");
    const Carbon::TextRange helo{10, 4}, door{15, 4}, recieve{24, 7};
    const std::vector<int> off = RedUnder({helo, door, recieve});
    EXPECT_EQ(off, (std::vector<int>{0, 0, 0})) << "checking is off";
    TXNSetSpellCheckAsYouType(Object(), true);
    mDriver.Pump();
    const std::vector<int> on = RedUnder({helo, door, recieve});
    EXPECT_GT(on[0], 4);
    EXPECT_EQ(on[1], 0);
    EXPECT_GT(on[2], 4);
    const std::string gallery =
        std::getenv("MERROW_GALLERY_DIR") ? std::getenv("MERROW_GALLERY_DIR") : "";
    if (!gallery.empty()) {
        mDriver.Snapshot(mWindow, (fs::path(gallery) / "spelling.png").c_str());
    }
    TXNSetSpellCheckAsYouType(Object(), false);
    mDriver.Pump();
    EXPECT_EQ(RedUnder({helo, door, recieve}), off) << "off again: nothing is drawn";
    EXPECT_EQ(Text(), u"Paint the helo door and recieve it") << "the checker never edits";
}

TEST_F(SpellingTextViewTest, TheWordBeingTypedIsMarkedOnceLeft) {
    TXNSetSpellCheckAsYouType(Object(), true);
    SetKeyboardFocus(mWindow, mView, kControlFocusNextPart);
    mDriver.Type("A wrold");
    const Carbon::TextRange wrold{2, 5};
    EXPECT_EQ(RedUnder({wrold}).front(), 0) << "still being typed";
    mDriver.Type(" ");
    EXPECT_GT(RedUnder({wrold}).front(), 4);
}

TEST_F(SpellingTextViewTest, TheContextualMenuReplacesIgnoresAndLearns) {
    Carbon::SpellChecker& checker = Checker();
    TXNSetSpellCheckAsYouType(Object(), true);
    SetText(u"Paint the helo door, Blorptica and Zworkel");
    const std::u16string first = checker.Suggest(u"helo").front();
    ChooseFromMenu({10, 4}, 1, false);
    EXPECT_EQ(Text(), u"Paint the " + first + u" door, Blorptica and Zworkel");
    ItemCount changes = 0;
    TXNGetActionChangeCount(Object(), kTXNAllCountMask, &changes);
    EXPECT_GT(changes, 0u) << "the replacement counts as typing";

    const std::u16string text = Text();
    const auto blorptica = static_cast<UInt32>(text.find(u"Blorptica"));
    const auto zworkel = static_cast<UInt32>(text.find(u"Zworkel"));
    const std::size_t guesses = std::min<std::size_t>(5, checker.Suggest(u"Blorptica").size());
    // The suggestions (or "No Guesses Found"), a separator, Ignore, Learn.
    ChooseFromMenu({blorptica, 9}, static_cast<int>(std::max<std::size_t>(guesses, 1)) + 2, true);
    EXPECT_TRUE(checker.IsCorrect(u"Blorptica")) << "ignored";
    EXPECT_EQ(RedUnder({{blorptica, 9}}).front(), 0);

    const std::size_t zworkelGuesses = std::min<std::size_t>(5, checker.Suggest(u"Zworkel").size());
    ChooseFromMenu({zworkel, 7}, static_cast<int>(std::max<std::size_t>(zworkelGuesses, 1)) + 3,
                   true);
    EXPECT_TRUE(checker.IsCorrect(u"Zworkel")) << "learnt";
    EXPECT_EQ(Text(), text);
}

} // namespace
