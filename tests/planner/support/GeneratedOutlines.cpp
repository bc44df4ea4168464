#include "planner/support/GeneratedOutlines.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace TestSupport {

std::uint32_t SeededOutlineChoices::Below(std::uint32_t bound) {
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(mEngine);
}

std::uint32_t ByteOutlineChoices::Below(std::uint32_t bound) {
    const std::uint32_t byte = mRead < mSize ? mData[mRead++] : 0;
    return byte % bound;
}

namespace {

// An ID that no generated task has.
constexpr WishID kMissingID = 0x7FFF0001;

std::string LinkText(int link) {
    return link == GeneratedOutline::kMissing ? "none" : std::to_string(link);
}

} // namespace

std::string GeneratedOutline::Describe() const {
    std::string text = std::to_string(mTasks.size()) + " tasks, first " + LinkText(mFirst) +
                       ", last " + LinkText(mLast) + "\n";
    for (std::size_t i = 0; i < mTasks.size(); ++i) {
        const Task& t = mTasks[i];
        text += "  T" + std::to_string(i + 1) + " (ID " + std::to_string(t.mID) + "): next " +
                LinkText(t.mNext) + ", prev " + LinkText(t.mPrev) + ", parent " +
                LinkText(t.mParent) + ", next section " + LinkText(t.mNextSection) + ", level " +
                std::to_string(t.mLevel) + ", place " + std::to_string(t.mPlace) + "\n";
    }
    for (const Event& event : mEvents) {
        text += "  event of T" + std::to_string(event.mTask + 1) + " on day " +
                std::to_string(event.mDay) + "\n";
    }
    return text;
}

GeneratedOutline SoundOutline(const std::vector<short>& levels) {
    GeneratedOutline outline;
    const int count = static_cast<int>(levels.size());
    auto& tasks = outline.mTasks;
    tasks.resize(levels.size());
    for (int i = 0; i < count; ++i) {
        GeneratedOutline::Task& task = tasks[i];
        task.mID = i + 1;
        task.mLevel = levels[static_cast<std::size_t>(i)];
        task.mNext = i + 1 < count ? i + 2 : 0;
        task.mPrev = i;
        for (int j = i - 1; j >= 0 && task.mLevel > 1; --j) {
            if (tasks[j].mLevel == task.mLevel - 1) {
                task.mParent = j + 1;
                break;
            }
        }
        for (int j = i + 1; j < count; ++j) {
            if (levels[static_cast<std::size_t>(j)] <= task.mLevel) {
                task.mNextSection = j + 1;
                break;
            }
        }
    }
    outline.mFirst = count > 0 ? 1 : 0;
    outline.mLast = count;
    return outline;
}

GeneratedOutline GenerateOutline(OutlineChoices& choices) {
    const int count = 2 + static_cast<int>(choices.Below(9));
    // A sound outline first: now and then one chain of parents as deep as
    // the tasks go, else each task at most one level below the one before.
    const bool chain = choices.Below(6) == 0;
    std::vector<short> levels;
    for (int i = 0; i < count; ++i) {
        const short before = i == 0 ? 0 : levels.back();
        levels.push_back(chain ? static_cast<short>(i + 1)
                               : static_cast<short>(1 + choices.Below(before + 1)));
    }
    GeneratedOutline outline = SoundOutline(levels);
    auto& tasks = outline.mTasks;
    // The IDs in an order of their own.
    for (int i = count - 1; i > 0; --i) {
        std::swap(tasks[i].mID, tasks[choices.Below(static_cast<std::uint32_t>(i) + 1)].mID);
    }
    outline.mPlaces = choices.Below(3);
    for (GeneratedOutline::Task& task : tasks) {
        task.mPlace =
            static_cast<int>(choices.Below(static_cast<std::uint32_t>(outline.mPlaces) + 1));
    }
    for (std::uint32_t events = choices.Below(4); events > 0; --events) {
        outline.mEvents.push_back(
            {static_cast<int>(choices.Below(static_cast<std::uint32_t>(count))),
             static_cast<int>(choices.Below(30))});
    }
    // Then the damage: each link broken, turned on its own task, on another
    // task or on no task at all.
    for (std::uint32_t damage = choices.Below(5); damage > 0; --damage) {
        const int at = static_cast<int>(choices.Below(static_cast<std::uint32_t>(count)));
        GeneratedOutline::Task& task = tasks[at];
        const std::uint32_t kind = choices.Below(7);
        if (kind == 4) {
            task.mLevel = static_cast<short>(choices.Below(12));
            continue;
        }
        int target = 0;
        switch (choices.Below(4)) {
        case 0:
            break;
        case 1:
            target = at + 1;
            break;
        case 2:
            target = 1 + static_cast<int>(choices.Below(static_cast<std::uint32_t>(count)));
            break;
        default:
            target = GeneratedOutline::kMissing;
            break;
        }
        int* links[] = {&task.mNext, &task.mPrev,     &task.mParent, &task.mNextSection,
                        nullptr,     &outline.mFirst, &outline.mLast};
        *links[kind] = target;
    }
    return outline;
}

