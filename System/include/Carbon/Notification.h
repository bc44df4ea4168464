// The Notification Manager: a request that the user turn to the program
// while another program is in front. The windowing system shows it (the Qt
// layer asks it to mark the program's windows); the requests are withdrawn
// once the program becomes active.
#pragma once

#include <MacTypes.h>

#include <cstddef>

struct NMRec;
typedef NMRec* NMRecPtr;
typedef void (*NMProcPtr)(NMRecPtr request);
typedef NMProcPtr NMUPP;

enum : SInt16 { nmType = 8 };

// The record stays the caller's and must stay valid while installed. Icon,
// sound and text are not shown here; the response routine is not called.
struct NMRec {
    void* qLink;
    SInt16 qType;
    SInt16 nmFlags;
    SInt32 nmPrivate;
    SInt16 nmReserved;
    SInt16 nmMark;
    void* nmIcon;
    void* nmSound;
    StringPtr nmStr;
    NMUPP nmResp;
    SInt32 nmRefCon;
};

// nmTypErr (-299) for a record whose qType is not nmType; installing an
// installed record again changes nothing.
OSErr NMInstall(NMRecPtr request);
// nmTypErr for a record that is not installed.
OSErr NMRemove(NMRecPtr request);

namespace Carbon {

// What shows the requests: told when the first request is installed and
// when the last one goes.
class AttentionRequester {
public:
    virtual ~AttentionRequester() = default;
    virtual void RequestAttention() = 0;
    virtual void WithdrawAttention() = 0;
};
// Null: none (the requests are only kept). The caller keeps it alive while
// it is set.
void SetAttentionRequester(AttentionRequester* requester);
AttentionRequester* GetAttentionRequester();
std::size_t CountNotificationRequests();

} // namespace Carbon
