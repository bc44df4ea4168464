/*
 * Ties an Internet Config instance to the object's lifetime; a failed ICStart throws from the
 * constructor, so the destructor never runs for it.
 */
#include "Platform/InternetConfiguration.h"

#include "Platform/ThrowIfError.h"

#include <cstring>

InternetConfiguration::InternetConfiguration(OSType creator) {
    ThrowIfError(ICStart(&mInstance, creator));
}

InternetConfiguration::~InternetConfiguration() {
    ICStop(mInstance);
}

OSStatus InternetConfiguration::LaunchURL(const char* url) {
    if (url == nullptr) {
        return icNoURLErr;
    }
    // The selection spans the whole text.
    SInt32 start = 0;
    SInt32 end = static_cast<SInt32>(std::strlen(url));
    return ICLaunchURL(mInstance, reinterpret_cast<ConstStr255Param>(""), url, end, &start, &end);
}
