/*
 * Joins an observer to an appointment channel, at construction or later, and gives the callbacks
 * empty bodies so that a subclass overrides just the changes it needs.
 */
#include "Engine/AppointmentMonitor.h"

#include "Platform/FocusedChannel.h"
#include "STL/AppointmentRecord.h"

AppointmentMonitor::AppointmentMonitor(FocusedChannel<AppointmentMonitor>& channel)
    : Monitor(channel) {}

AppointmentMonitor::~AppointmentMonitor() = default;

// The call must be qualified: this function hides the base's of the same name, which takes a
// pointer.
void AppointmentMonitor::MonitorChannel(FocusedChannel<AppointmentMonitor>& channel) {
    Monitor::MonitorChannel(&channel);
}

void AppointmentMonitor::CreatedAppointment(Appointment) {}
void AppointmentMonitor::DeletingAppointment(Appointment) {}
void AppointmentMonitor::DeletedAppointment(Appointment) {}
void AppointmentMonitor::AppointmentDurationChanged(Appointment) {}
void AppointmentMonitor::AppointmentStartTimeChanged(Appointment) {}
void AppointmentMonitor::AppointmentScheduleChanging(Appointment) {}
void AppointmentMonitor::AppointmentScheduleChanged(Appointment) {}
void AppointmentMonitor::AppointmentNotesChanged(Appointment) {}
void AppointmentMonitor::AppointmentsChanged() {}
