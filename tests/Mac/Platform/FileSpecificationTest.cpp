// File specifications over real files: names, paths, folders, creation with
// generated names, refused names, renaming, deletion and special folders.
#include "Platform/FileSpecification.h"

#include "Platform/FileNameGenerator.h"
#include "Platform/FileType.h"
#include "Platform/URL.h"
#include "Support/CodeOf.h"
#include "Support/ScratchFolder.h"

#include <CoreServices/Folders.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>

using MacFramework::String;
using VantPlatform::FileNameGenerator;
using VantPlatform::FileSpecification;
using VantPlatform::FileType;

namespace {

class FileSpecifications : public ScratchFolder {
protected:
    // Returns a new object on each call because Child, the Create functions and Parent move the
    // specification they are called on to another item.
    FileSpecification Folder() const { return FileSpecification(mFolder); }
};

} // namespace

TEST_F(FileSpecifications, NamesPathsAndNavigation) {
    Write("Plan.mwd", "x");
    FileSpecification file(PathOf("Plan.mwd"));
    EXPECT_TRUE(file.IsFile());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_EQ(file.GetName(), String::UTF8("Plan.mwd"));
    EXPECT_EQ(file.GetDisplayName(), String::UTF8("Plan.mwd"));
    EXPECT_EQ(file.GetAnsiPath(), PathOf("Plan.mwd").string());
    EXPECT_EQ(file.AsPath(), PathOf("Plan.mwd"));
    EXPECT_EQ(file.GetMacFileType(), 0u); // no Finder types on this system

    FileSpecification folder(file);
    // Parent changes the object in place, so it is called on a copy and file goes on naming the
    // document.
    folder.Parent();
    EXPECT_TRUE(folder.IsDirectory());
    EXPECT_FALSE(folder.IsFile());
    EXPECT_FALSE(folder.IsRoot());
    EXPECT_EQ(folder, Folder());
    folder.Child(String::UTF8("Plan.mwd"));
    EXPECT_EQ(folder, file);
    // folder was moved down to the document by the previous Child call, so this asks a file for a
    // child.
    EXPECT_EQ(CodeOf([&] { folder.Child(String::UTF8("x")); }), -120); // a file has no children
    EXPECT_TRUE(FileSpecification::SystemDisk().IsRoot());

    // The POSIX path style and a file URL name the same item.
    EXPECT_EQ(FileSpecification(String::UTF8(PathOf("Plan.mwd").c_str()), 0), file);
    EXPECT_EQ(FileSpecification(MacFramework::URL(file)), file);
    // A path to a missing item is refused on construction, not at first use.
    EXPECT_EQ(CodeOf([&] { FileSpecification(PathOf("missing")); }), -30770);

    // A reference made before a rename in the folder still names the file.
    std::filesystem::rename(PathOf("Plan.mwd"), PathOf("Renamed.mwd"));
    EXPECT_TRUE(file.IsFile());
    EXPECT_EQ(file.GetName(), String::UTF8("Renamed.mwd"));
    std::filesystem::remove(PathOf("Renamed.mwd"));
    // Once the item is gone both questions answer false; neither throws.
    EXPECT_FALSE(file.IsFile());
    EXPECT_FALSE(file.IsDirectory());
}

TEST_F(FileSpecifications, PathsLongerThanTheFirstBuffer) {
    std::filesystem::path deep = mFolder;
    for (int i = 0; i < 6; ++i) {
        // Each name has 200 characters, within the usual limit of 255 for one name, and six of
        // them with their slashes add 6 * 201 = 1206 to the path.
        deep /= std::string(200, static_cast<char>('a' + i));
    }
    std::filesystem::create_directories(deep);
    const std::filesystem::path file = deep / "Plan.mwd";
    std::ofstream(file) << "x";
    // Guards the premise: with a shorter path the checks below would pass without reaching past
    // 1024 bytes.
    ASSERT_GT(file.string().size(), 1024u);
    FileSpecification spec(file);
    EXPECT_EQ(spec.GetAnsiPath(), file.string());
    EXPECT_EQ(spec.GetPosixPath(), String::UTF8(file.c_str()));
}

