// WithDocumentClosedInMW: for the length of a HotSync, takes the desktop
// file away from the running application: when the application has the
// file open as a document, it is saved and closed, and opened again when the
// scope ends (also when the HotSync fails), so that the application never
// holds the document while the conduit rewrites its file. While the
// application is closed, the reminder monitor holds the favourites open in
// its place, and is asked the same.
#pragma once

#include "Mac/Sources/ReminderMonitorIdentifier.h"

struct AliasRecord;

class WithDocumentClosedInMW {
public:
    // The application's bundle identifier, under which it takes Apple
    // events.
    static constexpr const char* kApplicationIdentifier = "com.vantrell.Merrow";
    // The reminder monitor's, asked when the application does not run.
    static constexpr const char* kReminderMonitorIdentifier =
        Vantrell::Merrow::kReminderMonitorIdentifier;

    // Does nothing for a null alias or when neither the application nor
    // the reminder monitor runs.
    // An application that reports an error for the question whether the
    // document is open is taken not to have it open. One that cannot save
    // and close it ends the HotSync: ErrorCodeException with the
    // application's error, before the file is read, since its next save
    // would undo the HotSync. A failure to build or send an event is
    // thrown as well.
    explicit WithDocumentClosedInMW(AliasRecord** alias);
    // Asks the program that had it, when it still runs, to open the document again,
    // without waiting; nothing is thrown.
    ~WithDocumentClosedInMW();
    WithDocumentClosedInMW(const WithDocumentClosedInMW&) = delete;
    WithDocumentClosedInMW& operator=(const WithDocumentClosedInMW&) = delete;

    bool WasClosed() const { return mClosed; }

private:
    AliasRecord** mAlias;
    // The identifier of the program that held the document.
    const char* mHolder = nullptr;
    bool mClosed = false;
};
