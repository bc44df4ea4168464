/*
 * Gives the same bytes to three response objects, each set up as a successful reply, then
 * completes them and traps unless their callbacks ran three times in total.
 */
#include "planner/network/WebDAVFuzzTarget.h"

#include "network/WebDAVResponse.h"

void ExerciseWebDAVReaders(const std::uint8_t* data, std::size_t size) {
    using namespace Vantrell::WebDAV;
    std::size_t calls = 0;
    CollectionResponse collection([&calls](CollectionResponse&) { ++calls; });
    ResourceResponse resource([&calls](ResourceResponse&) { ++calls; });
    LockResponse lock([&calls](LockResponse&) { ++calls; });
    collection.mStatus = 207;
    resource.mStatus = 207;
    lock.mStatus = 200;
    lock.mHeaders = {{"Lock-Token", "<opaquelocktoken:x>"}};
    for (Response* response : {static_cast<Response*>(&collection),
                               static_cast<Response*>(&resource), static_cast<Response*>(&lock)}) {
        response->Append(data, size);
        response->Complete();
    }
    // Bytes that a reader cannot make sense of must still end in a callback.
    if (calls != 3) {
        __builtin_trap();
    }
}
