// Opens URLs in the application the user prefers for their scheme (the
// default web browser for web addresses).
#pragma once

#include <CoreServices/InternetConfig.h>

#include <cstdint>

class InternetConfiguration {
public:
    // Starts an Internet Config instance for the creator code; a failure is
    // thrown as ErrorCodeException.
    explicit InternetConfiguration(OSType creator);
    ~InternetConfiguration();
    InternetConfiguration(const InternetConfiguration&) = delete;
    InternetConfiguration& operator=(const InternetConfiguration&) = delete;

    // Opens the URL; returns the result code (icNoURLErr for text that is
    // no absolute URL).
    OSStatus LaunchURL(const char* url);

private:
    ICInstance mInstance = nullptr;
};
