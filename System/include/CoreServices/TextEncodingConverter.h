// The Text Encoding Converter: converts byte text between two encodings in
// pieces, keeping the state of a character or shift sequence that a piece
// ends inside until the next piece or the flush.
#pragma once

#include <CoreServices/TextCommon.h>

struct OpaqueTECObjectRef;
using TECObjectRef = OpaqueTECObjectRef*;

// Creates a converter; kTextUnsupportedEncodingErr when either encoding is
// not available here.
OSStatus TECCreateConverter(TECObjectRef* newEncodingConverter, TextEncoding inputEncoding,
                            TextEncoding outputEncoding);

// Converts as much of the input as the output buffer takes. Returns noErr
// when all input is consumed and all output written;
// kTECOutputBufferFullStatus when the buffer filled first (call again with
// the rest); kTECUsedFallbacksStatus in place of noErr when some input could
// not be represented and was replaced (U+FFFD towards Unicode, "?" or U+FFFD
// away from it). A character split at the end of the input is kept by the
// converter and completed by the next call.
OSStatus TECConvertText(TECObjectRef encodingConverter, const UInt8* inputBuffer,
                        ByteCount inputBufferLength, ByteCount* actualInputLength,
                        UInt8* outputBuffer, ByteCount outputBufferLength,
                        ByteCount* actualOutputLength);

// Writes what the converter still holds (pending output, a closing shift
// sequence, a replacement for an unfinished character) and returns it to its
// initial state. The status codes are those of TECConvertText.
OSStatus TECFlushText(TECObjectRef encodingConverter, UInt8* outputBuffer,
                      ByteCount outputBufferLength, ByteCount* actualOutputLength);

OSStatus TECDisposeConverter(TECObjectRef newEncodingConverter);

// How many encodings the input encoding converts to; an encoding that is not
// available here gives kTextUnsupportedEncodingErr.
OSStatus TECCountDestinationTextEncodings(TextEncoding inputEncoding, ItemCount* numberEncodings);

// The encoding of an Internet (IANA or MIME) charset name, a Pascal string,
// compared without regard to ASCII case.
OSStatus TECGetTextEncodingFromInternetName(TextEncoding* textEncoding,
                                            ConstStr255Param encodingName);
