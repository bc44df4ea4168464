// The sound menu over sounds folders named by the XDG variables, and the one
// sound player, with a recording engine in place of an audio device.
#include "Interface/Application/SingleSoundPlayer.h"
#include "Interface/Menus/SoundMenu.h"

#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"

#include <Carbon/Sound.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace MacFramework;

namespace {

// Plays nothing; notes what would play and stop.
class RecordingEngine : public Carbon::SoundEngine {
public:
    // Two file extensions and one type code in quotes. The code matches none of the files made
    // here, so the extensions do the choosing.
    std::vector<std::string> FileTypes() const override { return {"aiff", "wav", "'AIFF'"}; }
    // The prefix is five characters long; a test below cuts it off with substr(5) to get the path
    // back.
    void Play(const void*, const std::string& path) override { mLog.push_back("play " + path); }
    void Stop(const void*) override { mLog.push_back("stop"); }
    std::vector<std::string> mLog;
};

// Sets an environment variable for the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value)
        : mName(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // outlive a change to the variable.
        if (const char* old = std::getenv(name)) {
            mOld = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        // A variable that was unset is removed again and not left empty, which other code could
        // take for a different setting.
        if (mOld) {
            setenv(mName, mOld->c_str(), 1);
        } else {
            unsetenv(mName);
        }
    }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Just the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* mName;
    std::optional<std::string> mOld;
};

class SoundTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::SetSoundEngine(&mEngine);
    }
    void TearDown() override {
        // The player is shared by all tests, so its sound is dropped here, or it would carry over
        // to the next one. This comes while the engine is still set; the engine is a member of the
        // fixture and must be unset before it is destroyed.
        SingleSoundPlayer::Get().Release();
        Carbon::SetSoundEngine(nullptr);
        ScratchFolder::TearDown();
    }
    std::string Make(const std::string& relative) {
        // The folders have to exist before the file is written. Each file holds just the four
        // letters RIFF, which is enough because the recording engine decodes nothing.
        std::filesystem::create_directories(PathOf(relative).parent_path());
        return Write(relative, "RIFF").string();
    }

    RecordingEngine mEngine;
};

TEST_F(SoundTest, TheMenuListsTheSoundsOfEveryDomainByName) {
    // Local is the first data folder, system the last, the user's is
    // XDG_DATA_HOME.
    std::string chime = Make("system/sounds/Chime.aiff");
    std::string basso = Make("system/sounds/Basso.wav");
    Make("system/sounds/readme.txt");
    Make("system/sounds/Untyped");
    // A folder with a sound's extension must not be listed as a sound.
    std::filesystem::create_directories(PathOf("system/sounds/folder.wav"));
    std::string glass = Make("local/sounds/Glass.wav");
    std::string nested = Make("system/sounds/Classic/Old/Sosumi.aiff");
    std::string userChime = Make("home/sounds/chime.wav");
    // Both variables are set before the menu is made, and they are restored after it is gone,
    // since locals are destroyed in reverse order.
    ScopedVariable dirs("XDG_DATA_DIRS",
                        PathOf("local").string() + ":" + PathOf("system").string());
    ScopedVariable home("XDG_DATA_HOME", PathOf("home").string());

    SoundMenu menu;
    std::vector<std::string> titles;
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu.GetMenuRef()); ++i) {
        CFStringRef text = nullptr;
        CopyMenuItemTextAsCFString(menu.GetMenuRef(), i, &text);
        // The text comes from a Copy function, so the reference is already ours. AlreadyRetained
        // takes it over, and no separate release is needed.
        titles.push_back(String::AlreadyRetained(text).to_utf8());
        MenuCommand command = 0;
        GetMenuItemCommandID(menu.GetMenuRef(), i, &command);
        EXPECT_EQ(command, MenuCommand{'Ssnd'});
    }
    // Names differing only in case sit side by side, each with its own
    // title; type codes never match (files have none here). Subfolders
    // count, and the program's own sounds join in.
    EXPECT_EQ(titles, (std::vector<std::string>{"Alert", "Basso", "Chime", "chime", "Glass",
                                                "Reminder", "Sosumi"}));
    const std::string alert = menu.GetSoundPath(1).to_utf8();
    // "/Sounds/Alert.wav" is 17 characters long. Just the end is compared, as the folder before it
    // depends on where the program lies.
    EXPECT_EQ(alert.substr(alert.size() - 17), "/Sounds/Alert.wav") << alert;
    EXPECT_TRUE(std::filesystem::exists(alert)) << alert;
    EXPECT_EQ(menu.GetSoundPath(2).to_utf8(), basso);
    EXPECT_EQ(menu.GetSoundPath(3).to_utf8(), chime);
    EXPECT_EQ(menu.GetSoundPath(4).to_utf8(), userChime);
    EXPECT_EQ(menu.GetSoundPath(7).to_utf8(), nested);
    // Items count from 1 and there are seven, so 0 and 8 are the first numbers past either end.
    // Both give an empty path.
    EXPECT_EQ(menu.GetSoundPath(0).to_utf8(), "");
    EXPECT_EQ(menu.GetSoundPath(8).to_utf8(), "");
    // The search gives an item number, and 0, which is no item, when the path is not in the menu.
    EXPECT_EQ(menu.FindSoundPath(String::UTF8(glass)), 5);
    EXPECT_EQ(menu.FindSoundPath(String::UTF8("/no/such.wav")), 0);
}