const std::vector<NamedOutline>& FoundOutlines() {
    static const std::vector<NamedOutline> outlines = [] {
        std::vector<NamedOutline> found;
        {
            // Task 3 ends the chain, and task 5, which it leaves out, is
            // its own previous task: the walk back from task 4 to the start
            // of its run went round task 5 for ever.
            GeneratedOutline outline = SoundOutline({1, 1, 1, 1, 1});
            outline.mTasks[2].mNext = 0;
            outline.mTasks[4].mPrev = 5;
            found.push_back(
                {"the chain stops early and a task left out is its own previous", outline});
        }
        {
            // Task 4, left out of the chain, leads back to task 5, whose
            // next link leads to task 1 and not to it: the declined check
            // copied the chain without task 4.
            GeneratedOutline outline = SoundOutline({1, 1, 1, 1, 1});
            outline.mTasks[2].mNext = 0;
            outline.mTasks[3].mPrev = 5;
            outline.mTasks[3].mNext = 0;
            outline.mTasks[4].mNext = 1;
            found.push_back(
                {"a task left out leads back to a run that does not lead to it", outline});
        }
        {
            std::vector<short> levels;
            for (short level = 1; level <= 12; ++level) {
                levels.push_back(level);
            }
            levels.insert(levels.end(), {10, 9, 8, 1});
            found.push_back(
                {"tasks nested below the outline's deepest level", SoundOutline(levels)});
        }
        return found;
    }();
    return outlines;
}

namespace {

void Write(const GeneratedOutline& outline, Context& context) {
    // Coloured once at the end, not once per new task.
    Context::ToplevelColorBatch colors(context);
    std::vector<PlaceID> places;
    for (std::size_t i = 0; i < outline.mPlaces; ++i) {
        places.push_back(
            context.CreatePlace(MacFramework::String::UTF8("P" + std::to_string(i + 1)), 0)
                ->GetPlaceID());
    }
    std::vector<Wish> tasks;
    for (std::size_t i = 0; i < outline.mTasks.size(); ++i) {
        Wish task = context.CreateBlankWish(static_cast<WishID>(outline.mTasks[i].mID));
        task->SetName(MacFramework::String::UTF8("T" + std::to_string(i + 1)));
        if (outline.mTasks[i].mPlace != 0) {
            task->SetWishPlaceID(places[static_cast<std::size_t>(outline.mTasks[i].mPlace - 1)]);
        }
        tasks.push_back(task);
    }
    for (const GeneratedOutline::Event& event : outline.mEvents) {
        context.CreateAppointment(tasks[static_cast<std::size_t>(event.mTask)]->GetWishID(),
                                  Time(event.Start()), true, 0);
    }
    const auto id = [&tasks](int link) -> WishID {
        return link == GeneratedOutline::kMissing ? kMissingID
               : link == 0                        ? 0
                           : tasks[static_cast<std::size_t>(link - 1)]->GetWishID();
    };
    for (std::size_t i = 0; i < outline.mTasks.size(); ++i) {
        const GeneratedOutline::Task& links = outline.mTasks[i];
        tasks[i]->SetNextWish(id(links.mNext));
        tasks[i]->SetPrevWish(id(links.mPrev));
        tasks[i]->SetParentID(id(links.mParent));
        tasks[i]->SetNextSectionID(id(links.mNextSection));
        tasks[i]->SetWishLevel(links.mLevel);
    }
    context.SetFirstWishID(id(outline.mFirst));
    context.SetLastWishID(id(outline.mLast));
}

} // namespace

void WriteGeneratedOutline(const GeneratedOutline& outline, const std::filesystem::path& path) {
    std::filesystem::remove(path);
    if (path.extension() == ".mwsql") {
        SQLiteContext file(path.c_str(), false);
        file.GetDatabase().Execute("PRAGMA synchronous = OFF");
        Vantrell::SQLite::Transaction transaction(file.GetDatabase());
        Write(outline, file);
        transaction.Commit();
        return;
    }
    DesktopContext document(false);
    Write(outline, document);
    document.WriteMWDFile(path);
}

} // namespace TestSupport
