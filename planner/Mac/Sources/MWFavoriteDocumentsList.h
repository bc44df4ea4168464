// The favourite documents: those that open by themselves at start-up. The
// favourites folder ("Merrow/Favorites" in the user's application-support
// folder) is the only record of them: a document is a favourite when it lies
// in the folder or an alias file there points to it, so the user may also
// drop documents or links into the folder by hand.
#pragma once

#include "Platform/FileSpecification.h"

namespace Vantrell::Merrow {

class MWFavoriteDocumentsList {
public:
    // Finds the folder, making the folders that are missing; a folder that
    // can be neither found nor made throws ErrorCodeException.
    MWFavoriteDocumentsList();

    const VantPlatform::FileSpecification& GetFolder() const { return mFolder; }

    // Whether the file lies in the favourites folder itself.
    bool IsStoredInFolder(const VantPlatform::FileSpecification& file) const;
    // Whether the document lies in the folder or an alias file there
    // resolves to it. A listing failure is thrown.
    bool Contains(const VantPlatform::FileSpecification& file) const;
    // Makes the document a favourite, unless it is one, with an alias file
    // (a symbolic link) named like it, or under the first free name of the
    // document type's name generator when that name is taken. The link is
    // made in one step: a failure throws ErrorCodeException and leaves no
    // file behind.
    void Add(const VantPlatform::FileSpecification& file);
    // Deletes the first alias file that resolves to the document. A document
    // in the folder itself is never deleted, nor is an alias file that no
    // longer resolves. A listing or deletion failure is thrown.
    void Remove(const VantPlatform::FileSpecification& file);

private:
    VantPlatform::FileSpecification mFolder;
};

} // namespace Vantrell::Merrow
