// The spell checker over Enchant 2: one dictionary for the user's language,
// asked once per word (the answers are kept until a word is ignored or
// learnt).
#include <Carbon/Spelling.h>

#include <CoreFoundation/CFString.h>

#include <enchant.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// Enchant speaks UTF-8, the text views UTF-16: CoreFoundation converts.
std::string UTF8(std::u16string_view text) {
    CFStringRef string = CFStringCreateWithCharacters(
        nullptr, reinterpret_cast<const UniChar*>(text.data()), static_cast<CFIndex>(text.size()));
    // No string could be made, so the word becomes empty text.
    if (!string) {
        return {};
    }
    const CFRange all = CFRangeMake(0, CFStringGetLength(string));
    CFIndex used = 0;
    // The first pass has no buffer and only counts the bytes, so that the second can fill a string
    // of exactly that size. A unit with no UTF-8 form, such as half a surrogate pair, becomes '?'
    // instead of ending the conversion.
    CFStringGetBytes(string, all, kCFStringEncodingUTF8, '?', false, nullptr, 0, &used);
    std::string bytes(static_cast<std::size_t>(used), '\0');
    CFStringGetBytes(string, all, kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    CFRelease(string);
    return bytes;
}

std::u16string UTF16(std::string_view bytes) {
    CFStringRef string =
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8, false);
    // CoreFoundation makes no string from bytes that are not valid UTF-8; the result is then
    // empty.
    if (!string) {
        return {};
    }
    std::u16string units(static_cast<std::size_t>(CFStringGetLength(string)), u'\0');
    CFStringGetCharacters(string, CFRangeMake(0, CFStringGetLength(string)),
                          reinterpret_cast<UniChar*>(units.data()));
    CFRelease(string);
    return units;
}

// The locale's language as a dictionary tag: "de_DE.UTF-8@euro" is
// "de_DE"; empty under the C locale.
std::string LocaleLanguage() {
    // The first variable that is set and not empty decides, even when it names the C locale:
    // LC_ALL=C with LANG=de_DE.UTF-8 gives an empty tag, not "de_DE".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        std::string tag(value);
        // Without a '.' or '@' the search gives npos and the whole value stays. "C.UTF-8" is cut
        // to "C" and so counts as the C locale below.
        tag = tag.substr(0, tag.find_first_of(".@"));
        return tag == "C" || tag == "POSIX" ? std::string() : tag;
    }
    return {};
}

// Owns both the broker and the dictionary from construction on. Questions to the dictionary go out
// in UTF-8, and the same UTF-8 bytes are the key of the kept answers.
class EnchantSpellChecker final : public Carbon::SpellChecker {
public:
    EnchantSpellChecker(EnchantBroker* broker, EnchantDict* dictionary, std::string language)
        : mBroker(broker)
        , mDictionary(dictionary)
        , mLanguage(std::move(language)) {}
    ~EnchantSpellChecker() override {
        // The dictionary belongs to the broker, so it has to go first.
        enchant_broker_free_dict(mBroker, mDictionary);
        enchant_broker_free(mBroker);
    }

    std::string GetLanguage() const override { return mLanguage; }

    bool IsWordCharacter(char32_t character, Place place) const override {
        // Enchant takes the place as a number: 0 for the start of a word, 1 for the inside, 2 for
        // the end.
        const std::size_t where = place == Place::kStart ? 0 : place == Place::kInside ? 1 : 2;
        return enchant_dict_is_word_character(mDictionary, character, where) != 0;
    }

    bool IsCorrect(std::u16string_view word) override {
        const std::string bytes = UTF8(word);
        const auto known = mAnswers.find(bytes);
        if (known != mAnswers.end()) {
            return known->second;
        }
        // Enchant answers 0 for a known word; a positive answer (not found) and a negative one (an
        // error) both count as misspelt.
        const bool correct =
            enchant_dict_check(mDictionary, bytes.data(), static_cast<ssize_t>(bytes.size())) == 0;
        mAnswers.emplace(bytes, correct);
        return correct;
    }

    std::vector<std::u16string> Suggest(std::u16string_view word) override {
        const std::string bytes = UTF8(word);
        std::size_t count = 0;
        char** suggestions = enchant_dict_suggest(mDictionary, bytes.data(),
                                                  static_cast<ssize_t>(bytes.size()), &count);
        std::vector<std::u16string> result;
        for (std::size_t i = 0; i < count; ++i) {
            result.push_back(UTF16(suggestions[i]));
        }
        // The list is Enchant's and goes back through the dictionary that made it, once its
        // strings are copied. With no suggestions the pointer may be null and the count stays 0.
        if (suggestions != nullptr) {
            enchant_dict_free_string_list(mDictionary, suggestions);
        }
        return result;
    }

    void Ignore(std::u16string_view word) override {
        const std::string bytes = UTF8(word);
        enchant_dict_add_to_session(mDictionary, bytes.data(), static_cast<ssize_t>(bytes.size()));
        // The kept answer is most likely "misspelt" and would hide the change. It goes before
        // SpellingChanged, so that a check made from there asks the dictionary again.
        mAnswers.erase(bytes);
        Carbon::SpellingChanged();
    }

    void Learn(std::u16string_view word) override {
        const std::string bytes = UTF8(word);
        // Unlike a word added to the session, this one goes into the user's personal word list and
        // outlasts the process.
        enchant_dict_add(mDictionary, bytes.data(), static_cast<ssize_t>(bytes.size()));
        mAnswers.erase(bytes);
        Carbon::SpellingChanged();
    }

private:
    EnchantBroker* mBroker;
    EnchantDict* mDictionary;
    std::string mLanguage;
    std::unordered_map<std::string, bool> mAnswers;
};

std::unique_ptr<Carbon::SpellChecker> NewEnchantSpellChecker() {
    EnchantBroker* broker = enchant_broker_init();
    if (broker == nullptr) {
        return nullptr;
    }
    std::string language = LocaleLanguage();
    std::vector<std::string> tags;
    if (language.empty()) {
        tags.push_back("en_US");
    } else {
        tags.push_back(language);
        if (const std::size_t underscore = language.find('_'); underscore != std::string::npos) {
            // The bare language is the second choice: "de_AT" tries "de_AT", then "de".
            tags.push_back(language.substr(0, underscore));
        }
    }
    for (const std::string& tag : tags) {
        if (enchant_broker_dict_exists(broker, tag.c_str()) == 0) {
            continue;
        }
        if (EnchantDict* dictionary = enchant_broker_request_dict(broker, tag.c_str())) {
            // The checker takes over the broker and reports the tag that matched, so "de" when
            // only that dictionary exists for "de_AT".
            return std::make_unique<EnchantSpellChecker>(broker, dictionary, tag);
        }
    }
    // No checker took the broker over, so it is freed here.
    enchant_broker_free(broker);
    return nullptr;
}

} // namespace

void Carbon::InstallEnchantSpelling() {
    SetSpellCheckerFactory(NewEnchantSpellChecker);
}
