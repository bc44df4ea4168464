// A save dialog's reply as the file code reads it: the URL it names, and a
// safe save into the folder and name it chose, over real files.
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/FileURLCoercions.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/SaveFileSafely.h"
#include "Platform/String.h"
#include "Platform/URL.h"
#include "Support/CodeOf.h"
#include "Support/ScratchFolder.h"

#include <CoreFoundation/CFURL.h>
#include <CoreServices/NavigationReply.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using MacFramework::String;
using VantPlatform::FileSpecification;
using VantPlatform::FileType;
using VantPlatform::SaveFileSafely;

namespace {

// A reply naming the folder and the name, as a save dialog answers.
class Reply {
public:
    Reply(const std::filesystem::path& folder, const char* name, bool replacing = false)
        : mName(String::UTF8(name)) {
        mReply.validRecord = true;
        mReply.replacing = replacing;
        AECreateList(nullptr, 0, false, &mReply.selection);
        const FSRef ref = FileSpecification(folder).GetFSRef();
        AEPutPtr(&mReply.selection, 1, typeFSRef, &ref, sizeof ref);
        mReply.saveFileName = mName.Get();
    }
    ~Reply() { AEDisposeDesc(&mReply.selection); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    NavReplyRecord mReply;

private:
    String mName;
};

class NavigationReply : public ScratchFolder {
protected:
    // Saves "text" through the reply; the writer throws when told to.
    void Save(const NavReplyRecord& reply, bool writerThrows = false) {
        SaveFileSafely save(reply, FileType::MerrowDocument());
        VantPlatform::OpenFileHandle handle(save.GetNewFile(), fsRdWrPerm);
        handle.Write("text", 4);
        if (writerThrows) {
            throw std::runtime_error("writer failed");
        }
        save.SaveWasSuccessful();
    }
};

} // namespace

TEST_F(NavigationReply, NamesTheFileInTheChosenFolder) {
    const Reply reply(mFolder, "New Plan.mwd");
    CFURLRef url = nullptr;
    ASSERT_EQ(FURLCreateFromNavReply(nullptr, &reply.mReply, &url), noErr);
    const MacFramework::URL owned(url);
    EXPECT_EQ(owned.GetPath(), PathOf("New Plan.mwd"));

    // A name is one item's name: it cannot lead out of the folder.
    for (const char* name : {"../Escape.mwd", "sub/Plan.mwd", "..", ""}) {
        const Reply bad(mFolder, name);
        url = nullptr;
        EXPECT_EQ(FURLCreateFromNavReply(nullptr, &bad.mReply, &url), bdNamErr) << name;
        EXPECT_EQ(url, nullptr);
    }
    NavReplyRecord empty;
    empty.saveFileName = CFSTR("Plan.mwd");
    EXPECT_NE(FURLCreateFromNavReply(nullptr, &empty, &url), noErr);
    EXPECT_EQ(FURLCreateFromNavReply(nullptr, nullptr, &url), paramErr);
}

TEST_F(NavigationReply, SavesWhereTheDialogSaid) {
    Save(Reply(mFolder, "Plan.mwd").mReply);
    EXPECT_EQ(Listing(), "Plan.mwd");
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "text");

    // A new file whose writer fails leaves nothing behind.
    EXPECT_THROW(Save(Reply(mFolder, "Other.mwd").mReply, true), std::runtime_error);
    EXPECT_EQ(Listing(), "Plan.mwd");

    // Replacing, as the user agreed: the old file stays whole until the
    // writer succeeds.
    Write("Plan.mwd", "old");
    EXPECT_THROW(Save(Reply(mFolder, "Plan.mwd", true).mReply, true), std::runtime_error);
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "old");
    EXPECT_EQ(Listing(), "Plan.mwd");
    Save(Reply(mFolder, "Plan.mwd", true).mReply);
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "text");

    // A name taken although the user agreed to no replacement is not
    // replaced; nor is a reply without a choice, or a name that is a path.
    EXPECT_EQ(CodeOf([&] { Save(Reply(mFolder, "Plan.mwd").mReply); }), dupFNErr);
    Reply unanswered(mFolder, "Plan.mwd", true);
    unanswered.mReply.validRecord = false;
    EXPECT_EQ(CodeOf([&] { Save(unanswered.mReply); }), paramErr);
    EXPECT_EQ(CodeOf([&] { Save(Reply(mFolder, "../Plan.mwd").mReply); }), bdNamErr);
    EXPECT_EQ(Listing(), "Plan.mwd");
    EXPECT_EQ(Read(PathOf("Plan.mwd")), "text");
}
