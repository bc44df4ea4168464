// Vantrell::Palm::User: one HotSync user of the desktop's HotSync
// installation, by user ID, with its name and folders as the HotSync user
// library (loaded in process or reached through HotSyncBridge) answers them.
#pragma once

#include <cstdint>

namespace MacFramework {
class String;
class URL;
} // namespace MacFramework

namespace Vantrell::Palm {

// A small value; copies name the same user. Every query asks the library
// afresh, and every failure of the library throws ErrorCodeException (type
// unknown) with the library's code (-2804 when no library is available).
class User {
public:
    // No user (ID 0); asks the library nothing.
    User() = default;
    // The user of that name; an unknown name throws rather than giving no
    // user.
    explicit User(const MacFramework::String& name);
    // The user at that place of the library's user list.
    explicit User(std::uint16_t index);

    std::uint32_t GetID() const { return mUserID; }

    MacFramework::String Name() const;
    // The user's HotSync folder.
    MacFramework::URL Directory() const;
    // The folder of files waiting to be installed on the user's handheld.
    MacFramework::URL GetFilesToInstallFolder() const;

    static std::uint16_t Count();

private:
    std::uint32_t mUserID = 0;
};

} // namespace Vantrell::Palm
