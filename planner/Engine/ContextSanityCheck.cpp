// The consistency check of a data set: the per-document preferences, the
// outline (links, parents, levels, order, next sections, destroyed
// sections), each task's fields and each appointment against its task.
//
// The outline phases work on a table of the records built once, which finds
// a WishID through the data set's own ID index (the one every lookup uses),
// and resolve each record's links to table positions once, so that a large
// outline is checked in linear time. Once the links follow
// the rebuilt outline, the later phases walk that outline in the table
// rather than by links. Every walk is bounded by the number of records, so
// no damage to the links can make the check loop, whatever the checker
// answers.
//
// A document that needs no repair is the usual case, so the first pass over
// the records, in ID order (the order records read from a file lie in
// memory), also gathers what shows the later per-record phases have nothing
// to do: levels one below each parent's, and each task's own fields sound.
// Where it shows that, those phases are left out; anything else runs them as
// before, in their order, so every repair is made as it was.
#include "Engine/Context.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/GoverningExistences.h"
#include "Engine/OutlineRings.h"
#include "Engine/SanityChecker.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishIDIndex.h"
#include "Engine/WishRecord.h"
#include "Platform/DebugBlock.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kNoWish = OutlineRings::kNoTask;

// The records of the data set in ascending WishID order (the order of
// AllWishes), each with a dense index, and the dense index of an ID through
// one lookup in the data set's own ID index, whose positions map to dense
// indexes here. A storage without such an index gets one built from its
// records. The outline phases before the destroyed-section walk add and
// remove no record, so the table stays valid through them.
class WishTable {
public:
    explicit WishTable(Context& context)
        : mContext(context)
        , mIndex(context.GetWishIDIndex())
        , mGeneration(context.GetOutlineLinkGeneration()) {
        // The table keeps no handles of its own: a storage's index serves
        // only while the outline link generation tells when it changes.
        if (mIndex == nullptr || mGeneration == 0) {
            for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
                const Wish wish = wishes->GetWish();
                // A record without an ID cannot be linked to; the reader
                // refuses such records.
                if (wish->GetWishID() != 0) {
                    mOwnIndex.Enter(wish->GetWishID(), wish.Get());
                }
            }
            mIndex = &mOwnIndex;
        }
        mIndexOfSlot.assign(mIndex->SlotCount(), kNoWish);
        // Records read from a file were entered in ID order, which the
        // index has kept: no sort, and no copy of the index to sort.
        if (mIndex->TakeInIDOrder(mWishes)) {
            for (std::uint32_t i = 0; i < Size(); ++i) {
                mIndexOfSlot[mIndex->SlotOf(mWishes[i]->GetWishID())] = i;
            }
            return;
        }
        const std::vector<std::uint32_t> slots = mIndex->SlotsByID();
        mWishes.reserve(slots.size());
        for (std::uint32_t slot : slots) {
            mIndexOfSlot[slot] = Size();
            mWishes.push_back(mIndex->RecordAt(slot));
        }
    }

    std::uint32_t Size() const { return static_cast<std::uint32_t>(mWishes.size()); }
    WishRecord& operator[](std::uint32_t index) const { return *mWishes[index]; }
    // kNoWish for 0 and for an ID that no record has.
    std::uint32_t IndexOf(WishID id) const {
        const std::size_t slot = mIndex->SlotOf(id);
        return slot == WishIDIndex::kNoSlot ? kNoWish : mIndexOfSlot[slot];
    }
    bool Has(WishID id) const { return IndexOf(id) != kNoWish; }
    // Whether the table's records are still the index's, alive and at their
    // positions: no record has entered or left the storage's index since
    // the table was made (a monitor told of a repair could make one).
    bool IsCurrent() const {
        return mIndex == &mOwnIndex || mContext.GetOutlineLinkGeneration() == mGeneration;
    }
    // Whether the records are the storage's own, held by its index: only
    // then may a record keep pointers to the records its links lead to.
    bool UsesStorageIndex() const { return mIndex != &mOwnIndex; }

    // Each record's next, previous and parent links as table positions
    // (kNoWish for 0 and for a missing record), resolved by CheckLinks and
    // kept up to date by the repairs that change them.
    std::vector<std::uint32_t> mNext;
    std::vector<std::uint32_t> mPrev;
    std::vector<std::uint32_t> mParent;
    // Each record's level as CheckLinks saw it.
    std::vector<int> mLevel;

