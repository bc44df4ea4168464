// Missing Sync's manager objects as HotSyncHost offers them: each message
// goes to the stand-in handheld's call of the same work. The classes are
// found by name through the program's export MissingSyncLookUpClass.
#pragma once

struct HandheldLibrary;

// Makes the classes "SyncManager" and "LogManager" known over the library
// (which must outlive every HotSync), or, with offer false, no class at
// all, as a host without Missing Sync's framework.
void OfferManagerClasses(HandheldLibrary& library, bool offer);
// The messages the two objects received so far.
unsigned long ManagerMessages();
