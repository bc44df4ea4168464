// ConduitProgressMonitor: each step of a long operation lets the HotSync
// host run.
#pragma once

#include "Engine/ProgressMonitor.h"

class ConduitProgressMonitor : public ProgressMonitor {
public:
    void Step() override;
};
