// Damaged document files opened through the document and checked as
// opening does: reading leaves their problems to the check after opening
// (mending at once only an outline whose links form a cycle, which nothing
// could walk), and the check's question, answered through the toolbox
// driver, repairs them all or leaves them all.
#include "Mac/Sources/MerrowDocument.h"

#include "Engine/WishRecord.h"
#include "Interface/Application/InterfaceHooks.h"
#include "Mac/Sources/MacSanityChecker.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/ScriptedChecker.h"
#include "storage/DesktopContext.h"

#include <Carbon/Dialogs.h>
#include <Carbon/GuiApplication.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using MacFramework::String;
using TestSupport::OutlineFixture;

namespace {

// The creator's reference, given up at the end of the scope.
struct CloseDocument {
    void operator()(MerrowDocument* document) const { document->Close(); }
};
using DocumentPtr = std::unique_ptr<MerrowDocument, CloseDocument>;

enum class Damage { kNone, kFields, kFieldsAndCycle };

constexpr const char* kFieldProblems =
    "Task importance invalid.; Task refers to non-existent place";

class DocumentRepairTest : public ScratchFolder {
protected:
    // A document file of three tasks; damaged, one task's importance is out
    // of range and another's place does not exist, and with a cycle the
    // last task's next link leads back to the first.
    std::filesystem::path WriteDocument(Damage damage) {
        DesktopContext context(false);
        OutlineFixture outline(context, "Home1 Garden2 Work1");
        mGarden = outline["Garden"]->GetWishID();
        mWork = outline["Work"]->GetWishID();
        if (damage != Damage::kNone) {
            outline["Garden"]->StoreImportance(1.5);
            outline["Work"]->StorePlaceID(424242);
        }
        if (damage == Damage::kFieldsAndCycle) {
            outline["Work"]->StoreNextWishID(outline["Home"]->GetWishID());
        }
        const std::filesystem::path path = PathOf("Plan.mwd");
        context.WriteMWDFile(path);
        return path;
    }

    // The document font needs the windowing system's fonts.
    static DocumentPtr Open(const std::filesystem::path& path) {
        Carbon::EnsureGuiApplication();
        DocumentPtr document(new MerrowDocument(false));
        document->Open(VantPlatform::FileSpecification(path));
        return document;
    }

    // The problems a check finds in the document, repairing none.
    static std::string Problems(MerrowDocument& document) {
        TestSupport::ScriptedChecker checker;
        checker.AnswerAll(false);
        checker.TrackUnrepaired(false);
        document.SanityCheck(checker);
        return checker.ProblemText();
    }

    DebuggingHooks::InterfaceHooks mHooks;
    CarbonDriver mDriver;
    WishID mGarden = 0;
    WishID mWork = 0;
};

} // namespace

TEST_F(DocumentRepairTest, TheQuestionAfterOpeningRepairsOrLeavesTheProblems) {
    struct Case {
        const char* name;
        Damage damage;
        DialogItemIndex answer;
    };
    const Case cases[] = {
        {"Consistent", Damage::kNone, kAlertStdAlertOKButton},
        {"Repair", Damage::kFields, kAlertStdAlertOKButton},
        {"Cancel", Damage::kFields, kAlertStdAlertCancelButton},
        {"CycleThenRepair", Damage::kFieldsAndCycle, kAlertStdAlertOKButton},
        {"CycleThenCancel", Damage::kFieldsAndCycle, kAlertStdAlertCancelButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool damaged = c.damage != Damage::kNone;
        DocumentPtr document = Open(WriteDocument(c.damage));
        // Read, the outline can be walked, and the fields are as the file
        // has them: the check after opening has them to find.
        EXPECT_EQ(TestSupport::DescribeOutline(*document), "Home1 Garden2 Work1");
        EXPECT_EQ(TestSupport::LinkProblems(*document), "");
        EXPECT_EQ(Problems(*document), damaged ? kFieldProblems : "");
        EXPECT_FALSE(document->IsModified());

        mDriver.ForgetShownAlerts();
        if (damaged) {
            mDriver.AnswerNextAlert(c.answer);
        }
        MacSanityChecker checker(String::UTF8("Damaged data file"),
                                 String::UTF8("The file you just opened is readable, but contains "
                                              "data that is not self-consistent."));
        document->RunSanityCheck(checker);

        const auto& shown = mDriver.GetShownAlerts();
        ASSERT_EQ(shown.size(), damaged ? 1U : 0U);
        if (damaged) {
            EXPECT_EQ(shown[0].description.type, kAlertStopAlert);
            EXPECT_EQ(shown[0].description.message, "Damaged data file");
            EXPECT_EQ(shown[0].description.explanation,
                      "The file you just opened is readable, but contains data that is not "
                      "self-consistent.  Would you like Merrow to attempt to repair it?");
            EXPECT_EQ(shown[0].description.okText, "Repair");
            EXPECT_EQ(shown[0].description.cancelText, "Cancel");
        }
        const bool repaired = c.answer == kAlertStdAlertOKButton;
        EXPECT_EQ(Problems(*document), damaged && !repaired ? kFieldProblems : "");
        if (damaged) {
            EXPECT_EQ(document->FindWish(mGarden)->GetImportance(), repaired ? 1.0 : 1.5);
            EXPECT_EQ(document->FindWish(mWork)->GetPlaceID(), PlaceID(repaired ? 0 : 424242));
        }
    }
}
