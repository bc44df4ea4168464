// The framework's document on real files in a scratch folder: saving (safe
// under every injected file-system failure), the script commands save and
// close of a document without a window, following a file that was renamed,
// thrown away or deleted, and the scripting order of documents in windows.
#include "Interface/Documents/Document.h"

#include "Interface/Application/Application.h"

#include "Support/CodeOf.h"
#include "Support/LockHolder.h"
#include "Support/ScratchFolder.h"

#include "Platform/AEDescWrapper.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/DocumentLock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/ScopeExit.h"
#include "Platform/String.h"

#include <Carbon/MacWindows.h>
#include <Carbon/Pasteboard.h>
#include <CoreFoundation/CFData.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/FilesFaultInjection.h>
#include <CoreServices/NavigationReply.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using AppleEventWrappers::Desc;
using MacFramework::Document;
using VantPlatform::FileSpecification;
namespace fs = std::filesystem;

namespace {

class TestDocument : public Document {
public:
    explicit TestDocument(bool* destroyed = nullptr)
        : mDestroyed(destroyed) {}
    ~TestDocument() override {
        if (mDestroyed != nullptr) {
            *mDestroyed = true;
        }
    }

    std::uint32_t GetAppleEventObjectClass() const override { return 'docu'; }
    bool IsModified() override { return mModified; }
    const VantPlatform::FileType& GetDefaultFileType() const override {
        return VantPlatform::FileType::MerrowDocument();
    }
    // Written through the File Manager, so that injected failures reach it.
    void SaveInto(const FileSpecification& file) override {
        ++mSaves;
        if (mFailSaveInto) {
            throw std::runtime_error("the writer failed");
        }
        VantPlatform::OpenFileHandle handle(file, fsRdWrPerm);
        handle.Write(mContents.data(), static_cast<unsigned long>(mContents.size()));
        mModified = false;
    }
    void BringToFront() override {}

    std::string mContents = "new contents";
    bool mModified = false;
    bool mFailSaveInto = false;
    int mSaves = 0;

private:
    bool* mDestroyed;
};

// The creator's reference, given up at the end of the scope.
struct CloseDocument {
    void operator()(Document* document) const { document->Close(); }
};
using DocumentPtr = std::unique_ptr<TestDocument, CloseDocument>;

class DocumentTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directories(PathOf("home/Documents"));
        fs::create_directories(PathOf("data/Trash/files"));
        fs::create_directories(PathOf("docs"));
        mHome.emplace("HOME", PathOf("home").c_str());
        mConfig.emplace("XDG_CONFIG_HOME", PathOf("config").c_str());
        mData.emplace("XDG_DATA_HOME", PathOf("data").c_str());
    }
    void TearDown() override {
        SystemFiles::FailNthFileChange(0, noErr);
        mData.reset();
        mConfig.reset();
        mHome.reset();
        ScratchFolder::TearDown();
    }

    static FSRef RefOf(const fs::path& path) { return FileSpecification(path).GetFSRef(); }

    // Sends a command to the document as the direct object, with the
    // parameters given; the error code, if any (-1 for an exception without
    // one).
    static std::optional<std::int32_t> Send(Document& document, AEEventID eventID,
                                            const std::map<AEKeyword, Desc>& parameters) {
        AppleEvent event{typeNull, nullptr};
        AECreateAppleEvent('core', eventID, nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                           &event);
        for (const auto& [keyword, value] : parameters) {
            AEPutParamDesc(&event, keyword, &value);
        }
        AEDesc reply{typeNull, nullptr};
        std::optional<std::int32_t> error;
        try {
            const OSErr status =
                document.HandleAppleEventAsDirectObject('core', eventID, &event, &reply);
            if (status != noErr) {
                error = status;
            }
        } catch (const ErrorCodeException& exception) {
            error = exception.GetErrorCode();
        } catch (const std::exception&) {
            error = -1; // the writer's own failure
        }
        AEDisposeDesc(&event);
        return error;
    }
    static Desc Enumeration(std::uint32_t code) { return Desc(typeEnumerated, &code, 4); }
    static Desc TypeCode(std::uint32_t code) { return Desc(typeType, &code, 4); }
    // Scratch paths hold nothing a URL would escape.
    static Desc FileURL(const fs::path& path) {
        const std::string text = "file://" + path.string();
        return Desc(typeFileURL, text.data(), static_cast<std::uint32_t>(text.size()));
    }

    std::optional<ScopedEnvironment> mHome;
    std::optional<ScopedEnvironment> mConfig;
    std::optional<ScopedEnvironment> mData;
};

