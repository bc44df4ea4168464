/*
 * Holds at most one sound reference in mSound, which Load replaces and Release gives up. Release
 * also nulls the pointer, so a second call, or the destructor after it, does nothing.
 */
#include "Interface/Application/SingleSoundPlayer.h"

#include <Carbon/Sound.h>

namespace MacFramework {

SingleSoundPlayer& SingleSoundPlayer::Get() {
    static SingleSoundPlayer sPlayer;
    return sPlayer;
}

SingleSoundPlayer::~SingleSoundPlayer() {
    Release();
}

void SingleSoundPlayer::Load(CFStringRef path) {
    SoundRef sound = Carbon::SoundCreateWithContentsOfFile(path, true);
    if (!sound) {
        return;
    }
    // The old reference must go before mSound is overwritten, or it would leak.
    Release();
    mSound = sound;
}

void SingleSoundPlayer::Play() {
    if (mSound) {
        Carbon::SoundPlay(mSound);
    } else {
        AlertSoundPlay();
    }
}

void SingleSoundPlayer::Stop() {
    if (mSound) {
        Carbon::SoundStop(mSound);
    }
}

void SingleSoundPlayer::Release() {
    if (mSound) {
        // The last release stops it.
        Carbon::SoundRelease(mSound);
        mSound = nullptr;
    }
}

} // namespace MacFramework
