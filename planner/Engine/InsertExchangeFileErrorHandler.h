// Receives the appointment values an exchange file import cannot read. The
// import goes on after each call; a handler that throws
// StopInsertingExchangeFile ends it there, keeping what it inserted, and any
// other exception undoes the import and passes on.
#pragma once

#include "Platform/String.h"

// The user chose to stop an import at a value it could not read.
class StopInsertingExchangeFile {};

class InsertExchangeFileErrorHandler {
public:
    virtual ~InsertExchangeFileErrorHandler() = default;
    virtual void XCalError(const MacFramework::String& wishName,
                           const MacFramework::String& elementName,
                           const MacFramework::String& text,
                           const MacFramework::String& message) = 0;
};
