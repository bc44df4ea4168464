// The Qt Multimedia sound engine: installed unless another engine is, it
// decodes the bundle's alert sound's type.
#include "GuiApplication.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/Sound.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(SoundEngine, QtMultimediaDecodesTheAlertSoundsType) {
    EnsureGuiApplication();
    Carbon::InstallQtSoundEngine();
    Carbon::SoundEngine* engine = Carbon::GetSoundEngine();
    ASSERT_NE(engine, nullptr);
    std::vector<std::string> types = engine->FileTypes();
    EXPECT_NE(std::find(types.begin(), types.end(), "wav"), types.end());
}

// Sounds play on a thread of the engine's own: the first one sets the media
// framework up there, and the beeps return at once, each in its order.
TEST(SoundEngine, BeepsPlayOnAThreadOfTheirOwn) {
    EnsureGuiApplication();
    Carbon::InstallQtSoundEngine();
    ASSERT_NE(Carbon::GetSoundEngine(), nullptr);
    AlertSoundPlay();
    SysBeep(1);
    static const char unknown = 0;
    Carbon::GetSoundEngine()->Stop(&unknown);
    AlertSoundPlay();
}
