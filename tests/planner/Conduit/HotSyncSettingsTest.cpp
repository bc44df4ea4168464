// The conduit settings file read and written for real in a scratch HotSync
// user folder: every format version, damaged files, the sync types' mapping,
// the desktop file's alias, and a change made by another program while a
// HotSync runs; and the HotSync users over the stand-in user library.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/User.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Platform/URL.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Writes the low bytes of the value, highest first: 0x600 in 4 bytes gives 00 00 06 00, and 0xFFFD
// in 2 gives FF FD. The size must not exceed 4, because shifting a 32-bit value by 32 or more is
// undefined.
std::string BigEndian(std::uint32_t value, int size) {
    std::string bytes;
    for (int i = size - 1; i >= 0; --i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// Fields 1 to 6 with an empty alias.
std::string Head(std::uint16_t current, std::uint16_t preferred, std::int16_t version) {
    // Makes 16 bytes: four fields of 2 and two of 4. The alias length is the last field, at offset
    // 12, which is where a test below cuts to put in another length.
    return BigEndian(current, 2) + BigEndian(preferred, 2) +
           BigEndian(static_cast<std::uint16_t>(version), 2) + BigEndian(0, 2) + BigEndian(0, 4) +
           BigEndian(0, 4);
}

// Holds one user folder in the two forms the settings can be reached by: a preference, as the
// application uses it, and the properties a conduit is built from. Both name the same folder, so
// both lead to the same settings file.
class Settings : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mUser = PathOf("user");
        fs::create_directories(mUser);
        std::strncpy(mPreference.m_UserDirFSSpec.path, mUser.c_str(),
                     sizeof mPreference.m_UserDirFSSpec.path - 1);
        std::strncpy(mProperties.m_UserDirFSSpec.path, mUser.c_str(),
                     sizeof mProperties.m_UserDirFSSpec.path - 1);
    }

    fs::path SettingsFile() const { return mUser / "Conduit Settings" / "Merrow Conduit Settings"; }
    // Replaces the whole file. The stream is a temporary that closes at the end of the statement,
    // so the bytes are written out before a test goes on to read them.
    void WriteSettings(const std::string& bytes) {
        fs::create_directories(SettingsFile().parent_path());
        std::ofstream(SettingsFile(), std::ios::binary) << bytes;
    }
    // An alias to a new file of the user folder.
    VantPlatform::FileSystemAlias AliasTo(const std::string& name) {
        // The file has to exist first, since an FSRef can only refer to an existing one.
        std::ofstream(mUser / name) << "data";
        return VantPlatform::FileSystemAlias(
            VantPlatform::FileSpecification(mUser / name).GetFSRef());
    }
    // Gives only the file name, as the scratch folder's path differs between runs. Resolving
    // without user interface keeps a lost file from stopping the test with a dialog.
    static std::string Resolved(const VantPlatform::FileSystemAlias& alias) {
        if (!alias.HasAlias()) {
            return "none";
        }
        return VantPlatform::FileSpecification(alias.GetAlias(),
                                               VantPlatform::FileSpecification::kNoUserInterface)
            .AsPath()
            .filename()
            .string();
    }

    fs::path mUser;
    CSyncPreference mPreference{};
    CSyncProperties mProperties{};
};

} // namespace

