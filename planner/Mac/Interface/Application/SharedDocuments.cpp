/*
 * Decides how a document may be opened when other programs could have it open too, and warns when
 * copies of the program cannot hand documents to each other. HoldForOpening tries the lock first;
 * its two kinds of failure each build their own title and explanation and end in the same
 * read-only question. The notice about handing over is separate and keeps its own record of having
 * been shown.
 */
#include "Mac/Interface/Application/SharedDocuments.h"

#include "Interface/Windows/StdAlert.h"
#include "Platform/DocumentLock.h"
#include "Platform/ErrorMessages.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"

#include <CoreServices/AETransport.h>

#include <cstdio>
#include <memory>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// Asks whether to open the document read-only, after the message and the
// explanation; the answer.
DocumentAccess AskToOpenReadOnly(const String& message, const String& explanation) {
    const std::unique_ptr<MacFramework::StdAlert> alert(MacFramework::StdAlert::Create());
    alert->SetOKButton(String::Localized("Open Read-Only", "open a document held elsewhere"));
    alert->AddCancelButton(String::Localized("Cancel"));
    // Only the Open Read-Only button gives kReadOnly; every other result of the alert counts as a
    // refusal, so a dismissed question opens nothing.
    return alert->DisplayAlert(kAlertCautionAlert, message, explanation) == kAlertStdAlertOKButton
               ? DocumentAccess::kReadOnly
               : DocumentAccess::kNotOpened;
}

// Both questions end with this text, so the choice is explained in the same words whether the file
// is held elsewhere or its lock cannot be taken.
String ReadOnlyMeans() {
    return String::Localized("Open it read-only to see it here: Merrow then never writes the "
                             "file, and Save asks for another name.",
                             "what opening a document read-only means");
}

} // namespace

DocumentAccess HoldForOpening(const VantPlatform::FileSpecification& file,
                              std::shared_ptr<VantPlatform::DocumentLock>& lock) {
    const String name = file.GetDisplayName();
    try {
        // The assignment happens only once Acquire has returned, so after either failure below the
        // caller's lock keeps the value it came with. An exception of another type is not caught
        // here and reaches the caller.
        lock = VantPlatform::DocumentLock::Acquire(file.AsPath());
        return DocumentAccess::kWritable;
    } catch (const VantPlatform::DocumentInUse& error) {
        std::fprintf(stderr, "Merrow: %s\n", error.what());
        const VantPlatform::DocumentHolder& holder = error.GetHolder();
        // The holder's description fills the %@ in the middle of the sentence, so it has to read
        // as a phrase that follows "It is".
        String explanation = String::Format(
            String::Localized("It is %@, so Merrow cannot open it for changes here: were both "
                              "to save it, the changes saved first would be lost.",
                              "a document open in another program"),
            error.DescribeHolder());
        // The advice to remove the lock file is added only when the holder names a computer and it
        // is not this one. For a holder on this computer, or one with no computer name, it is left
        // out. The explanation so far becomes the first %@ of the longer text, so the advice
        // follows it.
        if (!holder.mComputer.empty() && !holder.mOnThisComputer) {
            explanation = String::Format(
                String::Localized("%@ If Merrow no longer runs there, remove the file "
                                  "\u201C%@\u201D beside the document and open it again.",
                                  "a document open on another computer"),
                explanation, String::UTF8(error.GetLockFile().filename().string()));
        }
        return AskToOpenReadOnly(
            String::Format(String::Localized("\u201C%@\u201D is already open in another program.",
                                             "title of the question about a document held "
                                             "elsewhere"),
                           name),
            String::Format(CFSTR("%@\n\n%@"), explanation, ReadOnlyMeans()));
    } catch (const VantPlatform::DocumentLockUnavailable& error) {
        std::fprintf(stderr, "Merrow: %s\n", error.what());
        return AskToOpenReadOnly(
            String::Format(String::Localized("Merrow cannot mark \u201C%@\u201D as open.",
                                             "title of the question about a document whose "
                                             "lock cannot be taken"),
                           name),
            String::Format(
                String::Localized("It cannot be marked because %@.\n\nWithout that mark, another "
                                  "copy of Merrow, on this or another computer, could open the "
                                  "document and save over your changes. %@",
                                  "a document whose lock cannot be taken"),
                Vantrell::DescribeErrorCause(error), ReadOnlyMeans()));
    }
}

// Nothing is shown when the alert has already appeared, when this copy is listening, or when there
// is no problem text to give as the reason. The last two leave told false, so a later call can
// still show the alert.
void TellWhenDocumentsAreNotHandedOver() {
    static bool told = false;
    if (told || AEIsListening()) {
        return;
    }
    const std::string problem = AEListeningProblem();
    if (problem.empty()) {
        return;
    }
    // Set before the alert is displayed, so a call that comes in while it is still up returns at
    // once instead of showing a second one.
    told = true;
    MacFramework::StdAlert alert;
    alert.DisplayAlert(
        kAlertCautionAlert,
        String::Localized("Merrow cannot take documents from other copies of itself.",
                          "title of the alert about the hand-over between copies"),
        String::Format(
            String::Localized("A copy of Merrow started now, or a document opened from the file "
                              "manager, opens in a window of its own instead of in this one, "
                              "because %@.\n\nYour documents are safe: each document open in "
                              "one copy is marked as in use, and another copy that opens it "
                              "asks first, and offers to open it read-only. To put it right, "
                              "do what is said above, then quit Merrow and start it again.",
                              "why copies of Merrow do not hand documents over, and what "
                              "follows"),
            String::UTF8(problem)));
}

} // namespace Vantrell::Merrow::Interface
