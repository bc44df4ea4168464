// Streams that build a descriptor or an Apple event item by item.
#include <CoreServices/AEHelpers.h>

#include "AEStorage.h"

#include <vector>

using namespace AEStorage;

namespace {

// One open level of the stream. Opening a list, record or descriptor pushes a frame; closing it
// pops the frame and puts its value into the one below.
struct Frame {
    enum class Kind : std::uint8_t { kTop, kList, kRecord, kDesc };

    Kind kind = Kind::kTop;
    AEItem value;         // what this frame builds, with the keyword it goes under
    bool filled = false;  // kTop: a descriptor has been written
    bool haveKey = false; // kRecord: a keyword waits for its descriptor
    // Means something only while haveKey is set.
    AEKeyword pendingKey = 0;
};

std::unique_ptr<OpaqueAEDataStorageType> NewStorage(Kind kind) {
    auto storage = std::make_unique<OpaqueAEDataStorageType>();
    storage->kind = kind;
    return storage;
}

} // namespace

// The stack has at least one frame: NewStream pushes the bottom one and Close refuses to pop it.
// The calls to frames.back() rely on this.
struct OpaqueAEStreamRef {
    std::vector<Frame> frames;

    // Takes the place of the next descriptor in the innermost open frame:
    // the keyword it goes under, or errAEStreamBadNesting when none may go
    // there now.
    OSErr TakeSlot(AEKeyword& key) {
        Frame& frame = frames.back();
        switch (frame.kind) {
        case Frame::Kind::kTop:
            // The top level holds a single descriptor, so a second one is refused even when the
            // first was a list that has since been closed.
            if (frame.filled) {
                return errAEStreamBadNesting;
            }
            frame.filled = true;
            key = typeWildCard;
            return noErr;
        case Frame::Kind::kList:
            key = typeWildCard;
            return noErr;
        case Frame::Kind::kRecord:
            if (!frame.haveKey) {
                return errAEStreamBadNesting;
            }
            // The keyword is used up here, so the next descriptor in the record needs a new one.
            frame.haveKey = false;
            key = frame.pendingKey;
            return noErr;
        // An open descriptor takes raw bytes through AEStreamWriteData, not other descriptors.
        case Frame::Kind::kDesc:
            return errAEStreamBadNesting;
        }
        return errAEStreamBadNesting;
    }

    // Puts a finished descriptor where TakeSlot said.
    void Place(AEItem item) {
        Frame& frame = frames.back();
        if (frame.kind == Frame::Kind::kTop) {
            frame.value = std::move(item);
            return;
        }
        auto& items = frame.value.data->items;
        if (frame.kind == Frame::Kind::kRecord) {
            // A keyword written twice replaces the earlier item in its old position, so writing
            // adds no duplicates to a record. In an event stream this also replaces parameters the
            // event already had. Lists skip the search because their items share one keyword.
            for (AEItem& existing : items) {
                if (existing.key == item.key) {
                    existing = std::move(item);
                    return;
                }
            }
        }
        items.push_back(std::move(item));
    }

    // The slot is claimed before anything is placed, and Place has no failure to report, so a
    // refused item leaves the frames as they were.
    OSErr Add(AEItem item) {
        AEKeyword key = 0;
        if (OSErr status = TakeSlot(key); status != noErr) {
            return status;
        }
        item.key = key;
        Place(std::move(item));
        return noErr;
    }

    // The slot in the enclosing frame is claimed now, not at Close. The keyword waits in the new
    // frame's value: after AEStreamWriteKey, an opened list carries that key, and Close files it
    // there.
    OSErr Open(Frame::Kind kind, DescType type, Kind storageKind) {
        AEKeyword key = 0;
        if (OSErr status = TakeSlot(key); status != noErr) {
            return status;
        }
        Frame frame;
        frame.kind = kind;
        frame.value = {key, type, NewStorage(storageKind)};
        frames.push_back(std::move(frame));
        return noErr;
    }

