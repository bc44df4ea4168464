// VantPlatform::SaveFileSafely: the transaction every document and settings
// save goes through. The data is written into a new file beside the target;
// only when the writer declares success does that file take the target's
// place, in one rename after its data reached the disk. A save that fails
// at any point, or is abandoned, leaves the target as it was and removes
// the new file.
#pragma once

#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/String.h"

namespace VantPlatform {

class SaveFileSafely {
public:
    // Saving over an existing file: the new file gets a free generated name
    // beside it (Plan-1.mwd for Plan.mwd, or Plan-2.mwd when a Plan-1.mwd is
    // left from an earlier save, which is left alone).
    SaveFileSafely(const FileSpecification& target, const FileType& type);
    // Saving into a folder under a name: a new file of that name is written
    // directly; when the name is taken, the existing item is replaced as
    // above.
    SaveFileSafely(const FileSpecification& folder, const MacFramework::String& name,
                   const FileType& type);
    // Closes; a failure here is not thrown.
    ~SaveFileSafely();
    SaveFileSafely(const SaveFileSafely&) = delete;
    SaveFileSafely& operator=(const SaveFileSafely&) = delete;

    // The file the caller writes the whole document into.
    const FileSpecification& GetNewFile() const { return mNewFile; }
    const FileSpecification& GetTarget() const { return mTarget; }
    bool IsReplacing() const { return mReplacing; }

    // Declares the data complete, closes (putting the new file in the
    // target's place) and returns the target. A failure is thrown, and the
    // target is then as it was or already holds the whole new data; the new
    // file is gone either way.
    FileSpecification SaveWasSuccessful();
    // Once only: replaces the target after success, else deletes the new
    // file.
    void Close();

private:
    // Removes the new file by its name, if it is still there.
    void RemoveNewFile();

    FileType mFileType;
    bool mSuccess = false;
    bool mReplacing = true;
    FileSpecification mTarget;
    FileSpecification mNewFile;
    FileSpecification mFolder;
    MacFramework::String mNewFileName;
    bool mClosed = false;
};

} // namespace VantPlatform
