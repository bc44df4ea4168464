/*
 * Evaluates one comparison operator on two Apple event descriptors. EvaluateComparison sends the
 * ordering operators to Compare, which picks the method by the type of the first descriptor, and
 * the text operators to the Pair functions. Text ends up in CompareText and the Text functions,
 * which read the second operand through a small per-thread cache. Operands of the wrong kind end
 * in errAEEventNotHandled.
 */
#include "Platform/AEComparison.h"

#include "Platform/AEParameter.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AEObjects.h>
#include <CoreServices/Files.h>

#include <vector>

namespace AppleEventWrappers {

namespace {

// Marked noreturn so that callers can end a branch here without returning a value.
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
        // Whatever error code the failed read carried, the caller sees -1708.
        NotHandled();
    }
    return value;
}

MacFramework::String TextOf(const AEDesc* desc) {
    return ReadOperand<MacFramework::String>(desc, typeUnicodeText);
}

// The text of a test's operand. A whose-clause compares every candidate
// with the same operand, so the last text operand read is kept with its
// type and bytes, and used again while another has the same ones.
MacFramework::String OperandText(const AEDesc* desc) {
    if (desc == nullptr || !IsText(desc->descriptorType)) {
        return TextOf(desc);
    }
    struct Last {
        DescType type = typeNull;
        std::vector<std::uint8_t> bytes;
        MacFramework::String text;
    };
    // One cache per thread, so no lock is needed.
    thread_local Last last;
    thread_local std::vector<std::uint8_t> bytes;
    bytes.resize(static_cast<std::size_t>(AEGetDescDataSize(desc)));
    if (AEGetDescData(desc, bytes.data(), static_cast<Size>(bytes.size())) != noErr) {
        return TextOf(desc);
    }
    if (desc->descriptorType != last.type || bytes != last.bytes) {
        // The text is read first: if that throws, the type and bytes still match the old text.
        last.text = TextOf(desc);
        last.type = desc->descriptorType;
        // Swapping avoids a copy and leaves the old buffer for the next call to reuse.
        last.bytes.swap(bytes);
    }
    return last.text;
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
        // Answered before the reads, since a null descriptor names no file: the two simply differ.
        if (b->descriptorType == typeNull) {
            return 1;
        }
        const FSRef first = ReadOperand<FSRef>(a, typeFSRef);
        const FSRef second = ReadOperand<FSRef>(b, typeFSRef);
        // Files have no order, so 1 means only that they were not found equal, and -1 is never
        // returned.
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
            // The first operand bypasses OperandText, which would otherwise replace the kept
            // second operand with each candidate's text.
            return CompareText(TextOf(a), b);
        }
        NotHandled();
    }
}

// A null first descriptor gives -1708 here, whereas Compare reports paramErr.
bool PairBeginsWith(const AEDesc* a, const AEDesc* b) {
    if (a == nullptr || !IsText(a->descriptorType)) {
        NotHandled();
    }
    return TextBeginsWith(TextOf(a), b);
}

bool PairContains(const AEDesc* a, const AEDesc* b) {
    if (a == nullptr || !IsText(a->descriptorType)) {
        NotHandled();
    }
    return TextContains(TextOf(a), b);
}

bool PairEndsWith(const AEDesc* a, const AEDesc* b) {
    if (a == nullptr || !IsText(a->descriptorType)) {
        NotHandled();
    }
    return TextEndsWith(TextOf(a), b);
}

std::int32_t CompareText(const MacFramework::String& a, const AEDesc* b) {
    if (b == nullptr) {
        ThrowIfError(paramErr);
    }
    return a.compare_case_insensitive(0, -1, OperandText(b));
}

bool TextBeginsWith(const MacFramework::String& a, const AEDesc* b) {
    MacFramework::String::Range found{-1, 0};
    // "Main Window" begins with "main", found at 0, but not with "window", found at 5. An empty
    // text returns false before the operand is read, so an unreadable operand raises no error
    // then.
    return !a.empty() && a.find_case_insensitive(OperandText(b), found, 0) && found.location == 0;
}

bool TextContains(const MacFramework::String& a, const AEDesc* b) {
    MacFramework::String::Range found{-1, 0};
    return !a.empty() && a.find_case_insensitive(OperandText(b), found, 0);
}

bool TextEndsWith(const MacFramework::String& a, const AEDesc* b) {
    // Read before the test for an empty text, so an unreadable operand throws even then. For
    // "Report.txt" and ".TXT" the comparison starts at 10 - 4 = 6 and covers 4 characters; the
    // size test keeps that start from falling below 0.
    const MacFramework::String suffix = OperandText(b);
    // The tail of a's length of b, so that an earlier occurrence of b does
    // not hide the one at the end.
    return !a.empty() && a.size() >= suffix.size() &&
           a.compare_case_insensitive(a.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The ordering operators only test the sign of Compare: a result of -1 satisfies both kAELessThan
// and kAELessThanEquals.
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
