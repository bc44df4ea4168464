// Menu and menu-bar definitions read from the application's resource files,
// which stand where the resource fork and nib files were.
//
//   # a comment
//   menubar 128: 128 129 130
//   menubar 200 name "MainMenu": 129
//   menu 129 "Edit" name "EditMenu"
//       item "Undo" 'undo' key "Z"
//       item "Redo" 'redo' key "Z" shift
//       separator
//       item "Font" submenu 131
//       item "Not yet" 'nyet' disabled
//   end
//
// Texts are UTF-8 in double quotes (\" and \\ escape); commands are
// four-character codes in single quotes; a key equivalent is one character
// typed with the command key, and shift, option or control after it; items
// keep the order and numbers they have here.
#pragma once

#include <Carbon/Menus.h>

#include <optional>
#include <string>
#include <vector>

namespace Carbon::Internal {

struct MenuItemDefinition {
    std::string text;
    MenuCommand command = 0;
    bool separator = false;
    bool disabled = false;
    MenuID submenu = 0;
    UInt16 commandKey = 0;
    UInt8 modifiers = kMenuNoModifiers;
};

struct MenuDefinition {
    MenuID id = 0;
    std::string title;
    std::string name;
    std::vector<MenuItemDefinition> items;
};

struct MenuBarDefinition {
    MenuID id = 0;
    std::string name; // how a nib names it; may be empty
    std::vector<MenuID> menus;
};

struct MenuDefinitions {
    std::vector<MenuDefinition> menus;
    std::vector<MenuBarDefinition> menuBars;
};

// Parses one file; nothing, with a line on standard error naming the file
// and line, when it cannot be read or is malformed.
std::optional<MenuDefinitions> ReadMenuDefinitions(const std::string& path);
// Every Menus/*.menus file of the resource folder, in name order.
MenuDefinitions ReadResourceMenuDefinitions();
// A new menu built from a definition, holding one reference for the caller.
MenuRef BuildMenu(const MenuDefinition& definition);

} // namespace Carbon::Internal
