// Content types: identifiers of kinds of data ("public.png", "public.image",
// "public.data") and whether one kind is a kind of another. The well-known
// identifiers are mapped to MIME types; a MIME type without one is its own
// identifier. Which MIME type a file holds, and which MIME types are kinds
// of others, the installed content-type provider tells (the Qt layer
// installs the shared MIME database's); without one only the identifiers'
// own hierarchy is known.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <MacTypes.h>

#include <string>

// The tag class of MIME types.
extern const CFStringRef kUTTagClassMIMEType;

// The identifier for the tag (a new string, the caller's to release); null
// for another tag class or a null tag. The conforming-to hint is not used.
CFStringRef UTTypeCreatePreferredIdentifierForTag(CFStringRef tagClass, CFStringRef tag,
                                                  CFStringRef conformingTo);
// The identifier's MIME type (a new string); null when it has none.
CFStringRef UTTypeCopyPreferredTagWithClass(CFStringRef identifier, CFStringRef tagClass);
// Identifiers compare without regard to case.
Boolean UTTypeEqual(CFStringRef a, CFStringRef b);
// Whether data of the type is also of the other type: the same type, every
// type is a "public.item", every file type a "public.data", every image
// ("image/...") a "public.image", every text a "public.text", and a MIME
// type is a kind of its parents in the provider's database.
Boolean UTTypeConformsTo(CFStringRef type, CFStringRef conformsTo);

namespace LaunchServices {

class ContentTypeProvider {
public:
    virtual ~ContentTypeProvider() = default;
    // The MIME type of the file at the path, from its contents and name;
    // empty when it cannot tell.
    virtual std::string MimeTypeOfFile(const std::string& path) const = 0;
    // Whether the MIME type is the ancestor or a kind of it (aliases count
    // as the type they stand for).
    virtual bool MimeTypeInherits(const std::string& type, const std::string& ancestor) const = 0;
};
// The provider in use (null: none); the caller keeps it alive while it is
// installed.
void SetContentTypeProvider(const ContentTypeProvider* provider);
const ContentTypeProvider* GetContentTypeProvider();

} // namespace LaunchServices
