// The toolbox: events, menus, alerts and geometry.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/ClockControl.h>
#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>
#include <Carbon/Drag.h>
#include <Carbon/EditTextControl.h>
#include <Carbon/EventClock.h>
#include <Carbon/HIGeometry.h>
#include <Carbon/HIObject.h>
#include <Carbon/HIShape.h>
#include <Carbon/HITextView.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/PMDefinitions.h>
#include <Carbon/QuickDraw.h>
#include <Carbon/TextEditing.h>
