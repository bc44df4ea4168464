// The two flavours the calendar sync settings' lists and groups exchange:
// 'iCal' names a calendar of a document's bookkeeping, 'Proj' a task of its
// data set. Each names the data set by its process serial, the calendar by
// its identifier and the task by its ID, never by an address, so a drop
// from another document's sheet, or of an item gone meanwhile, is refused.
#pragma once

#include "Engine/Wish.h"
#include "Platform/String.h"

#include <Carbon/Drag.h>

#include <cstdint>
#include <optional>

class Context;

namespace Vantrell::Merrow {
class ICalCalendar;
class ICalCalendarDB;
} // namespace Vantrell::Merrow

namespace Vantrell::Merrow::Interface {

class ICalSyncDragItem {
public:
    static constexpr FlavorType kCalendarFlavor = 'iCal';
    static constexpr FlavorType kProjectFlavor = 'Proj';
    static constexpr FlavorFlags kFlags = flavorSenderOnly | flavorNotSaved;

    // Add the flavour to item 0 of the drag; a Drag Manager failure throws
    // ErrorCodeException with its code.
    static void AddCalendar(DragRef drag, const Context& context, const ICalCalendar& calendar);
    static void AddProject(DragRef drag, const Wish& project);

    // Whether item 0 carries the flavour (of any content).
    static bool HasCalendar(DragRef drag);
    static bool HasProject(DragRef drag);

    // The calendar or task item 0 names, when it belongs to this data set
    // and is still there; null or empty otherwise (another document's, a
    // damaged record, a calendar or task gone).
    static ICalCalendar* ReadCalendar(DragRef drag, Context& context, ICalCalendarDB& database);
    static Wish ReadProject(DragRef drag, Context& context);
};

} // namespace Vantrell::Merrow::Interface
