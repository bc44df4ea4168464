// The observer of task changes. Every callback does nothing unless a monitor
// overrides it.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/Wish.h"
#include "Platform/Monitor.h"

namespace MacFramework {
class String;
}
template <typename T>
class FocusedChannel;

class WishMonitor : public Monitor {
public:
    WishMonitor() = default;
    explicit WishMonitor(FocusedChannel<WishMonitor>& channel);
    ~WishMonitor() override;

    // Leaves the current channel and joins the given one.
    void MonitorChannel(FocusedChannel<WishMonitor>& channel);

    // Before a rename; the record still holds the old name.
    virtual void RenamingWish(Wish wish, MacFramework::String newName);
    virtual void ChangedWishName(Wish wish);
    virtual void PurgedWishes();
    virtual void ChangedWishCredits(Wish wish);
    virtual void ChangedDesiredCredits();
    virtual void ChangedWishDone(Wish wish);
    virtual void ChangedWishLastDone(Wish wish);
    virtual void ChangedWishPlace(Wish wish, PlaceID oldPlace);
    virtual void ChangedWishImportance(Wish wish);
    virtual void ChangedWishNotes(Wish wish);
    // The credit increment.
    virtual void ChangedWishEffort(Wish wish);
    virtual void ChangedWishHue(Wish wish);
    virtual void ChangedWishGraphicAlias(Wish wish);
    virtual void ChangedWishSchedule(Wish wish);
    virtual void ChangedWishPeriod(Wish wish);
    virtual void ChangedWishLeadTime(Wish wish);
    virtual void ChangedWishIsStaged(Wish wish);
    virtual void ChangedWishDueFlag(Wish wish);
    virtual void ImportedWishes();
    virtual void MovedWishSection(Wish wish);
    virtual void ChangingWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to);
    virtual void ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to);
    virtual void ChangedWishes();
};
