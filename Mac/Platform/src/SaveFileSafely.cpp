#include "Platform/SaveFileSafely.h"

#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileNameGenerator.h"

namespace VantPlatform {

namespace {

FileSpecification ParentOf(const FileSpecification& item) {
    FileSpecification folder(item);
    folder.Parent();
    return folder;
}

// A new file in the folder under a name the generator makes from the
// target's name.
FileSpecification NewFileBeside(const FileSpecification& folder, const MacFramework::String& name,
                                const FileType& type) {
    FileNameGenerator generator(name, type);
    FileSpecification file(folder);
    file.CreateFile(generator);
    return file;
}

} // namespace

SaveFileSafely::SaveFileSafely(const FileSpecification& target, const FileType& type)
    : mFileType(type)
    , mTarget(target)
    , mNewFile(target)
    , mFolder(ParentOf(target)) {
    DebugBlock block('SFSf', "SaveFileSafely::SaveFileSafely");
    mNewFile = NewFileBeside(mFolder, target.GetName(), type);
    mNewFileName = mNewFile.GetName();
}

SaveFileSafely::SaveFileSafely(const FileSpecification& folder, const MacFramework::String& name,
                               const FileType& type)
    : mFileType(type)
    , mTarget(folder)
    , mNewFile(folder)
    , mFolder(folder) {
    DebugBlock block('SFSf', "SaveFileSafely::SaveFileSafely");
    try {
        mNewFile.CreateFile(name, type.GetCreator(), type.GetType());
        mReplacing = false;
        mTarget = mNewFile;
    } catch (const ErrorCodeException& creating) {
        // The name is taken: replace what has it. When nothing has it, the
        // creation's own error says what went wrong.
        try {
            mTarget.Child(name);
        } catch (const ErrorCodeException&) {
            throw creating;
        }
        mNewFile = NewFileBeside(mFolder, name, type);
    }
    mNewFileName = mNewFile.GetName();
}

SaveFileSafely::~SaveFileSafely() {
    try {
        Close();
    } catch (...) {
        // A destructor may run while another exception unwinds; the new
        // file then stays where it is, and the target is untouched.
    }
}

FileSpecification SaveFileSafely::SaveWasSuccessful() {
    mSuccess = true;
    Close();
    return mTarget;
}

void SaveFileSafely::Close() {
    if (mClosed) {
        return;
    }
    mClosed = true;
    DebugBlock block('SFSf', "SaveFileSafely::Close");
    if (!mNewFile.IsFile()) {
        // The writer may have put another file at the new file's path.
        FileSpecification again(mFolder);
        try {
            again.Child(mNewFileName);
        } catch (const ErrorCodeException&) {
            if (mSuccess) {
                throw;
            }
            return; // nothing left to remove
        }
        mNewFile = again;
        if (!mReplacing) {
            mTarget = again;
        }
    }
    if (!mSuccess) {
        RemoveNewFile();
        return;
    }
    if (mReplacing) {
        try {
            mTarget.ReplaceWith(mNewFile);
        } catch (...) {
            try {
                RemoveNewFile();
            } catch (...) {
            }
            throw;
        }
    }
    mTarget.SetMacFileType(mFileType.GetCreator(), mFileType.GetType());
}

void SaveFileSafely::RemoveNewFile() {
    // By name, never by identity: after a rename over the target the new
    // file's identity is the target's.
    FileSpecification file(mFolder);
    try {
        file.Child(mNewFileName);
    } catch (const ErrorCodeException&) {
        return;
    }
    file.Delete();
}

} // namespace VantPlatform
