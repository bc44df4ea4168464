// Reading menu definitions from the resource files and building menus from
// them.
#include "MenuDefinitions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Carbon::Internal {
namespace {

// Turns the text of menu definition files into plain structures, one line at a time. Tokenize
// splits a line into words, texts and codes, ParseItem and ParseID interpret them, and
// ReadMenuDefinitions keeps track of the menu being filled between its opening line and its end.
// An error gives up the whole file with a message. ReadResourceMenuDefinitions reads the folder's
// files in order and joins the results, passing over those that failed.
struct Token {
    enum Kind { kWord, kText, kCode } kind;
    std::string text;
};

// Splits a line into words, "texts" and 'code' literals; false on a
// malformed literal.
bool Tokenize(const std::string& line, std::vector<Token>& tokens) {
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A colon separates like a space, so "128: 129" gives the two words 128 and 129.
        if (std::isspace(static_cast<unsigned char>(c)) || c == ':') {
            ++i;
        } else if (c == '#') {
            // A comment starts only where a token could: a # inside a word, a text or a code
            // belongs to it.
            break;
        } else if (c == '"') {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // A backslash takes the next character as it stands, whatever it is. As the last
                // character of the line it has nothing to escape, and the text then counts as
                // unclosed.
                if (d == '\\' && i < line.size()) {
                    text += line[i++];
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    text += d;
                }
            }
            if (!closed) {
                return false;
            }
            tokens.push_back({Token::kText, text});
        } else if (c == '\'') {
            // A code is exactly four bytes between quotes, so the closing quote must be five
            // places after the opening one. The length is checked first to keep the index inside
            // the line; the four bytes may be spaces or quotes themselves.
            if (i + 5 >= line.size() || line[i + 5] != '\'') {
                return false;
            }
            tokens.push_back({Token::kCode, line.substr(i + 1, 4)});
            i += 6;
        } else {
            std::size_t start = i;
            // A quote ends the word as well, so a text or code may follow without a space.
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
                   line[i] != ':' && line[i] != '"' && line[i] != '\'') {
                ++i;
            }
            tokens.push_back({Token::kWord, line.substr(start, i - start)});
        }
    }
    return true;
}

bool ParseID(const Token& token, MenuID& id) {
    if (token.kind != Token::kWord || token.text.empty()) {
        return false;
    }
    char* end = nullptr;
    long value = std::strtol(token.text.c_str(), &end, 10);
    // The whole word must be a number that fits 16 bits: "12x" stops at the x, and 40000 is out of
    // range. Digits too many for a long come back as its limit and fail the range check too. The
    // ID is written only on success.
    if (*end != '\0' || value < -32768 || value > 32767) {
        return false;
    }
    id = static_cast<MenuID>(value);
    return true;
}

