// The application as the conduit meets it during a HotSync, scripted for
// the tests: it runs the application loop (so it takes Apple events under
// the application's bundle identifier), holds at most one open document,
// and answers 'core'/'getd' for documents whose file equals an alias,
// 'core'/'clos' with saving, and 'aevt'/'odoc'. It checks the form of each
// event and writes one line per event on standard output:
//
//   ScriptedApplication <open document path or -> [getd-errn] [clos-errn]
//
// "ready" once the loop runs; "getd open", "getd not open" or
// "getd error N"; "clos closed" or "clos error N"; "odoc <path>"; and
// "bad <what>" for an event of the wrong form.
#include <Carbon/CarbonEvents.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/AppleEvents.h>
#include <CoreServices/Files.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

std::string sOpenDocument;
SInt32 sGetDataError = 0;
SInt32 sCloseError = 0;

void Say(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

struct Desc {
    AEDesc mDesc{typeNull, nullptr};
    Desc() = default;
    ~Desc() { AEDisposeDesc(&mDesc); }
    Desc(const Desc&) = delete;
    Desc& operator=(const Desc&) = delete;
};

DescType TypeField(const AEDesc& record, AEKeyword key) {
    DescType value = 0;
    DescType type = 0;
    Size size = 0;
    AEGetKeyPtr(&record, key, typeWildCard, &type, &value, sizeof value, &size);
    return value;
}

// The path of a file descriptor (an alias is resolved); "" when none.
std::string PathOf(const AEDesc& file) {
    Desc ref;
    if (AECoerceDesc(&file, typeFSRef, &ref.mDesc) != noErr) {
        return "";
    }
    FSRef fsref{};
    AEGetDescData(&ref.mDesc, &fsref, sizeof fsref);
    UInt8 path[4096];
    return FSRefMakePath(&fsref, path, sizeof path) == noErr ? reinterpret_cast<char*>(path) : "";
}

// The file of "every document whose file = <alias>"; "" and a "bad" line
// when the specifier has another form.
std::string FileOfSpecifier(const AppleEvent& event) {
    Desc specifier;
    Desc container;
    Desc test;
    Desc operand1;
    Desc operand2;
    Desc examined;
    const AEDesc& outer = specifier.mDesc;
    if (AEGetParamDesc(&event, keyDirectObject, typeWildCard, &specifier.mDesc) != noErr ||
        outer.descriptorType != typeObjectSpecifier ||
        TypeField(outer, keyAEDesiredClass) != 'docu' ||
        TypeField(outer, keyAEKeyForm) != formTest ||
        AEGetKeyDesc(&outer, keyAEContainer, typeWildCard, &container.mDesc) != noErr ||
        container.mDesc.descriptorType != typeNull ||
        AEGetKeyDesc(&outer, keyAEKeyData, typeWildCard, &test.mDesc) != noErr ||
        test.mDesc.descriptorType != typeCompDescriptor ||
        TypeField(test.mDesc, keyAECompOperator) != kAEEquals ||
        AEGetKeyDesc(&test.mDesc, keyAEObject1, typeWildCard, &operand1.mDesc) != noErr ||
        operand1.mDesc.descriptorType != typeObjectSpecifier ||
        TypeField(operand1.mDesc, keyAEDesiredClass) != cProperty ||
        TypeField(operand1.mDesc, keyAEKeyForm) != formPropertyID ||
        TypeField(operand1.mDesc, keyAEKeyData) != 'file' ||
        AEGetKeyDesc(&operand1.mDesc, keyAEContainer, typeWildCard, &examined.mDesc) != noErr ||
        examined.mDesc.descriptorType != typeObjectBeingExamined ||
        AEGetKeyDesc(&test.mDesc, keyAEObject2, typeWildCard, &operand2.mDesc) != noErr ||
        operand2.mDesc.descriptorType != typeAlias) {
        Say("bad specifier");
        return "";
    }
    return PathOf(operand2.mDesc);
}

OSErr HandleGetData(const AppleEvent* event, AppleEvent* reply, SRefCon) {
    const std::string file = FileOfSpecifier(*event);
    if (sGetDataError != 0) {
        Say("getd error " + std::to_string(sGetDataError));
        return static_cast<OSErr>(sGetDataError);
    }
    const bool open = !file.empty() && file == sOpenDocument;
    Desc documents;
    AECreateList(nullptr, 0, false, &documents.mDesc);
    if (open) {
        Desc name;
        AECreateDesc(typeUTF8Text, file.data(), static_cast<Size>(file.size()), &name.mDesc);
        AEPutDesc(&documents.mDesc, 0, &name.mDesc);
    }
    Say(open ? "getd open" : "getd not open");
    return AEPutParamDesc(reply, keyDirectObject, &documents.mDesc);
}

OSErr HandleClose(const AppleEvent* event, AppleEvent*, SRefCon) {
    const std::string file = FileOfSpecifier(*event);
    DescType saving = 0;
    DescType type = 0;
    Size size = 0;
    if (AEGetParamPtr(event, 'savo', typeEnumerated, &type, &saving, sizeof saving, &size) !=
            noErr ||
        saving != 'yes ') {
        Say("bad saving");
        return errAEEventNotHandled;
    }
    if (sCloseError != 0) {
        Say("clos error " + std::to_string(sCloseError));
        return static_cast<OSErr>(sCloseError);
    }
    if (file != sOpenDocument) {
        Say("bad close");
        return errAEEventNotHandled;
    }
    sOpenDocument.clear();
    Say("clos closed");
    return noErr;
}

OSErr HandleOpen(const AppleEvent* event, AppleEvent*, SRefCon) {
    Desc files;
    Desc first;
    SInt32 count = 0;
    if (AEGetParamDesc(event, keyDirectObject, typeAEList, &files.mDesc) != noErr ||
        AECountItems(&files.mDesc, &count) != noErr || count != 1 ||
        AEGetNthDesc(&files.mDesc, 1, typeWildCard, nullptr, &first.mDesc) != noErr) {
        Say("bad odoc");
        return errAEEventNotHandled;
    }
    sOpenDocument = PathOf(first.mDesc);
    Say("odoc " + sOpenDocument);
    return noErr;
}

void AnnounceReady(EventLoopTimerRef, void*) {
    Say("ready");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    sOpenDocument = std::string(argv[1]) == "-" ? "" : argv[1];
    sGetDataError = argc > 2 ? std::atoi(argv[2]) : 0;
    sCloseError = argc > 3 ? std::atoi(argv[3]) : 0;
    AEInstallEventHandler('core', 'getd', HandleGetData, nullptr, false);
    AEInstallEventHandler('core', 'clos', HandleClose, nullptr, false);
    AEInstallEventHandler('aevt', 'odoc', HandleOpen, nullptr, false);
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0, 0, AnnounceReady, nullptr, &timer);
    RunApplicationEventLoop();
    RemoveEventLoopTimer(timer);
    return 0;
}
