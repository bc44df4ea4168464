// VantPlatform::SaveFileSafely: the transaction every document and settings
// save goes through. The data is written into a new file beside the target;
// only when the writer declares success does that file take the target's
// place, in one rename after its data reached the disk. A save that fails
// at any point, or is abandoned, leaves the target as it was and removes
// the new file. The new file is hidden and named at random (created
// exclusively, so no name can run out) and held by a lock while the save
// lives; a successful save removes what saves in the same folder that a
// crash or a kill interrupted left behind, which no lock holds and which
// has not changed for a minute.
#pragma once

#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/String.h"

struct NavReplyRecord;

namespace VantPlatform {

class SaveFileSafely {
public:
    // Saving over an existing file: the new file is a temporary beside it
    // (".Plan.mwd.<tag><random>.saving" for Plan.mwd).
    SaveFileSafely(const FileSpecification& target, const FileType& type);
    // Saving into a folder under a name: when the name is free, the
    // temporary takes it on success (until then the target is the folder);
    // when it is taken, the existing item is replaced as above.
    SaveFileSafely(const FileSpecification& folder, const MacFramework::String& name,
                   const FileType& type);
    // Saving where a save dialog said: into the folder that is the first
    // item of the reply's selection, under the typed name, as above. A name
    // the user did not agree to replace is not replaced: when it is taken,
    // dupFNErr. paramErr for a reply that is not valid or lacks the folder
    // or the name; a name that is not one item's name is refused (-37).
    SaveFileSafely(const NavReplyRecord& reply, const FileType& type);
    // Closes; a failure here is not thrown.
    ~SaveFileSafely();
    SaveFileSafely(const SaveFileSafely&) = delete;
    SaveFileSafely& operator=(const SaveFileSafely&) = delete;

    // The file the caller writes the whole document into.
    const FileSpecification& GetNewFile() const { return mNewFile; }
    const FileSpecification& GetTarget() const { return mTarget; }
    // Where the document is when the save is over, whether or not a file
    // stands there now.
    std::filesystem::path GetTargetPath() const;
    bool IsReplacing() const { return mReplacing; }

    // Declares the data complete, closes (putting the new file in the
    // target's place) and returns the target. A failure is thrown, and the
    // target is then as it was or already holds the whole new data; the new
    // file is gone either way.
    FileSpecification SaveWasSuccessful();
    // Once only: replaces the target after success, else deletes the new
    // file.
    void Close();

    // Removes the temporaries that saves in the folder interrupted by a
    // crash or a kill left: names of our pattern, regular files of the user
    // running this program that no save of any process holds and that have
    // not changed for a minute (where files cannot be locked, for some
    // minutes), with what
    // SQLite kept beside them. Opening a document calls it for the
    // document's folder, since a document whose first save crashed is never
    // saved again under its name. Failures are ignored.
    static void RemoveStaleTemporariesIn(const FileSpecification& folder);

private:
    // Removes the new file by its name, if it is still there.
    void RemoveNewFile();
    // Gives up the lock that holds the new file.
    void ReleaseTemporary();
    // Removes the temporaries that interrupted saves in the folder left, as
    // RemoveStaleTemporariesIn does, of the given owner.
    static void RemoveStaleTemporaries(const FileSpecification& folder, std::uint32_t owner);

    FileType mFileType;
    bool mSuccess = false;
    bool mReplacing = true;
    FileSpecification mTarget;
    FileSpecification mNewFile;
    FileSpecification mFolder;
    MacFramework::String mNewFileName;
    bool mClosed = false;
    // The document's name in the folder (the target's, or the one it takes).
    MacFramework::String mTargetName;
    std::uint32_t mOwner = 0; // of the new file: ours
    // The lock that holds the new file while the save lives, so that no
    // sweep takes it for a left one; -1 where files cannot be locked.
    int mLockDescriptor = -1;
};

} // namespace VantPlatform
