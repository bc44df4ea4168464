// What a synchronisation from outside the user (the phone, a calendar sync)
// needs of an open document: its data set, its name, its timers, its
// calendar synchronizer, and the list of open documents. The list cursors
// of its views register on the data set itself. The planner's document
// class derives from it. The list is taken from the one registry of open
// documents (through OpenDocument). Main thread only.
#pragma once

#include "storage/OpenDocument.h"

#include <string>
#include <vector>

namespace Vantrell::Merrow {

class ICalCalendarSynchronizer;
class MerrowDataDocument;

class SyncedDocument : public virtual OpenDocument {
public:
    // GetDataSet() comes from OpenDocument.

    // The data set with the document's calendar bookkeeping. A document's
    // data set is its data part, so the default is the data set itself;
    // std::bad_cast when the data set is no data part.
    virtual MerrowDataDocument& GetDataPart();
    // The name the phone sync lists the document under: the file's display
    // name, else the localized "(Unsaved)"; UTF-8. (Named apart from the
    // window framework's GetDisplayName, which a document class also has.)
    virtual std::string GetListedName() = 0;
    virtual void SuspendAllTimers() = 0;
    virtual void ResumeAllTimers() = 0;
    // The synchronizer that syncs the document with the calendar; null for a
    // document that has none.
    virtual ICalCalendarSynchronizer* GetICalCalendarSynchronizer() { return nullptr; }

    // The open documents in the order they were created. The list stays the
    // same object, and changes only when a document opens or closes.
    static const std::vector<SyncedDocument*>& AllDocuments();
    // The open document whose data set has the identity, or null.
    static SyncedDocument* FindDocument(ContextID contextID);

    // Whether the document is still being opened: read, checked, a question
    // about its repairs up, its window not yet made. Until it is whole, no
    // synchronisation from outside lists, reads or changes it. Whoever opens
    // a document that takes a while says so; others are open from the start.
    bool IsOpening() const { return mOpening; }
    void SetOpening(bool opening) { mOpening = opening; }

    // Whether a file from outside is being merged or copied into it, in
    // steps that leave its data set half changed until the work ends: a
    // window of it that goes inactive meanwhile (the work's progress
    // window coming up) starts no calendar sync of it.
    bool IsMerging() const { return mMerging; }
    void SetMerging(bool merging) { mMerging = merging; }

protected:
    SyncedDocument() = default;
    ~SyncedDocument() override = default;

private:
    bool mOpening = false;
    bool mMerging = false;
};

} // namespace Vantrell::Merrow
