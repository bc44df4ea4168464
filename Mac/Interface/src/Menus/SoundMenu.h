// MacFramework::SoundMenu: a menu of every alert sound installed on the
// machine: the files of the sounds folders (system, local, user) and of the
// program's own Sounds folder, subfolders included, whose type the sound
// player reads, sorted by file name ignoring case, each titled by its name
// without the extension. The list is read once, when the menu is made.
#pragma once

#include "Interface/Menus/Menu.h"

#include "Platform/String.h"

#include <vector>

namespace MacFramework {

class SoundMenu : public Menu {
public:
    // Every item sends 'Ssnd'. A failure to add an item throws
    // ErrorCodeException; a missing folder only shortens the menu.
    SoundMenu();
    ~SoundMenu() override;

    // The path of a 1-based item; "" for item 0 or past the last.
    String GetSoundPath(unsigned short item) const;
    // The first item with the path, or 0.
    unsigned short FindSoundPath(const String& path) const;

private:
    std::vector<String> mPaths;
};

} // namespace MacFramework