TEST_F(FileSpecifications, GeneratedNames) {
    FileNameGenerator generator(String::UTF8("Plan.mwd"), FileType::MerrowDocument());
    EXPECT_EQ(generator.GetProposedFileName(), String::UTF8("Plan-1.mwd"));
    // Changing the name raises the number; shortening it, below, drops the last character of the
    // stem and keeps number and extension, so "Plan-2.mwd" becomes "Pla-2.mwd".
    generator.ChangeFileName();
    EXPECT_EQ(generator.GetProposedFileName(), String::UTF8("Plan-2.mwd"));
    generator.ShortenFileName();
    EXPECT_EQ(generator.GetProposedFileName(), String::UTF8("Pla-2.mwd"));
    // A character outside the BMP goes whole.
    FileNameGenerator emoji(String::UTF8("a\xF0\x9F\x98\x80"), FileType::MerrowDocument());
    // The emoji is four bytes in UTF-8 and a surrogate pair in UTF-16. Removing a single unit
    // would leave half a character, so one call must take it all and leave "a". The extension
    // comes from the file type, as the name has none.
    emoji.ShortenFileName();
    EXPECT_EQ(emoji.GetProposedFileName(), String::UTF8("a-1.mwd"));

    // Taken names move the number on; a name too long for the file system
    // is shortened until it fits.
    Write("Plan-1.mwd", "stale");
    FileSpecification created = Folder();
    FileNameGenerator plan(String::UTF8("Plan.mwd"), FileType::MerrowDocument());
    // Plan-1.mwd is taken, so the generator moves on to number 2, and created changes from the
    // folder to the new file.
    created.CreateFile(plan);
    EXPECT_EQ(created.GetName(), String::UTF8("Plan-2.mwd"));

    FileSpecification longName = Folder();
    FileNameGenerator tooLong(String::UTF8(std::string(255, 'n').c_str()),
                              FileType::MerrowDocument());
    longName.CreateFile(tooLong);
    // The suffix "-1.mwd" takes 6 characters, so 249 of the 255 are left for the stem. The number
    // stays at 1, since a name that is too long is shortened and not renumbered.
    EXPECT_EQ(longName.GetName().to_utf8(), std::string(249, 'n') + "-1.mwd");
}

TEST_F(FileSpecifications, NamesMustNameOneItem) {
    // Gives Rename below an existing file to work on.
    Write("a", "");
    // The last name is built with an explicit length of 3, because a plain C string would end at
    // the nul and become "a", which is an acceptable name. The one with a slash would lead out of
    // the folder.
    const struct {
        const char* label;
        String name;
    } rows[] = {
        {"empty", String()},
        {"dot", String::UTF8(".")},
        {"dot dot", String::UTF8("..")},
        {"slash", String::UTF8("../escape")},
        {"nul", String(std::string("a\0b", 3), kCFStringEncodingUTF8)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        FileSpecification folder = Folder();
        EXPECT_EQ(CodeOf([&] { folder.Child(row.name); }), -37);
        EXPECT_EQ(CodeOf([&] { folder.CreateFile(row.name, 0, 0); }), -37);
        EXPECT_EQ(CodeOf([&] { folder.CreateFolder(row.name); }), -37);
        FileSpecification file(PathOf("a"));
        EXPECT_EQ(CodeOf([&] { file.Rename(row.name); }), -37);
        // The three refused calls must leave the object on the folder, so that a caller can try
        // again with another name.
        EXPECT_EQ(folder, Folder()); // unchanged by the failure
    }
    // Nothing was created or renamed by any refused call.
    EXPECT_EQ(Listing(), "a");
    FileSpecification folder = Folder();
    // 256 characters are one more than a name may have. This gives a code of its own, different
    // from the -37 for malformed names.
    EXPECT_EQ(CodeOf([&] { folder.CreateFile(String::UTF8(std::string(256, 'x').c_str()), 0, 0); }),
              -1410);
}

TEST_F(FileSpecifications, CreatingRenamingAndDeleting) {
    FileSpecification folder = Folder();
    folder.CreateFolder(String::UTF8("Sub"));
    EXPECT_TRUE(folder.IsDirectory());
    Write("Sub/inside", "kept");
    FileSpecification again = Folder();
    again.CreateFolder(String::UTF8("Sub")); // reused, contents and all
    EXPECT_EQ(again, folder);
    EXPECT_EQ(Read(PathOf("Sub/inside")), "kept");
    Write("File", "");
    FileSpecification onFile = Folder();
    // A folder is reused when it already exists, but a file of that name is an error and is not
    // replaced.
    EXPECT_EQ(CodeOf([&] { onFile.CreateFolder(String::UTF8("File")); }), -1407);

    FileSpecification file = Folder();
    file.CreateFile(String::UTF8("New"), 'Dara', 'Dara');
    EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("New")));
    FileSpecification duplicate = Folder();
    EXPECT_EQ(CodeOf([&] { duplicate.CreateFile(String::UTF8("New"), 0, 0); }), -48);
    EXPECT_EQ(CodeOf([&] { file.Rename(String::UTF8("File")); }), -48); // never overwrites
    EXPECT_EQ(Read(PathOf("File")), "");
    file.Rename(String::UTF8("Newer"));
    EXPECT_EQ(file.GetName(), String::UTF8("Newer"));
    file.Delete();
    EXPECT_FALSE(std::filesystem::exists(PathOf("Newer")));
    // The object outlives its file, so a second deletion reports a missing item.
    EXPECT_EQ(CodeOf([&] { file.Delete(); }), -43);

    // Deleting a symbolic link removes the link, never its target.
    Write("target", "precious");
    std::filesystem::create_symlink(PathOf("target"), PathOf("link"));
    FileSpecification link = Folder();
    // Stepping to the link with Child must keep the link itself and not resolve it; otherwise the
    // deletion below would hit the target.
    link.Child(String::UTF8("link"));
    link.Delete();
    EXPECT_FALSE(std::filesystem::is_symlink(PathOf("link")));
    EXPECT_EQ(Read(PathOf("target")), "precious");

    // Temporary files never run out of names.
    FileSpecification first(PathOf("target"));
    FileSpecification second(PathOf("target"));
    first.CreateTemporaryFile();
    second.CreateTemporaryFile();
    // Both began at the same file and still have to end up with different temporary files.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.IsFile());
    // rfind with position 0 finds the text only at the very start, so a result of 0 means the name
    // begins with it.
    EXPECT_EQ(first.GetName().to_utf8().rfind("VantTemp", 0), 0u);
    // first was moved to its temporary file, so this removes that file and not target.
    first.Delete();
    second.Delete();
}

