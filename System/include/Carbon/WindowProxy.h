// A window's proxy: the small icon in its title bar that stands for the file
// the window shows (an alias of it), or, before the window has a file, for
// the kind of file it would be (a creator and a file type). The icon is
// drawn left of the title.
#pragma once

#include <Carbon/MacWindows.h>
#include <CoreServices/Aliases.h>

// The proxy becomes the alias's file; the window keeps a copy of the alias.
OSStatus SetWindowProxyAlias(WindowRef window, AliasHandle alias);
// The proxy stands for a file of that creator and type on the volume; the
// window then has no alias.
OSStatus SetWindowProxyCreatorAndType(WindowRef window, OSType fileCreator, OSType fileType,
                                      SInt16 vRefNum);
// A new copy of the window's alias, which the caller disposes of;
// errWindowPropertyNotFound when the proxy has none.
OSStatus GetWindowProxyAlias(WindowRef window, AliasHandle* alias);
// The proxy's creator and type: those given, or zero for a proxy of a file.
OSStatus GetWindowProxyCreatorAndType(WindowRef window, OSType* fileCreator, OSType* fileType);
// No proxy icon any more.
OSStatus RemoveWindowProxy(WindowRef window);
// Whether the window shows a proxy icon.
Boolean HasWindowProxy(WindowRef window);
