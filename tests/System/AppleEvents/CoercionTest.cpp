// The built-in coercions, their refusals, and installed handlers answering
// before them.
#include "System/AppleEvents/OwnedDesc.h"

#include <CoreServices/AEObjects.h>
#include <CoreServices/Aliases.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

// Copies the value's bytes in the machine's own order, because the descriptors under test hold
// native numbers and not the big-endian ones of the flattened form.
template <typename T>
std::string BytesOf(T value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

// Two bytes for each UTF-16 unit and no terminator: u"2.5" gives 6 bytes, and a character outside
// the basic plane gives 4.
std::string Units(const std::u16string& text) {
    return {reinterpret_cast<const char*>(text.data()), text.size() * 2};
}

// One row of the table. The source is a plain function pointer, which takes both captureless
// lambdas and named functions, so its descriptor is built inside the running test and not during
// static initialization.
struct CoercionCase {
    const char* name;
    OwnedDesc (*make)();
    DescType toType;
    OSErr status;
    std::string bytes; // expected on success
};

// Index 0 appends. The item is text and not a number, so coercing the list to typeSInt32 has to
// unwrap the item and then parse it.
OwnedDesc OneItemList() {
    OwnedDesc list;
    AECreateList(nullptr, 0, false, list.get());
    AEPutDesc(list.get(), 0, MakeText(typeChar, "12").get());
    return list;
}

// The second item is what makes the coercion to a single item ambiguous, and so refused.
OwnedDesc TwoItemList() {
    OwnedDesc list = OneItemList();
    AEPutDesc(list.get(), 0, MakeText(typeChar, "13").get());
    return list;
}

// Numbers must survive exactly or be refused: -32768 is the lowest SInt16 and passes, 40000 is
// above 32767 and fails, as do 3.5, 3e9 and NaN for a 32-bit integer. Numeric text may carry
// blanks and a plus sign, but a decimal comma, words and "inf" are refused. Text conversion is
// uneven on purpose: a lone surrogate becomes U+FFFD (EF BF BD), while malformed UTF-8 or an odd
// byte count fails. A file reference of the wrong size is corrupt data, not a failed coercion.
const CoercionCase kCases[] = {
    {"ShortToLong", [] { return MakeValue<SInt16>(typeSInt16, -7); }, typeSInt32, noErr,
     BytesOf<SInt32>(-7)},
    {"LongToShortInRange", [] { return MakeValue<SInt32>(typeSInt32, -32768); }, typeSInt16, noErr,
     BytesOf<SInt16>(-32768)},
    {"LongToShortOutOfRange", [] { return MakeValue<SInt32>(typeSInt32, 40000); }, typeSInt16,
     errAECoercionFail, ""},
    {"WholeDoubleToLong", [] { return MakeValue(typeIEEE64BitFloatingPoint, -3.0); }, typeSInt32,
     noErr, BytesOf<SInt32>(-3)},
    {"FractionToLong", [] { return MakeValue(typeIEEE64BitFloatingPoint, 3.5); }, typeSInt32,
     errAECoercionFail, ""},
    {"HugeDoubleToLong", [] { return MakeValue(typeIEEE64BitFloatingPoint, 3e9); }, typeSInt32,
     errAECoercionFail, ""},
    {"NaNToLong",
     [] { return MakeValue(typeIEEE64BitFloatingPoint, std::numeric_limits<double>::quiet_NaN()); },
     typeSInt32, errAECoercionFail, ""},
    {"LongToDouble", [] { return MakeValue<SInt32>(typeSInt32, 5); }, typeIEEE64BitFloatingPoint,
     noErr, BytesOf(5.0)},
    {"LongToText", [] { return MakeValue<SInt32>(typeSInt32, -42); }, typeChar, noErr, "-42"},
    {"DoubleToUnicode", [] { return MakeValue(typeIEEE64BitFloatingPoint, 2.5); }, typeUnicodeText,
     noErr, Units(u"2.5")},
    {"TextWithBlanksToLong", [] { return MakeText(typeChar, " 17 "); }, typeSInt32, noErr,
     BytesOf<SInt32>(17)},
    {"UnicodeToShort", [] { return MakeUnicode(u"+12"); }, typeSInt16, noErr, BytesOf<SInt16>(12)},
    {"DecimalTextToDouble", [] { return MakeText(typeUTF8Text, "1.5"); },
     typeIEEE64BitFloatingPoint, noErr, BytesOf(1.5)},
    {"DecimalTextToLong", [] { return MakeText(typeChar, "1.5"); }, typeSInt32, errAECoercionFail,
     ""},
    {"CommaDecimalToDouble", [] { return MakeText(typeChar, "1,5"); }, typeIEEE64BitFloatingPoint,
     errAECoercionFail, ""},
    {"WordsToLong", [] { return MakeText(typeChar, "twelve"); }, typeSInt32, errAECoercionFail, ""},
    {"InfinityTextToDouble", [] { return MakeText(typeChar, "inf"); }, typeIEEE64BitFloatingPoint,
     errAECoercionFail, ""},
    {"TextToUnicodeWithPair", [] { return MakeText(typeChar, "\xC3\xA9\xF0\x9F\x98\x80"); },
     typeUnicodeText, noErr, Units(u"\u00E9\U0001F600")},
    {"UnicodePairToUTF8", [] { return MakeUnicode(u"a\U0001F600"); }, typeUTF8Text, noErr,
     "a\xF0\x9F\x98\x80"},
    {"LoneSurrogateToText", [] { return MakeUnicode(std::u16string(1, u'\xD800')); }, typeChar,
     noErr, "\xEF\xBF\xBD"},
    {"OddUnicodeToText", [] { return MakeDesc(typeUnicodeText, "abc", 3); }, typeChar,
     errAECoercionFail, ""},
    {"BadUTF8ToUnicode", [] { return MakeText(typeChar, "\xC3("); }, typeUnicodeText,
     errAECoercionFail, ""},
    {"BooleanToEnum", [] { return MakeValue<UInt8>(typeBoolean, 1); }, typeEnumerated, noErr,
     BytesOf<DescType>(typeTrue)},
    {"FalseEnumToBoolean", [] { return MakeValue<DescType>(typeEnumerated, typeFalse); },
     typeBoolean, noErr, BytesOf<UInt8>(0)},
    {"TrueToBoolean", [] { return MakeDesc(typeTrue, nullptr, 0); }, typeBoolean, noErr,
     BytesOf<UInt8>(1)},
    {"OtherEnumToBoolean", [] { return MakeValue<DescType>(typeEnumerated, 'yes '); }, typeBoolean,
     errAECoercionFail, ""},
    {"FalseBooleanToTrue", [] { return MakeValue<UInt8>(typeBoolean, 0); }, typeTrue,
     errAECoercionFail, ""},
    {"EnumToType", [] { return MakeValue<DescType>(typeEnumerated, 'abcd'); }, typeType, noErr,
     BytesOf<DescType>('abcd')},
    {"TypeToEnum", [] { return MakeValue<DescType>(typeType, 'abcd'); }, typeEnumerated, noErr,
     BytesOf<DescType>('abcd')},
    {"OneItemListToItem", OneItemList, typeSInt32, noErr, BytesOf<SInt32>(12)},
    {"TwoItemListToItem", TwoItemList, typeSInt32, errAECoercionFail, ""},
    {"NullToText", [] { return OwnedDesc(); }, typeChar, errAECoercionFail, ""},
    {"BooleanToLong", [] { return MakeValue<UInt8>(typeBoolean, 1); }, typeSInt32,
     errAECoercionFail, ""},
    {"TextToFileURL", [] { return MakeText(typeChar, "file:///tmp"); }, typeFileURL,
     errAECoercionFail, ""},
    {"ShortFSRef", [] { return MakeText(typeFSRef, "/tmp"); }, typeFSS, errAECorruptData, ""},
};

class Coercion : public testing::TestWithParam<CoercionCase> {};

// Runs once for each row; the expected bytes are compared only when the row expects success.
TEST_P(Coercion, GivesTheTableResult) {
    const CoercionCase& c = GetParam();
    OwnedDesc from = c.make();
    OwnedDesc result;
    ASSERT_EQ(AECoerceDesc(from.get(), c.toType, result.get()), c.status);
    if (c.status == noErr) {
        // Code turns the types into four characters, so a mismatch prints readable text and not
        // two integers.
        EXPECT_EQ(Code(result.type()), Code(c.toType));
        EXPECT_EQ(result.Bytes(), c.bytes);
    } else {
        // A refused coercion must leave a null descriptor, so callers have nothing to dispose
        // after an error.
        EXPECT_EQ(result.type(), typeNull);
    }
}

// Row names become part of the test names, so a new row needs a unique name made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(BuiltIn, Coercion, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoercionShapes, ItemBecomesAOneItemListAndSpecifiersAreRecords) {
    OwnedDesc list;
    // The temporary descriptor lives until the end of the full expression, so the pointer from
    // get() stays valid for the whole call.
    ASSERT_EQ(AECoerceDesc(MakeValue<SInt32>(typeSInt32, 9).get(), typeAEList, list.get()), noErr);
    SInt32 count = 0;
    AECountItems(list.get(), &count);
    EXPECT_EQ(count, 1);

    OwnedDesc record;
    AECreateList(nullptr, 0, true, record.get());
    // The record just needs some content; this value is not read back.
    AEPutKeyPtr(record.get(), keyAEKeyForm, typeEnumerated, "name", 4);
    OwnedDesc spec;
    // Between a record and a specifier the type code changes while the content stays a keyed
    // record. That is why AECheckIsRecord still holds here, and why the way back to typeAERecord
    // works below.
    ASSERT_EQ(AECoerceDesc(record.get(), typeObjectSpecifier, spec.get()), noErr);
    EXPECT_TRUE(AECheckIsRecord(spec.get()));
    OwnedDesc back;
    ASSERT_EQ(AECoerceDesc(spec.get(), typeAERecord, back.get()), noErr);
    EXPECT_EQ(back.type(), typeAERecord);
    OwnedDesc text;
    // The rule that unwraps a one-item list does not reach records: this one has a single key and
    // is still refused as text.
    EXPECT_EQ(AECoerceDesc(spec.get(), typeChar, text.get()), errAECoercionFail);
}