private:
    const Context& mContext;
    const WishIDIndex* mIndex;
    std::uint64_t mGeneration;
    // Holds the records of a storage that has no index of its own.
    WishIDIndex mOwnIndex;
    std::vector<WishRecord*> mWishes;
    std::vector<std::uint32_t> mIndexOfSlot;
};

// Repairs only the outline's links and levels, whose repair makes an outline
// whose links go round walkable again, and declines every other problem.
class OutlineLinkRepairs : public SanityChecker {
public:
    bool RepairProblem(const char*) override { return false; }
    bool RepairWishProblem(const char* message) override {
        static constexpr std::string_view kLinkProblems[] = {
            "Invalid first link",
            "Invalid last link",
            "Invalid next link",
            "Invalid previous link",
            "Invalid parent link",
            "Invalid next section link",
            "Missing parent",
            "Parent links are circular",
            "Incorrect task level",
            "Circular next links",
            "Tasks missing from next chain",
            "Incorrect prev link",
            "Incorrect next link",
            "Incorrect first link",
            "Incorrect last link",
            "Incorrect next section link",
        };
        return std::find(std::begin(kLinkProblems), std::end(kLinkProblems), message) !=
                   std::end(kLinkProblems) &&
               SanityChecker::RepairWishProblem(message);
    }
};

// Passes every call on to the checker, and counts the problems reported:
// while none is, the check has changed nothing.
class ReportCounter : public SanityChecker {
public:
    explicit ReportCounter(SanityChecker& target)
        : mTarget(target) {}

    bool RepairProblem(const char* message) override {
        ++mReports;
        return mTarget.RepairProblem(message);
    }
    bool RepairWishProblem(const char* message) override {
        ++mReports;
        return mTarget.RepairWishProblem(message);
    }
    void Stage(const char* description) override { mTarget.Stage(description); }
    void YieldCycles() override { mTarget.YieldCycles(); }
    bool UnrepairedWishProblems() const override { return mTarget.UnrepairedWishProblems(); }
    bool PerformRepairs() const override { return mTarget.PerformRepairs(); }

    std::uint32_t Reports() const { return mReports; }

private:
    SanityChecker& mTarget;
    std::uint32_t mReports = 0;
};

// Declines every repair and notes whether any problem was found: a task
// checked with it is left as it was. Only a task whose check looks at
// nothing but its own fields is probed: the outline may still be damaged.
class Probe : public SanityChecker {
public:
    bool RepairProblem(const char*) override { return Found(); }
    bool RepairWishProblem(const char*) override { return Found(); }
    void Stage(const char*) override {}
    bool Clean() const { return mClean; }
    // For a task the probe must not look at: the per-task phase then runs.
    void GiveUp() { mClean = false; }

private:
    bool Found() {
        mClean = false;
        return false;
    }
    bool mClean = true;
};

