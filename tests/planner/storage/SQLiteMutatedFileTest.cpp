// Documents are outside input: randomly mutated copies of a small document
// open, or fail with the data-format error or a SQLite error, and never do
// anything worse.
#include "Engine/PlaceRecord.h"
#include "Engine/StorableObject.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "SQLiteDocumentFixture.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class SQLiteMutatedFileTest : public SQLiteDocumentFixture {};

TEST_F(SQLiteMutatedFileTest, MutatedCopiesOpenOrFailCleanly) {
    const auto original = PathOf("original.mwsql");
    {
        SQLiteContext context(original.c_str(), false);
        for (WishID id = 1; id <= 5; ++id) {
            context.CreateBlankWish(id)->SetName(MacFramework::String::UTF8("Task"));
        }
        context.CreatePlace(MacFramework::String::UTF8("Office"), 9)->SetIncludedPlaces({1, 2});
    }
    const std::string bytes = Read(original);
    std::mt19937 random(24);
    const auto copy = PathOf("copy.mwsql");
    int opened = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string mutated = bytes;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            mutated[random() % mutated.size()] = static_cast<char>(random());
        }
        std::filesystem::remove(copy);
        Write("copy.mwsql", mutated);
        try {
            SQLiteContext context(copy.c_str(), false);
            for (auto all = context.AllWishes(); all->IsValid(); all->Next()) {
                all->GetWish()->GetName();
            }
            ++opened;
        } catch (const StorableObject::DataFormatError&) {
        } catch (const Vantrell::SQLite::Exception&) {
        } catch (const ErrorCodeException&) {
        }
    }
    EXPECT_GT(opened, 0);
}

} // namespace
