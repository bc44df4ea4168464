/*
 * Streams a place ID as its bare 32-bit value, with no tag or length around it.
 */
#include "Conduit/Common/PlaceID32.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"

DataInputStream& operator>>(DataInputStream& stream, PlaceID32& id) {
    return stream >> id.mValue;
}

DataOutputStream& operator<<(DataOutputStream& stream, PlaceID32 id) {
    return stream << id.mValue;
}
