// A received SQLite file merged into a desktop data set, as the phone sync
// and the WebDAV sync merge it: the merge brings the file's outline over in
// its order, whatever its shape, and asks the file the questions that read
// its whole table a fixed number of times, not once per record.
#include "Engine/FixedClock.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScratchFolder.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using TestSupport::DescribeOutline;

namespace {

constexpr Time kNow{221000000};

// Counts the questions that read the file's whole table of tasks.
class CountingFile : public SQLiteContext {
public:
    using SQLiteContext::SQLiteContext;

    std::uint32_t CountWishes() const override {
        ++mWholeTableReads;
        return SQLiteContext::CountWishes();
    }
    bool HasAnyWishAnnotations() override {
        ++mWholeTableReads;
        return SQLiteContext::HasAnyWishAnnotations();
    }

    mutable int mWholeTableReads = 0;
};

// Task names end in a letter: the level follows them in a description.
std::string Name(int index) {
    return "T" + std::to_string(index) + "x";
}

// An outline of `count` tasks: all at the top, or in sections of ten with
// a task each a level deeper; every task has an event.
std::string Description(int count, bool flat) {
    std::string description;
    for (int i = 0; i < count; ++i) {
        const int level = flat ? 1 : (i % 10 == 0 ? 1 : (i % 10 == 5 ? 3 : 2));
        description += Name(i) + std::to_string(level) + " ";
    }
    return description;
}

struct Merged {
    std::string outline;
    std::string received;
    int wholeTableReads = 0;
};

enum class Door { kSyncWith, kCopyFrom };

class ReceivedMergeTest : public ScratchFolder {
protected:
    Merged Merge(int count, bool flat, Door door) {
        const std::filesystem::path path =
            PathOf("received-" + std::to_string(count) + (flat ? "-flat" : "") + ".mwsql");
        std::string received;
        {
            DesktopContext source(false);
            const TestSupport::OutlineFixture outline(source, Description(count, flat));
            for (int i = 0; i < count; ++i) {
                source.CreateAppointment(outline[Name(i)].GetWishID(), kNow + 3600 * i, true, 0);
            }
            received = DescribeOutline(source);
            SQLiteContext file(path.c_str(), false);
            file.CopyFrom(source);
        }
        auto file = std::make_unique<CountingFile>(path.c_str(), false);
        CountingFile& counted = *file;
        DesktopContext local(false);
        {
            Vantrell::Merrow::ReceivedFile merge(std::move(file));
            merge.MergeInto(local, nullptr, [&] {
                if (door == Door::kSyncWith) {
                    local.SyncWith(merge.GetData());
                } else {
                    local.CopyFrom(merge.GetData());
                }
            });
            return {DescribeOutline(local), received, counted.mWholeTableReads};
        }
    }

    FixedClock mClock{kNow};
};

} // namespace

TEST_F(ReceivedMergeTest, TheWholeFileIsReadAFixedNumberOfTimesWhateverItsSize) {
    struct Case {
        const char* name;
        bool flat;
        Door door;
    };
    const Case cases[] = {
        {"merged, sections", false, Door::kSyncWith},
        {"merged, flat", true, Door::kSyncWith},
        {"copied as a new document, sections", false, Door::kCopyFrom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Merged small = Merge(20, c.flat, c.door);
        const Merged large = Merge(200, c.flat, c.door);
        EXPECT_EQ(small.outline, small.received);
        EXPECT_EQ(large.outline, large.received);
        EXPECT_EQ(large.wholeTableReads, small.wholeTableReads);
    }
}
