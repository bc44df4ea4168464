// Taking the desktop file away from the running application for a HotSync,
// against a scripted application (ScriptedApplication/) that takes the
// Apple events over the transport between our programs: the document
// closed and reopened, also after a failed HotSync; not open; an
// application that cannot answer; and one that cannot save and close.
#include "Conduit/Common/WithDocumentClosedInMW.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/String.h"
#include "Support/ScratchFolder.h"
#include "planner/Conduit/ScriptedApplicationProcess.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class DocumentClosed : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // A transport folder of this test alone.
        fs::create_directory(PathOf("runtime"));
        ::chmod(PathOf("runtime").c_str(), 0700);
        mRuntime.emplace("XDG_RUNTIME_DIR", PathOf("runtime").c_str());
        mDocument = Write("Plan.mwd", "document");
        mAlias =
            VantPlatform::FileSystemAlias(VantPlatform::FileSpecification(mDocument).GetFSRef());
    }
    void TearDown() override {
        mRuntime.reset();
        ScratchFolder::TearDown();
    }

    std::optional<ScopedEnvironment> mRuntime;
    fs::path mDocument;
    VantPlatform::FileSystemAlias mAlias;
};

} // namespace

TEST_F(DocumentClosed, AnOpenDocumentIsSavedClosedAndReopenedAlsoAfterAFailedHotSync) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed HotSync" : "HotSync");
        ScriptedApplicationProcess application;
        ASSERT_TRUE(application.Start({mDocument.string()}));
        try {
            WithDocumentClosedInMW closed(mAlias.GetAlias());
            EXPECT_EQ(application.Line(), "getd open");
            EXPECT_EQ(application.Line(), "clos closed");
            EXPECT_TRUE(closed.WasClosed());
            if (fails) {
                throw std::runtime_error("HotSync failed");
            }
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(application.Line(), "odoc " + mDocument.string());
    }
}

TEST_F(DocumentClosed, NothingIsClosedOrReopenedWhenTheDocumentIsNotOpenOrTheQuestionFails) {
    struct Case {
        const char* mName;
        std::vector<std::string> mArguments;
        const char* mAnswer;
    };
    const Case cases[] = {
        {"another document open", {PathOf("Other.mwd").string()}, "getd not open"},
        {"no document open", {"-"}, "getd not open"},
        {"'errn' on 'getd'", {mDocument.string(), "-1708"}, "getd error -1708"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        ScriptedApplicationProcess application;
        ASSERT_TRUE(application.Start(each.mArguments));
        {
            WithDocumentClosedInMW closed(mAlias.GetAlias());
            EXPECT_EQ(application.Line(), each.mAnswer);
            EXPECT_FALSE(closed.WasClosed());
        }
        // The next event the application sees is the next question, not an
        // 'odoc' of the scope that ended.
        { WithDocumentClosedInMW probe(mAlias.GetAlias()); }
        EXPECT_EQ(application.Line(), each.mAnswer);
    }
}

TEST_F(DocumentClosed, ADocumentTheApplicationCannotCloseStopsTheHotSync) {
    ScriptedApplicationProcess application;
    ASSERT_TRUE(application.Start({mDocument.string(), "0", "-128"}));
    std::int32_t code = 0;
    std::string message;
    try {
        WithDocumentClosedInMW closed(mAlias.GetAlias());
        ADD_FAILURE() << "the HotSync went on";
    } catch (const ErrorCodeException& error) {
        code = error.GetErrorCode();
        message = error.GetContextMessage().to_utf8();
    }
    EXPECT_EQ(code, -128);
    EXPECT_NE(message.find("could not save and close"), std::string::npos) << message;
    EXPECT_EQ(application.Line(), "getd open");
    EXPECT_EQ(application.Line(), "clos error -128");
    // Nothing is reopened: the next event is the next question.
    EXPECT_THROW({ WithDocumentClosedInMW probe(mAlias.GetAlias()); }, ErrorCodeException);
    EXPECT_EQ(application.Line(), "getd open");
}

TEST_F(DocumentClosed, NothingHappensWithoutTheApplicationOrWithoutAFile) {
    WithDocumentClosedInMW notRunning(mAlias.GetAlias());
    EXPECT_FALSE(notRunning.WasClosed());
    ScriptedApplicationProcess application;
    ASSERT_TRUE(application.Start({mDocument.string()}));
    { WithDocumentClosedInMW noFile(nullptr); }
    { WithDocumentClosedInMW probe(mAlias.GetAlias()); }
    EXPECT_EQ(application.Line(), "getd open");
}
