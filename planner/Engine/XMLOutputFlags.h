// Flags for the exchange file's element writers.
#pragma once

#include <cstdint>

namespace Vantrell::Merrow {

using XMLOutputFlags = std::uint32_t;
// The element heads what is written: values a child would inherit from its
// parent are written in full.
inline constexpr XMLOutputFlags kXMLOutputHead = 1;
// Every task writes its events, also one that is not scheduled by calendar
// (a document read from elsewhere can hold such events): each is an xCal
// "vevent" of its own directly in the task element, after its schedule.
// Converting a document for an import writes them, so that the import
// brings every event that opening the document brings.
inline constexpr XMLOutputFlags kXMLOutputEventsOfEveryTask = 2;
// Names and notes are written as the data set holds them, the control
// characters an exchange file leaves out included, for a writer that writes
// them as references (VantXML::XMLWriter::mReferenceAnyUnit): converting a
// document for an import writes them so, and the import reads them back, so
// that it brings the texts opening the document brings.
inline constexpr XMLOutputFlags kXMLOutputTextAsHeld = 4;
// The other values too are written as the data set holds them, in a form
// only this program's reader takes: real numbers to their last digit, a
// task at any open place, an event's notes. Converting a document for an
// import writes them so, so that the import brings the values opening the
// document brings.
inline constexpr XMLOutputFlags kXMLOutputValuesAsHeld = 8;

} // namespace Vantrell::Merrow
