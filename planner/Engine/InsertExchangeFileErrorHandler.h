// Receives the appointment values an exchange file import cannot read. The
// import goes on after each call; a handler that throws stops it.
#pragma once

#include "Platform/String.h"

class InsertExchangeFileErrorHandler {
public:
    virtual ~InsertExchangeFileErrorHandler() = default;
    virtual void XCalError(const MacFramework::String& wishName,
                           const MacFramework::String& elementName,
                           const MacFramework::String& text,
                           const MacFramework::String& message) = 0;
};
