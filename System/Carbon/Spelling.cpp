// The process's spell checker, made on first use by the installed factory,
// and the words of a text as the checker's characters make them.
#include <Carbon/Spelling.h>

#include <atomic>
#include <future>
#include <system_error>

namespace {

Carbon::SpellCheckerFactory gFactory = nullptr;
// Made once: a factory that finds no dictionary is not asked again.
bool gMade = false;
std::unique_ptr<Carbon::SpellChecker> gChecker;
// The checker being made on a thread of its own, until it is taken over.
// Only the main thread reads and writes these; the thread only runs the
// factory. The program ends it with EndSpellChecking: left to the static
// destructors, it would be freed after the exit handlers of the library
// its thread started.
std::future<std::unique_ptr<Carbon::SpellChecker>> gPreparing;
std::atomic<UInt32> gGeneration{0};

// The checker made on the thread, once it is done.
void TakePrepared() {
    if (gPreparing.valid()) {
        gChecker = gPreparing.get();
        gMade = true;
    }
}

// The character at the offset and the units it takes: a surrogate pair as
// one character, a lone half as itself.
std::size_t Decode(std::u16string_view text, std::size_t at, char32_t& character) {
    const char16_t unit = text[at];
    if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
        text[at + 1] < 0xE000) {
        character = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                    (static_cast<char32_t>(text[at + 1]) - 0xDC00);
        return 2;
    }
    character = unit;
    return 1;
}

struct Word {
    Carbon::TextRange range;
    bool hasDigit = false;
};

// The words in order. A word starts with a character that may both start
// and end one (so a leading apostrophe is left out), goes on over the
// characters that may stand inside, and ends after the last one of those
// that may end it (so "don't" is whole, and "dogs'" drops the apostrophe).
std::vector<Word> Words(const Carbon::SpellChecker& checker, std::u16string_view text) {
    using Place = Carbon::SpellChecker::Place;
    std::vector<Word> words;
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t character = 0;
        const std::size_t size = Decode(text, at, character);
        if (!checker.IsWordCharacter(character, Place::kStart) ||
            !checker.IsWordCharacter(character, Place::kEnd)) {
            at += size;
            continue;
        }
        Word word;
        word.hasDigit = character >= U'0' && character <= U'9';
        const std::size_t start = at;
        std::size_t end = at + size;
        at = end;
        while (at < text.size()) {
            const std::size_t next = Decode(text, at, character);
            if (!checker.IsWordCharacter(character, Place::kInside)) {
                break;
            }
            word.hasDigit = word.hasDigit || (character >= U'0' && character <= U'9');
            at += next;
            if (checker.IsWordCharacter(character, Place::kEnd)) {
                end = at;
            }
        }
        word.range =
            Carbon::TextRange{static_cast<UInt32>(start), static_cast<UInt32>(end - start)};
        words.push_back(word);
    }
    return words;
}

} // namespace

void Carbon::SetSpellCheckerFactory(SpellCheckerFactory factory) {
    if (factory == gFactory) {
        return; // the checker made stays
    }
    // One being made by the old factory is done with first.
    EndSpellChecking();
    gFactory = factory;
    SpellingChanged();
}

Carbon::SpellChecker* Carbon::GetSpellChecker() {
    TakePrepared();
    if (!gMade && gFactory) {
        gMade = true;
        gChecker = gFactory();
    }
    return gChecker.get();
}

void Carbon::PrepareSpellChecker() {
    if (gMade || !gFactory || gPreparing.valid()) {
        return;
    }
    try {
        gPreparing = std::async(std::launch::async, gFactory);
    } catch (const std::system_error&) {
        // No thread to spare: the checker is made on first use.
    }
}

void Carbon::EndSpellChecking() {
    TakePrepared();
    gChecker.reset();
    gMade = false;
}

UInt32 Carbon::GetSpellingGeneration() {
    return gGeneration.load();
}

void Carbon::SpellingChanged() {
    ++gGeneration;
}

std::vector<Carbon::TextRange> Carbon::FindMisspelledWords(SpellChecker& checker,
                                                           std::u16string_view text) {
    std::vector<TextRange> misspelled;
    for (const Word& word : Words(checker, text)) {
        if (!word.hasDigit &&
            !checker.IsCorrect(text.substr(word.range.start, word.range.length))) {
            misspelled.push_back(word.range);
        }
    }
    return misspelled;
}

Carbon::TextRange Carbon::FindWordAt(const SpellChecker& checker, std::u16string_view text,
                                     UInt32 offset) {
    for (const Word& word : Words(checker, text)) {
        if (word.range.start > offset) {
            break;
        }
        if (offset <= word.range.start + word.range.length) {
            return word.range;
        }
    }
    return TextRange{offset, 0};
}
