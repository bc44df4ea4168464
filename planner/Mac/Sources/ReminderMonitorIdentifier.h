// The reminder monitor's bundle identifier: the name of its Apple-event
// socket, which the application's quit event is sent to. The program file
// name that maps to it is "MerrowReminderMonitor".
#pragma once

namespace Vantrell::Merrow {

inline constexpr const char* kReminderMonitorIdentifier = "com.vantrell.Merrow.ReminderMonitor";

} // namespace Vantrell::Merrow
