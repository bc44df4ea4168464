// The toolbox calls that take or give CFStrings, over the core's UTF-8 texts:
// menu texts, nib references, standard alerts and sheets, view and window
// titles.
#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>

#include "EventInternal.h"
#include "HIObjectInternal.h"

#include <filesystem>
#include <mutex>
#include <string>

namespace {

// Null comes back as an empty string, so callers of this can't tell a missing text from an empty
// one. A unit that has no UTF-8 form, such as a lone surrogate, becomes '?' instead of ending the
// conversion early.
std::string UTF8(CFStringRef text) {
    if (!text) {
        return std::string();
    }
    CFIndex length = CFStringGetLength(text);
    CFIndex used = 0;
    // The first pass has no buffer and only measures. The length counts UTF-16 units, not bytes:
    // "é" is one unit but sets used to 2, which then sizes the buffer for the second pass.
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &used);
    std::string bytes(static_cast<std::size_t>(used), '\0');
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    return bytes;
}

// The size is passed along, so the text needs no terminator. Whoever calls this owns the string:
// the Copy calls below hand it on to their caller, and AskStandardAlertResponder releases its own.
CFStringRef NewCFString(const std::string& text) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

// A button text of the parameters: absent (null), one of the system's own
// texts, or the caller's.
std::string ButtonText(CFStringRef text, CFStringRef standard, const char* standardText) {
    if (!text) {
        return std::string();
    }
    // The standard text is recognised by pointer, not by its characters, and before any
    // conversion, so the system's constant is not read as a string here.
    return text == standard ? std::string(standardText) : UTF8(text);
}

// Guards the two values below, which must change and be read as a pair: a responder must not run
// with another one's context.
std::mutex sResponderMutex;
StandardAlertResponder sResponder = nullptr;
void* sResponderContext = nullptr;

} // namespace

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text,
                                        MenuItemAttributes attributes, MenuCommand command,
                                        MenuItemIndex* outNewItem) {
    return Carbon::AppendMenuItemText(menu, UTF8(text), attributes, command, outNewItem);
}

OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text) {
    return Carbon::SetMenuItemText(menu, item, UTF8(text));
}

OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText) {
    // Items count from 1: a menu of three takes 1 to 3, while 0 and 4 are refused. A null outText
    // gives the same error.
    if (!outText || item < 1 || item > CountMenuItems(menu)) {
        return menuItemNotFoundErr;
    }
    *outText = NewCFString(Carbon::GetMenuItemText(menu, item));
    return noErr;
}

OSStatus SetMenuTitleWithCFString(MenuRef menu, CFStringRef title) {
    return Carbon::SetMenuTitle(menu, UTF8(title));
}

OSStatus CreateNibReference(CFStringRef name, IBNibRef* outNib) {
    return Carbon::CreateNibReference(UTF8(name), outNib);
}

OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef name, IBNibRef* outNib) {
    // Only the main bundle is served, matched by reference; for another one the name is not even
    // looked at.
    if (bundle != CFBundleGetMainBundle()) {
        return kIBCarbonRuntimeCantFindNibFile;
    }
    return Carbon::CreateNibReference(UTF8(name), outNib);
}

OSStatus CreateMenuFromNib(IBNibRef nib, CFStringRef name, MenuRef* outMenu) {
    return Carbon::CreateMenuFromNib(nib, UTF8(name), outMenu);
}

// The record is reset as a whole before the defaults go in, so nothing the caller had in it
// survives. On paramErr it is left as it was.
OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version) {
    if (!param || version != kStdCFStringAlertVersionOne) {
        return paramErr;
    }
    *param = AlertStdCFStringAlertParamRec{};
    param->version = version;
    param->movable = true;
    param->defaultText = kAlertDefaultOKText;
    param->defaultButton = kAlertStdAlertOKButton;
    return noErr;
}

