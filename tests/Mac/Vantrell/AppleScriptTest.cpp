// The script runner against real script programs: small shell scripts in a
// scratch folder receive the handler call as command-line arguments, and
// their output, errors, exit statuses and hangs come back as results and
// statuses.
#include "Vantrell/AppleScript.h"
#include "Vantrell/AppleScriptRunner.h"

#include "Platform/AEDescWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Support/ScratchFolder.h"

#include <Carbon/OSA.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/AEHelpers.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using AppleEventWrappers::Desc;

// Runs small shell scripts through AppleScript and AppleScriptRunner and checks what crosses the
// process boundary in both directions. The helpers build descriptors for the arguments, Script
// writes a program into the scratch folder, and Call makes one handler call and copies the outcome
// out of the returned descriptors. A script sees the handler name as its first argument and the
// list items after it. Marker files prove that something did not run, and process IDs written by a
// script let the test check that it was stopped. The run-time limit is shared by the process, so
// the fixture resets it after each test.
std::string Bytes(const AEDesc& desc) {
    std::string bytes(static_cast<std::size_t>(AEGetDescDataSize(&desc)), '\0');
    AEGetDescData(&desc, bytes.data(), static_cast<Size>(bytes.size()));
    return bytes;
}

// A text descriptor's characters in UTF-8.
std::string TextOf(const AEDesc& desc) {
    // The coerced descriptor is a separate one owned here, so it is disposed once its bytes are
    // copied.
    AEDesc utf8{typeNull, nullptr};
    EXPECT_EQ(AECoerceDesc(&desc, typeUTF8Text, &utf8), noErr);
    std::string text = Bytes(utf8);
    AEDisposeDesc(&utf8);
    return text;
}

// The descriptor's size is in bytes, so the count of UTF-16 units is doubled; U+1F600 takes two
// units, that is 4 bytes.
Desc Unicode(const std::u16string& text) {
    return Desc(typeUnicodeText, text.data(), static_cast<std::uint32_t>(text.size() * 2));
}
// Copies the value's raw bytes, so T must have the width the descriptor type implies. That is why
// callers spell it out, as in Value<UInt8>(typeBoolean, 1).
template <typename T>
Desc Value(DescType type, T value) {
    return Desc(type, &value, sizeof value);
}
// The length comes from the string, so a NUL inside the text is kept; a row below depends on this.
Desc Text(const std::string& text) {
    return Desc(typeChar, text.data(), static_cast<std::uint32_t>(text.size()));
}
// Builds an object specifier for a task whose container is the null descriptor, which stands for
// the application itself.
Desc TaskSpecifier(DescType form, const Desc& key) {
    AEDesc app{typeNull, nullptr};
    Desc keyData(key);
    return Desc('Task', &app, form, &keyData);
}

// Index 0 makes AEPutDesc append, so the items keep their order. The list is disposed after owned
// is made from it, so owned must hold its own copy.
Desc ListOf(const std::vector<Desc>& items) {
    AEDescList list{typeNull, nullptr};
    EXPECT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    for (const Desc& item : items) {
        EXPECT_EQ(AEPutDesc(&list, 0, &item), noErr);
    }
    Desc owned(&list);
    AEDisposeDesc(&list);
    return owned;
}

// Plain copies of what a call returned, with nothing left to dispose. The types are kept beside
// the texts because a null descriptor and an empty text both read as "".
struct CallOutcome {
    OSStatus mStatus = noErr;
    DescType mResultType = typeNull;
    std::string mResult; // UTF-8
    DescType mErrorType = typeNull;
    std::string mError;
};

class ScriptRunner : public ScratchFolder {
protected:
    // Undoes the lowered limit of the hang test, which would otherwise cut short scripts in later
    // tests.
    void TearDown() override {
        OSASetRunTimeLimit(60000);
        ScratchFolder::TearDown();
    }

