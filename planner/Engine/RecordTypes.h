// The identifiers and enumerations that records, databases and data sets
// share.
#pragma once

#include <cstdint>

// Random 64-bit identities; 0 always means "none".
using WishID = std::uint64_t;
using PlaceID = std::uint64_t;
using AppointmentID = std::uint64_t;
// Names one data set: a document or a sync partner.
using ContextID = std::uint64_t;

// The two place IDs that name no place record.
inline constexpr PlaceID kPlaceAnywhere = 0;
inline constexpr PlaceID kPlaceAnyOpen = 1;

// Held in 32 bits, stored as 16. Values read from a document that name none
// of these are kept as they are.
enum RecordExistence : std::int32_t {
    kRecordExists = 0,
    kRecordDeleted = 1,
    kRecordArchived = 2,
    kRecordDestroyed = 3,
    kRecordAnnotation = 4,
};

enum ScheduleType : std::int32_t {
    kScheduleNone = 0,
    // Every period after the last completion.
    kScheduleRoutinely = 1,
    // The next occurrence of the task's appointments.
    kScheduleByCalendar = 2,
    // A time the user set.
    kScheduleByDueDate = 3,
};

enum BulletType : std::int32_t {
    kBulletNoChildren = 0,
    kBulletExpanded = 1,
    kBulletCollapsed = 2,
};

// 0 to 3 come from the priority computation; 4 to 6 from the postpone, skip
// and catch-up actions.
enum DueFlag : std::int32_t {
    kDueFlagNone = 0,
    kDueFlagPostponed = 4,
    kDueFlagSkipped = 5,
    kDueFlagCaughtUp = 6,
};

// Whether a task's due date is a day or a time of day. A file written before
// the planner kept it says neither: its due date is a day where its time is
// the usual start of an appointment, the time the planner gives a day.
enum DueForm : std::uint8_t {
    kDueFormUnstated = 0,
    kDueFormTime = 1,
    kDueFormDay = 2,
};
