// AEBuildAppleEvent: an Apple event from a format string of parameters.
#include <CoreServices/AEHelpers.h>

#include <cctype>
#include <cstdarg>
#include <cstring>

namespace {

// Reads the format once from left to right and puts each parameter into the event as soon as it is
// parsed, taking the variable arguments in the order of the '@' signs. For example,
// '----':TEXT(@), key2:@ takes a C string and then a pointer to a descriptor. After a failure the
// event may hold the earlier parameters, so the caller has to dispose of it.
class FormatParser {
public:
    FormatParser(const char* format, va_list* arguments, AppleEvent* event)
        : mFormat(format)
        , mArguments(arguments)
        , mEvent(event) {}

    // noErr, a manager error, or errAEBuildSyntaxError with Error() set.
    OSStatus Parse() {
        SkipBlanks();
        // An empty or blank format is valid and gives an event without parameters.
        if (AtEnd()) {
            return noErr;
        }
        for (;;) {
            AEKeyword key = 0;
            if (!ParseCode(key, aeBuildSyntaxNoKey)) {
                return errAEBuildSyntaxError;
            }
            SkipBlanks();
            if (!Expect(':', aeBuildSyntaxNoColon)) {
                return errAEBuildSyntaxError;
            }
            SkipBlanks();
            if (OSStatus status = ParseValue(key); status != noErr) {
                return status;
            }
            SkipBlanks();
            if (AtEnd()) {
                return noErr;
            }
            // A comma must be followed by another parameter: with nothing after it, ParseCode
            // fails on the next round with aeBuildSyntaxBadEOF.
            if (!Expect(',', aeBuildSyntaxNoEOF)) {
                return errAEBuildSyntaxError;
            }
            SkipBlanks();
        }
    }

