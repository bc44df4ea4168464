// A program of ours for the transport tests: it runs the application loop,
// so it listens under the main bundle's identifier, writes "ready" on
// standard output once the loop runs, and answers the 'Test' events below.
#include <Carbon/CarbonEvents.h>
#include <CoreServices/AppleEvents.h>

#include <chrono>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

SInt32 sNotes = 0;

void Say(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

OSErr PutLong(AppleEvent* reply, SInt32 value) {
    return AEPutParamPtr(reply, keyDirectObject, typeSInt32, &value, sizeof value);
}

// 'echo': the direct object back. 'wait': sleeps the direct object's
// milliseconds, then answers. 'note': counts (sent without a reply);
// 'cont': the count. 'obje': answers with an object token. 'huge': answers
// with more text than travels. 'quit': ends the loop.
OSErr HandleTest(const AppleEvent* event, AppleEvent* reply, SRefCon) {
    AEEventID id = 0;
    AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &id, sizeof id, nullptr);
    switch (id) {
    case 'echo': {
        AEDesc object{typeNull, nullptr};
        OSErr status = AEGetParamDesc(event, keyDirectObject, typeWildCard, &object);
        if (status == noErr) {
            status = AEPutParamDesc(reply, keyDirectObject, &object);
        }
        AEDisposeDesc(&object);
        return status;
    }
    case 'wait': {
        SInt32 milliseconds = 0;
        AEGetParamPtr(event, keyDirectObject, typeSInt32, nullptr, &milliseconds,
                      sizeof milliseconds, nullptr);
        Say("waiting");
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return PutLong(reply, milliseconds);
    }
    case 'note':
        ++sNotes;
        return noErr;
    case 'cont':
        return PutLong(reply, sNotes);
    case 'obje':
        return AEPutParamPtr(reply, keyDirectObject, 'Obje', "\1\0\0\0\1\0\0\0", 8);
    case 'huge': {
        const std::string text(16u * 1024u * 1024u, 'x');
        return AEPutParamPtr(reply, keyDirectObject, typeChar, text.data(),
                             static_cast<Size>(text.size()));
    }
    case 'quit':
        QuitApplicationEventLoop();
        return noErr;
    default:
        return errAEEventNotHandled;
    }
}

void AnnounceReady(EventLoopTimerRef, void*) {
    Say("ready");
}

} // namespace

int main() {
    AEInstallEventHandler('Test', typeWildCard, HandleTest, nullptr, false);
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0, 0, AnnounceReady, nullptr, &timer);
    RunApplicationEventLoop();
    RemoveEventLoopTimer(timer);
    return 0;
}
