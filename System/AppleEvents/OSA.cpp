// The scripting component: loaded script files and the values their runs
// gave, by ID, per component instance.
#include <Carbon/OSA.h>

#include "OSAArguments.h"
#include "OSAChild.h"

#include <CoreServices/AEDataModel.h>
#include <CoreServices/Files.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In milliseconds, and shared by the component instances of the process. Atomic, so that it can be
// set while another thread starts a run.
std::atomic<UInt32> sRunTimeLimit{60000};

// A script (its program's path) or a value (a descriptor this table owns).
struct Entry {
    bool mIsScript = false;
    std::string mPath;
    // A plain handle: copying or moving an Entry does not duplicate the data, and Entry has no
    // destructor to free it. The table must therefore hold the one owning copy and dispose of it
    // explicitly.
    AEDesc mValue{typeNull, nullptr};
};

// Serves both a failed stat and a program that could not be started. Errors without a closer match
// become errOSASystemError, which OSALoadFile maps once more.
OSErr FromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return fnfErr;
    case EACCES:
    case EPERM:
        return permErr;
    default:
        return errOSASystemError;
    }
}

} // namespace

// What a ComponentInstance points to: one table for scripts and values, which share a single ID
// sequence, and the error kept for OSAScriptError. Copying is deleted because two copies would
// dispose of the same descriptors.
struct ComponentInstanceRecord {
    std::map<OSAID, Entry> mEntries;
    OSAID mNextID = 1;
    // The last failed run.
    bool mHasError = false;
    OSStatus mErrorNumber = noErr;
    std::u16string mErrorMessage;

    ComponentInstanceRecord() = default;
    ComponentInstanceRecord(const ComponentInstanceRecord&) = delete;
    ComponentInstanceRecord& operator=(const ComponentInstanceRecord&) = delete;
    ~ComponentInstanceRecord() {
        for (auto& [id, entry] : mEntries) {
            AEDisposeDesc(&entry.mValue);
        }
    }

    // Takes over the entry's descriptor. IDs count upwards, so the ID of a disposed entry is not
    // handed out again until the counter wraps round; the loop then skips the null ID and those
    // still in use.
    OSAID Add(Entry entry) {
        while (mNextID == kOSANullScript || mEntries.count(mNextID) != 0) {
            ++mNextID;
        }
        const OSAID id = mNextID++;
        mEntries.emplace(id, std::move(entry));
        return id;
    }

    // The pointer stays good while other entries are added, since std::map does not move its
    // nodes. It ends when this entry is erased.
    Entry* Find(OSAID id) {
        auto found = mEntries.find(id);
        return found == mEntries.end() ? nullptr : &found->second;
    }

    // Records the failure and hands the status back, so callers can return it in one step. The
    // message is replaced too, so a failure without text clears the older one. A later successful
    // run leaves the record as it is.
    OSAError Fail(OSStatus status, std::u16string message = {}) {
        mHasError = true;
        mErrorNumber = status;
        mErrorMessage = std::move(message);
        return status;
    }
};

namespace {

// Runs the program and keeps its result as a new value, or its failure.
OSAError Run(ComponentInstanceRecord& instance, const std::string& path,
             const std::vector<std::string>& arguments, OSAID& resultingValueID) {
    OSAChild::Limits limits;
    // Read once per run; a change made meanwhile counts from the next run.
    limits.mRunTime = std::chrono::milliseconds(sRunTimeLimit.load());
    const OSAChild::Outcome outcome = OSAChild::Run(path, arguments, limits);
    switch (outcome.mKind) {
    case OSAChild::Outcome::kNotStarted:
        return instance.Fail(FromErrno(outcome.mStartError));
    case OSAChild::Outcome::kTimedOut:
        return instance.Fail(errAETimeout);
    case OSAChild::Outcome::kExited:
        break;
    }
    // A signal or any nonzero exit status is a script error, and what the program wrote to
    // standard error becomes the message, line ends included.
    if (outcome.mSignalled || outcome.mExitStatus != 0) {
        return instance.Fail(errOSAScriptError, OSAArguments::ToUTF16Replacing(outcome.mErrors));
    }
    Entry value;
    // A program that wrote nothing still yields a value with its own ID, holding a null
    // descriptor.
    if (!outcome.mOutput.empty()) {
        const std::u16string text = OSAArguments::ToUTF16Replacing(outcome.mOutput);
        // The size is in bytes, not characters: the output "42" and a newline is 3 UTF-16 units,
        // so 6 bytes.
        const OSErr status =
            AECreateDesc(typeUnicodeText, text.data(),
                         static_cast<Size>(text.size() * sizeof(char16_t)), &value.mValue);
        if (status != noErr) {
            return instance.Fail(status);
        }
    }
    // The descriptor now belongs to the table; the local Entry does not dispose of it.
    resultingValueID = instance.Add(std::move(value));
    return noErr;
}

} // namespace

