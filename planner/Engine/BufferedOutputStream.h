// Collects everything written in memory and hands it to a target stream in
// one write. Markers are positions within the buffer.
#pragma once

#include "Engine/VectorOutputStream.h"

class BufferedOutputStream : public VectorOutputStream {
public:
    explicit BufferedOutputStream(DataOutputStream& target);
    // Writes what is left to the target. Never throws: a failure is logged.
    // Callers that must know whether the data arrived call Flush() first.
    ~BufferedOutputStream() override;

    // Writes the whole buffer to the target with one WriteData and empties
    // it; the target's failure propagates.
    void Flush();

private:
    DataOutputStream& mTarget;
};
