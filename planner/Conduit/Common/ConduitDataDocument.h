// The desktop document as a HotSync reads it: reading mends only an outline
// that cannot be walked, so that the check the conduit runs next finds every
// other problem, repairs it and writes it to the HotSync log.
#pragma once

#include "storage/MerrowDataDocument.h"

class ConduitDataDocument : public Vantrell::Merrow::MerrowDataDocument {
public:
    ConduitDataDocument();

protected:
    void SanityCheckReadData() override;
};