TEST_F(SoundTest, MissingFoldersOnlyShortenTheMenu) {
    ScopedVariable dirs("XDG_DATA_DIRS", PathOf("none").string());
    ScopedVariable home("XDG_DATA_HOME", PathOf("nowhere").string());
    // Only the program's own sounds are left.
    SoundMenu menu;
    // Alert and Reminder, the two names in the full list above that no folder of the test
    // supplied.
    EXPECT_EQ(CountMenuItems(menu.GetMenuRef()), 2);
}

TEST_F(SoundTest, ThePlayerPlaysOneSoundAtATimeAndTheAlertWithoutOne) {
    SingleSoundPlayer& player = SingleSoundPlayer::Get();
    player.Play();
    // An ASSERT, since the next line reads the first entry. The count also shows that no stop was
    // sent ahead of the first sound.
    ASSERT_EQ(mEngine.mLog.size(), 1U);
    std::string alert = mEngine.mLog[0];
    EXPECT_EQ(alert.substr(alert.size() - 17), "/Sounds/Alert.wav") << alert;
    EXPECT_TRUE(std::filesystem::exists(alert.substr(5))) << "the bundle carries it";

    std::string first = Make("a.wav"), second = Make("b.aiff");
    // The text file has the same content as the two sounds, so it can be refused only by its name.
    std::string text = Make("notes.txt");
    mEngine.mLog.clear();
    player.Load(String::UTF8(PathOf("missing.wav").string()).Get());
    player.Load(String::UTF8(text).Get());
    EXPECT_FALSE(player.HasSound()) << "unreadable files change nothing";
    player.Load(String::UTF8(first).Get());
    player.Play();
    // The refused file leaves the first sound loaded, so the next Play repeats it.
    player.Load(String::UTF8(text).Get());
    player.Play();
    player.Load(String::UTF8(second).Get());
    player.Play();
    player.Stop();
    // The two plays of the first sound follow each other with no stop. The first stop belongs to
    // the change to the second sound, the last one to Stop itself.
    EXPECT_EQ(mEngine.mLog, (std::vector<std::string>{"play " + first, "play " + first, "stop",
                                                      "play " + second, "stop"}));
}

TEST_F(SoundTest, TheSystemBeepPlaysTheAlertSoundAndTheDriverHearsIt) {
    CarbonDriver driver;
    // The driver was made after SetUp set the recording engine, and it now receives the sound in
    // its place; that is why the engine's log stays empty.
    SysBeep(30);
    EXPECT_EQ(driver.GetBeeps(), (std::vector<short>{30}));
    ASSERT_EQ(driver.GetPlayedSounds().size(), 1U);
    EXPECT_TRUE(driver.GetPlayedSounds()[0].ends_with("/Sounds/Alert.wav"));
    EXPECT_TRUE(mEngine.mLog.empty());
}

} // namespace
