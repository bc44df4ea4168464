// Hears when a document's font changes: the views that draw with it.
#pragma once

#include "Platform/Monitor.h"

namespace MacFramework {
class TextFontStyle;
}

class MerrowDocumentMonitor : public Monitor {
public:
    virtual void ChangedDocumentFont(const MacFramework::TextFontStyle* font);
};
