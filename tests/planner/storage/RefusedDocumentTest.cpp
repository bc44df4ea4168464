// SQLite documents refused for what they hold say what it is and what to
// do, whether read to be opened (a private copy, its indexes built again)
// or as a file received from the phone or the WebDAV server; the file
// stays as it was.
#include "Engine/StorableObject.h"
#include "Support/ScratchFolder.h"
#include "planner/support/RefusedDocuments.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

class RefusedDocumentTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        setenv("TMPDIR", mFolder.c_str(), 1);
    }
};

TEST_F(RefusedDocumentTest, TheRefusalSaysWhatTheFileHoldsAndWhatToDo) {
    using Reading = std::function<void(const std::filesystem::path&)>;
    const std::pair<const char*, Reading> ways[] = {
        {"opened",
         [](const std::filesystem::path& path) {
             const Vantrell::Merrow::SQLiteDocumentCopy copy(path);
             SQLiteContext document(copy.GetPath().c_str(), false);
         }},
        {"received",
         [this](const std::filesystem::path& path) {
             std::filesystem::copy_file(path, PathOf("received.mwsql"),
                                        std::filesystem::copy_options::overwrite_existing);
             Vantrell::Merrow::OpenReceivedDocument(PathOf("received.mwsql"));
         }},
    };
    for (const TestSupport::RefusedDocument& refused : TestSupport::RefusedDocuments()) {
        for (const auto& [way, read] : ways) {
            SCOPED_TRACE(std::string(refused.mName) + ", " + way);
            const std::filesystem::path path = PathOf("refused.mwsql");
            TestSupport::WriteRefusedDocument(path, refused);
            const std::string before = Read(path);
            try {
                read(path);
                ADD_FAILURE() << "read";
            } catch (const StorableObject::DataFormatError& error) {
                EXPECT_EQ(error.GetCause(), refused.mCause);
            }
            EXPECT_TRUE(Read(path) == before);
        }
    }
}

} // namespace