TEST_F(Settings, LoadsEveryVersionAndKeepsWhatWasReadBeforeADamagedField) {
    // A default encoding's value, expected wherever the file doesn't supply a complete encoding
    // field.
    const std::uint32_t roman = Vantrell::TextEncoding().GetValue();
    struct Case {
        const char* mName;
        std::optional<std::string> mFile;
        eSyncTypes mCurrent;
        eSyncTypes mDefault;
        std::uint16_t mChoice;
        std::uint32_t mEncoding;
        bool mKeep;
        std::int16_t mCount;
    };
    // The stored types 0 and 1 read as synchronize, 2 as handheld overwrites desktop, 3 as desktop
    // overwrites handheld, and 5, 6 and 7 as do nothing. Version 0 ends with the head, version 1
    // adds the choice and the encoding, version 2 the snapshot flag and count. A field that is
    // absent or cut short keeps its default, so the file cut inside the encoding still yields
    // choice 2. The count 0xFFFD is -3 as a signed number and falls back to 10.
    const Case cases[] = {
        {"no file", std::nullopt, eSynchronize, eSynchronize, 0, roman, true, 10},
        {"version 0 with types 1 and 5", Head(1, 5, 0), eSynchronize, eDoNothing, 0, roman, true,
         10},
        // Fields 9 and 10 are present but belong to version 2.
        {"version 1",
         Head(3, 2, 1) + BigEndian(2, 2) + BigEndian(0x600, 4) + BigEndian(0, 1) + BigEndian(4, 2),
         eDesktopOverwritesHandheld, eHandheldOverwritesDesktop, 2, 0x600, true, 10},
        {"version 2",
         Head(6, 7, 2) + BigEndian(1, 2) + BigEndian(0x500, 4) + BigEndian(0, 1) + BigEndian(4, 2),
         eDoNothing, eDoNothing, 1, 0x500, false, 4},
        {"a negative count",
         Head(0, 0, 2) + BigEndian(0, 2) + BigEndian(0, 4) + BigEndian(1, 1) + BigEndian(0xFFFD, 2),
         eSynchronize, eSynchronize, 0, 0, true, 10},
        {"cut inside the encoding", Head(2, 3, 2) + BigEndian(2, 2) + BigEndian(0x06, 2),
         eHandheldOverwritesDesktop, eDesktopOverwritesHandheld, 2, roman, true, 10},
        {"an alias longer than the file",
         Head(3, 3, 2).substr(0, 12) + BigEndian(100, 4) + std::string(10, 'x'),
         eDesktopOverwritesHandheld, eDesktopOverwritesHandheld, 0, roman, true, 10},
        {"cut inside the first field", std::string(1, '\0'), eSynchronize, eSynchronize, 0, roman,
         true, 10},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        // Clears the settings of the case before, so that a case without a file finds none
        // wherever it stands in the table.
        fs::remove_all(mUser / "Conduit Settings");
        if (each.mFile) {
            WriteSettings(*each.mFile);
        }
        const MWHotSyncSettings settings(mPreference);
        EXPECT_EQ(settings.GetCurrentSyncType(), each.mCurrent);
        EXPECT_EQ(settings.GetDefaultSyncType(), each.mDefault);
        // Holds for the overlong alias too: it claims 100 bytes where only 10 follow, and the
        // types read ahead of it are still kept.
        EXPECT_FALSE(settings.mDesktopFile.HasAlias());
        EXPECT_EQ(settings.mEncodingChoice, each.mChoice);
        EXPECT_EQ(settings.mStoredEncoding.GetValue(), each.mEncoding);
        EXPECT_EQ(settings.mKeepSnapshots, each.mKeep);
        EXPECT_EQ(settings.mSnapshotCount, each.mCount);
    }
}

TEST_F(Settings, SavesVersionTwoWithTheTypesAsTheyReadAndAnEmptyAliasAsLengthZero) {
    WriteSettings(Head(1, 5, 0));
    {
        MWHotSyncSettings settings(mPreference);
        settings.Save();
    }
    const std::uint32_t roman = Vantrell::TextEncoding().GetValue();
    // The old types 1 and 5 come back as 0 and 6, the values written for synchronize and do
    // nothing. The file is now 25 bytes: the head's 16, then 2 + 4 + 1 + 2 for the fields that
    // version 0 lacked, filled with their defaults.
    EXPECT_EQ(Read(SettingsFile()), Head(0, 6, 2) + BigEndian(0, 2) + BigEndian(roman, 4) +
                                        BigEndian(1, 1) + BigEndian(10, 2));
    // Nothing but the file is left in the folder.
    EXPECT_EQ(Listing(SettingsFile().parent_path()), "Merrow Conduit Settings");

    MWHotSyncSettings settings(mPreference);
    EXPECT_FALSE(settings.mDesktopFile.HasAlias());
    settings.mDesktopFile = AliasTo("Plan.mwd");
    // The test never sets mEncodingChoice, so the kStoredEncoding found on rereading has to come
    // from this call.
    settings.SetEncoding(Vantrell::TextEncoding::Macintosh(0x0A01));
    settings.Save();

    const MWHotSyncSettings reread(mPreference);
    EXPECT_EQ(Resolved(reread.mDesktopFile), "Plan.mwd");
    EXPECT_EQ(reread.mEncodingChoice, MWHotSyncSettings::kStoredEncoding);
    EXPECT_EQ(reread.mStoredEncoding.GetValue(), 0x0A01u);
}

TEST_F(Settings, TheConduitWritesOnlyItsOwnChangesOverThoseMadeDuringTheHotSync) {
    WriteSettings(Head(3, 0, 2) + BigEndian(0, 2) + BigEndian(0, 4) + BigEndian(1, 1) +
                  BigEndian(10, 2));
    // Built on the properties, while the application's settings below use the preference; the two
    // meet in the same file.
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    {
        // Save is never called on this object. Its changes are written when it is destroyed at the
        // end of the block, after the application has already saved.
        MWHotSyncSettings during(conduit);
        ASSERT_EQ(during.GetCurrentSyncType(), eDesktopOverwritesHandheld);
        {
            // The user changes the default action and the snapshots in the
            // application meanwhile.
            MWHotSyncSettings application(mPreference);
            application.mDefaultAction = MWHotSyncSettings::kHandheldOverwritesDesktop;
            application.mKeepSnapshots = false;
            application.mSnapshotCount = 3;
            application.Save();
        }
        // The HotSync ends: the one-shot action returns to the default the
        // conduit read, and a new default file is named.
        during.SetCurrentSyncType(during.GetDefaultSyncType());
        during.mDesktopFile = AliasTo("Merrow data.mwd");
    }
    // Had the conduit written everything it held, the default would be back at synchronize and the
    // snapshots at true and 10. The application's three changes must survive next to the conduit's
    // current type and file.
    const MWHotSyncSettings after(mPreference);
    EXPECT_EQ(after.GetCurrentSyncType(), eSynchronize);
    EXPECT_EQ(after.GetDefaultSyncType(), eHandheldOverwritesDesktop);
    EXPECT_FALSE(after.mKeepSnapshots);
    EXPECT_EQ(after.mSnapshotCount, 3);
    EXPECT_EQ(Resolved(after.mDesktopFile), "Merrow data.mwd");
}

