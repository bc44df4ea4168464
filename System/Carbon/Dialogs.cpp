// Standard alerts without windows: written to standard error and answered by
// the installed responder or with the default button.
#include <Carbon/Dialogs.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

struct OpaqueDialogPtr {
    AlertType mType;
    CFStringRef mError;
    CFStringRef mExplanation;
    AlertStdCFStringAlertParamRec mParams;
};

namespace {
constexpr OSStatus kParamErr = -50;

std::mutex sResponderMutex;
StandardAlertResponder sResponder = nullptr;
void* sResponderContext = nullptr;

std::string UTF8(CFStringRef text) {
    if (!text)
        return std::string();
    CFIndex length = CFStringGetLength(text);
    CFIndex used = 0;
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &used);
    std::string bytes(used, '\0');
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    // Alert texts break lines with carriage returns; the log uses line feeds.
    std::replace(bytes.begin(), bytes.end(), '\r', '\n');
    return bytes;
}

const char* TypeName(AlertType type) {
    switch (type) {
    case kAlertStopAlert:
        return "stop";
    case kAlertNoteAlert:
        return "note";
    case kAlertCautionAlert:
        return "caution";
    default:
        return "plain";
    }
}
} // namespace

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version) {
    if (!param || version != kStdCFStringAlertVersionOne)
        return kParamErr;
    *param = AlertStdCFStringAlertParamRec{};
    param->version = version;
    param->movable = true;
    param->defaultText = kAlertDefaultOKText;
    param->defaultButton = kAlertStdAlertOKButton;
    return noErr;
}

OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert) {
    if (!outAlert || !error || alertType < kAlertStopAlert || alertType > kAlertPlainAlert)
        return kParamErr;
    AlertStdCFStringAlertParamRec params;
    if (param)
        params = *param;
    else
        GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne);
    auto* dialog = new OpaqueDialogPtr{
        alertType, static_cast<CFStringRef>(CFRetain(error)),
        explanation ? static_cast<CFStringRef>(CFRetain(explanation)) : nullptr, params};
    *outAlert = dialog;
    return noErr;
}

OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP, DialogItemIndex* outItemHit) {
    if (!alert)
        return kParamErr;
    std::fprintf(stderr, "Alert (%s): %s\n%s\n", TypeName(alert->mType),
                 UTF8(alert->mError).c_str(), UTF8(alert->mExplanation).c_str());
    StandardAlertResponder responder;
    void* context;
    {
        std::lock_guard<std::mutex> lock(sResponderMutex);
        responder = sResponder;
        context = sResponderContext;
    }
    DialogItemIndex item = alert->mParams.defaultButton > 0
                               ? static_cast<DialogItemIndex>(alert->mParams.defaultButton)
                               : kAlertStdAlertOKButton;
    if (responder)
        item = responder(context, alert->mType, alert->mError, alert->mExplanation);
    DisposeDialog(alert);
    if (outItemHit)
        *outItemHit = item;
    return noErr;
}

void DisposeDialog(DialogRef dialog) {
    if (!dialog)
        return;
    CFRelease(dialog->mError);
    if (dialog->mExplanation)
        CFRelease(dialog->mExplanation);
    delete dialog;
}

void SetStandardAlertResponder(StandardAlertResponder responder, void* context) {
    std::lock_guard<std::mutex> lock(sResponderMutex);
    sResponder = responder;
    sResponderContext = context;
}