// Phases 1 to 7: every link names a record. In the same pass, each record's
// level is noted, each record keeps the records its links lead to (what a
// walk would look up; a later repair of a link, or a record leaving the
// index, makes it look again), and the task's own fields are looked at with
// the probe.
void CheckLinks(Context& context, SanityChecker& checker, WishTable& table, Probe& fields) {
    checker.Stage("Checking for invalid links");
    if (!table.Has(context.GetFirstWishID()) && context.GetFirstWishID() != 0 &&
        checker.RepairWishProblem("Invalid first link")) {
        context.SetFirstWishID(0);
    }
    if (!table.Has(context.GetLastWishID()) && context.GetLastWishID() != 0 &&
        checker.RepairWishProblem("Invalid last link")) {
        context.SetLastWishID(0);
    }
    table.mNext.assign(table.Size(), kNoWish);
    table.mPrev.assign(table.Size(), kNoWish);
    table.mParent.assign(table.Size(), kNoWish);
    table.mLevel.assign(table.Size(), 0);
    const bool keep = table.UsesStorageIndex();
    auto record = [&table](std::uint32_t index) {
        return index == kNoWish ? nullptr : &table[index];
    };
    for (std::uint32_t i = 0; i < table.Size(); ++i) {
        checker.YieldCycles();
        WishRecord& wish = table[i];
        if (wish.GetRecordExistence() == kRecordAnnotation &&
            checker.RepairWishProblem("Task marked as annotation")) {
            wish.SetRecordExistence(kRecordExists);
        }
        table.mNext[i] = table.IndexOf(wish.GetNextWishID());
        if (wish.GetNextWishID() != 0 && table.mNext[i] == kNoWish &&
            checker.RepairWishProblem("Invalid next link")) {
            wish.SetNextWish(0);
        }
        table.mPrev[i] = table.IndexOf(wish.GetPrevWishID());
        if (wish.GetPrevWishID() != 0 && table.mPrev[i] == kNoWish &&
            checker.RepairWishProblem("Invalid previous link")) {
            wish.SetPrevWish(0);
        }
        table.mParent[i] = table.IndexOf(wish.GetParentID());
        if (wish.GetParentID() != 0 && table.mParent[i] == kNoWish &&
            checker.RepairWishProblem("Invalid parent link")) {
            wish.SetParentID(0);
        }
        if (wish.GetNextSectionID() != 0 && !table.Has(wish.GetNextSectionID()) &&
            checker.RepairWishProblem("Invalid next section link")) {
            wish.SetNextSectionID(0);
        }
        table.mLevel[i] = wish.GetLevel();
        if (keep) {
            wish.KeepLinkedRecords(record(table.mNext[i]), record(table.mPrev[i]),
                                   record(table.mParent[i]));
        }
        if (fields.Clean()) {
            if (wish.SanityCheckReadsOutline()) {
                fields.GiveUp();
            } else {
                wish.SanityCheck(fields);
            }
        }
    }
}

// Whether phases 8 to 10 would find nothing: every record is either at
// level 1 without a parent, or one level below a parent that exists.
// Levels then fall strictly along every climb by parent links, so no climb
// can go round, each ends at a top-level record, and each level is one
// more than the number of ancestors.
bool LevelsFollowParents(const WishTable& table) {
    for (std::uint32_t i = 0; i < table.Size(); ++i) {
        const std::uint32_t parent = table.mParent[i];
        const bool sound = parent == kNoWish ? table[i].GetParentID() == 0 && table.mLevel[i] == 1
                                             : table.mLevel[i] == table.mLevel[parent] + 1;
        if (!sound) {
            return false;
        }
    }
    return true;
}

// Phases 8 and 9: every climb by parent links ends at a top-level record.
// A record whose climb was found sound once stays sound (repairs only cut
// parent links), so later climbs stop when they reach it.
void CheckParentLinks(SanityChecker& checker, WishTable& table) {
    checker.Stage("Examining parent links");
    std::vector<char> sound(table.Size(), 0);
    std::vector<std::uint32_t> onWalk(table.Size(), kNoWish);
    std::vector<std::uint32_t> seen;
    for (std::uint32_t i = 0; i < table.Size(); ++i) {
        checker.YieldCycles();
        if (sound[i] != 0) {
            continue;
        }
        seen.assign(1, i);
        onWalk[i] = i;
        bool isSound = false;
        for (std::uint32_t current = i;;) {
            const WishID parentID = table[current].GetParentID();
            if (parentID == 0) {
                isSound = true;
                break;
            }
            const std::uint32_t parent = table.mParent[current];
            if (parent == kNoWish) {
                if (checker.RepairWishProblem("Missing parent")) {
                    table[current].SetParentID(0);
                    isSound = true;
                }
                break;
            }
            if (sound[parent] != 0) {
                isSound = true;
                break;
            }
            if (onWalk[parent] == i) {
                if (checker.RepairWishProblem("Parent links are circular")) {
                    // The record of the lowest level seen becomes top-level;
                    // on a tie the one with the lowest ID.
                    std::sort(seen.begin(), seen.end());
                    std::uint32_t lowest = seen.front();
                    for (std::uint32_t index : seen) {
                        if (table[index].GetLevel() < table[lowest].GetLevel()) {
                            lowest = index;
                        }
                    }
                    table[lowest].SetParentID(0);
                    table.mParent[lowest] = kNoWish;
                }
                break;
            }
            onWalk[parent] = i;
            seen.push_back(parent);
            current = parent;
        }
        if (isSound) {
            for (std::uint32_t index : seen) {
                sound[index] = 1;
            }
        }
    }
}