// The caller owns the instance and gives it back through CloseComponent.
ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType) {
    if (componentType != kOSAComponentType || componentSubType != kAppleScriptSubtype) {
        return nullptr;
    }
    return new ComponentInstanceRecord;
}

// Deleting the record disposes of its remaining values, so its IDs end with it.
OSErr CloseComponent(ComponentInstance instance) {
    if (instance == nullptr) {
        return paramErr;
    }
    delete instance;
    return noErr;
}

OSAError OSALoadFile(ComponentInstance instance, const FSRef* scriptFile, Boolean* storable,
                     SInt32 /*modeFlags*/, OSAID* resultingScriptID) {
    // Failures in loading are only returned, not recorded, so OSAScriptError does not report them.
    if (instance == nullptr || scriptFile == nullptr || resultingScriptID == nullptr) {
        return paramErr;
    }
    *resultingScriptID = kOSANullScript;
    if (storable != nullptr) {
        *storable = false;
    }
    std::string path(4096, '\0');
    const OSStatus status = FSRefMakePath(scriptFile, reinterpret_cast<UInt8*>(path.data()),
                                          static_cast<UInt32>(path.size()));
    if (status != noErr) {
        return status;
    }
    // The path arrives as a C string in the larger buffer; this cuts the unused tail off.
    path.resize(::strnlen(path.c_str(), path.size()));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const OSErr error = FromErrno(errno);
        // A stat error with no mapping of its own is reported as a missing file.
        if (error == errOSASystemError) {
            return fnfErr;
        }
        return error;
    }
    // Only a regular file that this process may execute counts as a script. A directory can pass
    // the X_OK test, hence the check of the file type.
    if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
        return fnfErr;
    }
    // Only the path is kept, not the contents: each run starts whatever the file holds by then.
    Entry script;
    script.mIsScript = true;
    script.mPath = path;
    *resultingScriptID = instance->Add(std::move(script));
    return noErr;
}

OSAError OSAExecuteEvent(ComponentInstance instance, const AppleEvent* event, OSAID contextID,
                         SInt32 /*modeFlags*/, OSAID* resultingValueID) {
    if (instance == nullptr || event == nullptr || resultingValueID == nullptr) {
        return paramErr;
    }
    *resultingValueID = kOSANullScript;
    const Entry* script = instance->Find(contextID);
    // Values live in the same table, so finding the ID is not enough.
    if (script == nullptr || !script->mIsScript) {
        return instance->Fail(errOSAInvalidID);
    }
    AEEventClass eventClass = 0;
    AEEventID eventID = 0;
    DescType actualType = 0;
    Size actualSize = 0;
    // Only the subroutine call, 'ascr' / 'psbr', can be turned into arguments; other events are
    // refused before anything starts.
    if (AEGetAttributePtr(event, keyEventClassAttr, typeType, &actualType, &eventClass,
                          sizeof eventClass, &actualSize) != noErr ||
        AEGetAttributePtr(event, keyEventIDAttr, typeType, &actualType, &eventID, sizeof eventID,
                          &actualSize) != noErr ||
        eventClass != 'ascr' || eventID != 'psbr') {
        return instance->Fail(errAEEventNotHandled);
    }
    std::vector<std::string> arguments;
    if (const OSErr status = OSAArguments::FromSubroutineEvent(event, arguments); status != noErr) {
        return instance->Fail(status);
    }
    // Run sets the ID only on success, so after a failure the caller sees the null ID stored
    // above.
    return Run(*instance, script->mPath, arguments, *resultingValueID);
}