// Gives each test its own folder holding one real file, since a reference is made from a path that
// exists.
class FileCoercion : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/merrow-ae-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and is read only after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mPath = (mFolder / "note.txt").string();
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // the reference to it is made.
        std::ofstream(mPath) << "x";
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(mPath.c_str()), &mRef, nullptr),
                  noErr);
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    // Reads the path straight out of the reference, so tests can compare it with mPath without
    // another File Manager call.
    static std::string PathOf(const OwnedDesc& ref) {
        FSRef read = ref.As<FSRef>();
        return read.path;
    }

    std::filesystem::path mFolder;
    std::string mPath;
    FSRef mRef{};
};

// Goes from reference to spec and back, then from alias to reference, comparing the path after
// every step.
TEST_F(FileCoercion, ReferencesSpecsAndAliasesNameTheSameFile) {
    OwnedDesc spec;
    ASSERT_EQ(AECoerceDesc(MakeValue(typeFSRef, mRef).get(), typeFSS, spec.get()), noErr);
    EXPECT_EQ(std::string(spec.As<FSSpec>().path), mPath);
    OwnedDesc ref;
    ASSERT_EQ(AECoerceDesc(spec.get(), typeFSRef, ref.get()), noErr);
    EXPECT_EQ(PathOf(ref), mPath);

    AliasHandle alias = nullptr;
    ASSERT_EQ(FSNewAlias(nullptr, &mRef, &alias), noErr);
    // The alias block is disposed right after this, so the descriptor must hold its own copy of
    // the bytes. The size comes from the handle because an alias record varies in length.
    OwnedDesc aliasDesc =
        MakeDesc(typeAlias, *alias,
                 static_cast<std::size_t>(GetHandleSize(reinterpret_cast<Handle>(alias))));
    DisposeHandle(reinterpret_cast<Handle>(alias));
    OwnedDesc resolved;
    ASSERT_EQ(AECoerceDesc(aliasDesc.get(), typeFSRef, resolved.get()), noErr);
    EXPECT_EQ(PathOf(resolved), mPath);
}

