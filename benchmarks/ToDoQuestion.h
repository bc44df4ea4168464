// The whole "what should I do next" question as a person meets it: a
// generated document opened from its file, its To Do list computed, the
// first rows of the list taken, and the data set torn down. Shared by the
// benchmark and the command that prints each stage's time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class PriorityList;
namespace Vantrell::Merrow {
class MerrowDataDocument;
}

// Generates a document of about `tasks` tasks and saves it as the file.
void WriteGeneratedDocument(int tasks, const std::filesystem::path& file);
// The generated document of about `tasks` tasks, saved once to the
// benchmarks' scratch folder.
const std::filesystem::path& GeneratedDocumentFile(int tasks);

// The stages of one answer, each called once in this order.
class ToDoQuestion {
public:
    static constexpr int kRows = 25;

    ToDoQuestion();
    ~ToDoQuestion();

    void Open(const std::filesystem::path& file);
    // The tasks of the open document, annotations left out.
    std::uint32_t CountTasks() const;
    void ComputeToDoList();
    // The names of the first kRows rows of the To Do list for anywhere.
    std::vector<std::string> FirstRows();
    // Saves the open document, as the Save command does, to the file.
    void Save(const std::filesystem::path& file);
    void TearDown();

private:
    std::unique_ptr<Vantrell::Merrow::MerrowDataDocument> mData;
    std::unique_ptr<PriorityList> mList;
};
