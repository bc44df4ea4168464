// MacFramework::Icon: one Icon Services icon held by its owner: a system
// icon by creator and type, or an icon file the application registers under
// its own creator and a type of its own for this run. Copies share the icon;
// the last one that lets a registered icon go unregisters it.
#pragma once

#include <Carbon/Icons.h>
#include <CoreFoundation/CFBase.h>
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGGeometry.h>
#include <MacTypes.h>

struct FSRef;

namespace MacFramework {

class Icon {
public:
    // No icon.
    Icon();
    // The system's icon for the creator and type; not registered.
    Icon(UInt32 creator, UInt32 type);
    // Registers the icon file.
    explicit Icon(const FSRef& file);
    // Registers the main bundle's icon file name.icns; resNotFound when the
    // bundle has none.
    explicit Icon(CFStringRef name);
    Icon(const Icon& other);
    Icon& operator=(const Icon& other);
    ~Icon();

    // Reads the application's creator code (its process signature) once.
    static void Initialize();
    // Lets the icon go (unregistering it when this was its last owner and
    // registered it); the object is then empty.
    void Release();

    // Draws into the rectangle of a context whose y axis points down (a
    // view's), upright. An empty icon draws nothing.
    void Draw(CGContextRef context, const CGRect& rect, IconAlignmentType alignment,
              IconTransformType transform) const;

    IconRef GetIconRef() const { return mIconRef; }
    // The type this icon was registered under; 0 for a system icon.
    OSType GetRegisteredType() const { return mType; }
    bool empty() const { return mIconRef == nullptr; }

private:
    void Register(const FSRef& file);

    OSType mType = 0;
    IconRef mIconRef = nullptr;

    static bool sInitialized;
    static OSType sCreator;
    static OSType sNextType;
};

} // namespace MacFramework