TEST_F(FileCoercion, RefusesMissingAndMalformedRecords) {
    // A well-formed absolute path with no file behind it: the record is sound, so the answer is
    // fnfErr and not corrupt data.
    FSSpec missing{};
    std::snprintf(missing.path, sizeof missing.path, "%s", (mFolder / "gone.txt").c_str());
    OwnedDesc ref;
    EXPECT_EQ(AECoerceDesc(MakeValue(typeFSS, missing).get(), typeFSRef, ref.get()), fnfErr);

    // Starts from a valid reference and spoils just the path, so the refusal can come only from
    // the path not being absolute.
    FSRef relative = mRef;
    std::snprintf(relative.path, sizeof relative.path, "note.txt");
    OwnedDesc spec;
    EXPECT_EQ(AECoerceDesc(MakeValue(typeFSRef, relative).get(), typeFSS, spec.get()),
              errAECorruptData);

    FSRef unterminated = mRef;
    // Fills the whole array and leaves no terminating zero, so the coercion has to limit its
    // search for the end to the size of the field.
    std::memset(unterminated.path, '/', sizeof unterminated.path);
    EXPECT_EQ(AECoerceDesc(MakeValue(typeFSRef, unterminated).get(), typeFSS, spec.get()),
              errAECorruptData);

    OwnedDesc fromAlias;
    // Alias bytes that cannot be resolved count as a missing file, unlike the malformed references
    // above.
    EXPECT_EQ(AECoerceDesc(MakeText(typeAlias, "not an alias").get(), typeFSRef, fromAlias.get()),
              fnfErr);
}

