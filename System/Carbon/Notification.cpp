// The Notification Manager's requests, kept until removed or until the
// program becomes active ('appl' 1 at the application).
#include <Carbon/CarbonEvents.h>
#include <Carbon/Notification.h>
#include <MacErrors.h>

#include <algorithm>
#include <vector>

namespace {

// Keeps a list of notification requests and turns its changes between empty and filled into calls
// on one requester. NMInstall asks for attention when the first request arrives, and NMRemove
// withdraws it when the last one goes. Activation of the program drops all requests at once. The
// list holds the callers' pointers, not copies, and finds a request by its address.
Carbon::AttentionRequester* gRequester = nullptr;
std::vector<NMRecPtr> gRequests;
EventHandlerRef gActivationHandler = nullptr;

void WithdrawAll() {
    if (gRequests.empty()) {
        return;
    }
    gRequests.clear();
    if (gRequester) {
        gRequester->WithdrawAttention();
    }
}

OSStatus ApplicationActivated(EventHandlerCallRef, EventRef, void*) {
    WithdrawAll();
    return eventNotHandledErr; // the application's own handlers hear it too
}

} // namespace

OSErr NMInstall(NMRecPtr request) {
    if (!request || request->qType != nmType) {
        return nmTypErr;
    }
    // A request already queued counts as installed; it is neither listed twice nor announced
    // again.
    if (std::find(gRequests.begin(), gRequests.end(), request) != gRequests.end()) {
        return noErr;
    }
    if (!gActivationHandler) {
        EventTypeSpec activated{kEventClassApplication, kEventAppActivated};
        InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(ApplicationActivated),
                            1, &activated, nullptr, &gActivationHandler);
    }
    gRequests.push_back(request);
    if (gRequests.size() == 1 && gRequester) {
        gRequester->RequestAttention();
    }
    return noErr;
}

// After an activation the list is empty, so removing an earlier request then gives nmTypErr.
OSErr NMRemove(NMRecPtr request) {
    auto found = std::find(gRequests.begin(), gRequests.end(), request);
    if (found == gRequests.end()) {
        return nmTypErr;
    }
    gRequests.erase(found);
    if (gRequests.empty() && gRequester) {
        gRequester->WithdrawAttention();
    }
    return noErr;
}

void Carbon::SetAttentionRequester(AttentionRequester* requester) {
    gRequester = requester;
}

Carbon::AttentionRequester* Carbon::GetAttentionRequester() {
    return gRequester;
}

std::size_t Carbon::CountNotificationRequests() {
    return gRequests.size();
}