namespace {

// Shared by alerts and sheets. Every check comes before the first write, so a refused call leaves
// the description untouched.
OSStatus Describe(AlertType alertType, CFStringRef error, CFStringRef explanation,
                  const AlertStdCFStringAlertParamRec* param,
                  Carbon::AlertDescription& description) {
    // The message is required, but the explanation may be null and then becomes empty text. The
    // range test relies on the stop type having the lowest value and the plain type the highest.
    if (!error || alertType < kAlertStopAlert || alertType > kAlertPlainAlert) {
        return paramErr;
    }
    AlertStdCFStringAlertParamRec params;
    if (param) {
        params = *param;
    } else {
        GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne);
    }
    // Zero passes; only negative button numbers are refused.
    if (params.defaultButton < 0 || params.cancelButton < 0) {
        return paramErr;
    }
    description.type = alertType;
    description.message = UTF8(error);
    description.explanation = UTF8(explanation);
    // Unlike the other two buttons, a null text here still gives "OK": this button can't be left
    // out by passing null.
    description.okText = params.defaultText && params.defaultText != kAlertDefaultOKText
                             ? UTF8(params.defaultText)
                             : std::string("OK");
    description.cancelText = ButtonText(params.cancelText, kAlertDefaultCancelText, "Cancel");
    description.otherText = ButtonText(params.otherText, kAlertDefaultOtherText, "Don't Save");
    description.defaultButton = static_cast<DialogItemIndex>(params.defaultButton);
    description.cancelButton = static_cast<DialogItemIndex>(params.cancelButton);
    description.movable = params.movable;
    description.helpButton = params.helpButton;
    return noErr;
}

} // namespace

OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert) {
    Carbon::AlertDescription description;
    // The out pointer is tested first, so Describe runs only when there is somewhere to put the
    // alert.
    OSStatus status =
        outAlert ? Describe(alertType, error, explanation, param, description) : OSStatus{paramErr};
    return status != noErr ? status : Carbon::CreateAlert(description, outAlert);
}

OSStatus CreateStandardSheet(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param,
                             EventTargetRef notifyTarget, DialogRef* outSheet) {
    Carbon::AlertDescription description;
    OSStatus status =
        outSheet ? Describe(alertType, error, explanation, param, description) : OSStatus{paramErr};
    return status != noErr ? status : Carbon::CreateSheet(description, notifyTarget, outSheet);
}

// Views and windows.

const CFStringRef kHIViewClassID = CFSTR("HIView");

OSStatus HIObjectCreate(CFStringRef classID, EventRef, HIObjectRef* outObject) {
    // The null test must come before CFEqual, which needs real objects. CFEqual compares contents,
    // so a caller's own "HIView" string works as well as the constant.
    if (!classID || !outObject || !CFEqual(classID, kHIViewClassID)) {
        return paramErr;
    }
    *outObject = Carbon::CreateView();
    return noErr;
}

OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef title) {
    return Carbon::SetControlTitle(control, UTF8(title));
}

OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle) {
    if (!control || !outTitle) {
        return paramErr;
    }
    *outTitle = NewCFString(Carbon::GetControlTitle(control));
    return noErr;
}

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title) {
    return Carbon::SetWindowTitle(window, UTF8(title));
}

OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle) {
    // A null outTitle is reported as a bad window too, where the control call above answers
    // paramErr.
    if (!window || !outTitle) {
        return errInvalidWindowRef;
    }
    *outTitle = NewCFString(Carbon::GetWindowTitle(window));
    return noErr;
}

// Passing null removes the responder, after which AskStandardAlertResponder returns false. The
// context is kept as a bare pointer and handed back unread.
void SetStandardAlertResponder(StandardAlertResponder responder, void* context) {
    std::lock_guard<std::mutex> lock(sResponderMutex);
    sResponder = responder;
    sResponderContext = context;
}

std::string Carbon::Internal::MainResourcesFolder() {
    // The installed resources (share/merrow beside the program's bin folder),
    // or the source tree's for a program run from the build tree.
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        // Two steps up from the program: /opt/app/bin/tool gives /opt/app, then
        // /opt/app/share/merrow. If the link can't be read or that folder doesn't exist, the build
        // tree's path is used.
        fs::path installed = program.parent_path().parent_path() / "share" / "merrow";
        if (fs::is_directory(installed, error)) {
            return installed.string();
        }
    }
    return MERROW_BUILD_RESOURCES;
}

// False means no responder is set, and the answer is then left unwritten.
bool Carbon::Internal::AskStandardAlertResponder(DialogRef alert, DialogItemIndex& answer) {
    StandardAlertResponder responder;
    void* context;
    {
        // The pair is copied under the lock and called outside it. The mutex is not recursive, so
        // a responder that calls SetStandardAlertResponder would otherwise deadlock. A replaced
        // responder may therefore still be running, and its context must outlive that call.
        std::lock_guard<std::mutex> lock(sResponderMutex);
        responder = sResponder;
        context = sResponderContext;
    }
    if (!responder) {
        return false;
    }
    const AlertDescription& d = GetAlertDescription(alert);
    CFStringRef error = NewCFString(d.message);
    CFStringRef explanation = NewCFString(d.explanation);
    answer = responder(context, d.type, error, explanation);
    // Both strings live only for the call; a responder that keeps one must retain it.
    CFRelease(error);
    CFRelease(explanation);
    return true;
}
