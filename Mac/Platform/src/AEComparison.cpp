#include "Platform/AEComparison.h"

#include "Platform/AEParameter.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AEObjects.h>
#include <CoreServices/Files.h>

namespace AppleEventWrappers {

namespace {

[[noreturn]] void NotHandled() {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, errAEEventNotHandled);
}

bool IsText(DescType type) {
    return type == typeChar || type == typeUTF8Text || type == typeUnicodeText;
}

// The operand read as the type, or -1708 when it cannot be.
template <typename T>
T ReadOperand(const AEDesc* desc, DescType type) {
    T value{};
    try {
        ParameterReaders::Read(desc, type, value);
    } catch (const ErrorCodeException&) {
        NotHandled();
    }
    return value;
}

MacFramework::String TextOf(const AEDesc* desc) {
    return ReadOperand<MacFramework::String>(desc, typeUnicodeText);
}

template <typename T>
std::int32_t Order(const T& a, const T& b) {
    if (a < b) {
        return -1;
    }
    return a > b ? 1 : 0;
}

} // namespace

std::int32_t Compare(const AEDesc* a, const AEDesc* b) {
    if (a == nullptr || b == nullptr) {
        ThrowIfError(paramErr);
    }
    switch (a->descriptorType) {
    case typeFSS:
    case typeAlias:
    case typeFSRef: {
        if (b->descriptorType == typeNull) {
            return 1;
        }
        const FSRef first = ReadOperand<FSRef>(a, typeFSRef);
        const FSRef second = ReadOperand<FSRef>(b, typeFSRef);
        return FSCompareFSRefs(&first, &second) == noErr ? 0 : 1;
    }
    case typeNull:
        return b->descriptorType == typeNull ? 0 : 1;
    case typeSInt32:
    case typeSInt16:
        return Order(ReadOperand<std::int32_t>(a, typeSInt32),
                     ReadOperand<std::int32_t>(b, typeSInt32));
    case typeBoolean:
    case typeTrue:
    case typeFalse:
        return Order(ReadOperand<bool>(a, typeBoolean), ReadOperand<bool>(b, typeBoolean));
    default:
        if (IsText(a->descriptorType)) {
            const MacFramework::String first = TextOf(a);
            return first.compare_case_insensitive(0, -1, TextOf(b));
        }
        NotHandled();
    }
}

bool PairBeginsWith(const AEDesc* a, const AEDesc* b) {
    if (a == nullptr || !IsText(a->descriptorType)) {
        NotHandled();
    }
    const MacFramework::String text = TextOf(a);
    MacFramework::String::Range found{-1, 0};
    return !text.empty() && text.find_case_insensitive(TextOf(b), found, 0) && found.location == 0;
}

bool PairContains(const AEDesc* a, const AEDesc* b) {
    if (a == nullptr || !IsText(a->descriptorType)) {
        NotHandled();
    }
    const MacFramework::String text = TextOf(a);
    MacFramework::String::Range found{-1, 0};
    return !text.empty() && text.find_case_insensitive(TextOf(b), found, 0);
}

bool PairEndsWith(const AEDesc* a, const AEDesc* b) {
    if (a == nullptr || !IsText(a->descriptorType)) {
        NotHandled();
    }
    const MacFramework::String text = TextOf(a);
    const MacFramework::String suffix = TextOf(b);
    // The tail of a's length of b, so that an earlier occurrence of b does
    // not hide the one at the end.
    return !text.empty() && text.size() >= suffix.size() &&
           text.compare_case_insensitive(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool EvaluateComparison(DescType comparisonOperator, const AEDesc* a, const AEDesc* b) {
    switch (comparisonOperator) {
    case kAEGreaterThan:
        return Compare(a, b) > 0;
    case kAELessThan:
        return Compare(a, b) < 0;
    case kAELessThanEquals:
        return Compare(a, b) <= 0;
    case kAEEquals:
        return Compare(a, b) == 0;
    case kAEGreaterThanEquals:
        return Compare(a, b) >= 0;
    case kAEBeginsWith:
        return PairBeginsWith(a, b);
    case kAEContains:
        return PairContains(a, b);
    case kAEEndsWith:
        return PairEndsWith(a, b);
    default:
        NotHandled();
    }
}

} // namespace AppleEventWrappers
