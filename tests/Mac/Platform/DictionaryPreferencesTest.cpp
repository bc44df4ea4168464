// Typed reads and writes of dictionaries and of preferences, and bundles
// found by folder and identifier.
#include "Platform/Bundle.h"
#include "Platform/CFArray.h"
#include "Platform/Dictionary.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/Number.h"
#include "Platform/Preferences.h"
#include "Platform/String.h"
#include "Support/ScratchFolder.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <gtest/gtest.h>

using MacFramework::Dictionary;
using MacFramework::MutableDictionary;
using MacFramework::String;

// Stores values under string keys and reads them back by the type of the variable passed in, first
// from dictionaries, then from preferences, and last finds bundles by folder and identifier. A
// read returns whether it succeeded, and the tests give the variable a known value beforehand to
// see whether a failed read touched it. Dictionaries are filled through the mutable class and read
// through the constant one. The preference tests need the fixture, which directs the configuration
// folders into a scratch folder.
TEST(Dictionary, TypedReads) {
    MutableDictionary values;
    values.Set("two", std::int32_t{2});
    values.Set("text", String::UTF8("hi"));
    // A null string is stored as a null entry: the key is present, but reads as a number or a
    // string fail.
    values.SetStringOrNull("empty", String());
    values.Set("big", std::int32_t{70000});
    const Dictionary dictionary(values);

    bool flag = false;
    // A number reads as a flag, with 2 counting as true.
    EXPECT_TRUE(dictionary.Get("two", flag) && flag);
    flag = true;
    EXPECT_FALSE(dictionary.Get("text", flag));
    EXPECT_TRUE(flag); // untouched
    std::int32_t number = -1;
    EXPECT_FALSE(dictionary.Get("empty", number));
    EXPECT_FALSE(dictionary.Get("absent", number));
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(dictionary.ContainsKey(CFSTR("empty"))); // null, yet present
    String text;
    EXPECT_FALSE(dictionary.Get("empty", text));
    EXPECT_TRUE(dictionary.Get("text", text));
    EXPECT_EQ(text, String::UTF8("hi"));
    std::int16_t little = 0;
    // 70000 does not fit 16 bits and wraps to 70000 - 65536 = 4464. The dictionary reports success
    // here, where preferences report failure for the same value.
    EXPECT_TRUE(dictionary.Get("big", little)); // out of range: converted all the same
}

TEST(Dictionary, ArraysRelationsAndCopies) {
    MutableDictionary values;
    const Vantrell::CFArray one(CFSTR("id-1"));
    const Vantrell::CFArray none;
    values.SetArrayIfNotEmpty("list", one);
    values.SetArrayIfNotEmpty("list", none);
    values.SetRelation("relation", CFSTR("id-2"));
    // The first cast uses the wrapper's conversion to its array reference, the second selects the
    // overload of Set for any Core Foundation object.
    values.Set("emptyRelation", static_cast<CFTypeRef>(static_cast<CFArrayRef>(none)));

    MutableDictionary copy(values);
    // Changes the copy after it was made. The reads from source below show that values kept its
    // own list.
    copy.SetArrayOrNull("list", none);

    const Dictionary source(values);
    Vantrell::CFArray list;
    EXPECT_TRUE(source.Get("list", list)); // the empty array did not replace it
    EXPECT_EQ(CFArrayGetCount(list), 1);
    String id;
    EXPECT_TRUE(source.GetRelation("relation", id));
    EXPECT_EQ(id, String::UTF8("id-2"));
    // A relation whose array has no elements gives no identifier.
    EXPECT_FALSE(source.GetRelation("emptyRelation", id));
    // Passes either when the plain array is refused as a relation or when its single element is
    // given as the identifier.
    EXPECT_FALSE(source.GetRelation("list", id) && id != String::UTF8("id-1"));

    const Dictionary changed(copy);
    EXPECT_FALSE(changed.Get("list", list) && CFArrayGetCount(list) == 1);
    // Setting an empty array with the "OrNull" form keeps the key, unlike removing the entry.
    EXPECT_TRUE(changed.ContainsKey(CFSTR("list")));
    // Copying a constant dictionary shares the same underlying object, while the mutable copy
    // above can change on its own.
    const Dictionary shared = source;
    EXPECT_EQ(static_cast<CFDictionaryRef>(shared), static_cast<CFDictionaryRef>(source));
}

