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
