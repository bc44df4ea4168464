// The Code Fragment Manager: named code libraries loaded into the process
// and their exported symbols looked up by name. Here a fragment is a shared
// library opened with dlopen; the fragment names the program knows map to
// library files (see the CoreServices README).
#pragma once

#include <CoreServices/MacMemory.h>
#include <MacErrors.h>
#include <MacTypes.h>

using CFragConnectionID = struct OpaqueCFragConnectionID*;
using CFragArchitecture = OSType;
using CFragLoadOptions = UInt32;
using CFragSymbolClass = UInt8;

inline constexpr CFragArchitecture kPowerPCCFragArch = 'pwpc';
inline constexpr CFragLoadOptions kReferenceCFrag = 1;

// Loads the fragment of the Pascal-string name. The architecture and options
// are accepted and ignored: every fragment here is native code. On success
// *connID is the connection (close it with CloseConnection) and mainAddr, when
// not null, is set to null (no fragment has a main symbol); on failure
// cfragNoLibraryErr, *connID null, and errName (when not null) holds the
// fragment's name.
OSErr GetSharedLibrary(ConstStr255Param libName, CFragArchitecture archType,
                       CFragLoadOptions options, CFragConnectionID* connID, Ptr* mainAddr,
                       Str255 errName);
// The address of the export of the Pascal-string name: cfragNoSymbolErr when
// the fragment has none, cfragConnectionIDErr for a null connection.
// symClass, when not null, is set to 0 (code).
OSErr FindSymbol(CFragConnectionID connID, ConstStr255Param symName, Ptr* symAddr,
                 CFragSymbolClass* symClass);
// Closes the connection and sets it to null; the fragment is unloaded when
// its last connection closes.
OSErr CloseConnection(CFragConnectionID* connID);