    AEBuildError Error() const { return mError; }

private:
    // The position moves only over characters already seen not to be the terminator, so this read
    // stays inside the string.
    bool AtEnd() const { return mFormat[mPosition] == '\0'; }
    char Peek() const { return mFormat[mPosition]; }
    void SkipBlanks() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek())) != 0) {
            ++mPosition;
        }
    }
    static bool IsIdentifier(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    }

    bool Fail(AEBuildErrorCode code) {
        // Running out of text overrides the code the caller chose. The position is the byte offset
        // at which parsing stopped.
        mError = {AtEnd() ? aeBuildSyntaxBadEOF : code, static_cast<UInt32>(mPosition)};
        return false;
    }

    bool Expect(char c, AEBuildErrorCode otherwise) {
        if (Peek() != c) {
            return Fail(otherwise);
        }
        ++mPosition;
        return true;
    }

    // A four-character code: 'abcd' in quotes, or an identifier of at most
    // four characters; shorter codes are padded with blanks.
    bool ParseCode(FourCharCode& code, AEBuildErrorCode otherwise) {
        // Filled with blanks beforehand, which gives the padding: ab becomes 0x61622020.
        char text[4] = {' ', ' ', ' ', ' '};
        std::size_t length = 0;
        if (Peek() == '\'') {
            ++mPosition;
            while (!AtEnd() && Peek() != '\'') {
                // A fifth character before the closing quote is reported as a missing quote, at
                // that character's offset.
                if (length == 4) {
                    return Fail(aeBuildSyntaxMissingQuote);
                }
                text[length++] = Peek();
                ++mPosition;
            }
            if (AtEnd()) {
                // Set directly, because Fail would turn the code into aeBuildSyntaxBadEOF at the
                // end of the text.
                mError = {aeBuildSyntaxMissingQuote, static_cast<UInt32>(mPosition)};
                return false;
            }
            ++mPosition;
        } else if (IsIdentifier(Peek())) {
            while (IsIdentifier(Peek())) {
                if (length == 4) {
                    return Fail(aeBuildSyntaxBadToken);
                }
                text[length++] = Peek();
                ++mPosition;
            }
        } else {
            return Fail(otherwise);
        }
        // Only an empty pair of quotes gets here without a character.
        if (length == 0) {
            return Fail(otherwise);
        }
        code = 0;
        for (char c : text) {
            // The first character ends up in the highest byte. The cast keeps a character of 0x80
            // or more from being sign-extended over the bytes already in place.
            code = (code << 8) | static_cast<unsigned char>(c);
        }
        return true;
    }

    OSStatus ParseValue(AEKeyword key) {
        // A bare '@' stands for a whole descriptor, type included. The event receives a copy, and
        // the caller keeps its own.
        if (Peek() == '@') {
            ++mPosition;
            const auto* desc = va_arg(*mArguments, const AEDesc*);
            if (desc == nullptr) {
                return paramErr;
            }
            return AEPutParamDesc(mEvent, key, desc);
        }
        DescType type = 0;
        if (!ParseCode(type, aeBuildSyntaxBadDesc)) {
            return errAEBuildSyntaxError;
        }
        SkipBlanks();
        if (!Expect('(', aeBuildSyntaxBadDesc)) {
            return errAEBuildSyntaxError;
        }
        SkipBlanks();
        if (!Expect('@', aeBuildSyntaxBadData)) {
            return errAEBuildSyntaxError;
        }
        SkipBlanks();
        if (!Expect(')', aeBuildSyntaxNoCloseParen)) {
            return errAEBuildSyntaxError;
        }
        // Text takes one argument, a C string stored without its terminator; other types take two,
        // a Size and then a pointer. The caller must pass exactly these types, or this and later
        // arguments are misread.
        if (type == typeChar) {
            const char* text = va_arg(*mArguments, const char*);
            if (text == nullptr) {
                return paramErr;
            }
            return AEPutParamPtr(mEvent, key, typeChar, text, static_cast<Size>(std::strlen(text)));
        }
        // Read in separate statements, because the order in which the arguments of a single call
        // are evaluated is not fixed.
        const Size size = va_arg(*mArguments, Size);
        const void* data = va_arg(*mArguments, const void*);
        return AEPutParamPtr(mEvent, key, type, data, size);
    }

    const char* mFormat;
    std::size_t mPosition = 0;
    // A pointer, so that reading advances the list that AEBuildAppleEvent started and ends.
    va_list* mArguments;
    AppleEvent* mEvent;
    AEBuildError mError{aeBuildSyntaxNoErr, 0};
};

} // namespace

OSStatus AEBuildAppleEvent(AEEventClass theClass, AEEventID theID, DescType addressType,
                           const void* addressData, Size addressLength, SInt16 returnID,
                           SInt32 transactionID, AppleEvent* result, AEBuildError* error,
                           const char* paramsFmt, ...) {
    if (result == nullptr || paramsFmt == nullptr) {
        return paramErr;
    }
    // Made a null descriptor first, so that the caller finds a defined result after any later
    // failure.
    AEInitializeDesc(result);
    if (error != nullptr) {
        *error = {aeBuildSyntaxNoErr, 0};
    }
    AEAddressDesc target{typeNull, nullptr};
    OSStatus status = AECreateDesc(addressType, addressData, addressLength, &target);
    if (status != noErr) {
        return status;
    }
    AppleEvent event{typeNull, nullptr};
    status = AECreateAppleEvent(theClass, theID, &target, returnID, transactionID, &event);
    // The event has its own copy of the address, so the target is released whether or not the
    // event was made.
    AEDisposeDesc(&target);
    if (status != noErr) {
        return status;
    }
    va_list arguments;
    va_start(arguments, paramsFmt);
    FormatParser parser(paramsFmt, &arguments, &event);
    status = parser.Parse();
    va_end(arguments);
    if (status != noErr) {
        // Only syntax errors fill the error record; a null argument or a manager error is told by
        // the status alone.
        if (status == errAEBuildSyntaxError && error != nullptr) {
            *error = parser.Error();
        }
        // Releases the parameters put in before the failure; the result stays the null descriptor.
        AEDisposeDesc(&event);
        return status;
    }
    *result = event;
    return noErr;
}
