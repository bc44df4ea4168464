// The data set's operations on a task's appointments. The data set holds no
// appointment records yet (a document's appointment database is carried
// through unread), so no task has a next occurrence and there is nothing
// to delete, archive or destroy. These bodies give way to the real ones
// when the appointment storage joins the data set.
#include "Context.h"

Time Context::NextOccurrence(WishID, Time) {
    return Time();
}

void Context::DeleteAppointmentsForWish(WishID) {}

void Context::ArchiveAppointmentsForWish(WishID) {}

void Context::DestroyAppointmentsForWish(WishID) {}

void Context::DeleteAndDestroyAppointmentsForWish(WishID) {}
