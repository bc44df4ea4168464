// The namespaces of the exchange file: the format's own default namespace
// and the xCal namespace with the prefix its elements carry. The writer,
// the reader and the import stylesheets' tests take them from here. The
// reader also takes events in the standard xCal namespace that other
// programs write, whose properties sit in a "properties" element and whose
// values are typed child elements.
#pragma once

namespace Vantrell::Merrow {

inline constexpr char kExchangeNamespace[] = "http://www.vantrell.com/ns/merrow-exchange/1";
inline constexpr char kXCalNamespace[] = "urn:ietf:params:xml:ns:xcal";
inline constexpr char kXCalPrefix[] = "xcal";
inline constexpr char kICalendarNamespace[] = "urn:ietf:params:xml:ns:icalendar-2.0";
// The product identifier the writer puts on the root as its "prodid"
// attribute. Only a file that carries it is read as this program's own,
// whose rule texts mean what this program means by them; every other file
// is read with the standard's meanings.
inline constexpr char kExchangeProductID[] = "-//Vantrell//Merrow//EN";

} // namespace Vantrell::Merrow