TEST_F(DocumentTest, SaveAsBindsTheDocumentAndReplacesTheFile) {
    const fs::path plan = Write("docs/Plan.mwd", "old contents");
    DocumentPtr document(new TestDocument);
    EXPECT_FALSE(document->HasFile());

    document->SaveAs(RefOf(plan), true);

    EXPECT_EQ(Read(plan), "new contents");
    // Beside it only the lock the document holds while it is open.
    EXPECT_EQ(Listing(PathOf("docs")), ".Plan.mwd.lock Plan.mwd");
    EXPECT_TRUE(document->IsForFile(RefOf(plan)));
    EXPECT_EQ(Document::GetDocumentForFile(RefOf(plan)), document.get());
    EXPECT_EQ(document->GetDisplayName().to_utf8(), "Plan.mwd");

    document->mContents = "third contents";
    document->Save();
    EXPECT_EQ(Read(plan), "third contents");

    // Where a save dialog said.
    NavReplyRecord reply;
    reply.validRecord = true;
    AECreateList(nullptr, 0, false, &reply.selection);
    const FSRef folder = RefOf(PathOf("docs"));
    AEPutPtr(&reply.selection, 1, typeFSRef, &folder, sizeof folder);
    reply.saveFileName = CFSTR("Copy.mwd");
    document->SaveAs(reply, true);
    AEDisposeDesc(&reply.selection);
    EXPECT_EQ(Read(PathOf("docs/Copy.mwd")), "third contents");
    EXPECT_TRUE(document->IsForFile(RefOf(PathOf("docs/Copy.mwd"))));
}

// Every change the save makes to the file system fails in turn: the file
// holds the old or the new contents whole, nothing is left beside it, and
// the document stays bound to it, until the save gets through.
TEST_F(DocumentTest, AFailedSaveKeepsTheOldFile) {
    const fs::path plan = Write("docs/Plan.mwd", "old contents");
    DocumentPtr document(new TestDocument);
    document->SetFile(RefOf(plan));
    bool saved = false;
    for (UInt32 n = 1; n < 40 && !saved; ++n) {
        Write("docs/Plan.mwd", "old contents");
        SystemFiles::FailNthFileChange(n, ioErr);
        saved = CodeOf([&] { document->Save(); }) == 0;
        SystemFiles::FailNthFileChange(0, noErr);
        if (!saved) {
            const std::string contents = Read(plan);
            EXPECT_TRUE(contents == "old contents" || contents == "new contents")
                << "failing change " << n << ": " << contents;
            EXPECT_EQ(Listing(PathOf("docs")), "Plan.mwd") << "failing change " << n;
            EXPECT_TRUE(document->IsForFile(RefOf(plan)));
        }
    }
    EXPECT_TRUE(saved);
    EXPECT_EQ(Read(plan), "new contents");

    // A writer that throws: the same.
    document->mFailSaveInto = true;
    document->mContents = "lost";
    EXPECT_THROW(document->Save(), std::runtime_error);
    EXPECT_EQ(Read(plan), "new contents");
    EXPECT_EQ(Listing(PathOf("docs")), ".Plan.mwd.lock Plan.mwd");
}

