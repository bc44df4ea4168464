// A program with an application object, for the launch tests: it starts
// with its command line, writes one line for each open event it handles
// ("oapp", or "odoc" and the files' paths; "rapp" for the reopen event),
// ends on the quit event and writes "ended" when Main returns.
#include "Interface/Application/Application.h"

#include <CoreServices/AEDataModel.h>
#include <CoreServices/AppleEvents.h>
#include <CoreServices/Files.h>

#include <string>

#include <unistd.h>

namespace {

void Say(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

class LaunchTestApplication : public MacFramework::Application {
public:
    OSErr OpenApplication(const AppleEvent*, AppleEvent*) override {
        Say("oapp");
        return noErr;
    }

    OSErr OpenDocuments(const AppleEvent* event, AppleEvent*) override {
        AEDescList files{typeNull, nullptr};
        OSStatus status = AEGetParamDesc(event, keyDirectObject, typeAEList, &files);
        SInt32 count = 0;
        if (status == noErr) {
            status = AECountItems(&files, &count);
        }
        std::string line = "odoc";
        for (SInt32 i = 1; status == noErr && i <= count; ++i) {
            FSRef file{};
            AEKeyword key = 0;
            DescType type = 0;
            Size size = 0;
            UInt8 path[4096];
            status = AEGetNthPtr(&files, i, typeFSRef, &key, &type, &file, sizeof file, &size);
            if (status == noErr) {
                status = FSRefMakePath(&file, path, sizeof path);
            }
            line += " " + std::string(reinterpret_cast<const char*>(path));
        }
        AEDisposeDesc(&files);
        Say(status == noErr ? line : "odoc error " + std::to_string(status));
        return static_cast<OSErr>(status);
    }
};

OSErr Reopen(const AppleEvent*, AppleEvent*, SRefCon) {
    Say("rapp");
    return noErr;
}

} // namespace

int main(int argc, char* argv[]) {
    AEInstallEventHandler('aevt', 'rapp', Reopen, nullptr, false);
    {
        LaunchTestApplication application;
        application.Main(argc, argv);
    }
    Say("ended");
    return 0;
}