    OSErr Close(Frame::Kind kind) {
        // Refuses to pop the bottom frame, to close a list as a record or the like, and to close a
        // record whose last keyword still has no descriptor.
        if (frames.size() < 2 || frames.back().kind != kind || frames.back().haveKey) {
            return errAEStreamBadNesting;
        }
        // The value is moved out before its frame goes, and the frame goes before Place runs,
        // because Place works on the innermost frame, which must be the enclosing one by then.
        AEItem item = std::move(frames.back().value);
        frames.pop_back();
        Place(std::move(item));
        return noErr;
    }
};

namespace {

AEStreamRef NewStream(AEItem top, bool isEvent) {
    auto* stream = new OpaqueAEStreamRef;
    Frame frame;
    // An event's bottom frame acts as a record, so its parameters are written with keywords
    // straight away.
    frame.kind = isEvent ? Frame::Kind::kRecord : Frame::Kind::kTop;
    frame.value = std::move(top);
    stream->frames.push_back(std::move(frame));
    return stream;
}

} // namespace

AEStreamRef AEStreamOpen() {
    return NewStream({}, false);
}

// The stream takes over the event's data and leaves the caller a null descriptor; the event comes
// back from AEStreamClose. Anything but an event gives null and is left untouched.
AEStreamRef AEStreamOpenEvent(AppleEvent* event) {
    if (event == nullptr || !IsEvent(*event)) {
        return nullptr;
    }
    AEItem top{typeWildCard, event->descriptorType,
               std::unique_ptr<OpaqueAEDataStorageType>(event->dataHandle)};
    // The item owns the storage now. A handle left in the caller's descriptor would lead to its
    // being freed twice.
    AEInitializeDesc(event);
    return NewStream(std::move(top), true);
}

AEStreamRef AEStreamCreateEvent(AEEventClass clazz, AEEventID id, DescType targetType,
                                const void* targetData, Size targetLength, SInt16 returnID,
                                SInt32 transactionID) {
    AEAddressDesc target{typeNull, nullptr};
    if (AECreateDesc(targetType, targetData, targetLength, &target) != noErr) {
        return nullptr;
    }
    AppleEvent event{typeNull, nullptr};
    const OSErr status = AECreateAppleEvent(clazz, id, &target, returnID, transactionID, &event);
    AEDisposeDesc(&target);
    return status == noErr ? AEStreamOpenEvent(&event) : nullptr;
}

// The stream is freed whatever the result, even with errAEStreamBadNesting, so the reference must
// not be used again. A null desc throws away what was built.
OSErr AEStreamClose(AEStreamRef ref, AEDesc* desc) {
    if (ref == nullptr) {
        return paramErr;
    }
    const std::unique_ptr<OpaqueAEStreamRef> stream(ref);
    if (desc == nullptr) {
        return noErr;
    }
    AEInitializeDesc(desc);
    // More than one frame means that something is still open; a waiting keyword means a parameter
    // without its value. Either leaves desc null.
    if (stream->frames.size() != 1 || stream->frames.back().haveKey) {
        return errAEStreamBadNesting;
    }
    AEItem& top = stream->frames.back().value;
    // A stream with nothing written succeeds and gives the null descriptor.
    if (top.data != nullptr || top.type != typeNull) {
        *desc = MoveFromItem(top);
    }
    return noErr;
}

OSErr AEStreamWriteDesc(AEStreamRef ref, DescType newType, const void* data, Size length) {
    if (ref == nullptr || length < 0 || (data == nullptr && length > 0)) {
        return paramErr;
    }
    AEDesc desc = MakeBytes(newType, data, static_cast<std::size_t>(length));
    // The item takes the new descriptor's storage, so desc is not disposed here; if Add refuses
    // the item, the storage goes with it.
    AEItem item{typeWildCard, desc.descriptorType,
                std::unique_ptr<OpaqueAEDataStorageType>(desc.dataHandle)};
    return ref->Add(std::move(item));
}

OSErr AEStreamWriteAEDesc(AEStreamRef ref, const AEDesc* desc) {
    if (ref == nullptr || desc == nullptr) {
        return paramErr;
    }
    // The stream gets a copy, so the caller still owns and disposes desc.
    return ref->Add(CopyToItem(*desc, typeWildCard));
}