    // The reference is made after the file is written, because FSPathMakeRef fails for a path that
    // does not exist.
    FSRef Script(const std::string& name, const std::string& body, bool executable = true) {
        const std::filesystem::path path = Write(name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, executable ? std::filesystem::perms(0755)
                                                      : std::filesystem::perms(0644));
        return RefOf(path);
    }
    static FSRef RefOf(const std::filesystem::path& path) {
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                  noErr);
        return ref;
    }

    // The constructor throws when the script cannot be loaded, so such a failure never shows as a
    // status here. Both descriptors start as null, so a type still null afterwards means that
    // nothing was returned.
    static CallOutcome Call(const FSRef& script, const char* handler, const AEDesc* arguments) {
        Vantrell::AppleScript runner(&script);
        AEDesc result{typeNull, nullptr};
        AEDesc error{typeNull, nullptr};
        CallOutcome outcome;
        outcome.mStatus = runner.CallSubroutine(handler, arguments, &result, &error);
        outcome.mResultType = result.descriptorType;
        outcome.mResult = result.descriptorType == typeNull ? "" : TextOf(result);
        outcome.mErrorType = error.descriptorType;
        // The error is read as raw bytes, without coercion, so the test sees just what the runner
        // put there.
        outcome.mError = error.descriptorType == typeNull ? "" : Bytes(error);
        AEDisposeDesc(&result);
        AEDisposeDesc(&error);
        return outcome;
    }
};

// Each argument arrives as one command-line argument, bracketed here.
constexpr const char* kEcho = "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n";

