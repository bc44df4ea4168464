// Sounds: a sound made from a file by reference, played and stopped, and
// the alert sound (the application bundle's Sounds/Alert.wav). Playing goes
// through the installed sound engine: Qt Multimedia's (the Qt layer
// installs it with the application object), or a test's that records what
// plays. Without an engine nothing plays and no file is readable.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <MacTypes.h>

#include <functional>
#include <string>
#include <vector>

typedef const struct __CFArray* CFArrayRef;
typedef struct OpaqueSoundRef* SoundRef;

// Plays the alert sound.
void AlertSoundPlay();
// The system beep: the alert sound. The duration (in ticks) is only told
// to the beep recorder; the sound plays as it is.
void SysBeep(short duration);

namespace Carbon {

class SoundEngine {
public:
    virtual ~SoundEngine() = default;
    // The file name extensions the engine decodes, in lower case.
    virtual std::vector<std::string> FileTypes() const = 0;
    // Starts the file from its beginning as the voice (any earlier sound of
    // the voice stops); stops the voice. A voice is any address that stays
    // unique while it plays.
    virtual void Play(const void* voice, const std::string& path) = 0;
    virtual void Stop(const void* voice) = 0;
};
// The engine in use (null: none); the caller keeps it alive while it is
// installed. The default engine is installed only when none is.
void SetSoundEngine(SoundEngine* engine);
void SetDefaultSoundEngine(SoundEngine* engine);
SoundEngine* GetSoundEngine();

// Hears every SysBeep with its duration, before the sound plays (tests
// count beeps with it); empty: none. Main thread only.
using BeepRecorder = std::function<void(short duration)>;
void SetBeepRecorder(BeepRecorder recorder);

// A sound over a file, counted by references. Null when the file cannot be
// read or its type is not one the engine decodes.
SoundRef SoundCreateWithContentsOfFile(CFStringRef path, Boolean byReference);
SoundRef SoundRetain(SoundRef sound);
// The last release stops the sound.
void SoundRelease(SoundRef sound);
Boolean SoundPlay(SoundRef sound);
Boolean SoundStop(SoundRef sound);
// The file's path, as given.
std::string SoundGetPath(SoundRef sound);
// The types a sound can be made from: the engine's extensions (a new array
// of CFStrings, the caller's to release).
CFArrayRef SoundCopyUnfilteredFileTypes();

} // namespace Carbon