OSErr AEStreamOpenDesc(AEStreamRef ref, DescType newType) {
    return ref == nullptr ? static_cast<OSErr>(paramErr)
                          : ref->Open(Frame::Kind::kDesc, newType, Kind::kBytes);
}

// Appends to the open descriptor, so its data may come in pieces: 3 bytes and then 5 make one
// descriptor of 8.
OSErr AEStreamWriteData(AEStreamRef ref, const void* data, Size length) {
    if (ref == nullptr || length < 0 || (data == nullptr && length > 0)) {
        return paramErr;
    }
    Frame& frame = ref->frames.back();
    if (frame.kind != Frame::Kind::kDesc) {
        return errAEStreamBadNesting;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    frame.value.data->bytes.insert(frame.value.data->bytes.end(), bytes, bytes + length);
    return noErr;
}

OSErr AEStreamCloseDesc(AEStreamRef ref) {
    return ref == nullptr ? static_cast<OSErr>(paramErr) : ref->Close(Frame::Kind::kDesc);
}

OSErr AEStreamOpenList(AEStreamRef ref) {
    return ref == nullptr ? static_cast<OSErr>(paramErr)
                          : ref->Open(Frame::Kind::kList, typeAEList, Kind::kList);
}

OSErr AEStreamCloseList(AEStreamRef ref) {
    return ref == nullptr ? static_cast<OSErr>(paramErr) : ref->Close(Frame::Kind::kList);
}

OSErr AEStreamOpenRecord(AEStreamRef ref, DescType newType) {
    return ref == nullptr ? static_cast<OSErr>(paramErr)
                          : ref->Open(Frame::Kind::kRecord, newType, Kind::kRecord);
}

OSErr AEStreamSetRecordType(AEStreamRef ref, DescType newType) {
    if (ref == nullptr) {
        return paramErr;
    }
    Frame& frame = ref->frames.back();
    // The size test shuts out an event stream's bottom frame, which is also of kind kRecord but
    // must keep its event type.
    if (frame.kind != Frame::Kind::kRecord || ref->frames.size() < 2) {
        return errAEStreamBadNesting;
    }
    frame.value.type = newType;
    return noErr;
}

OSErr AEStreamCloseRecord(AEStreamRef ref) {
    return ref == nullptr ? static_cast<OSErr>(paramErr) : ref->Close(Frame::Kind::kRecord);
}

// Only notes the keyword; the next descriptor written or opened in this record takes it. A second
// keyword before that is refused, not swapped in.
OSErr AEStreamWriteKey(AEStreamRef ref, AEKeyword key) {
    if (ref == nullptr) {
        return paramErr;
    }
    Frame& frame = ref->frames.back();
    if (frame.kind != Frame::Kind::kRecord || frame.haveKey) {
        return errAEStreamBadNesting;
    }
    frame.haveKey = true;
    frame.pendingKey = key;
    return noErr;
}

OSErr AEStreamWriteKeyDesc(AEStreamRef ref, AEKeyword key, DescType newType, const void* data,
                           Size length) {
    if (OSErr status = AEStreamWriteKey(ref, key); status != noErr) {
        return status;
    }
    const OSErr status = AEStreamWriteDesc(ref, newType, data, length);
    if (status != noErr) {
        // The keyword was just accepted, so the slot was free and the failure came from the data
        // arguments, before the slot was claimed. Dropping the keyword lets the caller go on with
        // the record; left waiting, it would block the next AEStreamWriteKey and the close.
        ref->frames.back().haveKey = false;
    }
    return status;
}

// The descriptor stays open for AEStreamWriteData until AEStreamCloseDesc files it under the key.
OSErr AEStreamOpenKeyDesc(AEStreamRef ref, AEKeyword key, DescType newType) {
    if (OSErr status = AEStreamWriteKey(ref, key); status != noErr) {
        return status;
    }
    return AEStreamOpenDesc(ref, newType);
}