// Phase 10: each level is one more than the number of ancestors.
void CheckLevels(SanityChecker& checker, const WishTable& table) {
    checker.Stage("Checking task levels");
    constexpr std::int32_t kUnknown = -1;
    std::vector<std::int32_t> ancestors(table.Size(), kUnknown);
    std::vector<std::uint32_t> onPath(table.Size(), kNoWish);
    std::vector<std::uint32_t> path;
    for (std::uint32_t i = 0; i < table.Size(); ++i) {
        checker.YieldCycles();
        // Climb to a record whose count is known, or to the top, then count
        // back down the path.
        path.clear();
        std::int32_t count = 0;
        for (std::uint32_t current = i; ancestors[current] == kUnknown;) {
            path.push_back(current);
            onPath[current] = i;
            const std::uint32_t parent = table.mParent[current];
            if (parent == kNoWish) {
                count = -1;
                break;
            }
            if (onPath[parent] == i) {
                // A cycle the checker chose to keep: any finite count does.
                count = static_cast<std::int32_t>(table.Size()) - 1;
                break;
            }
            if (ancestors[parent] != kUnknown) {
                count = ancestors[parent];
                break;
            }
            current = parent;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            ancestors[*it] = ++count;
        }
        const int level = ancestors[i] + 1;
        if (table[i].GetLevel() != level && checker.RepairWishProblem("Incorrect task level")) {
            table[i].SetWishLevel(level);
        }
    }
}

// Phases 11 and 12: the records in next-link order from the first one,
// followed by every run of records the chain missed.
std::vector<std::uint32_t> BuildChain(Context& context, SanityChecker& checker,
                                      const WishTable& table, std::vector<char>& inChain) {
    checker.Stage("Examining next links");
    std::vector<std::uint32_t> chain;
    chain.reserve(table.Size());
    for (std::uint32_t index = table.IndexOf(context.GetFirstWishID()); index != kNoWish;
         index = table.mNext[index]) {
        checker.YieldCycles();
        if (inChain[index] != 0) {
            checker.RepairWishProblem("Circular next links");
            break;
        }
        inChain[index] = 1;
        chain.push_back(index);
    }
    // Records left out, in ascending ID order, each with the run its
    // previous and next links reach. The search goes on from where the last
    // one was found, and ends when no record is left out.
    std::vector<std::uint32_t> before;
    for (std::uint32_t next = 0; chain.size() < table.Size(); ++next) {
        while (next < table.Size() && inChain[next] != 0) {
            ++next;
        }
        if (next == table.Size()) {
            break;
        }
        checker.YieldCycles();
        checker.RepairWishProblem("Tasks missing from next chain");
        inChain[next] = 1;
        before.clear();
        for (std::uint32_t p = table.mPrev[next]; p != kNoWish && inChain[p] == 0;
             p = table.mPrev[p]) {
            checker.YieldCycles();
            inChain[p] = 1;
            before.push_back(p);
        }
        chain.insert(chain.end(), before.rbegin(), before.rend());
        chain.push_back(next);
        for (std::uint32_t n = table.mNext[next]; n != kNoWish && inChain[n] == 0;
             n = table.mNext[n]) {
            checker.YieldCycles();
            inChain[n] = 1;
            chain.push_back(n);
        }
    }
    return chain;
}

