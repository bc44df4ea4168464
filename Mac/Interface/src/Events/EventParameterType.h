// Which parameter type code belongs to a value type, for writing and reading
// event parameters. Values travel as their own bytes, with their native size.
#pragma once

#include "Platform/FastDelegate.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>
#include <Carbon/QuickDraw.h>

#include <type_traits>

namespace MacFramework {

// Declared but not defined, so that using a value type without a specialization below fails to
// compile instead of reading with a wrong type code.
template <typename T>
struct EventParameterType;

template <>
struct EventParameterType<HICommand> {
    static constexpr EventParamType kType = typeHICommand;
};
template <>
struct EventParameterType<EventTargetRef> {
    static constexpr EventParamType kType = typeEventTargetRef;
};
// QuickDraw's rectangle of 16-bit integers; CGRect, with floating-point fields, has its own code
// below, and the two differ in size.
template <>
struct EventParameterType<Rect> {
    static constexpr EventParamType kType = typeQDRectangle;
};
template <>
struct EventParameterType<CGSize> {
    static constexpr EventParamType kType = typeHISize;
};
template <>
struct EventParameterType<CGPoint> {
    static constexpr EventParamType kType = typeHIPoint;
};
// The one type for which EventParameter also offers a constructor with a default.
template <>
struct EventParameterType<UInt32> {
    static constexpr EventParamType kType = typeUInt32;
};
template <>
struct EventParameterType<WindowRef> {
    static constexpr EventParamType kType = typeWindowRef;
};
template <>
struct EventParameterType<ControlRef> {
    static constexpr EventParamType kType = typeControlRef;
};
template <>
struct EventParameterType<CGRect> {
    static constexpr EventParamType kType = typeHIRect;
};
template <>
struct EventParameterType<SInt32> {
    static constexpr EventParamType kType = typeSInt32;
};
// What travels is the reference, not a copy of the shape's contents.
template <>
struct EventParameterType<HIShapeRef> {
    static constexpr EventParamType kType = typeHIShapeRef;
};
// Uses a code defined here, as Carbon has none for delegates. The bytes hold a pointer to the
// bound object, which therefore has to be alive when the delegate is called.
template <>
struct EventParameterType<fastdelegate::FastDelegate0<void>> {
    static constexpr EventParamType kType = 'Dele';
};

} // namespace MacFramework
