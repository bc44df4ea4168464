/*
 * Gives an AEDesc the lifetime of a C++ object: constructors fill it through the manager, the
 * destructor disposes it, and copies duplicate the data. The other constructors start from Desc(),
 * directly or through one another, so a throw in their bodies still runs the destructor on a valid
 * descriptor. Assignment goes through CopyFrom, which makes a duplicate and hands it over with
 * MoveInto.
 */
#include "Platform/AEDescWrapper.h"

#include "Platform/AEStreamWrapper.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AEObjects.h>
#include <CoreServices/MacMemory.h>

namespace AppleEventWrappers {

Desc::Desc()
    : AEDesc{typeNull, nullptr} {}

Desc::Desc(std::uint32_t type, const void* data, std::uint32_t size)
    : Desc() {
    ThrowIfError(AECreateDesc(type, data, static_cast<Size>(size), this));
}

Desc::Desc(Stream& stream)
    : Desc() {
    // A stream already closed writes nothing here, and the descriptor stays null.
    stream.Close(this);
}

Desc::Desc(const AEDesc* desc)
    : Desc() {
    ThrowIfError(AEDuplicateDesc(desc, this));
}

Desc::Desc(const AEDesc& desc)
    : Desc(&desc) {}

Desc::Desc(const Desc& other)
    : Desc(static_cast<const AEDesc*>(&other)) {}

Desc::Desc(const AEDesc* list, std::int32_t index, std::uint32_t desiredType)
    : Desc() {
    ThrowIfError(AEGetNthDesc(list, index, desiredType, nullptr, this));
}

Desc::Desc(const AEDesc* event, AEKeyword keyword, std::uint32_t desiredType)
    : Desc() {
    ThrowIfError(AEGetParamDesc(event, keyword, desiredType, this));
}

Desc::Desc(AliasRecord** alias)
    : Desc() {
    auto* handle = reinterpret_cast<Handle>(alias);
    // The lock keeps *handle from moving while its bytes are copied. The saved state goes back
    // before the status is checked, so a failure restores it too.
    const SInt8 state = HGetState(handle);
    HLock(handle);
    const OSErr status = AECreateDesc(typeAlias, *handle, GetHandleSize(handle), this);
    HSetState(handle, state);
    ThrowIfError(status);
}

Desc::Desc(std::uint32_t desiredClass, AEDesc* container, std::uint32_t keyForm, AEDesc* keyData)
    : Desc() {
    ThrowIfError(CreateObjSpecifier(desiredClass, container, keyForm, keyData, false, this));
}

Desc::Desc(std::uint32_t comparisonOperator, AEDesc* operand1, AEDesc* operand2)
    : Desc() {
    ThrowIfError(CreateCompDescriptor(comparisonOperator, operand1, operand2, false, this));
}

Desc::Desc(const std::string& text)
    : Desc(typeChar, text.data(), static_cast<std::uint32_t>(text.size())) {}

Desc& Desc::operator=(const Desc& other) {
    CopyFrom(other);
    return *this;
}

Desc::~Desc() {
    AEDisposeDesc(this);
}

void Desc::MoveInto(AEDesc* destination) {
    if (destination == this) {
        return;
    }
    AEDisposeDesc(destination);
    *destination = *this;
    // Nulling this descriptor prevents a second disposal of the handle just passed on. Without the
    // cast, Desc's own operator= would be picked and would duplicate.
    static_cast<AEDesc&>(*this) = AEDesc{typeNull, nullptr};
}

void Desc::CopyFrom(const AEDesc& desc) {
    if (&desc == this) {
        return;
    }
    // Duplicating first keeps the old contents if that fails.
    Desc copy;
    ThrowIfError(AEDuplicateDesc(&desc, &copy));
    copy.MoveInto(this);
}

} // namespace AppleEventWrappers
