/*
 * Converts the import rules to and from their fixed stream form; reading and writing must keep the
 * same field order.
 */
#include "Conduit/Common/ToDoImportMappings.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"

namespace PalmSafe {

void ToDoImportMappings::Read(DataInputStream& stream) {
    // Asks for all 288 bytes (16 rules of 18) before the first rule is changed.
    stream.RequireRemaining(kSize);
    for (Mapping& mapping : mMappings) {
        std::uint64_t wish = 0;
        std::uint64_t place = 0;
        unsigned char reserved = 0;
        stream >> wish >> place >> mapping.mFlag >> reserved;
        mapping.mWishID = wish;
        mapping.mPlaceID = place;
    }
}

void ToDoImportMappings::Write(DataOutputStream& stream) const {
    for (const Mapping& mapping : mMappings) {
        stream << std::uint64_t{mapping.mWishID} << std::uint64_t{mapping.mPlaceID} << mapping.mFlag
               << static_cast<unsigned char>(0);
    }
}

} // namespace PalmSafe
