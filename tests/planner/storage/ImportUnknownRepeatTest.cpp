// File > Import of a document of ours holding an event that repeats in a way
// this version does not know: that event is left out and said, by its
// task, in words; every other task and event comes in.
#include "Engine/Context.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "SQLiteDocumentFixture.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Notes each event left out and each other message.
class NotingHandler : public InsertExchangeFileErrorHandler {
public:
    void XCalError(const MacFramework::String& wish, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String& message) override {
        mErrors.push_back(wish.to_utf8() + ": " + message.to_utf8());
    }
    // Kept in a list apart from mErrors, so a test can tell an event that was left out from any
    // other message.
    void EventLeftOut(const MacFramework::String& wish, const MacFramework::String&,
                      const MacFramework::String&, const MacFramework::String& message) override {
        mLeftOut.push_back(wish.to_utf8() + ": " + message.to_utf8());
    }
    std::vector<std::string> mErrors;
    std::vector<std::string> mLeftOut;
};

class ImportUnknownRepeat : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        // Set after the base SetUp, because the value is taken from mFolder. The last argument, 1,
        // replaces a TMPDIR that is already set.
        setenv("TMPDIR", mFolder.c_str(), 1);
    }
};

TEST_F(ImportUnknownRepeat, OnlyThatEventIsLeftOutAndSaid) {
    const std::filesystem::path path = PathOf("unknown.mwsql");
    {
        // The braces close this context and its transaction before Sql changes the same file by
        // its path.
        SQLiteContext file(path.c_str(), false);
        Vantrell::SQLite::Transaction transaction(file.GetDatabase());
        // Three tasks with one appointment each. The ids are given explicitly, so the UPDATE below
        // can pick out the second by wishID.
        for (WishID id = 1; id <= 3; ++id) {
            file.CreateBlankWish(id)->SetName(
                MacFramework::String::UTF8("Task " + std::to_string(id)));
            file.CreateAppointment(id, Time(static_cast<std::int32_t>(221000000 + 1440 * id)), true,
                                   0);
        }
        transaction.Commit();
    }
    // Only one of the three rows matches, so the import has one event to leave out and two to
    // bring in.
    ASSERT_EQ(Sql(path, "UPDATE appointments SET repeatType = 99 WHERE wishID = 2;"), "");
    DesktopContext document(false);
    const TestSupport::OutlineFixture here(document, "Here1");
    document.Select(here["Here"]);
    NotingHandler handler;
    document.Perform(std::make_unique<InsertExchangeFileAction>(document, path, handler));
    // The three imported tasks and "Here": a task comes in even when its event does not.
    EXPECT_EQ(document.CountWishes(), 4u);
    EXPECT_EQ(document.CountAllAppointments(), 2u);
    // Comparing the whole list also proves that the event is reported once. The "Task 2: " in
    // front is put there by the handler from the wish argument.
    EXPECT_EQ(handler.mLeftOut,
              std::vector<std::string>{"Task 2: The event repeats in a way this version of Merrow "
                                       "does not know, so it was left out. The document's other "
                                       "events were imported."});
    // The same event must not be reported a second time through XCalError.
    EXPECT_EQ(handler.mErrors, std::vector<std::string>{});
}

// The log names the kind the document holds: a SQLite column's -1 as -1.
TEST_F(ImportUnknownRepeat, TheLogNamesTheKindAsTheDocumentHoldsIt) {
    const std::filesystem::path path = PathOf("minus.mwsql");
    {
        SQLiteContext file(path.c_str(), false);
        file.CreateBlankWish(1)->SetName(MacFramework::String::UTF8("Task"));
        file.CreateAppointment(1, Time(221000000), true, 0);
    }
    ASSERT_EQ(Sql(path, "UPDATE appointments SET repeatType = -1;"), "");
    DesktopContext document(false);
    NotingHandler handler;
    // Capturing starts right before the import, so the text searched below holds nothing from
    // building the document.
    testing::internal::CaptureStderr();
    document.Perform(std::make_unique<InsertExchangeFileAction>(document, path, handler));
    const std::string log = testing::internal::GetCapturedStderr();
    // The sign matters: a kind turned into an unsigned number on its way to the log would print as
    // a large positive one and not be found.
    EXPECT_NE(log.find("its repeat kind -1 is unknown"), std::string::npos) << log;
    EXPECT_EQ(handler.mLeftOut.size(), 1u);
}

} // namespace