// Points the user's and the system's configuration folders at paths in the scratch folder, so the
// tests neither read nor change the preferences of whoever runs them. The base class is set up
// first because PathOf depends on its folder.
class PreferencesTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mConfig.emplace("XDG_CONFIG_HOME", PathOf("config").c_str());
        mDirs.emplace("XDG_CONFIG_DIRS", PathOf("none").c_str());
    }
    // Optional because the values are known only once SetUp has made the folder. As members they
    // are destroyed before the base class part of the fixture.
    std::optional<ScopedEnvironment> mConfig;
    std::optional<ScopedEnvironment> mDirs;
};

TEST_F(PreferencesTest, TypedReadsAndWrites) {
    MacFramework::Preferences prefs(CFSTR("test.prefs"));
    prefs.Set("two", std::int32_t{2});
    prefs.Set("text", "caf");
    prefs.Set("big", std::int32_t{70000});
    prefs.Set("flag", false);
    ASSERT_TRUE(prefs.Synchronize());

    bool flag = false;
    EXPECT_TRUE(prefs.Get("two", flag) && flag);
    flag = true;
    EXPECT_FALSE(prefs.Get("text", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(prefs.Get("flag", flag) && !flag);
    std::int16_t little = 0;
    EXPECT_FALSE(prefs.Get("big", little)); // stored, converted, and reported
    // The variable is filled although the read returned false, so a caller that ignores the result
    // works with 4464.
    EXPECT_EQ(little, static_cast<std::int16_t>(70000));
    std::string ascii;
    EXPECT_TRUE(prefs.Get("text", ascii));
    EXPECT_EQ(ascii, "caf");
    std::int32_t number = -1;
    EXPECT_FALSE(prefs.Get("absent", number));
    EXPECT_EQ(number, -1);
}

TEST_F(PreferencesTest, AValueThatCannotBeWrittenForAnyUserStaysReadable) {
    MacFramework::Preferences prefs(CFSTR("test.anyuser"));
    // Written for any user on this host, yet the plain read below, which names neither user nor
    // host, must find it.
    prefs.Set("site", std::int32_t{4}, kCFPreferencesAnyUser, kCFPreferencesCurrentHost);
    std::int32_t number = 0;
    EXPECT_TRUE(prefs.Get("site", number));
    EXPECT_EQ(number, 4);
}

TEST_F(PreferencesTest, Bundles) {
    MacFramework::Bundle main;
    // A program other than the application's and the reminder monitor's has
    // an identifier of its own, from its file name.
    EXPECT_EQ(String::Retain(CFBundleGetIdentifier(main)),
              String::UTF8("com.vantrell.MacPlatformTests"));
    EXPECT_EQ(main.GetVersionString(), String::UTF8("4.0.0"));
    // The same version packed into four bytes: major 04, then 00 for the two smaller parts, 80 for
    // a final release, and 00.
    EXPECT_EQ(main.GetVersionNumber(), 0x04008000u);
    try {
        MacFramework::Bundle missing(CFSTR("com.vantrell.nothing"));
        // Reached only if the constructor did not throw for an identifier that no bundle has.
        ADD_FAILURE();
    } catch (const ErrorCodeException& error) {
        EXPECT_EQ(error.GetErrorCode(), -43);
    }

    std::filesystem::create_directories(PathOf("Helper"));
    // The property list has to be there before the bundle is made from the folder. It names an
    // identifier but no version.
    Write("Helper/Info.plist", "<plist><dict><key>CFBundleIdentifier</key>"
                               "<string>test.helper</string></dict></plist>");
    // Kept in a variable because the call below takes a pointer to its bytes and their number. The
    // last argument says that the path is a folder.
    const std::string folder = PathOf("Helper").string();
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(folder.data()), static_cast<CFIndex>(folder.size()),
        true);
    MacFramework::Bundle helper(url);
    // The Create call gave this function ownership of the URL. The bundle is used after the
    // release, so it must not depend on this reference.
    CFRelease(url);
    // Without a version in the property list the string is null and the number is 0, and neither
    // read throws.
    EXPECT_EQ(helper.GetVersionString(), String());
    EXPECT_EQ(helper.GetVersionNumber(), 0u);
    // Core Foundation finds bundles by identifier among those already created, so helper must
    // still be alive here. Both wrappers then refer to the same bundle object.
    MacFramework::Bundle byIdentifier(CFSTR("test.helper"));
    EXPECT_EQ(static_cast<CFBundleRef>(byIdentifier), static_cast<CFBundleRef>(helper));
}
