// Spell checking as the text views use it: the process's spell checker (a
// dictionary of the user's language, the words ignored in this run and the
// user's personal word list), and the misspelt words of a text. The checker
// only reads: it marks words and suggests, and never changes a text.
#pragma once

#include <MacTypes.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Carbon {

class SpellChecker {
public:
    // Where a character stands in a word.
    enum class Place { kStart, kInside, kEnd };

    SpellChecker() = default;
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;
    virtual ~SpellChecker() = default;

    // The dictionary's language, such as "en_US".
    virtual std::string GetLanguage() const = 0;
    // Whether the character may stand at that place of a word (letters
    // anywhere, an apostrophe inside).
    virtual bool IsWordCharacter(char32_t character, Place place) const = 0;
    virtual bool IsCorrect(std::u16string_view word) = 0;
    // Likely corrections, the likeliest first.
    virtual std::vector<std::u16string> Suggest(std::u16string_view word) = 0;
    // Takes the word as correct until the program ends.
    virtual void Ignore(std::u16string_view word) = 0;
    // Adds the word to the user's personal word list.
    virtual void Learn(std::u16string_view word) = 0;
};

// A stretch of a text, in UTF-16 units.
struct TextRange {
    UInt32 start = 0;
    UInt32 length = 0;
    bool operator==(const TextRange&) const = default;
};

using SpellCheckerFactory = std::unique_ptr<SpellChecker> (*)();
// The factory makes the process's checker on first use; null where no
// dictionary serves the user's language.
void SetSpellCheckerFactory(SpellCheckerFactory factory);
// The process's checker, or null: none is installed, or no dictionary.
SpellChecker* GetSpellChecker();
// Starts making the process's checker on a thread of its own, so that the
// first text checked does not wait while a dictionary loads (a noticeable
// moment); GetSpellChecker then takes it over, waiting for it if it is not
// made yet. Nothing when it is made or being made, or none is installed.
void PrepareSpellChecker();
// Before the program ends: waits for a checker still being made ahead (its
// thread ends) and frees the process's checker, on this thread, so that
// the spelling library's own exit handlers find none of its work left. A
// later use makes a checker again.
void EndSpellChecking();
// Counts the changes of what the checker takes as correct (a word ignored
// or learnt), so that texts checked before are checked again.
UInt32 GetSpellingGeneration();
void SpellingChanged();

// The words of the text that the checker finds misspelt, in order. A word
// is a run of word characters; one holding a digit is not checked.
std::vector<TextRange> FindMisspelledWords(SpellChecker& checker, std::u16string_view text);
// The word around the offset (touching it from either side), or an empty
// range at the offset.
TextRange FindWordAt(const SpellChecker& checker, std::u16string_view text, UInt32 offset);

// Makes Enchant (with the Hunspell dictionaries) the spell checker, in the
// language of the user's locale (LC_ALL, LC_MESSAGES, LANG; American
// English under the C locale). Done by EnsureGuiApplication.
void InstallEnchantSpelling();

} // namespace Carbon
