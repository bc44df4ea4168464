// The namespaces of the exchange file: the format's own default namespace
// and the xCal namespace with the prefix its elements carry. The writer,
// the reader and the import stylesheets' tests take them from here.
#pragma once

namespace Vantrell::Merrow {

inline constexpr char kExchangeNamespace[] = "http://www.vantrell.com/ns/merrow-exchange/1";
inline constexpr char kXCalNamespace[] = "urn:ietf:params:xml:ns:xcal";
inline constexpr char kXCalPrefix[] = "xcal";

} // namespace Vantrell::Merrow