// The script command save, by what the document has and what it is told.
TEST_F(DocumentTest, ScriptedSave) {
    struct Case {
        const char* name;
        bool bound;
        bool modified;
        const char* kfil;              // under docs/, or none
        const char* expectedSavedInto; // path under the scratch folder, or none
    };
    const Case cases[] = {
        {"untitled goes to Documents", false, false, nullptr, "home/Documents/Untitled-1.mwd"},
        {"bound, unmodified: nothing", true, false, nullptr, nullptr},
        {"bound, modified: its file", true, true, nullptr, "docs/Plan.mwd"},
        {"its own file, unmodified: nothing", true, false, "Plan.mwd", nullptr},
        {"a new file is made", true, false, "Other.mwd", "docs/Other.mwd"},
        {"untitled to a new file", false, true, "Other.mwd", "docs/Other.mwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(PathOf("docs"));
        fs::remove_all(PathOf("home/Documents"));
        fs::create_directories(PathOf("docs"));
        fs::create_directories(PathOf("home/Documents"));
        const fs::path plan = Write("docs/Plan.mwd", "old contents");
        DocumentPtr document(new TestDocument);
        if (c.bound) {
            document->SetFile(RefOf(plan));
        }
        document->mModified = c.modified;
        std::map<AEKeyword, Desc> parameters;
        if (c.kfil != nullptr) {
            parameters.emplace('kfil', FileURL(PathOf("docs") / c.kfil));
        }

        EXPECT_EQ(Send(*document, 'save', parameters), std::nullopt);

        if (c.expectedSavedInto == nullptr) {
            EXPECT_EQ(document->mSaves, 0);
            EXPECT_EQ(Read(plan), "old contents");
        } else {
            const fs::path saved = PathOf(c.expectedSavedInto);
            EXPECT_EQ(Read(saved), "new contents");
            EXPECT_TRUE(document->IsForFile(RefOf(saved)));
            if (saved != plan) {
                EXPECT_EQ(Read(plan), "old contents");
            }
        }
    }
}

// A file made for the script's save is removed when the save fails.
TEST_F(DocumentTest, AFailedScriptedSaveLeavesNoNewFile) {
    DocumentPtr document(new TestDocument);
    document->mFailSaveInto = true;
    EXPECT_NE(Send(*document, 'save', {{'kfil', FileURL(PathOf("docs/New.mwd"))}}), std::nullopt);
    EXPECT_NE(Send(*document, 'save', {}), std::nullopt);
    EXPECT_EQ(Listing(PathOf("docs")), "");
    EXPECT_EQ(Listing(PathOf("home/Documents")), "");
    EXPECT_FALSE(document->HasFile());
}

// A script closes a document that has no window: 'yes ' saves and closes,
// 'no  ' closes, 'ask ' closes an unmodified one and refuses a modified one
// (nobody can be asked).
TEST_F(DocumentTest, ScriptedCloseWithoutWindow) {
    struct Case {
        const char* name;
        Desc saving;
        bool bound;
        bool modified;
        std::optional<std::int32_t> error;
        bool closed;
        const char* savedInto; // or none
    };
    const Case cases[] = {
        {"no: closed unsaved", Enumeration('no  '), true, true, std::nullopt, true, nullptr},
        {"ask, unmodified: closed", Enumeration('ask '), true, false, std::nullopt, true, nullptr},
        {"ask, modified: refused", Enumeration('ask '), true, true, errAEEventNotHandled, false,
         nullptr},
        {"yes, modified: saved, closed", Enumeration('yes '), true, true, std::nullopt, true,
         "docs/Plan.mwd"},
        {"yes, unmodified: closed", Enumeration('yes '), true, false, std::nullopt, true, nullptr},
        {"yes, untitled: to Documents", Enumeration('yes '), false, true, std::nullopt, true,
         "home/Documents/Untitled-1.mwd"},
        {"yes as a type code", TypeCode('yes '), true, true, std::nullopt, true, "docs/Plan.mwd"},
        {"another option: refused", Enumeration('mayb'), true, false, paramErr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(PathOf("home/Documents"));
        fs::create_directories(PathOf("home/Documents"));
        const fs::path plan = Write("docs/Plan.mwd", "old contents");
        bool destroyed = false;
        auto* document = new TestDocument(&destroyed);
        if (c.bound) {
            document->SetFile(RefOf(plan));
        }
        document->mModified = c.modified;
        document->AddTokenReference(); // the script's token, as while an event runs

        EXPECT_EQ(Send(*document, 'clos', {{'savo', c.saving}}), c.error);

        document->RemoveTokenReference();
        EXPECT_EQ(destroyed, c.closed);
        if (!destroyed) {
            document->AddTokenReference(); // a script still names it
            document->Close();
            document->Close(); // must not take the script's reference
            EXPECT_FALSE(destroyed);
            document->RemoveTokenReference();
        }
        EXPECT_TRUE(destroyed);
        if (c.savedInto != nullptr) {
            EXPECT_EQ(Read(PathOf(c.savedInto)), "new contents");
        } else {
            EXPECT_EQ(Read(plan), "old contents");
            EXPECT_EQ(Listing(PathOf("home/Documents")), "");
        }
    }
}

TEST_F(DocumentTest, ScriptedCloseSavesWhereItIsTold) {
    const fs::path plan = Write("docs/Plan.mwd", "old contents");
    bool destroyed = false;
    auto* document = new TestDocument(&destroyed);
    document->SetFile(RefOf(plan));
    document->AddTokenReference();
    EXPECT_EQ(Send(*document, 'clos',
                   {{'savo', Enumeration('yes ')}, {'kfil', FileURL(PathOf("docs/Copy.mwd"))}}),
              std::nullopt);
    document->RemoveTokenReference();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Read(PathOf("docs/Copy.mwd")), "new contents");
    EXPECT_EQ(Read(plan), "old contents");
}

// Every way a document writes its file stops at a file that another program
// holds: nothing is written and the document stays as it was. Once the
// other program lets go, the save goes through and the document holds the
// file until it closes.
TEST_F(DocumentTest, AFileAnotherProgramHoldsIsNeverWritten) {
    const fs::path plan = Write("docs/Plan.mwd", "held contents");
    const auto replyFor = [&](CFStringRef name) {
        NavReplyRecord reply;
        reply.validRecord = true;
        reply.replacing = true;
        AECreateList(nullptr, 0, false, &reply.selection);
        const FSRef folder = RefOf(PathOf("docs"));
        AEPutPtr(&reply.selection, 1, typeFSRef, &folder, sizeof folder);
        reply.saveFileName = name;
        return reply;
    };
    struct Case {
        const char* name;
        bool bound; // as a document read without taking the lock is
        std::function<void(TestDocument&)> write;
    };
    const std::vector<Case> cases = {
        {"Save", true, [](TestDocument& d) { d.Save(); }},
        {"Save As onto it", false, [&](TestDocument& d) { d.SaveAs(RefOf(plan), true); }},
        {"Save As from the dialog", false,
         [&](TestDocument& d) {
             NavReplyRecord reply = replyFor(CFSTR("Plan.mwd"));
             const ScopeExit dispose([&] { AEDisposeDesc(&reply.selection); });
             d.SaveAs(reply, true);
         }},
        {"a script's save", true,
         [](TestDocument& d) {
             if (const auto error = Send(d, 'save', {})) {
                 throw ErrorCodeException(*error, "refused", __FILE__, __LINE__);
             }
         }},
        {"a script's save into it", false,
         [&](TestDocument& d) {
             if (const auto error = Send(d, 'save', {{'kfil', FileURL(plan)}})) {
                 throw ErrorCodeException(*error, "refused", __FILE__, __LINE__);
             }
         }},
    };
    LockHolder other(plan);
    ASSERT_TRUE(other.Holds());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentPtr document(new TestDocument);
        if (c.bound) {
            document->SetFile(RefOf(plan));
        }
        document->mModified = true;
        EXPECT_EQ(CodeOf([&] { c.write(*document); }), fBsyErr);
        EXPECT_EQ(Read(plan), "held contents");
        EXPECT_EQ(document->mSaves, 0);
        EXPECT_EQ(document->HasFile(), c.bound);
        EXPECT_EQ(Listing(PathOf("docs")), ".Plan.mwd.lock Plan.mwd");
    }
    other.LetGo();
    {
        DocumentPtr document(new TestDocument);
        document->SetFile(RefOf(plan));
        document->Save();
        EXPECT_EQ(Read(plan), "new contents");
        EXPECT_EQ(Listing(PathOf("docs")), ".Plan.mwd.lock Plan.mwd");
        // Renamed, it takes its lock along.
        fs::rename(plan, PathOf("docs/Renamed.mwd"));
        document->CheckForFileChanges();
        EXPECT_EQ(Listing(PathOf("docs")), ".Renamed.mwd.lock Renamed.mwd");
        LockHolder refused(PathOf("docs/Renamed.mwd"));
        EXPECT_FALSE(refused.Holds());
    }
    EXPECT_EQ(Listing(PathOf("docs")), "Renamed.mwd");
}

