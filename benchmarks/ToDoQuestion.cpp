/*
 * Answers the "what next" question in separate steps, so that callers can time each one. Opening
 * loads a data document, computing builds a priority list over it, and the first rows are read
 * through a cursor on both. The steps therefore depend on their order: the later ones dereference
 * what the earlier ones created.
 */
#include "ToDoQuestion.h"

#include "GeneratedDocument.h"

#include "Engine/PlaceRecord.h"
#include "Engine/PriorityList.h"
#include "Engine/RecordTypes.h"
#include "Engine/WishPriorityCursor.h"
#include "Engine/WishRecord.h"
#include "storage/MerrowDataDocument.h"

#include <map>
#include <memory>

void WriteGeneratedDocument(int tasks, const std::filesystem::path& file) {
    Vantrell::Merrow::MerrowDataDocument data(false);
    GenerateDocument(data, tasks);
    data.WriteMWDFile(file);
}

const std::filesystem::path& GeneratedDocumentFile(int tasks) {
    static std::map<int, std::filesystem::path> files;
    // Looking up a new count inserts an empty path, which marks the file as not yet written.
    // References into a std::map survive later insertions, so the returned one stays valid.
    auto& file = files[tasks];
    if (file.empty()) {
        file = BenchmarkScratchFolder() / ("question-" + std::to_string(tasks) + ".mwd");
        WriteGeneratedDocument(tasks, file);
    }
    return file;
}

ToDoQuestion::ToDoQuestion() = default;

ToDoQuestion::~ToDoQuestion() {
    // Does nothing after an explicit teardown, as both pointers are already null.
    TearDown();
}

void ToDoQuestion::Open(const std::filesystem::path& file) {
    mData = std::make_unique<Vantrell::Merrow::MerrowDataDocument>(false);
    mData->LoadMWDFile(file);
}

std::uint32_t ToDoQuestion::CountTasks() const {
    return mData->CountWishes();
}

void ToDoQuestion::ComputeToDoList() {
    mList = std::make_unique<PriorityList>(*mData);
    ::ComputeToDoList(*mData, *mList);
}

std::vector<std::string> ToDoQuestion::FirstRows() {
    std::vector<std::string> rows;
    WishPriorityCursor cursor(*mData, *mList, kPlaceAnywhere, false);
    for (cursor.GotoFirst(); cursor.IsCursorValid() && rows.size() < kRows; cursor.Next()) {
        rows.push_back(cursor.GetWish()->GetName().to_utf8());
    }
    return rows;
}

void ToDoQuestion::Save(const std::filesystem::path& file) {
    mData->WriteMWDFile(file);
}

void ToDoQuestion::TearDown() {
    // The list refers to the data set: it goes first.
    mList.reset();
    mData.reset();
}