TEST_F(FileSpecifications, ExchangeAndPermissions) {
    Write("one", "1");
    Write("two", "22");
    FileSpecification one(PathOf("one"));
    FileSpecification two(PathOf("two"));
    // The contents have different lengths, so a swap that kept the old sizes would show.
    one.ExchangeWith(two);
    EXPECT_EQ(Read(PathOf("one")), "22");
    EXPECT_EQ(Read(PathOf("two")), "1");
    EXPECT_EQ(one.GetName(), String::UTF8("one")); // each keeps its name

    // Starts from mode 0400. Granting must add bits to those present: 0400 with 0200 and 0040
    // makes 0640, while replacing them would lose the owner's read right.
    std::filesystem::permissions(PathOf("one"), std::filesystem::perms::owner_read);
    one.GrantUnixPermissions(S_IWUSR | S_IRGRP);
    EXPECT_EQ(std::filesystem::status(PathOf("one")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST_F(FileSpecifications, SpecialFoldersAndBundleResources) {
    // These variables point the folder lookups into the scratch folder, so the test neither
    // depends on the real account nor writes to it.
    ScopedEnvironment data("XDG_DATA_HOME", PathOf("data").c_str());
    ScopedEnvironment config("XDG_CONFIG_HOME", PathOf("config").c_str());
    ScopedEnvironment tmp("TMPDIR", mFolder.c_str());
    ScopedEnvironment home("HOME", mFolder.c_str());

    // The folders the program writes into are made when missing, private to
    // the user, as a new account has none of them; the preferences folder
    // is made by the preferences' writers.
    EXPECT_EQ(CodeOf([] { FileSpecification::UserPreferencesFolder(); }), -43);
    std::filesystem::create_directories(PathOf("config/Merrow"));
    EXPECT_EQ(FileSpecification::UserPreferencesFolder().AsPath(), PathOf("config/Merrow"));
    for (const auto& [folder, path] :
         {std::pair{&FileSpecification::UserApplicationSupportFolder, "data"},
          std::pair{&FileSpecification::UserDocumentsFolder, "Documents"}}) {
        SCOPED_TRACE(path);
        // Shows that the folder is not there beforehand, so the lookup in the next line must be
        // what makes it.
        ASSERT_FALSE(std::filesystem::exists(PathOf(path)));
        EXPECT_EQ(folder().AsPath(), PathOf(path));
        // The mode is 0700: no rights for group or others.
        EXPECT_EQ(std::filesystem::status(PathOf(path)).permissions(),
                  std::filesystem::perms::owner_all);
    }
    // The desktop folder is looked up but not created, so a missing one is an error.
    EXPECT_EQ(CodeOf([] { FileSpecification::UserDesktopFolder(); }), -43);
    // A name other than "Desktop" shows that the path is taken from the user-dirs file and not
    // from a built-in name.
    std::filesystem::create_directories(PathOf("Schreibtisch"));
    // Written after a lookup has already failed, so the next one must read the file afresh. It
    // must also expand $HOME, which is the scratch folder here.
    Write("config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                   "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(FileSpecification::UserDesktopFolder().AsPath(), PathOf("Schreibtisch"));

    const FileSpecification temporary = FileSpecification::TemporaryItemsFolder(-1);
    // The temporary items get a folder of their own inside TMPDIR, not TMPDIR itself.
    EXPECT_EQ(temporary.AsPath().parent_path(), mFolder);
    EXPECT_EQ(std::filesystem::status(temporary.AsPath()).permissions(),
              std::filesystem::perms::owner_all);

    // A missing resource has its own code, the one the error sentences turn into advice to install
    // the program again.
    EXPECT_EQ(CodeOf([] {
                  FileSpecification::BundleResource(String::UTF8("NoSuchResource"),
                                                    String::UTF8("txt"));
              }),
              -192);
}
