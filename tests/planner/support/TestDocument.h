// An open document for the tests of synchronisations from outside the user:
// a data part (the data set with its calendar bookkeeping), a file name (none: the localized
// "(Unsaved)"), and counts of its timers being suspended and resumed.
#pragma once

#include "Platform/String.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SyncedDocument.h"

#include <string>

namespace TestSupport {

class TestDocument : public Vantrell::Merrow::SyncedDocument {
public:
    explicit TestDocument(std::string fileName = {})
        : mFileName(std::move(fileName)) {}

    DesktopContext& GetDataSet() override { return mContext; }
    std::string GetListedName() override {
        if (!mFileName.empty()) {
            return mFileName;
        }
        return MacFramework::String::Localized("(Unsaved)", "description of unsaved file")
            .to_utf8();
    }
    void SuspendAllTimers() override { ++mSuspended; }
    void ResumeAllTimers() override { ++mResumed; }

    Vantrell::Merrow::MerrowDataDocument mContext{false};
    std::string mFileName;
    int mSuspended = 0;
    int mResumed = 0;
};

} // namespace TestSupport
