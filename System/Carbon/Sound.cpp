// Sounds over the installed sound engine, and the alert sound from the
// application's bundle.
#include <Carbon/Sound.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include "StringInternal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <utility>

// Plays sounds through one engine pointer that the whole process shares, and counts references to
// each sound made from a file. A sound holds just its path and its count, and its address is the
// voice handed to the engine to play or stop. An engine must be installed before a sound can be
// created, and each later call reads the pointer again, so a new engine takes over existing
// sounds. The beep tells its recorder first, then plays the bundle's alert through the same
// engine.
struct OpaqueSoundRef {
    std::string path;
    std::atomic<int> references{1};
};

namespace {

Carbon::SoundEngine* gEngine = nullptr;
Carbon::BeepRecorder gBeepRecorder;

std::string Lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for the negative values
    // that bytes above 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The part of the file name after its last dot, if the name has one.
std::string Extension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // A dot in a directory or at the start of the name makes no extension: "/a.b/c" has its dot at
    // 2 before the slash at 4, and "/a/.wav" has its dot right after the slash.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1)) {
        return std::string();
    }
    return path.substr(dot + 1);
}

bool Readable(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // An empty file opens well but peeks end of file, so it counts as unreadable.
    return file.good() && file.peek() != std::ifstream::traits_type::eof();
}

// The alert sound plays as a voice of its own.
const char kAlertVoice = 0;

std::string AlertSoundPath() {
    CFURLRef url = CFBundleCopyResourceURL(CFBundleGetMainBundle(), CFSTR("Alert"), CFSTR("wav"),
                                           CFSTR("Sounds"));
    if (!url) {
        return std::string();
    }
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    std::string text = Carbon::Internal::UTF8(path);
    if (path) {
        CFRelease(path);
    }
    CFRelease(url);
    return text;
}

} // namespace

void Carbon::SetSoundEngine(SoundEngine* engine) {
    gEngine = engine;
}

void Carbon::SetDefaultSoundEngine(SoundEngine* engine) {
    // An engine already set stays, so the default may be offered before or after SetSoundEngine.
    if (!gEngine) {
        gEngine = engine;
    }
}

Carbon::SoundEngine* Carbon::GetSoundEngine() {
    return gEngine;
}

void AlertSoundPlay() {
    std::string path = AlertSoundPath();
    if (path.empty()) {
        std::fprintf(stderr, "AlertSoundPlay: the bundle has no Sounds/Alert.wav\n");
        return;
    }
    if (gEngine) {
        gEngine->Play(&kAlertVoice, path);
    }
}

void Carbon::SetBeepRecorder(BeepRecorder recorder) {
    gBeepRecorder = std::move(recorder);
}

void SysBeep(short duration) {
    // The recorder is told even when no engine or alert file is there to make a sound.
    if (gBeepRecorder) {
        gBeepRecorder(duration);
    }
    AlertSoundPlay();
}

SoundRef Carbon::SoundCreateWithContentsOfFile(CFStringRef path, Boolean) {
    std::string file = Internal::UTF8(path);
    if (!gEngine || file.empty() || !Readable(file)) {
        return nullptr;
    }
    std::vector<std::string> types = gEngine->FileTypes();
    // Only the file's side is lowered, so the engine must list its types in lower case: "Ding.WAV"
    // looks for "wav".
    if (std::find(types.begin(), types.end(), Lower(Extension(file))) == types.end()) {
        return nullptr;
    }
    auto* sound = new OpaqueSoundRef;
    sound->path = file;
    return sound;
}

SoundRef Carbon::SoundRetain(SoundRef sound) {
    if (sound) {
        ++sound->references;
    }
    return sound;
}

void Carbon::SoundRelease(SoundRef sound) {
    // Only the release that brings the count to zero goes on to free the sound.
    if (!sound || --sound->references > 0) {
        return;
    }
    // The engine knows the voice by this address, so it is stopped before the memory is freed.
    if (gEngine) {
        gEngine->Stop(sound);
    }
    delete sound;
}

Boolean Carbon::SoundPlay(SoundRef sound) {
    if (!sound || !gEngine) {
        return false;
    }
    gEngine->Play(sound, sound->path);
    return true;
}

Boolean Carbon::SoundStop(SoundRef sound) {
    if (!sound || !gEngine) {
        return false;
    }
    gEngine->Stop(sound);
    return true;
}

std::string Carbon::SoundGetPath(SoundRef sound) {
    return sound ? sound->path : std::string();
}

CFArrayRef Carbon::SoundCopyUnfilteredFileTypes() {
    std::vector<std::string> types = gEngine ? gEngine->FileTypes() : std::vector<std::string>{};
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const std::string& type : types) {
        CFStringRef text = Internal::NewCFString(type);
        CFArrayAppendValue(array, text);
        // The array's callbacks retain the string, so the reference made here is given up.
        CFRelease(text);
    }
    return array;
}