// ---- Installed handlers ----

OSErr CoerceLongToMarker(const AEDesc*, DescType toType, SRefCon refcon, AEDesc* result) {
    // The refcon given at installation comes back here. Returning its text makes the handler's
    // answer distinct from the decimal text of the built-in coercion.
    const auto* marker = static_cast<const char*>(refcon);
    return AECreateDesc(toType, marker, static_cast<Size>(std::strlen(marker)), result);
}

// The pointer form of a handler, which gets raw bytes and a size in place of a descriptor. It
// answers with the byte count, so "123456" gives 6, where the built-in coercion would parse the
// number 123456.
OSErr CoerceBytesToLength(DescType, const void*, Size dataSize, DescType toType, SRefCon,
                          AEDesc* result) {
    const SInt32 length = dataSize;
    return AECreateDesc(toType, &length, sizeof length, result);
}

TEST(CoercionHandlers, AnswerBeforeTheBuiltInCoercionsUntilRemoved) {
    // Must outlive the installed handler, which keeps only the pointer; the handler is removed
    // before this array goes out of scope.
    char marker[] = "handled";
    const AECoercionHandlerUPP descHandler = NewAECoerceDescUPP(CoerceLongToMarker);
    // The last two arguments say that the handler takes a descriptor and that it goes into the
    // application's table, not the system's.
    ASSERT_EQ(AEInstallCoercionHandler(typeSInt32, typeChar, descHandler, marker, true, false),
              noErr);
    OwnedDesc text;
    ASSERT_EQ(AECoerceDesc(MakeValue<SInt32>(typeSInt32, 5).get(), typeChar, text.get()), noErr);
    EXPECT_EQ(text.Bytes(), "handled");

    Boolean isDesc = false;
    SRefCon refcon = nullptr;
    EXPECT_EQ(AEGetCoercionHandler(typeSInt32, typeChar, nullptr, &refcon, &isDesc, false), noErr);
    EXPECT_TRUE(isDesc);
    EXPECT_EQ(refcon, marker);
    // The two tables are separate: the same pair of types is not found in the system one.
    EXPECT_EQ(AEGetCoercionHandler(typeSInt32, typeChar, nullptr, nullptr, nullptr, true),
              errAEHandlerNotFound);

    // Removal is part of the test and also protects later tests, since the handler tables last as
    // long as the process.
    ASSERT_EQ(AERemoveCoercionHandler(typeSInt32, typeChar, descHandler, false), noErr);
    OwnedDesc builtIn;
    ASSERT_EQ(AECoerceDesc(MakeValue<SInt32>(typeSInt32, 5).get(), typeChar, builtIn.get()), noErr);
    EXPECT_EQ(builtIn.Bytes(), "5");

    const AECoercionHandlerUPP ptrHandler = NewAECoercePtrUPP(CoerceBytesToLength);
    // Differs from the next installation only in claiming a descriptor handler, so paramErr comes
    // from the mismatch with the pointer-form UPP.
    EXPECT_EQ(AEInstallCoercionHandler(typeChar, typeSInt32, ptrHandler, nullptr, true, true),
              paramErr);
    // This one goes into the system table, which must also be asked before the built-in coercions.
    ASSERT_EQ(AEInstallCoercionHandler(typeChar, typeSInt32, ptrHandler, nullptr, false, true),
              noErr);
    OwnedDesc length;
    ASSERT_EQ(AECoerceDesc(MakeText(typeChar, "123456").get(), typeSInt32, length.get()), noErr);
    EXPECT_EQ(length.As<SInt32>(), 6);
    ASSERT_EQ(AERemoveCoercionHandler(typeChar, typeSInt32, ptrHandler, true), noErr);
}

} // namespace