// Phase 13's order: each record after its parent, the children of a parent
// in chain order. When every level is one more than its parent's, that is
// the depth-first order of the tree, built in linear time; otherwise (only
// after declined repairs) the records are placed level by level as they
// come.
std::vector<std::uint32_t> BuildCleanOutline(SanityChecker& checker, const WishTable& table,
                                             const std::vector<std::uint32_t>& chain) {
    std::vector<std::uint32_t> parentOf(table.Size(), kNoWish);
    bool tree = true;
    for (std::uint32_t index : chain) {
        const int level = table[index].GetLevel();
        if (level == 1) {
            continue;
        }
        const std::uint32_t parent = table.mParent[index];
        if (level < 1 || parent == kNoWish || table[parent].GetLevel() != level - 1) {
            tree = false;
            break;
        }
        parentOf[index] = parent;
    }
    std::vector<std::uint32_t> outline;
    outline.reserve(chain.size());
    if (tree) {
        // The children of each record, in chain order, as one array with an
        // offset per record.
        std::vector<std::uint32_t> first(table.Size() + 1, 0);
        for (std::uint32_t index : chain) {
            if (parentOf[index] != kNoWish) {
                ++first[parentOf[index] + 1];
            }
        }
        for (std::uint32_t i = 0; i < table.Size(); ++i) {
            first[i + 1] += first[i];
        }
        std::vector<std::uint32_t> children(first.back());
        std::vector<std::uint32_t> filled(first.begin(), first.end() - 1);
        for (std::uint32_t index : chain) {
            if (parentOf[index] != kNoWish) {
                children[filled[parentOf[index]]++] = index;
            }
        }
        std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
        for (std::uint32_t root : chain) {
            if (table[root].GetLevel() != 1) {
                continue;
            }
            checker.YieldCycles();
            outline.push_back(root);
            stack.emplace_back(root, first[root]);
            while (!stack.empty()) {
                auto& [node, child] = stack.back();
                if (child == first[node + 1]) {
                    stack.pop_back();
                    continue;
                }
                const std::uint32_t next = children[child++];
                checker.YieldCycles();
                outline.push_back(next);
                stack.emplace_back(next, first[next]);
            }
        }
        return outline;
    }
    // Level by level, lowest first, each record in chain order goes after
    // its parent and after the records of its level that directly follow
    // the parent (Context::InsertWishIntoOutline; at the end when the parent
    // is not placed yet, at the top level always at the end). The order is
    // kept as a linked list; the records of the level being placed lie in
    // runs, and each run knows its end, so that a record finds its place
    // without a search.
    std::vector<std::uint32_t> byLevel(chain);
    std::stable_sort(byLevel.begin(), byLevel.end(), [&table](std::uint32_t a, std::uint32_t b) {
        return table[a].GetLevel() < table[b].GetLevel();
    });
    std::vector<std::uint32_t> next(table.Size(), kNoWish);
    std::vector<char> placed(table.Size(), 0);
    // The run each record of the level being placed belongs to, named by
    // its first record, and where each run ends.
    std::vector<std::uint32_t> runOf(table.Size(), kNoWish);
    std::vector<std::uint32_t> runEnd(table.Size(), kNoWish);
    std::uint32_t first = kNoWish;
    std::uint32_t last = kNoWish;
    for (const std::uint32_t index : byLevel) {
        checker.YieldCycles();
        // Records placed at a lower level belong to no run of this one.
        const int level = table[index].GetLevel();
        const auto inRun = [&](std::uint32_t at) {
            return at != kNoWish && table[at].GetLevel() == level;
        };
        std::uint32_t after = last;
        if (level != 1) {
            const std::uint32_t parent = table.IndexOf(table[index].GetParentID());
            if (parent != kNoWish && placed[parent] != 0) {
                after = inRun(next[parent]) ? runEnd[runOf[next[parent]]] : parent;
            }
        }
        if (after == kNoWish) {
            next[index] = first;
            first = index;
        } else {
            next[index] = next[after];
            next[after] = index;
        }
        if (next[index] == kNoWish) {
            last = index;
        }
        placed[index] = 1;
        // It extends the run it follows, or starts one.
        runOf[index] = inRun(after) ? runOf[after] : index;
        runEnd[runOf[index]] = index;
    }
    for (std::uint32_t at = first; at != kNoWish; at = next[at]) {
        outline.push_back(at);
    }
    return outline;
}

// Phases 13 to 17: the links follow the clean outline. True when they all
// do afterwards (every repair was made), so that the outline in the table is
// the one the links describe.
bool CheckOrder(Context& context, SanityChecker& checker, const WishTable& table,
                const std::vector<std::uint32_t>& outline) {
    checker.Stage("Verifying next/prev links");
    bool follows = outline.size() == table.Size();
    auto repair = [&](const char* message) {
        const bool repaired = checker.RepairWishProblem(message);
        follows = follows && repaired;
        return repaired;
    };
    for (std::size_t i = 0; i < outline.size(); ++i) {
        checker.YieldCycles();
        WishRecord& wish = table[outline[i]];
        const WishID prev = i == 0 ? 0 : table[outline[i - 1]].GetWishID();
        const WishID next = i + 1 == outline.size() ? 0 : table[outline[i + 1]].GetWishID();
        if (wish.GetPrevWishID() != prev && repair("Incorrect prev link")) {
            wish.SetPrevWish(prev);
        }
        if (wish.GetNextWishID() != next && repair("Incorrect next link")) {
            wish.SetNextWish(next);
        }
    }
    const WishID first = outline.empty() ? 0 : table[outline.front()].GetWishID();
    const WishID last = outline.empty() ? 0 : table[outline.back()].GetWishID();
    if (context.GetFirstWishID() != first && repair("Incorrect first link")) {
        context.SetFirstWishID(first);
    }
    if (context.GetLastWishID() != last && repair("Incorrect last link")) {
        context.SetLastWishID(last);
    }
    return follows;
}

