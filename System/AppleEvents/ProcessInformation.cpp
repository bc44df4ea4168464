// The calling process's information: its serial number, type and the
// signature its bundle declares.
#include <CoreServices/Processes.h>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <MacErrors.h>

#include <unistd.h>

namespace {

// '?' four times, spelled so that no compiler reads a trigraph.
constexpr OSType kUnknownSignature = 0x3F3F3F3F;

// The four characters of the main bundle's CFBundleSignature, kUnknownSignature for
// none or one of another length.
OSType MainBundleSignature() {
    CFTypeRef value =
        CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), CFSTR("CFBundleSignature"));
    char code[5] = {};
    if (!value || CFGetTypeID(value) != CFStringGetTypeID() ||
        CFStringGetLength(static_cast<CFStringRef>(value)) != 4 ||
        !CFStringGetCString(static_cast<CFStringRef>(value), code, sizeof code,
                            kCFStringEncodingMacRoman)) {
        return kUnknownSignature;
    }
    return static_cast<OSType>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<OSType>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<OSType>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<OSType>(static_cast<unsigned char>(code[3]));
}

} // namespace

OSErr GetProcessInformation(const ProcessSerialNumber* PSN, ProcessInfoRec* info) {
    if (!PSN || !info || info->processInfoLength != sizeof(ProcessInfoRec)) {
        return paramErr;
    }
    auto self = static_cast<UInt32>(::getpid());
    bool current = PSN->highLongOfPSN == 0 &&
                   (PSN->lowLongOfPSN == kCurrentProcess || PSN->lowLongOfPSN == self);
    if (!current) {
        return procNotFound;
    }
    info->processNumber = {0, self};
    info->processType = 'APPL';
    info->processSignature = MainBundleSignature();
    return noErr;
}
