// A desktop document from outside must be read or refused, never loop or
// read out of bounds; what is read must survive every outline walk and
// write back to a document that reads again.
#include "planner/storage/DesktopDocumentFuzzTarget.h"

#include "Engine/AppointmentDatabase.h"
#include "Engine/AppointmentEnumerator.h"
#include "Engine/ByteIOStream.h"
#include "Engine/ContextEventEnumerator.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopAppointmentDatabase.h"
#include "storage/DesktopContext.h"

#include <cstdlib>

namespace {
// Turns arbitrary bytes into a document and puts that document through the work the planner would
// do with it. The exported function reads the bytes into a context, passes it to the two walkers
// and then writes it out. The walkers mostly ignore results: a failure shows as an abort, a crash
// or a walk that does not end. The written bytes are finally read into a second context, which
// must accept them.
void WalkOutline(DesktopContext& context) {
    const std::uint32_t count = context.CountWishes();
    std::uint32_t steps = 0;
    for (Wish w = context.FindFirstWish(); w; w = w->Next()) {
        // The count bounds the walk: with 3 tasks, a fourth step can only mean that the links run
        // in a circle.
        if (++steps > count) {
            std::abort();
        }
    }
    steps = 0;
    // Existing tasks are a part of all tasks, so the same count bounds this walk too.
    for (Wish w = context.FindFirstExistingWish(); w; w = w->NextExisting()) {
        if (++steps > count) {
            std::abort();
        }
    }
    context.FindLastExistingWish();
    context.CountExistingWishes();
    for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
        Wish w = wishes->GetWish();
        w->GetGoverningExistence();
        w->PrevExisting();
        w->LastWishInSection();
        w->LastExistingWishInSection();
        w->CountExistingDescendents();
        w->LevelsInSection();
        w->IsVisible();
        w->HasUncheckedDescendents();
        w->GetWishGoverningSchedule();
        w->TotalActualCredits(Time(221000000));
    }
    context.RemapToplevelColors();
}
// Stored repeat rules may hold anything: their occurrences must still move
// forward, backward and end.
void WalkAppointments(DesktopContext& context) {
    for (auto e = context.AllAppointmentsByID(); e->IsValid(); e->Next()) {
        const AppointmentRecord* a = e->GetAppointment();
        Time t;
        // An endless rule has no last occurrence, so 40 steps are enough to see it move.
        for (int i = 0; i < 40; ++i) {
            const Time next = a->NextOccurrence(t, true);
            if (!next.IsSet()) {
                break;
            }
            // Standing still counts as a failure too. The first pass has no earlier time to
            // compare, as t starts unset.
            if (t.IsSet() && next <= t) {
                std::abort();
            }
            a->OccursAt(next);
            t = next;
        }
        // Goes back from the last occurrence found above. With none found, t is unset and the loop
        // is skipped.
        for (int i = 0; i < 40 && t.IsSet(); ++i) {
            const Time previous = a->PrevOccurrence(t);
            if (previous.IsSet() && previous >= t) {
                std::abort();
            }
            t = previous;
        }
        a->PrevOccurrence(Time());
    }
    const Time from(221000000);
    int events = 0;
    for (auto e = context.EventsInRange(from, from + Minutes(366 * 1440), true); e->IsValid();
         e->Next()) {
        ++events;
    }
    // The counter carries on from the year's walk, so 10000 or more events there skip this month
    // entirely.
    for (AppointmentDatabase::Iterator it(context.GetAppointmentDB(), from,
                                          from + Minutes(31 * 1440), true);
         it.IsValid() && events < 10000; it.Next()) {
        ++events;
    }
}
} // namespace

void ExerciseDesktopDocument(const std::uint8_t* data, std::size_t size) {
    // Declared outside the try block because the second read needs the bytes after the first
    // context is gone.
    VectorOutputStream written;
    try {
        DesktopContext context(false);
        ByteInputStream stream(data, static_cast<std::uint32_t>(size));
        context.Read(stream);
        WalkOutline(context);
        WalkAppointments(context);
        context.Write(written);
    } catch (const StorableObject::DataFormatError&) {
        // Refusing the input is a valid outcome. Exceptions of unrelated types pass through to the
        // caller.
        return;
    } catch (const ErrorCodeException&) {
        return;
    }
    // Outside the try block on purpose of the check: a refusal of bytes the program itself wrote
    // escapes as a failure.
    DesktopContext again(false);
    ByteInputStream stream(written.GetData().data(), written.size());
    again.Read(stream);
}