MenuCommand CodeValue(const std::string& code) {
    MenuCommand value = 0;
    for (char c : code) {
        // The first character ends up highest: 'undo' becomes 0x756E646F. The cast keeps bytes of
        // 0x80 and above from sign-extending over the earlier ones.
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
}

// Reads one item line's tokens after "item".
bool ParseItem(const std::vector<Token>& tokens, MenuItemDefinition& item) {
    if (tokens.size() < 2 || tokens[1].kind != Token::kText) {
        return false;
    }
    item.text = tokens[1].text;
    // The rest may come in any order, except that modifiers need a key before them. A word whose
    // argument is missing or wrong matches no branch and ends in the refusal, so "submenu" without
    // an ID fails the line.
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind == Token::kCode) {
            item.command = CodeValue(token.text);
        } else if (token.kind == Token::kWord && token.text == "disabled") {
            item.disabled = true;
        } else if (token.kind == Token::kWord && token.text == "submenu" && i + 1 < tokens.size() &&
                   ParseID(tokens[i + 1], item.submenu)) {
            ++i;
        } else if (token.kind == Token::kWord && token.text == "key" && i + 1 < tokens.size() &&
                   tokens[i + 1].kind == Token::kText && tokens[i + 1].text.size() == 1 &&
                   static_cast<unsigned char>(tokens[i + 1].text[0]) < 0x80) {
            // Stored in upper case, so key "z" and key "Z" mean the same; shift has to be written
            // out.
            item.commandKey = static_cast<UInt16>(std::toupper(tokens[i + 1].text[0]));
            ++i;
        } else if (token.kind == Token::kWord && item.commandKey &&
                   (token.text == "shift" || token.text == "option" || token.text == "control")) {
            item.modifiers |= token.text == "shift"    ? kMenuShiftModifier
                              : token.text == "option" ? kMenuOptionModifier
                                                       : kMenuControlModifier;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<MenuDefinitions> ReadMenuDefinitions(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    MenuDefinitions definitions;
    // Points at the last element of definitions.menus, and is null between menus. A menu inside a
    // menu is refused, so the vector cannot grow, and move its elements, while this is in use.
    MenuDefinition* open = nullptr;
    std::string line;
    int number = 0;
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), number, why);
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in a message matches the line in an
        // editor.
        ++number;
        std::vector<Token> tokens;
        if (!Tokenize(line, tokens)) {
            return fail("unterminated text or malformed command code");
        }
        if (tokens.empty()) {
            continue;
        }
        const Token& first = tokens[0];
        if (first.kind != Token::kWord) {
            return fail("a line starts with a keyword");
        }
        if (first.text == "menubar") {
            if (open) {
                return fail("menubar inside a menu");
            }
            MenuBarDefinition bar;
            if (tokens.size() < 2 || !ParseID(tokens[1], bar.id)) {
                return fail("menubar needs an ID");
            }
            // The menu IDs start after the bar's own ID, or after the name when there is one: in
            // menubar 200 name "MainMenu": 129 the list starts at token 4. A bar without menus is
            // accepted.
            std::size_t first = 2;
            if (tokens.size() >= 4 && tokens[2].kind == Token::kWord && tokens[2].text == "name" &&
                tokens[3].kind == Token::kText) {
                bar.name = tokens[3].text;
                first = 4;
            }
            for (std::size_t i = first; i < tokens.size(); ++i) {
                MenuID id;
                if (!ParseID(tokens[i], id)) {
                    return fail("menubar lists menu IDs");
                }
                bar.menus.push_back(id);
            }
            definitions.menuBars.push_back(bar);
        } else if (first.text == "menu") {
            if (open) {
                return fail("menu inside a menu");
            }
            MenuDefinition menu;
            if (tokens.size() < 3 || !ParseID(tokens[1], menu.id) ||
                tokens[2].kind != Token::kText) {
                return fail("menu needs an ID and a title");
            }
            menu.title = tokens[2].text;
            if (tokens.size() == 5 && tokens[3].kind == Token::kWord && tokens[3].text == "name" &&
                tokens[4].kind == Token::kText) {
                menu.name = tokens[4].text;
            } else if (tokens.size() != 3) {
                return fail("menu takes an ID, a title and an optional name");
            }
            definitions.menus.push_back(menu);
            open = &definitions.menus.back();
        } else if (first.text == "item" || first.text == "separator") {
            if (!open) {
                return fail("item outside a menu");
            }
            MenuItemDefinition item;
            if (first.text == "separator") {
                if (tokens.size() != 1) {
                    return fail("separator takes nothing");
                }
                item.separator = true;
            } else if (!ParseItem(tokens, item)) {
                return fail("item needs a text and takes a command, disabled, submenu ID, key and "
                            "modifiers");
            }
            open->items.push_back(item);
        } else if (first.text == "end") {
            if (!open || tokens.size() != 1) {
                return fail("end without a menu");
            }
            open = nullptr;
        } else {
            return fail("unknown keyword");
        }
    }
    // The file ended inside a menu, which counts as an error even though its items were read.
    if (open) {
        return fail("menu without end");
    }
    return definitions;
}

MenuDefinitions ReadResourceMenuDefinitions() {
    MenuDefinitions all;
    std::string folder = GetResourceFolder();
    if (folder.empty()) {
        return all;
    }
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // With an error code given, a missing Menus folder yields an empty range instead of an
    // exception, and the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/Menus", error)) {
        if (entry.path().extension() == ".menus") {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting gives the same order of menus on each run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (auto definitions = ReadMenuDefinitions(file.string())) {
            all.menus.insert(all.menus.end(), definitions->menus.begin(), definitions->menus.end());
            all.menuBars.insert(all.menuBars.end(), definitions->menuBars.begin(),
                                definitions->menuBars.end());
        }
    }
    return all;
}

} // namespace Carbon::Internal
