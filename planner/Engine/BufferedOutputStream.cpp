/*
 * Passes the collected bytes on in a single write, at Flush or at destruction.
 */
#include "Engine/BufferedOutputStream.h"

#include "Platform/DebugDestination.h"

#include <exception>
#include <string>

BufferedOutputStream::BufferedOutputStream(DataOutputStream& target)
    : mTarget(target) {}

BufferedOutputStream::~BufferedOutputStream() {
    // An exception escaping a destructor would end the program, so both handlers stop it here.
    try {
        Flush();
    } catch (const std::exception& e) {
        Vantrell::Debugging::DebugDestination::Write(
            Vantrell::Debugging::kAssertionMessages,
            std::string("BufferedOutputStream: data lost at destruction: ") + e.what());
    } catch (...) {
        Vantrell::Debugging::DebugDestination::Write(
            Vantrell::Debugging::kAssertionMessages,
            "BufferedOutputStream: data lost at destruction");
    }
}

void BufferedOutputStream::Flush() {
    if (!empty()) {
        mTarget.WriteData(GetData().data(), size());
    }
    // Reached only after the write returns, so a throwing target leaves the bytes buffered.
    clear();
}