// A document opened read-only never writes its file, by any of the ways a
// document is saved; saved under another name it is that file's, and
// writable.
TEST_F(DocumentTest, AReadOnlyDocumentNeverWritesItsFile) {
    const fs::path plan = Write("docs/Plan.mwd", "old contents");
    DocumentPtr document(new TestDocument);
    document->SetReadOnly(true);
    document->SetFile(RefOf(plan));
    document->mModified = true;
    EXPECT_TRUE(document->IsReadOnly());
    EXPECT_FALSE(document->SavesIntoFile());
    EXPECT_EQ(CodeOf([&] { document->Save(); }), wrPermErr);
    // A script's save has nobody to ask for a name: an untitled file.
    EXPECT_EQ(Send(*document, 'save', {}), std::nullopt);
    EXPECT_EQ(Read(plan), "old contents");
    EXPECT_EQ(Listing(PathOf("docs")), "Plan.mwd");
    EXPECT_EQ(Read(PathOf("home/Documents/Untitled-1.mwd")), "new contents");
    EXPECT_FALSE(document->IsReadOnly());

    DocumentPtr other(new TestDocument);
    other->SetReadOnly(true);
    other->SetFile(RefOf(plan));
    other->SaveAs(RefOf(Write("docs/Copy.mwd", "")), true);
    EXPECT_FALSE(other->IsReadOnly());
    EXPECT_TRUE(other->IsForFile(RefOf(PathOf("docs/Copy.mwd"))));
    EXPECT_EQ(Read(plan), "old contents");
    EXPECT_EQ(Listing(PathOf("docs")), ".Copy.mwd.lock Copy.mwd Plan.mwd");
}