TEST_F(ScriptRunner, EachArgumentArrivesAsTextAsItStands) {
    const FSRef script = Script("echo.sh", kEcho);
    // If a shell expanded the substitutions in the table, touch would create this file.
    const std::string marker = PathOf("ran").string();
    struct Row {
        const char* mName;
        Desc mItem;
        std::string mExpected;
    };
    // Dates count seconds from the start of 1904: 3855202200 − 2082844800 (the seconds from 1904
    // to 1970) = 1772357400, which is 2026-03-01 09:30 UTC. So −1 is the last second of 1903.
    const Row rows[] = {
        {"blanks", Text("a b  c "), "a b  c "},
        {"newlines", Text("one\ntwo\n"), "one\ntwo\n"},
        {"no shell expansion", Text("$(touch " + marker + ") `touch " + marker + "` *"),
         "$(touch " + marker + ") `touch " + marker + "` *"},
        {"leading hyphen", Text("-n"), "-n"},
        {"empty text", Text(""), ""},
        {"non-ASCII UTF-16", Unicode(u"Grüße ✓ \U0001F600"), "Grüße ✓ \U0001F600"},
        {"integer", Value<SInt32>(typeSInt32, -42), "-42"},
        {"short", Value<SInt16>(typeSInt16, 7), "7"},
        {"double in the C locale", Value(typeIEEE64BitFloatingPoint, 2.5), "2.5"},
        {"unsigned", Value<UInt32>(typeUInt32, 4000000000U), "4000000000"},
        {"true", Value<UInt8>(typeBoolean, 1), "true"},
        {"false enumerator", Desc(std::uint32_t{typeFalse}, nullptr, 0U), "false"},
        {"date", Value<SInt64>(typeLongDateTime, 3855202200), "2026-03-01T09:30:00"},
        {"date before 1904", Value<SInt64>(typeLongDateTime, -1), "1903-12-31T23:59:59"},
        {"missing value", Value<DescType>(typeType, cMissingValue), ""},
        {"task by ID", TaskSpecifier(formUniqueID, Value<SInt32>(typeSInt32, 1234)), "1234"},
        {"task by name", TaskSpecifier(formName, Unicode(u"Buy milk")), "Buy milk"},
    };
    std::vector<Desc> items;
    std::string expected = "[taskCompleted]";
    for (const Row& row : rows) {
        items.push_back(row.mItem);
        // Each item adds one bracketed argument. Empty text and the missing value still add "[]",
        // so the positions of later arguments do not shift.
        expected += "[" + row.mExpected + "]";
    }
    const Desc list = ListOf(items);

    const CallOutcome outcome = Call(script, "taskCompleted", &list);

    EXPECT_EQ(outcome.mStatus, noErr);
    EXPECT_EQ(outcome.mResult, expected);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ScriptRunner, AnItemWithoutATextFormStopsTheCallBeforeTheScriptRuns) {
    const std::string marker = PathOf("ran").string();
    const FSRef script = Script("mark.sh", "touch '" + marker + "'\n");
    const FSRef file = RefOf(PathOf("mark.sh"));
    struct Row {
        const char* mName;
        Desc mItem;
    };
    // A NUL would end a command-line argument early, turning "a\0b" into "a". The one-item list is
    // refused though its item is text, and a type code passes only as the missing value.
    const Row rows[] = {
        {"file reference", Desc(file)},
        {"enumerator", Value<DescType>(typeEnumerated, 'yes ')},
        {"type other than missing", Value<DescType>(typeType, 'Task')},
        {"nested list", ListOf({Text("a")})},
        {"not a number", Value(typeIEEE64BitFloatingPoint, std::nan(""))},
        {"text holding a NUL", Text(std::string("a\0b", 3))},
        {"date after 9999", Value<SInt64>(typeLongDateTime, 400000000000LL)},
        {"task by position", TaskSpecifier('indx', Value<SInt32>(typeSInt32, 1))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        // The first item converts without trouble, so the missing marker shows that the whole list
        // is converted before the script is started.
        const Desc list = ListOf({Text("fine"), row.mItem});
        const CallOutcome outcome = Call(script, "taskCompleted", &list);
        EXPECT_EQ(outcome.mStatus, errAECoercionFail);
        EXPECT_EQ(outcome.mErrorType, typeNull);
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

TEST_F(ScriptRunner, StandardOutputIsTheResult) {
    // "$2" is the first list item, since "$1" holds the handler name "h".
    const FSRef script = Script("result.sh", "printf 'résultat %s' \"$2\"\n");
    const Desc list = ListOf({Text("un")});
    const CallOutcome outcome = Call(script, "h", &list);
    EXPECT_EQ(outcome.mStatus, noErr);
    EXPECT_EQ(outcome.mResultType, typeUnicodeText);
    EXPECT_EQ(outcome.mResult, "résultat un");

    // Output beyond 1 MiB is read (the script does not block) and dropped.
    const CallOutcome flood =
        Call(Script("flood.sh", "head -c 3000000 /dev/zero | tr '\\0' a\n"), "h", nullptr);
    EXPECT_EQ(flood.mStatus, noErr) << flood.mError;
    // Of the 3,000,000 bytes written, the first 1,048,576 are kept, and the call still succeeds.
    EXPECT_EQ(flood.mResult, std::string(1024 * 1024, 'a'));

    // No output, no arguments: a null result.
    const CallOutcome quiet = Call(Script("quiet.sh", "exit 0\n"), "h", nullptr);
    EXPECT_EQ(quiet.mStatus, noErr);
    EXPECT_EQ(quiet.mResultType, typeNull);
}

TEST_F(ScriptRunner, AFailingScriptGivesItsErrorText) {
    // "partial" goes to standard output and must be dropped because the exit status is not zero.
    // Octal 377 is the byte FF, which cannot occur in UTF-8 and so comes back as U+FFFD, the bytes
    // EF BF BD.
    const FSRef script =
        Script("fail.sh", "echo partial\nprintf 'no handler %s \\377\\n' \"$1\" >&2\nexit 3\n");
    const CallOutcome outcome = Call(script, "missing", nullptr);
    EXPECT_EQ(outcome.mStatus, errOSAScriptError);
    EXPECT_EQ(outcome.mErrorType, typeChar);
    EXPECT_EQ(outcome.mError, "no handler missing \xEF\xBF\xBD\n"); // bad UTF-8 replaced
    EXPECT_EQ(outcome.mResultType, typeNull);

    // Killed by a signal; no place for the result or the error.
    const FSRef killScript = Script("kill.sh", "kill -9 $$\n");
    Vantrell::AppleScript killed(&killScript);
    // Null is allowed for both outputs; the status alone then reports the failure.
    EXPECT_EQ(killed.CallSubroutine("h", nullptr, nullptr, nullptr), errOSAScriptError);
}

// Reads the first three fields of the process's stat entry in /proc. A missing entry fails the
// read and counts as not running; so does state Z, a process that has ended but has not been
// waited for. The name is read as one word, so it must hold no blank.
bool IsRunning(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string pid;
    std::string name;
    std::string state;
    return (stat >> pid >> name >> state) && state != "Z";
}

// A killed process ends once the kernel delivers the signal; this waits
// (boundedly) for that.
bool EndsSoon(pid_t process) {
    // 200 tries 25 ms apart give up after about 5 seconds.
    for (int tries = 0; tries < 200; ++tries) {
        if (!IsRunning(process)) {
            return true;
        }
        ::usleep(25000);
    }
    return false;
}

TEST_F(ScriptRunner, AHungScriptIsStoppedWithEverythingItStarted) {
    // Low enough for the call to give up long before the 30-second sleep ends.
    OSASetRunTimeLimit(300);
    const std::filesystem::path pids = PathOf("pids");
    // The script writes its own process ID and that of its background sleep to the file named by
    // "$2", then waits, so both are still alive when the limit is reached.
    const FSRef script =
        Script("hang.sh", "echo $$ > \"$2\"\nsleep 30 &\necho $! >> \"$2\"\nwait\n");
    const Desc list = ListOf({Text(pids.string())});

    const CallOutcome outcome = Call(script, "h", &list);

    EXPECT_EQ(outcome.mStatus, errAETimeout);
    std::ifstream in(pids);
    pid_t shell = 0;
    pid_t sleeper = 0;
    // Stops the test if the IDs were not written: waitpid with 0 would ask about a whole process
    // group instead of the script.
    ASSERT_TRUE(in >> shell >> sleeper);
    // The script itself was waited for; its own child no longer runs.
    errno = 0;
    // ECHILD means that the runner has already collected the script. The sleep was never a child
    // of the test, so it is looked up in /proc instead.
    EXPECT_EQ(::waitpid(shell, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(EndsSoon(sleeper));
}

TEST_F(ScriptRunner, OnlyAnExecutableFileLoads) {
    // Gives the code of the exception the constructor throws, or 0 if the script loads.
    const auto codeOf = [](const FSRef& file) {
        try {
            Vantrell::AppleScript script(&file);
        } catch (const ErrorCodeException& e) {
            return e.GetErrorCode();
        }
        return 0;
    };
    EXPECT_EQ(codeOf(Script("plain.sh", "exit 0\n", false)), fnfErr);
    // A folder usually has execute permission too, so the permission alone must not be enough.
    EXPECT_EQ(codeOf(RefOf(mFolder)), fnfErr);
    // The reference is taken while the file exists and outlives it, so the check has to happen
    // when the script is loaded.
    const FSRef gone = Script("gone.sh", "exit 0\n");
    std::filesystem::remove(PathOf("gone.sh"));
    EXPECT_EQ(codeOf(gone), fnfErr);
    EXPECT_EQ(codeOf(Script("fine.sh", "exit 0\n")), 0);
}

TEST(AppleScriptBuildErrors, TextNamesTheCodeItsMeaningAndThePosition) {
    struct Row {
        AEBuildError mError;
        const char* mExpected;
    };
    // Code 20 lies outside the codes with a meaning, so the text keeps the number and says
    // "unknown error".
    const Row rows[] = {
        {{aeBuildSyntaxNoErr, 0}, "Error 0 ((No error)) found at position 0."},
        {{aeBuildSyntaxMissingQuote, 12}, "Error 5 (Missing close \"'\") found at position 12."},
        {{aeBuildSyntaxNoCloseHex, 3}, "Error 8 (Missing $ or \"»\") found at position 3."},
        {{aeBuildSyntaxUncoercedDoubleAt, 7},
         "Error 19 (\"@@\" substitution must be coerced) found at position 7."},
        {{static_cast<AEBuildErrorCode>(20), 1}, "Error 20 (unknown error) found at position 1."},
    };
    for (const Row& row : rows) {
        AEDesc text{typeNull, nullptr};
        Vantrell::AppleScript::AEBuildErrorToAEDesc(&row.mError, &text);
        EXPECT_EQ(text.descriptorType, typeUnicodeText);
        EXPECT_EQ(TextOf(text), row.mExpected);
        AEDisposeDesc(&text);
    }
}

TEST_F(ScriptRunner, RunScriptFileOnTheMainThreadGivesTheOutput) {
    // "$#" prints the number of arguments, so the output shows whether a handler name was passed.
    Script("whole.sh", "printf '%s' \"$#\"\n");
    Script("broken.sh", "exit 1\n");
    Vantrell::AppleScriptRunner runner;
    // The path string is released as soon as the call returns; the result is a descriptor of its
    // own.
    const auto run = [&](const std::string& name) {
        CFStringRef path =
            CFStringCreateWithCString(nullptr, PathOf(name).c_str(), kCFStringEncodingUTF8);
        const Desc result = runner.RunScriptFile(path);
        CFRelease(path);
        return result;
    };
    const Desc whole = run("whole.sh");
    EXPECT_EQ(whole.descriptorType, typeUnicodeText);
    EXPECT_EQ(TextOf(whole), "0"); // run as a whole: no arguments
    // A script that fails and one that does not exist both give a null descriptor, and neither
    // throws.
    EXPECT_EQ(run("broken.sh").descriptorType, typeNull);
    EXPECT_EQ(run("absent.sh").descriptorType, typeNull);
}

} // namespace