// What the pass over the outline in the table found besides its repairs.
struct OutlineFacts {
    // Every next-section link is the one the pass settled (no repair of one
    // was declined), so each leads to a record later in the outline.
    bool mNextSectionsSettled = true;
    // A section of the outline may be destroyed (phase 19 then has work to
    // do). Parents normally come before their children in the outline, so
    // one pass gives each record its governing existence; a parent not met
    // yet (levels left unrepaired) answers yes, leaving the question to the
    // walk by links.
    bool mMayHoldDestroyedSection = false;
};

// Phase 18 on the outline in the table, which the links follow, and in the
// same pass the governing existence of each record, which no repair here
// changes.
OutlineFacts CheckNextSections(SanityChecker& checker, const WishTable& table,
                               const std::vector<std::uint32_t>& outline) {
    checker.Stage("Checking next section links");
    OutlineFacts facts;
    std::vector<std::uint32_t> stack;
    auto settle = [&](std::uint32_t index, WishID nextSection) {
        if (table[index].GetNextSectionID() != nextSection) {
            if (checker.RepairWishProblem("Incorrect next section link")) {
                table[index].SetNextSectionID(nextSection);
            } else {
                facts.mNextSectionsSettled = false;
            }
        }
    };
    std::vector<RecordExistence> governing(table.Size(), kRecordExists);
    std::vector<char> met(table.Size(), 0);
    for (std::uint32_t index : outline) {
        checker.YieldCycles();
        const WishRecord& wish = table[index];
        const int level = wish.GetLevel();
        while (!stack.empty() && static_cast<int>(stack.size()) >= level) {
            settle(stack.back(), wish.GetWishID());
            stack.pop_back();
        }
        stack.push_back(index);
        if (!facts.mMayHoldDestroyedSection) {
            const RecordExistence own = wish.GetRecordExistence();
            const std::uint32_t parent = table.mParent[index];
            if (own == kRecordExists && parent != kNoWish && met[parent] == 0) {
                facts.mMayHoldDestroyedSection = true;
            } else {
                governing[index] =
                    own != kRecordExists || parent == kNoWish ? own : governing[parent];
                facts.mMayHoldDestroyedSection = governing[index] == kRecordDestroyed;
                met[index] = 1;
            }
        }
    }
    while (!stack.empty()) {
        settle(stack.back(), 0);
        stack.pop_back();
    }
    return facts;
}

// Whether the links are free of cycles, seen through the outline in the
// table: every next and next-section link leads to a record later in it,
// every previous and parent link to one earlier, and a link to no record
// ends a walk. An order like that leaves no cycle for a walk to go round.
// Called once the previous and next links follow the outline (each leads
// to a neighbour in it) and while the table's parent positions are the
// records' parent links, so only those, and the next-section links that a
// declined repair left unsettled, need looking at.
bool LinksFollowOrder(SanityChecker& checker, const WishTable& table,
                      const std::vector<std::uint32_t>& outline, const OutlineFacts& facts) {
    if (outline.size() != table.Size()) {
        return false;
    }
    std::vector<std::uint32_t> position(table.Size(), kNoWish);
    for (std::uint32_t at = 0; at < outline.size(); ++at) {
        position[outline[at]] = at;
    }
    for (std::uint32_t at = 0; at < outline.size(); ++at) {
        checker.YieldCycles();
        const std::uint32_t parent = table.mParent[outline[at]];
        if (parent != kNoWish && position[parent] >= at) {
            return false;
        }
        if (!facts.mNextSectionsSettled) {
            const std::uint32_t index = table.IndexOf(table[outline[at]].GetNextSectionID());
            if (index != kNoWish && position[index] <= at) {
                return false;
            }
        }
    }
    return true;
}