// Renamed while the program was inactive, the file is followed; thrown into
// the trash (at any depth), the document loses it; deleted outright, the
// document keeps its reference and nothing is reported.
TEST_F(DocumentTest, FollowsTheFileIntoTheTrash) {
    const fs::path plan = Write("docs/Plan.mwd", "contents");
    const fs::path other = Write("docs/Other.mwd", "contents");
    DocumentPtr moved(new TestDocument);
    DocumentPtr deleted(new TestDocument);
    moved->SetFile(RefOf(plan));
    deleted->SetFile(RefOf(other));

    fs::rename(plan, PathOf("docs/Renamed.mwd"));
    fs::remove(other);
    const FSRef before = deleted->GetFile();
    Document::CheckAllDocumentsForFileChanges();
    EXPECT_TRUE(moved->HasFile());
    EXPECT_EQ(FileSpecification(moved->GetFile()).GetName().to_utf8(), "Renamed.mwd");
    EXPECT_TRUE(deleted->HasFile());
    EXPECT_EQ(std::string(deleted->GetFile().path), before.path);

    fs::create_directories(PathOf("data/Trash/files/Old stuff"));
    fs::rename(PathOf("docs/Renamed.mwd"), PathOf("data/Trash/files/Old stuff/Renamed.mwd"));
    Document::CheckAllDocumentsForFileChanges();
    EXPECT_FALSE(moved->HasFile());
    EXPECT_TRUE(deleted->HasFile());
}

