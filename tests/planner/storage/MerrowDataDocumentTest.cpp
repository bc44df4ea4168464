// The document's data part: files with and without calendar bookkeeping,
// where the bookkeeping goes in the file, and the edits refused while a sync
// holds the document.
#include "storage/MerrowDataDocument.h"

#include "Engine/ByteIOStream.h"
#include "Engine/ContextIDText.h"
#include "Engine/DataInputStream.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestAction.h"
#include "storage/ICalCalendarDB.h"
#include "storage/SyncedDocument.h"

#include <gtest/gtest.h>

#include <MacErrors.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using MacFramework::String;
using TestSupport::DumpDataSet;
using TestSupport::OutlineFixture;
using TestSupport::TestAction;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::kICalTaskRecord;
using Vantrell::Merrow::MerrowDataDocument;
using Bytes = std::vector<unsigned char>;

namespace {

// Two objects with equal state are expected to give equal bytes, so the tests compare whole
// objects by what this returns and need no getter for each field.
Bytes Write(StorableObject& object) {
    VectorOutputStream stream;
    object.Write(stream);
    return stream.GetData();
}

// Builds a new document from the bytes alone, so Read(Write(x)) takes x through the file format
// and back.
std::unique_ptr<MerrowDataDocument> Read(const Bytes& bytes) {
    ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return std::make_unique<MerrowDataDocument>(stream);
}

// The tags of the top-level slots, in file order.
std::vector<std::uint32_t> SlotTags(const Bytes& bytes) {
    ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::vector<std::uint32_t> tags;
    for (;;) {
        std::uint32_t tag = 0;
        std::uint32_t length = 0;
        stream >> tag;
        // A zero tag closes the list. It is tested before any length is read, and it is left out
        // of the result.
        if (tag == 0) {
            return tags;
        }
        stream >> length;
        tags.push_back(tag);
        // The length counts only the slot's contents: the marker already stands past the tag and
        // the length when it is added, so the jump lands on the next tag.
        stream.SetMarker(stream.GetMarker() + length);
    }
}

TEST(MerrowDataDocument, AFileWithoutBookkeepingLoadsWithAnEmptyOne) {
    DesktopContext plain(false);
    const OutlineFixture outline(plain, "Work1 Report2");
    const std::unique_ptr<MerrowDataDocument> document = Read(Write(plain));

    EXPECT_EQ(DumpDataSet(*document), DumpDataSet(plain));
    EXPECT_EQ(document->GetContextID(), plain.GetContextID());
    ICalCalendarDB& db = document->GetICalCalendarDB();
    EXPECT_FALSE(db.GetSyncWithICal());
    EXPECT_EQ(db.GetSyncFrequency(), ICalCalendarDB::kSyncOnRequest);
    // The comparison runs from the start of the grouped calendars to the end of the ungrouped
    // ones, so being equal means that neither range holds a calendar.
    EXPECT_EQ(db.GroupedCalendarsBegin(), db.UngroupedCalendarsEnd());
    EXPECT_EQ(db.GetICalSyncClientID().to_utf8(),
              "com.vantrell.merrow.document:" +
                  ContextIDAsString(document->GetContextID()).to_utf8());

    // Written again, the bookkeeping follows every slot of the data set,
    // even when it is empty.
    const std::vector<std::uint32_t> plainTags = SlotTags(Write(plain));
    // The expected list is built from the plain file's own tags, so a new slot in the data set
    // does not break this test; only the place and number of the bookkeeping slots are fixed here.
    std::vector<std::uint32_t> expected = plainTags;
    expected.push_back('CXIC');
    EXPECT_EQ(SlotTags(Write(*document)), expected);
}

TEST(MerrowDataDocument, BookkeepingSurvivesTheFileAndAPlainDataSet) {
    MerrowDataDocument document(true);
    ICalCalendarDB& db = document.GetICalCalendarDB();
    // A new document counts as synced up to its queue's present serial number, not from zero.
    EXPECT_EQ(db.GetSerialAtLastSync(), document.GetActionQueue().GetCurrentSerialNumber());
    db.SetRecordAnchor(42);
    db.SetSyncWithICal(true);
    db.NewRecord(String::UTF8("rec-1").Get(), kICalTaskRecord)
        ->SetWishID(document.FindFirstWish().GetWishID());
    // Taken after the last change to the bookkeeping. A change made below this line would make
    // both later comparisons fail.
    const Bytes bookkeeping = Write(db);

    const std::unique_ptr<MerrowDataDocument> reread = Read(Write(document));
    EXPECT_EQ(DumpDataSet(*reread), DumpDataSet(document));
    // Comparing the bytes checks the anchor, the sync flag and the record with its task ID in one
    // step.
    EXPECT_EQ(Write(reread->GetICalCalendarDB()), bookkeeping);

    // A data set without bookkeeping of its own (the conduit's view of the
    // file) writes it back as it found it.
    DesktopContext plain(false);
    const Bytes file = Write(document);
    ByteInputStream fileStream(file.data(), static_cast<std::uint32_t>(file.size()));
    plain.Read(fileStream);
    // Three steps in one: the plain data set writes what it read, a document reads that file, and
    // its bookkeeping must match the bytes taken at the start.
    EXPECT_EQ(Write(Read(Write(plain))->GetICalCalendarDB()), bookkeeping);
}

TEST(MerrowDataDocument, ASyncHoldRefusesEveryEditButTheSyncsOwn) {
    MerrowDataDocument document(false);
    const OutlineFixture outline(document, "Work1 Report2");
    const Wish report = outline["Report"];
    // Each call makes a fresh action, because Perform takes the pointer over. The name is set only
    // when the action runs, so a refused action leaves the task alone.
    const auto rename = [&](const char* name) {
        return std::make_unique<TestAction>(
            [report, name] { report->SetName(String::UTF8(name)); });
    };

    {
        // The hold lasts as long as this object, so the block's closing brace is what releases the
        // document.
        MerrowDataDocument::SyncHold hold(document);
        EXPECT_TRUE(document.IsHeldBySync());
        const std::string before = DumpDataSet(document);
        const std::uint32_t serial = document.GetActionQueue().GetCurrentSerialNumber();
        // Perform has one form with an action name and one without; each has to refuse by itself.
        for (const bool named : {false, true}) {
            try {
                if (named) {
                    document.Perform(String::UTF8("Rename"), rename("Edited"));
                } else {
                    document.Perform(rename("Edited"));
                }
                // Reached only when Perform returns without throwing. It records a failure and
                // lets the loop go on to the other form.
                ADD_FAILURE() << "an edit went through during a sync";
            } catch (const ErrorCodeException& error) {
                EXPECT_EQ(error.GetErrorCode(), paramErr);
            }
        }
        // A refused edit must change neither the data nor the serial number, or a later sync would
        // see a change that never happened.
        EXPECT_EQ(DumpDataSet(document), before);
        EXPECT_EQ(document.GetActionQueue().GetCurrentSerialNumber(), serial);

        // While document.Perform throws, the hold's own Perform is the way in for the sync.
        hold.Perform(rename("By sync"));
        EXPECT_EQ(report->GetName().to_utf8(), "By sync");
        // A failing action of the sync leaves the hold refusing others.
        EXPECT_THROW(hold.Perform(std::make_unique<TestAction>([] { ThrowIfError(paramErr); })),
                     ErrorCodeException);
        EXPECT_THROW(document.Perform(rename("Edited")), ErrorCodeException);
    }

    // The release does not depend on the sync's success: the hold's last action threw, and
    // ordinary edits work again all the same.
    EXPECT_FALSE(document.IsHeldBySync());
    document.Perform(rename("After"));
    EXPECT_EQ(report->GetName().to_utf8(), "After");
}

// The smallest open document over a data set.
template <typename DataSet>
class SeamDocument : public Vantrell::Merrow::SyncedDocument {
public:
    DesktopContext& GetDataSet() override { return mDataSet; }
    std::string GetListedName() override { return "Plan"; }
    void SuspendAllTimers() override {}
    void ResumeAllTimers() override {}

    // Public so that the test can compare its address. DataSet must be DesktopContext or derive
    // from it, since GetDataSet returns it as one.
    DataSet mDataSet{false};
};

TEST(MerrowDataDocument, AnOpenDocumentGivesItsDataPart) {
    SeamDocument<MerrowDataDocument> document;
    // Compares addresses, so a copy of the data part would fail even with equal contents.
    EXPECT_EQ(&document.GetDataPart(), &document.mDataSet);
    SeamDocument<DesktopContext> plain;
    // A data set that is not a MerrowDataDocument has no data part to give, and the call throws
    // instead of returning something unusable.
    EXPECT_THROW(plain.GetDataPart(), std::bad_cast);
}

} // namespace
