/*
 * Keeps its own two alias members and replaces either without touching the other; each setter
 * opens a DebugBlock under its own name that lasts until the assignment is done.
 */
#include "storage/OpenDocumentInfo.h"

#include "Platform/DebugBlock.h"

OpenDocumentInfo::OpenDocumentInfo(const VantPlatform::FileSystemAlias& documentAlias,
                                   const VantPlatform::FileSystemAlias& autoSaveAlias)
    : mDocumentAlias(documentAlias)
    , mAutoSaveAlias(autoSaveAlias) {}

void OpenDocumentInfo::SetDocumentAlias(const VantPlatform::FileSystemAlias& alias) {
    DebugBlock block('ASav', "OpenDocumentInfo::SetDocumentAlias");
    mDocumentAlias = alias;
}

void OpenDocumentInfo::SetAutoSaveAlias(const VantPlatform::FileSystemAlias& alias) {
    DebugBlock block('ASav', "OpenDocumentInfo::SetAutoSaveAlias");
    mAutoSaveAlias = alias;
}