TEST_F(DocumentTest, ScriptingIdentityAndProperties) {
    const fs::path plan = Write("docs/Plan.mwd", "contents");
    DocumentPtr untitled(new TestDocument);
    DocumentPtr bound(new TestDocument);
    bound->SetFile(RefOf(plan));
    bound->mModified = true;
    EXPECT_EQ(bound->GetApplescriptID(), untitled->GetApplescriptID() + 1);
    EXPECT_EQ(Document::GetDocumentByApplescriptID(bound->GetApplescriptID()), bound.get());
    EXPECT_EQ(Document::GetDocumentByApplescriptID(0), nullptr);
    EXPECT_EQ(Document::CountUnsavedDocuments(), 1);
    EXPECT_EQ(Document::GetOpenDocuments(), (std::vector<Document*>{untitled.get(), bound.get()}));

    AEDesc specifier{typeNull, nullptr};
    bound->CreateObjectSpecifier(&specifier);
    AERecord record{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&specifier, typeAERecord, &record), noErr);
    std::uint32_t value = 0;
    AEGetParamPtr(&record, keyAEDesiredClass, typeType, nullptr, &value, 4, nullptr);
    EXPECT_EQ(value, static_cast<std::uint32_t>('docu'));
    std::int32_t id = 0;
    AEGetParamPtr(&record, keyAEKeyData, typeSInt32, nullptr, &id, 4, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(id), bound->GetApplescriptID());
    AEDisposeDesc(&record);
    AEDisposeDesc(&specifier);

    // The name of an untitled document is missing for scripts, while the
    // name shown is "Untitled"; without a window it has no index.
    auto property = [](Document& document, std::uint32_t code) {
        AppleEventWrappers::Stream stream;
        document.GetProperty(code, stream, typeWildCard);
        return Desc(stream);
    };
    const Desc name = property(*untitled, 'pnam');
    EXPECT_EQ(name.descriptorType, typeType);
    EXPECT_EQ(untitled->GetDisplayName().to_utf8(), "Untitled");
    EXPECT_EQ(property(*untitled, 'file').descriptorType, typeType);
    EXPECT_EQ(property(*bound, 'pnam').descriptorType, typeUnicodeText);
    EXPECT_EQ(property(*bound, 'SvFl').descriptorType, typeFSRef);
    const Desc modified = property(*bound, 'imod');
    Boolean flag = false;
    ASSERT_EQ(AEGetDescData(&modified, &flag, 1), noErr);
    EXPECT_TRUE(flag);
    EXPECT_EQ(CodeOf([&] { property(*bound, 'pidx'); }), errAENoSuchObject);

    // The whole record still reads without a window.
    const Desc all = property(*bound, 'pALL');
    EXPECT_EQ(all.descriptorType, typeAERecord);
}

// Scripting order is window order, front to back, over windows of every
// class and hidden ones; only windows that show a document count.
TEST_F(DocumentTest, ScriptingOrderFollowsTheWindows) {
    static std::map<WindowRef, Document*> shown;
    Document::SetWindowDocumentLookup([](WindowRef window) -> Document* {
        const auto found = shown.find(window);
        return found == shown.end() ? nullptr : found->second;
    });
    const fs::path plan = Write("docs/Plan.mwd", "contents");
    DocumentPtr first(new TestDocument);
    DocumentPtr second(new TestDocument);
    DocumentPtr windowless(new TestDocument);
    second->SetFile(RefOf(plan));
    windowless->SetFile(RefOf(plan));
    Rect bounds{100, 100, 300, 400};
    WindowRef back = nullptr;
    WindowRef palette = nullptr;
    WindowRef front = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &back), noErr);
    ASSERT_EQ(CreateNewWindow(kFloatingWindowClass, 0, &bounds, &palette), noErr);
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &front), noErr);
    BringToFront(front);
    ShowWindow(back); // the front one stays hidden: it counts all the same
    SetWindowTitleWithCFString(back, CFSTR("Plan"));
    shown = {{back, second.get()}, {front, first.get()}};

    EXPECT_EQ(Document::CountApplescriptDocuments(), 2);
    EXPECT_EQ(first->GetApplescriptIndex(), 1);
    EXPECT_EQ(second->GetApplescriptIndex(), 2);
    EXPECT_EQ(Document::GetDocumentByApplescriptIndex(0), first.get());
    EXPECT_EQ(Document::GetDocumentByApplescriptIndex(1), second.get());
    EXPECT_EQ(Document::GetDocumentByApplescriptIndex(2), nullptr);
    EXPECT_EQ(Document::GetDocumentByApplescriptIndex(-1), nullptr);
    // By the file's name, in window order; a windowless document is not
    // found by name, an untitled one never.
    EXPECT_EQ(Document::GetDocumentByApplescriptName(MacFramework::String(L"Plan.mwd")),
              second.get());
    EXPECT_EQ(Document::GetDocumentByApplescriptName(MacFramework::String(L"Untitled")), nullptr);
    EXPECT_EQ(second->GetDisplayName().to_utf8(), "Plan");
    EXPECT_EQ(CodeOf([&] { windowless->GetApplescriptIndex(); }), errAENoSuchObject);

    Document::SetWindowDocumentLookup(nullptr);
    shown.clear();
    DisposeWindow(front);
    DisposeWindow(palette);
    DisposeWindow(back);
}