TEST_F(Settings, AFailedHotSyncKeepsTheActionTheUserChoseMeanwhile) {
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    {
        // Locals are destroyed in reverse order, so this object goes last, after the application
        // has saved. It changed nothing, so it must not put back the synchronize it started with.
        MWHotSyncSettings during(conduit);
        MWHotSyncSettings application(mPreference);
        application.SetCurrentSyncType(eDesktopOverwritesHandheld);
        application.Save();
    }
    EXPECT_EQ(MWHotSyncSettings(mPreference).GetCurrentSyncType(), eDesktopOverwritesHandheld);
}

namespace {

// Sets up a HotSync root with two users in a tab-separated file of ID, name and folder. The order
// of the lines gives the index: 0 is Ann, 1 is Bob.
class Users : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // The stand-in user library is the one the handheld tests load.
        HandheldHooks::Get();
        fs::create_directories(PathOf("root/bob"));
        Write("root/Users", "1001\tAnn\tann\n2002\tBob\tbob\n");
        mRoot.emplace("MERROW_HOTSYNC_ROOT", PathOf("root").c_str());
    }
    void TearDown() override {
        // Ends the override before the scratch folder is removed, so the variable doesn't go on
        // naming a deleted root.
        mRoot.reset();
        ScratchFolder::TearDown();
    }

    // Optional because the root's path is known only once the scratch folder has been set up.
    std::optional<ScopedEnvironment> mRoot;
};

// Turns a thrown error into its code so that it can be compared, with 0 standing for no exception.
// Exceptions of other types pass through and fail the test.
std::int32_t CodeOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ErrorCodeException& error) {
        EXPECT_EQ(error.GetErrorType(), ErrorCodeException::kUnknown);
        return error.GetErrorCode();
    }
    return 0;
}

} // namespace

TEST_F(Users, FindsUsersByNameAndIndexAndThrowsTheLibrarysCode) {
    const Vantrell::Palm::User bob(MacFramework::String::UTF8("Bob"));
    EXPECT_EQ(bob.GetID(), 2002u);
    EXPECT_EQ(bob.Name().to_utf8(), "Bob");
    EXPECT_EQ(bob.Directory().GetPath(), PathOf("root/bob"));
    // The explicit 16-bit type selects the constructor that takes an index. Indexes start at 0, so
    // with two users the index 2 used below is the first one out of range.
    EXPECT_EQ(Vantrell::Palm::User(std::uint16_t{0}).GetID(), 1001u);
    EXPECT_EQ(Vantrell::Palm::User::Count(), 2);

    // fnfErr for an unknown name, paramErr past the last user.
    EXPECT_EQ(CodeOf([] { Vantrell::Palm::User(MacFramework::String::UTF8("Nobody")); }), -43);
    EXPECT_EQ(CodeOf([] { Vantrell::Palm::User(std::uint16_t{2}); }), -50);

    // A damaged users file fails every call, but a default user makes none.
    Write("root/Users", "not a users file\n");
    // Checks two things: the 0 outside shows that nothing was thrown, the one inside that a
    // default user has the ID 0.
    EXPECT_EQ(CodeOf([] { EXPECT_EQ(Vantrell::Palm::User().GetID(), 0u); }), 0);
    EXPECT_EQ(CodeOf([] { Vantrell::Palm::User::Count(); }), -1330);
}

TEST_F(Users, SettingsOfAUserAreReadFromItsFolder) {
    // The folder matches the third column of Bob's line, so the settings are found only if the
    // user's directory is resolved through the users file.
    fs::create_directories(PathOf("root/bob/Conduit Settings"));
    Write("root/bob/Conduit Settings/Merrow Conduit Settings", Head(2, 0, 0));
    const MWHotSyncSettings settings{Vantrell::Palm::User(MacFramework::String::UTF8("Bob"))};
    EXPECT_EQ(settings.GetCurrentSyncType(), eHandheldOverwritesDesktop);
    // Settings opened from a user are not written back when destroyed, unlike those a conduit
    // opens.
    EXPECT_FALSE(settings.mSaveOnDestruction);
}