// Each task's own fields, in the order of the outline in the table. False
// when the table stopped being current on the way: the caller then checks
// every task by walking the links (a second check of a task repairs
// nothing).
bool CheckTasks(SanityChecker& checker, const WishTable& table,
                const std::vector<std::uint32_t>& outline, bool knownSound) {
    if (knownSound) {
        return table.IsCurrent();
    }
    for (std::uint32_t index : outline) {
        checker.YieldCycles();
        if (!table.IsCurrent()) {
            return false;
        }
        table[index].SanityCheck(checker);
    }
    return table.IsCurrent();
}

// Phase 18: each next-section link names the next record of the same or a
// lower level, walking the links.
void CheckNextSections(Context& context, SanityChecker& checker, std::uint32_t count) {
    checker.Stage("Checking next section links");
    std::vector<Wish> stack;
    auto settle = [&checker](const Wish& wish, WishID nextSection) {
        if (wish->GetNextSectionID() != nextSection &&
            checker.RepairWishProblem("Incorrect next section link")) {
            wish->SetNextSectionID(nextSection);
        }
    };
    std::uint32_t steps = count;
    for (Wish wish = context.FindFirstWish(); wish && steps-- > 0; wish = wish->Next()) {
        checker.YieldCycles();
        const int level = wish->GetLevel();
        while (!stack.empty() && static_cast<int>(stack.size()) >= level) {
            settle(stack.back(), wish->GetWishID());
            stack.pop_back();
        }
        stack.push_back(wish);
    }
    while (!stack.empty()) {
        settle(stack.back(), 0);
        stack.pop_back();
    }
}

// Phase 19: no destroyed section stays in the outline.
void RemoveDestroyedSections(Context& context, SanityChecker& checker) {
    const std::uint32_t count = context.CountWishes();
    std::uint32_t steps = count;
    GoverningExistences governing;
    for (Wish wish = context.FindFirstWish(); wish && steps-- > 0;) {
        checker.YieldCycles();
        if (governing.Of(*wish) != kRecordDestroyed) {
            wish = wish->Next();
            continue;
        }
        Wish after = wish->NextSection();
        if (checker.RepairWishProblem("Destroyed task still in index")) {
            std::vector<Wish> section;
            std::uint32_t limit = count;
            for (Wish w = wish; w && w != after && limit-- > 0; w = w->Next()) {
                section.push_back(w);
            }
            wish->SpliceOut();
            for (const Wish& w : section) {
                context.RemoveAllAnnotationsFor(w.Get());
                w->SetRecordExistence(kRecordDestroyed);
                context.RemoveReferencesTo(w.Get());
            }
            governing.ForgetAllButExisting();
        }
        wish = after;
    }
}

} // namespace

void Context::SanityCheck(SanityChecker& checker) {
    DebugBlock block('Sani', "SanityCheck");
    // Written so that a weight that is not a number is out of range too.
    const double weight = GetRebalanceWeight();
    if (!(weight >= 0.0 && weight <= 1.0) &&
        checker.RepairProblem("Rebalance weight is out of range.")) {
        SetRebalanceWeight(0.5, GetCurrentModificationStamp());
    }
    SanityCheckWishes(checker);
    SanityCheckAppointments(checker);
}

