/*
 * Passes a task to a handler in the user's script as an Apple event object specifier, and turns an
 * error raised by the script into a sheet. Run builds the file's path, loads the script, wraps the
 * specifier in an argument list and makes the call. When the call does not return noErr,
 * MessageText extracts the error's text and ShowError displays it. A step that yields nothing ends
 * the run early, so the sheet is reached only with a message of at least one character.
 */
#include "Mac/Interface/WishList/CompletedTaskHook.h"

#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/AEObject.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Windows/StdAlert.h"
#include "Mac/Sources/AETask.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/DebugBlock.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Vantrell/AppleScript.h"

#include <Carbon/CarbonEvents.h>
#include <CoreServices/AEDataModel.h>

#include <string>

namespace {

// The script's message as text; false when the call supplied none (an
// error that did not come from the script itself) or it is empty.
bool MessageText(const AEDesc& error, MacFramework::String& text) {
    AppleEventWrappers::Desc unicode;
    if (error.descriptorType == typeNull ||
        AECoerceDesc(&error, typeUnicodeText, &unicode) != noErr) {
        return false;
    }
    // The size counts bytes, not characters: "Oops" is 8 bytes and gives 4 units. Under 2 bytes
    // there is no whole character, and an odd last byte is dropped by the division.
    const Size size = AEGetDescDataSize(&unicode);
    if (size < Size(sizeof(UniChar))) {
        return false;
    }
    std::basic_string<UniChar> units(std::size_t(size) / sizeof(UniChar), 0);
    // The limit is recomputed from the buffer's own length, so an odd size cannot make the copy
    // run past its end.
    if (AEGetDescData(&unicode, units.data(), Size(units.size() * sizeof(UniChar))) != noErr) {
        return false;
    }
    text = MacFramework::String(units);
    return true;
}

void ShowError(const MacFramework::String& message, const VantPlatform::FileSpecification& script,
               WindowRef window) {
    if (window == nullptr) {
        return;
    }
    MacFramework::StdAlert alert;
    alert.DisplaySheet(
        kAlertStopAlert,
        MacFramework::String::Localized("Your script for ticked tasks reported an error.",
                                        "the title of the sheet shown when the user's "
                                        "completed-task script fails"),
        MacFramework::String::Format(
            MacFramework::String::Localized(
                "The script \u201C%@\u201D, which Merrow runs whenever a task is ticked, ended "
                "with this message:\n\n%@\nThe task stays ticked. Change the script, or remove "
                "it, to stop this message.",
                "the explanation of that sheet, with the script's path and its own message"),
            MacFramework::String::UTF8(script.AsPath().string()), message),
        GetWindowEventTarget(window), window);
}

} // namespace

namespace Vantrell::Merrow::Interface::CompletedTaskHook {

void Run(const Wish& wish, WindowRef window) {
    DebugBlock block('ascr', "CompletedTaskHook::Run");
    // The try also spans the folder lookup and the sheet, so an exception from either ends here
    // instead of reaching the caller.
    try {
        VantPlatform::FileSpecification script =
            VantPlatform::FileSpecification::UserApplicationSupportFolder();
        // Child extends the specification in place, so the folder must come before the file. The
        // finished path is used again in the sheet's text.
        script.Child(MacFramework::String::Constant("Merrow"));
        script.Child(MacFramework::String::Constant("Actions.scpt"));
        if (!script.IsFile()) {
            return;
        }
        Vantrell::AppleScript loaded(&script.GetFSRef());

        AppleEventWrappers::Desc task;
        const AppleEventWrappers::ObjectReference object(new Vantrell::Merrow::AETask(wish.Get()));
        object->CreateObjectSpecifier(&task);
        AppleEventWrappers::Desc arguments;
        // A plain list (false: not a record) of one item; index 0 appends the task at the end.
        if (AECreateList(nullptr, 0, false, &arguments) != noErr ||
            AEPutDesc(&arguments, 0, &task) != noErr) {
            return;
        }
        AppleEventWrappers::Desc error;
        if (loaded.CallSubroutine("completedtask", &arguments, nullptr, &error) == noErr) {
            return;
        }
        // A call that failed but left the error descriptor null gives no message, and the failure
        // stays silent.
        MacFramework::String message;
        if (MessageText(error, message)) {
            ShowError(message, script, window);
        }
    } catch (...) {
        // The check-off is complete whatever became of the user's script.
    }
}

} // namespace Vantrell::Merrow::Interface::CompletedTaskHook
