// The one registry of open documents serves the phone-sync interface and
// the scripting interface alike: a document implementing both is listed
// once, in creation order, and found from its data set by either. A
// framework document without a data set is in the registry but in neither
// interface's list.
#include "Mac/Sources/ScriptingDocument.h"

#include "Interface/AppleEvents/AEObject.h"

#include "Platform/RegisteredDocument.h"
#include "storage/DesktopContext.h"
#include "storage/SyncedDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Vantrell::Merrow;

namespace {

class SyncOnlyDocument : public SyncedDocument {
public:
    DesktopContext& GetDataSet() override { return mContext; }
    std::string GetListedName() override { return "sync only"; }
    void SuspendAllTimers() override {}
    void ResumeAllTimers() override {}

private:
    DesktopContext mContext{false};
};

// What the framework alone registers: a document without a data set.
class FrameworkOnlyDocument : public MacFramework::RegisteredDocument {};

// A document as the window framework's document class will be: both
// interfaces over one data set.
class TestDocument : public SyncedDocument,
                     public ScriptingDocument,
                     public AppleEventWrappers::Object {
public:
    Object& GetScriptingObject() override { return *this; }
    DesktopContext& GetDataSet() override { return mContext; }
    std::string GetListedName() override { return "both"; }
    void SuspendAllTimers() override {}
    void ResumeAllTimers() override {}
    void CreateObjectSpecifier(AEDesc* specifier) const override {
        AEDisposeDesc(specifier);
        AEInitializeDesc(specifier);
    }
    std::uint32_t GetAppleEventObjectClass() const override { return 'docu'; }
    AppleEventWrappers::Object* CreateAETask(const Wish&, std::int32_t, AEDesc*) override {
        return nullptr;
    }

private:
    DesktopContext mContext{false};
};

TEST(OpenDocuments, OneRegistryServesSyncAndScripting) {
    auto first = std::make_unique<TestDocument>();
    auto frameworkOnly = std::make_unique<FrameworkOnlyDocument>();
    auto syncOnly = std::make_unique<SyncOnlyDocument>();
    auto third = std::make_unique<TestDocument>();

    EXPECT_EQ(MacFramework::RegisteredDocument::AllRegisteredDocuments().size(), 4U);
    EXPECT_EQ(OpenDocument::AllOpenDocuments(),
              (std::vector<OpenDocument*>{first.get(), syncOnly.get(), third.get()}));
    const std::vector<SyncedDocument*>& synced = SyncedDocument::AllDocuments();
    EXPECT_EQ(synced, (std::vector<SyncedDocument*>{first.get(), syncOnly.get(), third.get()}));
    EXPECT_EQ(ScriptingDocument::AllDocuments(),
              (std::vector<ScriptingDocument*>{first.get(), third.get()}));

    // Found from the data set, by either interface.
    EXPECT_EQ(ScriptingDocument::FindDocument(third->GetDataSet()), third.get());
    EXPECT_EQ(&third->GetContext(), static_cast<Context*>(&third->GetDataSet()));
    EXPECT_EQ(ScriptingDocument::FindDocument(syncOnly->GetDataSet()), nullptr);
    EXPECT_EQ(SyncedDocument::FindDocument(third->GetDataSet().GetContextID()), third.get());

    // The list a caller holds is the same object, changed by a close.
    syncOnly.reset();
    EXPECT_EQ(&SyncedDocument::AllDocuments(), &synced);
    EXPECT_EQ(synced, (std::vector<SyncedDocument*>{first.get(), third.get()}));
    const Context& closed = first->GetDataSet();
    const ContextID closedID = first->GetDataSet().GetContextID();
    first.reset();
    EXPECT_EQ(ScriptingDocument::FindDocument(closed), nullptr);
    EXPECT_EQ(SyncedDocument::FindDocument(closedID), nullptr);
    EXPECT_EQ(ScriptingDocument::AllDocuments(), std::vector<ScriptingDocument*>{third.get()});
}

} // namespace
