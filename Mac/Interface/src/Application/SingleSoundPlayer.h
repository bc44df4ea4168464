// MacFramework::SingleSoundPlayer: the program's one player, which plays one
// sound file at a time, so that a new reminder sound replaces the last.
#pragma once

#include <CoreFoundation/CFBase.h>

typedef struct OpaqueSoundRef* SoundRef;

namespace MacFramework {

class SingleSoundPlayer {
public:
    // The shared player, empty until the first Load.
    static SingleSoundPlayer& Get();

    SingleSoundPlayer() = default;
    ~SingleSoundPlayer();
    SingleSoundPlayer(const SingleSoundPlayer&) = delete;
    SingleSoundPlayer& operator=(const SingleSoundPlayer&) = delete;

    // The file becomes the sound, the last one stopped; a file that cannot
    // be read changes nothing.
    void Load(CFStringRef path);
    // Plays the sound, or the alert sound when none is loaded.
    void Play();
    void Stop();
    void Release();
    bool HasSound() const { return mSound != nullptr; }

private:
    SoundRef mSound = nullptr;
};

} // namespace MacFramework
