// A program with an application object, for the launch tests: it starts
// with its command line, writes one line for each open event it handles
// ("oapp", or "odoc" and the files' paths; "rapp" for the reopen event;
// then "unopened" and the names that were no file, when there are any),
// ends on the quit event and writes "ended" when Main returns.
#include "Interface/Application/Application.h"

#include <CoreServices/AEDataModel.h>
#include <CoreServices/AppleEvents.h>
#include <CoreServices/Files.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace {

void Say(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

// The event's line with the names that were no file.
std::string WithUnopened(std::string line, const AppleEvent* event) {
    const std::vector<std::string> unopened = MacFramework::Application::GetUnopenedFiles(event);
    if (!unopened.empty()) {
        line += " unopened";
        for (const std::string& path : unopened) {
            line += " " + path;
        }
    }
    return line;
}

class LaunchTestApplication : public MacFramework::Application {
public:
    OSErr OpenApplication(const AppleEvent* event, AppleEvent*) override {
        Say(WithUnopened("oapp", event));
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
        Say(status == noErr ? WithUnopened(line, event) : "odoc error " + std::to_string(status));
        return static_cast<OSErr>(status);
    }
};

OSErr Reopen(const AppleEvent* event, AppleEvent*, SRefCon) {
    Say(WithUnopened("rapp", event));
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
