// The spell checker over Enchant 2: one dictionary for the user's language,
// asked once per word (the answers are kept until a word is ignored or
// learnt).
#include <Carbon/Spelling.h>

#include <enchant.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

std::string UTF8(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone half
        }
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

std::u16string UTF16(std::string_view bytes) {
    std::u16string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > bytes.size()) {
            break;
        }
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        for (std::size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (c >> 10));
            text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        i += length;
    }
    return text;
}

// The locale's language as a dictionary tag: "de_DE.UTF-8@euro" is
// "de_DE"; empty under the C locale.
std::string LocaleLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        std::string tag(value);
        tag = tag.substr(0, tag.find_first_of(".@"));
        return tag == "C" || tag == "POSIX" ? std::string() : tag;
    }
    return {};
}

class EnchantSpellChecker final : public Carbon::SpellChecker {
public:
    EnchantSpellChecker(EnchantBroker* broker, EnchantDict* dictionary, std::string language)
        : mBroker(broker)
        , mDictionary(dictionary)
        , mLanguage(std::move(language)) {}
    ~EnchantSpellChecker() override {
        enchant_broker_free_dict(mBroker, mDictionary);
        enchant_broker_free(mBroker);
    }

    std::string GetLanguage() const override { return mLanguage; }

    bool IsWordCharacter(char32_t character, Place place) const override {
        const std::size_t where = place == Place::kStart ? 0 : place == Place::kInside ? 1 : 2;
        return enchant_dict_is_word_character(mDictionary, character, where) != 0;
    }

    bool IsCorrect(std::u16string_view word) override {
        const std::string bytes = UTF8(word);
        const auto known = mAnswers.find(bytes);
        if (known != mAnswers.end()) {
            return known->second;
        }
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
        if (suggestions != nullptr) {
            enchant_dict_free_string_list(mDictionary, suggestions);
        }
        return result;
    }

    void Ignore(std::u16string_view word) override {
        const std::string bytes = UTF8(word);
        enchant_dict_add_to_session(mDictionary, bytes.data(), static_cast<ssize_t>(bytes.size()));
        mAnswers.erase(bytes);
        Carbon::SpellingChanged();
    }

    void Learn(std::u16string_view word) override {
        const std::string bytes = UTF8(word);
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
            tags.push_back(language.substr(0, underscore));
        }
    }
    for (const std::string& tag : tags) {
        if (enchant_broker_dict_exists(broker, tag.c_str()) == 0) {
            continue;
        }
        if (EnchantDict* dictionary = enchant_broker_request_dict(broker, tag.c_str())) {
            return std::make_unique<EnchantSpellChecker>(broker, dictionary, tag);
        }
    }
    enchant_broker_free(broker);
    return nullptr;
}

} // namespace

void Carbon::InstallEnchantSpelling() {
    SetSpellCheckerFactory(NewEnchantSpellChecker);
}