void Context::SanityCheckWishes(SanityChecker& checker) {
    DebugBlock block('Sani', "Context::SanityCheckWishes");
    if (checker.UnrepairedWishProblems()) {
        return;
    }
    WishTable table(*this);
    // The outline phases report through the counter: while it has counted
    // nothing, no repair was made, and the fields the probe found sound are
    // still as it saw them.
    ReportCounter outlineChecker(checker);
    Probe fields;
    CheckLinks(*this, outlineChecker, table, fields);
    if (checker.UnrepairedWishProblems()) {
        return;
    }
    if (outlineChecker.Reports() != 0 || !LevelsFollowParents(table)) {
        CheckParentLinks(outlineChecker, table);
        if (checker.UnrepairedWishProblems()) {
            return;
        }
        CheckLevels(outlineChecker, table);
    } else {
        // Nothing for them to find; their stages are announced all the same.
        checker.Stage("Examining parent links");
        checker.Stage("Checking task levels");
    }
    std::vector<char> inChain(table.Size(), 0);
    const std::vector<std::uint32_t> chain = BuildChain(*this, outlineChecker, table, inChain);
    if (checker.UnrepairedWishProblems()) {
        return;
    }
    checker.Stage("Building clean outline");
    const std::vector<std::uint32_t> outline = BuildCleanOutline(outlineChecker, table, chain);
    const bool linksFollowOutline = CheckOrder(*this, outlineChecker, table, outline);
    if (checker.UnrepairedWishProblems()) {
        return;
    }
    OutlineFacts facts;
    if (linksFollowOutline) {
        facts = CheckNextSections(outlineChecker, table, outline);
    } else {
        CheckNextSections(*this, outlineChecker, table.Size());
    }
    if (checker.UnrepairedWishProblems()) {
        return;
    }
    const bool tasksSound = fields.Clean() && outlineChecker.Reports() == 0;
    if (linksFollowOutline && !facts.mMayHoldDestroyedSection &&
        CheckTasks(checker, table, outline, tasksSound)) {
        // The task checks leave the links alone, so the order seen here is
        // the one the data set keeps.
        if (LinksFollowOrder(checker, table, outline, facts)) {
            checker.SetOutlineLinksAcyclic();
        }
        return;
    }
    RemoveDestroyedSections(*this, checker);
    std::uint32_t steps = CountWishes();
    for (Wish wish = FindFirstWish(); wish && steps-- > 0; wish = wish->Next()) {
        checker.YieldCycles();
        wish->SanityCheck(checker);
    }
}

void Context::CheckOutlineLinks() {
    WishTable table(*this);
    std::vector<OutlineRings::Links> links(table.Size());
    for (std::uint32_t i = 0; i < table.Size(); ++i) {
        const WishRecord& wish = table[i];
        links[i] = {table.IndexOf(wish.GetNextWishID()), table.IndexOf(wish.GetNextSectionID()),
                    table.IndexOf(wish.GetPrevWishID()), table.IndexOf(wish.GetParentID())};
    }
    if (OutlineRings::GoRound(links)) {
        throw StorableObject::DataFormatError();
    }
}

bool Context::MakeOutlineWalkable() {
    try {
        CheckOutlineLinks();
        return false;
    } catch (const StorableObject::DataFormatError&) {
        // Links that go round: rebuilt below.
    }
    OutlineLinkRepairs checker;
    SanityCheckWishes(checker);
    // The check has usually seen the rebuilt links free of cycles already.
    if (!checker.OutlineLinksAcyclic()) {
        try {
            CheckOutlineLinks();
        } catch (const StorableObject::DataFormatError&) {
            throw StorableObject::DataFormatError(
                MacFramework::String::Localized(
                    "its tasks are linked to one another in a circle that Merrow could not "
                    "mend, so no outline can be shown. Open a copy of the document saved "
                    "before it was damaged",
                    "why a document whose links go round is not opened")
                    .to_utf8());
        }
    }
    return true;
}

void Context::SanityCheckAppointments(SanityChecker& checker) {
    DebugBlock block('Sani', "SanityCheckAppointments");
    checker.Stage("Checking for task existence and event validity.");
    // The appointments are taken in ID order before any is checked: a repair
    // may destroy the one being checked, which the index then no longer
    // holds.
    std::vector<Appointment> appointments;
    for (auto all = AllAppointmentsAfter(0); all->IsValid(); all->Next()) {
        appointments.emplace_back(all->GetAppointment());
    }
    // The appointments' repairs change no task.
    GoverningExistences existences;
    for (const Appointment& appointment : appointments) {
        checker.YieldCycles();
        Wish wish = FindWish(appointment->GetWishID());
        const RecordExistence governing = wish ? existences.Of(*wish) : kRecordExists;
        if (appointment->GetExistence() == kRecordAnnotation &&
            checker.RepairProblem("Event marked as annotation")) {
            appointment->SetRecordExistence(governing);
        }
        if (!wish) {
            if (checker.RepairWishProblem("Nonexistent task")) {
                appointment->Destroy();
                continue;
            }
        } else if (appointment->GetExistence() == kRecordExists && governing != kRecordExists) {
            if (governing == kRecordDeleted &&
                checker.RepairWishProblem("Event exists but task is deleted")) {
                appointment->Delete();
            } else if (governing == kRecordArchived &&
                       checker.RepairWishProblem("Event exists but task is archived")) {
                appointment->Archive();
            }
        }
        appointment->SanityCheck(checker);
    }
}