OSAError OSAExecute(ComponentInstance instance, OSAID compiledScriptID, OSAID /*contextID*/,
                    SInt32 /*modeFlags*/, OSAID* resultingValueID) {
    if (instance == nullptr || resultingValueID == nullptr) {
        return paramErr;
    }
    *resultingValueID = kOSANullScript;
    const Entry* script = instance->Find(compiledScriptID);
    if (script == nullptr || !script->mIsScript) {
        return instance->Fail(errOSAInvalidID);
    }
    // The program starts with no arguments, not even a handler name.
    return Run(*instance, script->mPath, {}, *resultingValueID);
}

OSAError OSAScriptError(ComponentInstance instance, OSType selector, DescType desiredType,
                        AEDesc* resultingErrorDescription) {
    if (instance == nullptr || resultingErrorDescription == nullptr) {
        return paramErr;
    }
    // Done before any later return, so the caller can dispose of the result whatever the status.
    AEInitializeDesc(resultingErrorDescription);
    if (!instance->mHasError) {
        return errOSAInvalidID;
    }
    AEDesc own{typeNull, nullptr};
    OSErr status = noErr;
    if (selector == kOSAErrorNumber) {
        const SInt32 number = instance->mErrorNumber;
        status = AECreateDesc(typeSInt32, &number, sizeof number, &own);
    } else if (selector == kOSAErrorMessage) {
        const std::u16string& text = instance->mErrorMessage;
        status = AECreateDesc(typeUnicodeText, text.data(),
                              static_cast<Size>(text.size() * sizeof(char16_t)), &own);
    } else {
        return errAEEventNotHandled;
    }
    if (status != noErr) {
        return status;
    }
    // Ownership passes to the caller here, so own is not disposed of; on the coercion path below
    // it is.
    if (desiredType == typeWildCard || desiredType == own.descriptorType) {
        *resultingErrorDescription = own;
        return noErr;
    }
    status = AECoerceDesc(&own, desiredType, resultingErrorDescription);
    AEDisposeDesc(&own);
    return status;
}

OSAError OSACoerceToDesc(ComponentInstance instance, OSAID scriptValueID, DescType desiredType,
                         SInt32 /*modeFlags*/, AEDesc* result) {
    if (instance == nullptr || result == nullptr) {
        return paramErr;
    }
    AEInitializeDesc(result);
    const Entry* value = instance->Find(scriptValueID);
    if (value == nullptr || value->mIsScript) {
        return errOSAInvalidID;
    }
    // The caller gets a descriptor of its own in either branch, and the stored value stays in the
    // table for further calls.
    if (desiredType == typeWildCard || desiredType == value->mValue.descriptorType) {
        return AEDuplicateDesc(&value->mValue, result);
    }
    return AECoerceDesc(&value->mValue, desiredType, result);
}

OSAError OSADispose(ComponentInstance instance, OSAID scriptID) {
    if (instance == nullptr) {
        return paramErr;
    }
    if (scriptID == kOSANullScript) {
        return noErr;
    }
    Entry* entry = instance->Find(scriptID);
    if (entry == nullptr) {
        return errOSAInvalidID;
    }
    // Has to come before the erase, which would drop the handle without freeing its data. For a
    // script the descriptor is null.
    AEDisposeDesc(&entry->mValue);
    instance->mEntries.erase(scriptID);
    return noErr;
}

// Zero does not lift the limit: a program still running at the first look is then stopped as timed
// out.
void OSASetRunTimeLimit(UInt32 milliseconds) {
    sRunTimeLimit.store(milliseconds);
}
