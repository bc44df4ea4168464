/*
 * Turns a caught exception into words for a person and into a line for the log. CreateErrorMessage
 * makes whole sentences around the caller's action, and DescribeErrorCause makes the cause alone;
 * both go from the special to the general, asking first whether the program's own files are gone,
 * then about document locks, XML and error codes, and falling back on what(). That order matters,
 * because the lock exceptions are ErrorCodeExceptions too and would otherwise get the general text
 * for their code. DisplayErrorAlert joins the two sides: it logs the error, then shows the
 * message.
 */
#include "Platform/ErrorMessages.h"

#include "Platform/Bundle.h"
#include "Platform/DataFormatError.h"
#include "Platform/DebuggingHooks.h"
#include "Platform/DocumentLock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ProgramLog.h"
#include "Platform/String.h"

#include <MacErrors.h>
#include <VantXML/XMLException.h>

#include <cstdio>
#include <filesystem>
#include <new>

namespace Vantrell {

namespace {

using MacFramework::String;

// The cause of a failure with this code, in words that continue "because";
// null when the code tells a person nothing they could act on.
const char* CauseOfCode(std::int32_t code) {
    // The texts are English literals that the callers pass through String::Localized. They start
    // in lower case and have no final stop, because "because %@." supplies it. Permission and
    // memory codes are left out, as both callers give them sentences of their own; null here
    // therefore does not mean that a code is unexplained.
    switch (code) {
    case fnfErr:
        return "the file or folder could not be found. It may have been moved, renamed or deleted";
    case dirNFErr:
        return "a folder it needs could not be found";
    case dskFulErr:
        return "the disk is full. Make room on it and try again";
    case eofErr:
        return "the file ended sooner than expected. It may be damaged, or it may not be a Merrow "
               "document";
    case ioErr:
        return "the disk could not be read or written";
    case tmfoErr:
        return "too many files are open. Close some documents and try again";
    case dupFNErr:
        return "a file of that name already exists";
    case bdNamErr:
    case errFSNameTooLong:
        return "the file name is not valid or is too long";
    case nsvErr:
        return "the disk could not be found";
    case notAFileErr:
        return "a folder stands where a file was expected";
    case errFSNotAFolder:
        return "a file stands where a folder was expected";
    case resNotFound:
        return "one of its own files is missing from where Merrow was installed. Install Merrow "
               "again";
    default:
        return nullptr;
    }
}

// The cause of an XML reader's failure: what is wrong with the document and
// where, when it says so.
String CauseOfXML(const VantXML::XMLException& error) {
    if (error.GetMessage() != nullptr && error.GetColumn() > 0) {
        return String::Format(
            String::Localized("the file is not well-formed XML (%s, on line %d, column %d)"),
            error.GetMessage(), error.GetLine(), error.GetColumn());
    }
    // Reached without a usable position. A message that comes with a file name as well is left
    // out, and the plain sentence below is used.
    if (error.GetMessage() != nullptr && error.GetFile() == nullptr) {
        return String::Format(String::Localized("the file could not be read as XML (%s)"),
                              error.GetMessage());
    }
    return String::Localized("the file could not be read as XML");
}

// The cause of a failure of the locks that keep a document from being open
// for writing in two programs, with what to do; empty for other failures.
String CauseOfDocumentLock(const std::exception& error) {
    if (const auto* inUse = dynamic_cast<const VantPlatform::DocumentInUse*>(&error)) {
        const String name = String::UTF8(inUse->GetDocument().filename().string());
        // The computer's name has to be tested as well as the flag: a lock file that could not be
        // read leaves the name empty and mOnThisComputer false, which would otherwise pass for
        // another computer. Advice to remove the lock file is given just for another computer's
        // lock, because DocumentLock never takes such a lock over by itself.
        if (!inUse->GetHolder().mComputer.empty() && !inUse->GetHolder().mOnThisComputer) {
            return String::Format(
                String::Localized("\u201C%@\u201D is %@. Close it there, then try again. If Merrow "
                                  "no longer runs there, remove the file \u201C%@\u201D beside "
                                  "the document",
                                  "a document open on another computer, and what to do"),
                name, inUse->DescribeHolder(),
                String::UTF8(inUse->GetLockFile().filename().string()));
        }
        return String::Format(String::Localized("\u201C%@\u201D is %@. Close it there, then try "
                                                "again",
                                                "a document open in another program"),
                              name, inUse->DescribeHolder());
    }
    if (const auto* unavailable =
            dynamic_cast<const VantPlatform::DocumentLockUnavailable*>(&error)) {
        using Reason = VantPlatform::DocumentLockUnavailable::Reason;
        const Reason reason = unavailable->GetReason();
        // In these three cases something stands where the lock file goes, and a person can move it
        // away. The other reasons, such as a read-only disk, leave nothing to move, so the cause
        // stands alone.
        if (reason == Reason::kFolder || reason == Reason::kLink || reason == Reason::kNotAFile) {
            return String::Format(String::Localized("%@. Move it out of the folder or remove it, "
                                                    "then try again",
                                                    "a document that cannot be marked as open"),
                                  unavailable->DescribeCause());
        }
        return unavailable->DescribeCause();
    }
    if (dynamic_cast<const VantPlatform::DocumentIsReadOnly*>(&error)) {
        return String::Localized("the document was opened read-only, as another program had it "
                                 "open. Use Save As to save it under another name",
                                 "a save of a document opened read-only");
    }
    // Empty is the signal for "not a lock failure"; the callers test for it before they go on.
    return String();
}

// Whether the failure comes from the program's own files having gone while
// it runs (its package removed or moved away): a file of its own not found,
// or a failure nothing else explains, while its resources folder is gone.
bool CausedByProgramFilesGone(const std::exception& error) {
    // A lock failure has its own explanation, even when the program's files happen to be gone too.
    if (!CauseOfDocumentLock(error).empty()) {
        return false;
    }
    if (const auto* exception = dynamic_cast<const ErrorCodeException*>(&error)) {
        const std::int32_t code = exception->GetErrorCode();
        // A code with a known cause explains itself, except the two that missing program files
        // could produce. A full disk (dskFulErr) ends here with false, while fnfErr and a code
        // without a text, such as 0, go on to the check of the bundle.
        if (code != resNotFound && code != fnfErr && CauseOfCode(code) != nullptr) {
            return false;
        }
        // CauseOfCode returns null for these codes, so the test above lets them through and they
        // must be turned away here.
        if (code == afpAccessDenied || code == permErr || code == wrPermErr || code == memFullErr) {
            return false;
        }
    } else if (dynamic_cast<const std::bad_alloc*>(&error) ||
               dynamic_cast<const VantXML::XMLException*>(&error) ||
               dynamic_cast<const DataFormatError*>(&error)) {
        return false;
    }
    // The bundle is asked last, once the failure itself offers no better explanation. An exception
    // of a type not tested above also gets here.
    return MacFramework::Bundle::MainBundleFilesGone();
}

} // namespace

// The action is a phrase that follows "unable to", such as "open the document". With fnfErr the
// result is "Merrow was unable to open the document because the file or folder could not be found.
// It may have been moved, renamed or deleted."
String CreateErrorMessage(String action, const std::exception& error) {
    if (CausedByProgramFilesGone(error)) {
        return String::Format(
            String::Localized("Merrow was unable to %@ because its own files (its menus, windows "
                              "and texts) are no longer where it was installed: it may have been "
                              "removed or updated while it was running. Save your documents, "
                              "quit Merrow and start it again, or install it again.",
                              "a failure while the program's own files are gone"),
            action);
    }
    if (const String cause = CauseOfDocumentLock(error); !cause.empty()) {
        return String::Format(String::Localized("Merrow was unable to %@ because %@."), action,
                              cause);
    }
    if (const auto* xml = dynamic_cast<const VantXML::XMLException*>(&error)) {
        return String::Format(String::Localized("Merrow was unable to %@ because %@."), action,
                              CauseOfXML(*xml));
    }
    // A format error without a cause of its own falls through to the tests below.
    if (const auto* format = dynamic_cast<const DataFormatError*>(&error);
        format != nullptr && !format->GetCause().empty()) {
        return String::Format(String::Localized("Merrow was unable to %@ because %@."), action,
                              String::UTF8(format->GetCause()));
    }
    if (const auto* exception = dynamic_cast<const ErrorCodeException*>(&error)) {
        const std::int32_t code = exception->GetErrorCode();
        // These codes share one sentence that tells the person what to check, so they are handled
        // before CauseOfCode, which has no text for them.
        if (code == afpAccessDenied || code == permErr || code == wrPermErr) {
            return String::Format(
                String::Localized("Merrow was unable to %@ because a file permission error "
                                  "occurred. Make sure that the file is not locked and that you "
                                  "may read and change it and the folder it is in."),
                action);
        }
        if (code == memFullErr) {
            return String::Format(
                String::Localized("Merrow was unable to %@ because it ran out of memory."), action);
        }
        if (const char* cause = CauseOfCode(code)) {
            return String::Format(String::Localized("Merrow was unable to %@ because %@."), action,
                                  String::Localized(cause));
        }
        // Errors raised with a message alone also end here, because their code stays 0.
        return String::Format(
            String::Localized("Merrow was unable to %@ because an unexpected error occurred. If "
                              "it happens again, read the details in %@."),
            action, WhereTheDetailsAre());
    }
    if (dynamic_cast<const std::bad_alloc*>(&error)) {
        return String::Format(
            String::Localized("Merrow was unable to %@ because it ran out of memory."), action);
    }
    return String::Format(String::Localized("Merrow was unable to %@ because an error "
                                            "occurred.\r\rThe error message was: %s"),
                          action, error.what());
}

// Returns a phrase without the action or a final stop, for a caller that sets it in a sentence of
// its own. Unlike CreateErrorMessage, it does not point to the log when a code has no text.
String DescribeErrorCause(const std::exception& error) {
    if (CausedByProgramFilesGone(error)) {
        return String::Localized("Merrow's own files are no longer where it was installed: it may "
                                 "have been removed or updated while it was running",
                                 "the cause of a failure while the program's own files are gone");
    }
    if (String cause = CauseOfDocumentLock(error); !cause.empty()) {
        return cause;
    }
    if (const auto* xml = dynamic_cast<const VantXML::XMLException*>(&error)) {
        return CauseOfXML(*xml);
    }
    if (const auto* exception = dynamic_cast<const ErrorCodeException*>(&error)) {
        const std::int32_t code = exception->GetErrorCode();
        if (code == afpAccessDenied || code == permErr || code == wrPermErr) {
            return String::Localized("you may not change the file or the folder it is in");
        }
        if (code == memFullErr) {
            return String::Localized("it ran out of memory");
        }
        if (const char* cause = CauseOfCode(code)) {
            return String::Localized(cause);
        }
        return String::Localized("an unexpected error occurred");
    }
    if (dynamic_cast<const std::bad_alloc*>(&error)) {
        return String::Localized("it ran out of memory");
    }
    return String::UTF8(error.what());
}

// The description in what() does not include the ErrorContext message, so it is added here. An
// error raised under the context "reading the index" ends in " (while: reading the index)";
// without a context the text is what() unchanged.
std::string DescribeErrorForLog(const std::exception& error) {
    std::string text = error.what();
    if (const auto* exception = dynamic_cast<const ErrorCodeException*>(&error)) {
        const std::string context = exception->GetContextMessage().to_utf8();
        if (!context.empty()) {
            text += " (while: " + context + ")";
        }
    }
    return text;
}

// The result has to fit after "read the details in". An empty path means that there is no log
// file, and the terminal is named because LogError writes to standard error.
String WhereTheDetailsAre() {
    const std::filesystem::path log = VantPlatform::ProgramLogFile();
    if (log.empty()) {
        return String::Localized("the terminal Merrow was started from",
                                 "where the details are when there is no log file");
    }
    return String::Format(
        String::Localized("Merrow\u2019s log, %@", "where the details are: the log file's path"),
        String::UTF8(log.string()));
}

void LogError(const MacFramework::String& action, const std::exception& error) {
    // The temporary strings live until the whole call ends, so their c_str() pointers stay valid
    // while fprintf reads them.
    std::fprintf(stderr, "Merrow: could not %s: %s\n", action.to_utf8().c_str(),
                 DescribeErrorForLog(error).c_str());
}

void DisplayErrorAlert(String action, const std::exception& error) {
    // Logging comes first, so that the details are written even if building the message or showing
    // the alert fails, and are already there when the alert tells the person to read them.
    LogError(action, error);
    String message = CreateErrorMessage(action, error);
    DebuggingHooks::DisplayAlert(String::Localized("Merrow error").to_utf8().c_str(),
                                 message.to_utf8().c_str(), DebuggingHooks::kStopAlert);
}

} // namespace Vantrell
