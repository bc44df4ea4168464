// One document open in a window, as the user preferences record it so that
// the next launch can reopen it or recover its auto-saved changes: the
// document's alias and the alias of its auto-save file, either of which may
// be empty.
#pragma once

#include "Platform/FileSystemAlias.h"

class OpenDocumentInfo {
public:
    // Both aliases empty.
    OpenDocumentInfo() = default;
    OpenDocumentInfo(const VantPlatform::FileSystemAlias& documentAlias,
                     const VantPlatform::FileSystemAlias& autoSaveAlias);

    const VantPlatform::FileSystemAlias& GetDocumentAlias() const { return mDocumentAlias; }
    const VantPlatform::FileSystemAlias& GetAutoSaveAlias() const { return mAutoSaveAlias; }
    void SetDocumentAlias(const VantPlatform::FileSystemAlias& alias);
    void SetAutoSaveAlias(const VantPlatform::FileSystemAlias& alias);

private:
    // Destroyed in reverse: the auto-save alias first.
    VantPlatform::FileSystemAlias mDocumentAlias;
    VantPlatform::FileSystemAlias mAutoSaveAlias;
};
