// A HotSync users folder of three users for one test (names with accents,
// a character above U+FFFF and Chinese; a folder named in Greek), named by
// MERROW_HOTSYNC_ROOT while the test runs; and helpers for running
// programs with pipes.
#pragma once

#include "Support/ScratchFolder.h"

#include "Vantrell/HotSync/LibraryProtocol.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

class HotSyncUsers : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        std::filesystem::create_directory(PathOf("root"));
        Write("root/Users", "1001\tZo\u00eb \u00c5ngstr\u00f6m \U0001D11E\tzoe\n"
                            "2002\tBob\t\u039a\u03b1\u03c4\u03ac\u03bb\u03bf\u03b3\u03bf\u03c2\n"
                            "3003\t\u674e\u96f7\tli\n");
        mRoot = std::make_unique<ScopedEnvironment>("MERROW_HOTSYNC_ROOT", PathOf("root").c_str());
    }
    void TearDown() override {
        mRoot.reset();
        ScratchFolder::TearDown();
    }

    // An executable shell script.
    std::filesystem::path Script(const std::string& name, const std::string& body) {
        const std::filesystem::path path = Write(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0700);
        return path;
    }

    std::unique_ptr<ScopedEnvironment> mRoot;
};

// The text of a string and the path of a URL, for comparisons; "-" for null.
inline std::string TextOf(CFStringRef string) {
    if (string == nullptr) {
        return "-";
    }
    char buffer[1024];
    return CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "?";
}

inline std::string PathOfURL(CFURLRef url) {
    if (url == nullptr) {
        return "-";
    }
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    std::string text = TextOf(path);
    if (path != nullptr) {
        CFRelease(path);
    }
    return text;
}

// Whether the process is gone for good: ended and waited for.
inline bool IsReaped(int processID) {
    return !std::filesystem::exists("/proc/" + std::to_string(processID));
}
