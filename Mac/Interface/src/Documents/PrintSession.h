// MacFramework::PrintSession and MacFramework::PrintSettings: owners of a
// Printing Manager session and of print settings, released when destroyed.
#pragma once

#include <Carbon/Printing.h>

namespace MacFramework {

class PrintSession {
public:
    // Failures throw ErrorCodeException.
    PrintSession();
    ~PrintSession();
    PrintSession(const PrintSession&) = delete;
    PrintSession& operator=(const PrintSession&) = delete;

    operator PMPrintSession() const { return mSession; }

private:
    PMPrintSession mSession = nullptr;
};

class PrintSettings {
public:
    // Failures throw ErrorCodeException.
    PrintSettings();
    ~PrintSettings();
    PrintSettings(const PrintSettings&) = delete;
    PrintSettings& operator=(const PrintSettings&) = delete;

    operator PMPrintSettings() const { return mSettings; }

private:
    PMPrintSettings mSettings = nullptr;
};

} // namespace MacFramework
