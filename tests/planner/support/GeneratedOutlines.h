// Outlines of a few tasks with links drawn at random, as a damaged or hostile
// file may hold them: a sound outline (at times one long chain of parents)
// whose next, previous, parent and next-section links, levels and first and
// last tasks are then broken, pointed at the task itself, at another task
// (rings through the first task and beside it) or at no task. Places and
// events come with the tasks. The same outline can be written as a SQLite
// document and as a desktop document, so that every way a file comes in can
// be given the same links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace TestSupport {

// Where the generator's choices come from.
class OutlineChoices {
public:
    virtual ~OutlineChoices() = default;
    // A number from 0 to bound - 1; bound is at least 1.
    virtual std::uint32_t Below(std::uint32_t bound) = 0;
};

// Choices from a seed: the same seed makes the same outline.
class SeededOutlineChoices : public OutlineChoices {
public:
    explicit SeededOutlineChoices(std::uint64_t seed)
        : mEngine(seed) {}
    std::uint32_t Below(std::uint32_t bound) override;

private:
    std::mt19937_64 mEngine;
};

// Choices read from bytes, as a fuzzer gives them; 0 once they run out.
class ByteOutlineChoices : public OutlineChoices {
public:
    ByteOutlineChoices(const std::uint8_t* data, std::size_t size)
        : mData(data)
        , mSize(size) {}
    std::uint32_t Below(std::uint32_t bound) override;

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mRead = 0;
};

struct GeneratedOutline {
    // A link as generated: a task's position plus one, 0 for no link, or
    // kMissing for an ID that no task has.
    static constexpr int kMissing = -1;

    struct Task {
        // The task's ID, from 1 to the number of tasks: their order
        // decides which task a rebuilt chain takes first.
        int mID = 0;
        int mNext = 0;
        int mPrev = 0;
        int mParent = 0;
        int mNextSection = 0;
        short mLevel = 1;
        // A position in mPlaces plus one; 0 for anywhere.
        int mPlace = 0;
    };
    struct Event {
        int mTask = 0; // a position in mTasks
        int mDay = 0;
        // The start, in the minutes of Time: the day's, at midnight.
        std::int32_t Start() const { return 221000000 + mDay * 1440; }
    };

    // Task i is named "T<i + 1>", place i "P<i + 1>".
    std::vector<Task> mTasks;
    int mFirst = 0;
    int mLast = 0;
    std::size_t mPlaces = 0;
    std::vector<Event> mEvents;

    // The links in a line per task, for a failure's message.
    std::string Describe() const;
};

GeneratedOutline GenerateOutline(OutlineChoices& choices);

// A sound outline of tasks at the levels (each at most one below the one
// before), linked as the outline holds them, their IDs in outline order;
// no places, no events.
GeneratedOutline SoundOutline(const std::vector<short>& levels);

// Outlines the generator found holding or losing tasks at some way in, and
// one nested deeper than the outline's levels, each under a name.
struct NamedOutline {
    const char* mName;
    GeneratedOutline mOutline;
};
const std::vector<NamedOutline>& FoundOutlines();

// Writes the outline as a SQLite document (.mwsql) or a desktop document
// (.mwd), by the path's extension, each link as generated.
void WriteGeneratedOutline(const GeneratedOutline& outline, const std::filesystem::path& path);

} // namespace TestSupport