// A program whose documents have no windows (the reminder monitor) lists
// them as the application's documents after those of the windows; its
// Find pasteboard is the system-wide one.
class WindowlessApplication : public MacFramework::Application {
public:
    std::vector<Document*> GetWindowlessDocuments() override { return windowless; }
    using Application::GetFindPasteboard;

    std::vector<Document*> windowless;
};

TEST_F(DocumentTest, TheApplicationListsDocumentsWithoutAWindowAfterTheOthers) {
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", PathOf("docs").c_str());
    static std::map<WindowRef, Document*> shown;
    Document::SetWindowDocumentLookup([](WindowRef window) -> Document* {
        const auto found = shown.find(window);
        return found == shown.end() ? nullptr : found->second;
    });
    DocumentPtr inWindow(new TestDocument);
    DocumentPtr favourite(new TestDocument);
    DocumentPtr untitled(new TestDocument);
    inWindow->SetFile(RefOf(Write("docs/Plan.mwd", "")));
    favourite->SetFile(RefOf(Write("docs/Home.mwd", "")));
    Rect bounds{100, 100, 300, 400};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    shown = {{window, inWindow.get()}};

    {
        MacFramework::Application plain;
        EXPECT_EQ(plain.CountElements('docu'), 1);
        EXPECT_EQ(plain.FindElementByIndex('docu', 1), nullptr);
    }
    WindowlessApplication monitor;
    monitor.windowless = {favourite.get(), untitled.get()};
    EXPECT_EQ(monitor.CountElements('docu'), 3);
    EXPECT_EQ(monitor.FindElementByIndex('docu', 0), inWindow.get());
    EXPECT_EQ(monitor.FindElementByIndex('docu', 1), favourite.get());
    EXPECT_EQ(monitor.FindElementByIndex('docu', 2), untitled.get());
    EXPECT_EQ(monitor.FindElementByIndex('docu', 3), nullptr);
    EXPECT_EQ(monitor.FindElementByName('docu', MacFramework::String(L"Home.mwd")),
              favourite.get());
    EXPECT_EQ(monitor.FindElementByName('docu', MacFramework::String(L"Plan.mwd")), inWindow.get());
    EXPECT_EQ(monitor.FindElementByName('docu', MacFramework::String(L"Untitled")), nullptr);

    // What the subclass puts on its Find pasteboard, another program reads
    // from the system-wide one.
    PasteboardRef find = monitor.GetFindPasteboard();
    ASSERT_NE(find, nullptr);
    ASSERT_EQ(PasteboardClear(find), noErr);
    CFDataRef text = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("needle"), 6);
    ASSERT_EQ(PasteboardPutItemFlavor(find, PasteboardItemID(1), CFSTR("public.utf8-plain-text"),
                                      text, 0),
              noErr);
    CFRelease(text);
    PasteboardRef other = nullptr;
    ASSERT_EQ(PasteboardCreate(kPasteboardFind, &other), noErr);
    PasteboardSynchronize(other);
    CFDataRef read = nullptr;
    EXPECT_EQ(PasteboardCopyItemFlavorData(other, PasteboardItemID(1),
                                           CFSTR("public.utf8-plain-text"), &read),
              noErr);
    if (read) {
        EXPECT_EQ(CFDataGetLength(read), 6);
        CFRelease(read);
    }
    CFRelease(other);

    Document::SetWindowDocumentLookup(nullptr);
    shown.clear();
    DisposeWindow(window);
}

} // namespace
