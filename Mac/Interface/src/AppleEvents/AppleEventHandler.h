// MacFramework::AppleEventHandler, one Apple event bound to a member
// function of its target for as long as the handler lives. Every failure of
// the member function becomes the reply's error parameters and the
// handler's status; no exception leaves the handler.
#pragma once

#include <CoreServices/AEDataModel.h>

#include <cstdint>

namespace MacFramework {

// What every handler shares: the installation and the one callback that
// the Apple Event Manager calls for all of them.
class AppleEventHandlerBase {
public:
    AppleEventHandlerBase(const AppleEventHandlerBase&) = delete;
    AppleEventHandlerBase& operator=(const AppleEventHandlerBase&) = delete;

    // Runs the handler whose address is the reference constant. An
    // AppleEventException writes its error parameters into the reply;
    // another ErrorCodeException writes 'errn' and 'errs' (its complete
    // description); anything else answers -50 without parameters. Nothing
    // is written when the event asked for no reply.
    static OSErr HandleEventCallback(const AppleEvent* event, AppleEvent* reply, SRefCon refcon);

    // The status that reports an error code: the code itself when it fits
    // a 16-bit status, else -10000, so that a code such as 65536 cannot read
    // as success. The reply's 'errn' keeps the whole code.
    static OSErr StatusOfErrorCode(std::int32_t code);

protected:
    // Installs the shared callback for the event class and ID; a failure
    // throws.
    AppleEventHandlerBase(std::uint32_t eventClass, std::uint32_t eventID);
    virtual ~AppleEventHandlerBase();

    virtual OSErr Call(const AppleEvent* event, AppleEvent* reply) = 0;

private:
    std::uint32_t mEventClass;
    std::uint32_t mEventID;
};

template <class Target>
class AppleEventHandler final : public AppleEventHandlerBase {
public:
    using Member = OSErr (Target::*)(const AppleEvent* event, AppleEvent* reply);

    AppleEventHandler(Target& target, std::uint32_t eventClass, std::uint32_t eventID,
                      Member member)
        : AppleEventHandlerBase(eventClass, eventID)
        , mTarget(target)
        , mMember(member) {}

private:
    OSErr Call(const AppleEvent* event, AppleEvent* reply) override {
        return (mTarget.*mMember)(event, reply);
    }

    Target& mTarget;
    Member mMember;
};

} // namespace MacFramework
