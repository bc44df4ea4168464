#include "Conduit/Common/WithDocumentClosedInMW.h"

#include "Platform/AEDescListWrapper.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AERecordWrapper.h"
#include "Platform/AnotherApplication.h"
#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorContext.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <CoreFoundation/CFString.h>
#include <CoreServices/AEDataModel.h>
#include <CoreServices/AEInteraction.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/Processes.h>

namespace {

constexpr AEEventClass kCoreSuite = 'core';
constexpr AEEventID kGetData = 'getd';
constexpr AEEventID kClose = 'clos';
constexpr AEEventClass kRequiredSuite = 'aevt';
constexpr AEEventID kOpenDocuments = 'odoc';
constexpr DescType kDocumentClass = 'docu';
constexpr DescType kFileProperty = 'file';
constexpr AEKeyword kSaveOptions = 'savo';
constexpr DescType kYes = 'yes ';

ProcessSerialNumber FindProgram(const char* identifier) {
    return AnotherApplication::FindPSN(MacFramework::String::UTF8(identifier).Get());
}

bool IsRunning(const ProcessSerialNumber& process) {
    return process.highLongOfPSN != 0 || process.lowLongOfPSN != kNoProcess;
}

// Every document whose file is the alias's: documents whose 'file'
// property equals it.
AppleEventWrappers::Desc DocumentsOnFile(AliasRecord** alias) {
    AppleEventWrappers::Desc property(typeType, &kFileProperty, sizeof kFileProperty);
    AppleEventWrappers::Desc examined(std::uint32_t{typeObjectBeingExamined}, nullptr, 0u);
    AppleEventWrappers::Desc fileOfExamined(cProperty, &examined, formPropertyID, &property);
    AppleEventWrappers::Desc file(alias);
    AppleEventWrappers::Desc test(kAEEquals, &fileOfExamined, &file);
    AEDesc application{typeNull, nullptr};
    return AppleEventWrappers::Desc(kDocumentClass, &application, formTest, &test);
}

// The reply's error number; 0 when it has none.
SInt32 ErrorNumberOf(const AppleEvent& reply) {
    SInt32 error = 0;
    DescType type = typeNull;
    Size size = 0;
    if (AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, &type, &error, sizeof error, &size) !=
        noErr) {
        return 0;
    }
    return error;
}

// The number of items of the reply's direct-object list; 0 without one.
SInt32 CountDirectObjects(const AppleEvent& reply) {
    AEDescList list{typeNull, nullptr};
    if (AEGetParamDesc(&reply, keyDirectObject, typeAEList, &list) != noErr) {
        return 0;
    }
    SInt32 count = 0;
    if (AECountItems(&list, &count) != noErr) {
        count = 0;
    }
    AEDisposeDesc(&list);
    return count;
}

// Disposes of a reply when the scope ends.
class Reply {
public:
    Reply() = default;
    ~Reply() { AEDisposeDesc(&mReply); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    AppleEvent* Out() { return &mReply; }
    const AppleEvent& Get() const { return mReply; }

private:
    AppleEvent mReply{typeNull, nullptr};
};

} // namespace

WithDocumentClosedInMW::WithDocumentClosedInMW(AliasRecord** alias)
    : mAlias(alias) {
    if (mAlias == nullptr) {
        return;
    }
    // The application, else the reminder monitor, which holds the
    // favourites while the application is closed: its save at quit would
    // otherwise write over what the HotSync wrote.
    mHolder = kApplicationIdentifier;
    ProcessSerialNumber process = FindProgram(mHolder);
    if (!IsRunning(process)) {
        mHolder = kReminderMonitorIdentifier;
        process = FindProgram(mHolder);
    }
    if (!IsRunning(process)) {
        DebugBlock block('Debg', "Merrow Not Running.");
        return;
    }
    AppleEventWrappers::Desc documents = DocumentsOnFile(mAlias);
    AppleEventWrappers::Record question(kCoreSuite, kGetData, process);
    ThrowIfError(AEPutParamDesc(&question, keyDirectObject, &documents));
    Reply answer;
    question.Send(answer.Out(), kAEWaitReply);
    if (ErrorNumberOf(answer.Get()) == 0 && CountDirectObjects(answer.Get()) > 0) {
        AppleEventWrappers::Record close(kCoreSuite, kClose, process);
        ThrowIfError(AEPutParamDesc(&close, keyDirectObject, &documents));
        ThrowIfError(AEPutParamPtr(&close, kSaveOptions, typeEnumerated, &kYes, sizeof kYes));
        Reply closed;
        close.Send(closed.Out(), kAEWaitReply);
        // A document the application failed to save and close stays open:
        // its next save would undo what the HotSync writes into the file.
        if (const SInt32 error = ErrorNumberOf(closed.Get()); error != 0) {
            const ErrorContext context(MacFramework::String::Constant(
                "Merrow could not save and close your desktop file, so it was not "
                "synchronized. Save or close the file in Merrow and HotSync again."));
            ThrowErrorCodeException(ErrorCodeException::kUnknown, error);
        }
        mClosed = true;
    }
    DebugBlock block('Debg', "Merrow is Running.");
}

WithDocumentClosedInMW::~WithDocumentClosedInMW() {
    if (!mClosed) {
        return;
    }
    try {
        const ProcessSerialNumber process = FindProgram(mHolder);
        if (!IsRunning(process)) {
            return;
        }
        AppleEventWrappers::DescList files;
        files.push_back(mAlias);
        AppleEventWrappers::Record open(kRequiredSuite, kOpenDocuments, process);
        ThrowIfError(AEPutParamDesc(&open, keyDirectObject, &files));
        Reply ignored;
        open.Send(ignored.Out(), kAENoReply);
    } catch (...) {
        // The document stays closed; the user opens it again.
    }
}
