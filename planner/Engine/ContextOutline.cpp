// The data set's operations on its outline of tasks: first and last tasks,
// lookups, creation at a place in the outline, desired credits, the
// automatic colours of the top-level sections and its reactions to its own
// task changes.
#include "Engine/Context.h"

#include "Engine/OutlineWalk.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/DualChannel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

namespace {
constexpr int kDeepestLevel = 8;
// Hues are 16-bit positions on a circle: 65536 is hue 0 again, and the casts below wrap a larger
// sum round.
constexpr std::int32_t kHueCircle = 65536;
} // namespace

Wish Context::FindFirstWish() {
    return FindWish(GetFirstWishID());
}

Wish Context::FindLastWish() {
    return FindWish(GetLastWishID());
}

// At level 1, or in an empty outline, the task stays where CreateBlankWish put it. The last task
// is looked up first, because after the creation the lookup could find the new task itself.
Wish Context::CreateBlankWishAtEnd(WishID id, int level) {
    const Wish last = FindLastWish();
    Wish wish = CreateBlankWish(id);
    if (last && level != 1) {
        wish->SpliceOut();
        wish->SpliceIn(last, level);
    }
    return wish;
}

Wish Context::CreateBlankWishOutside(WishID id) {
    Wish wish = CreateBlankWish(id);
    wish->SpliceOut();
    return wish;
}

Wish Context::FindFirstExistingWish() {
    OutlineWalk w(FindFirstWish());
    while (w && w->GetRecordExistence() != kRecordExists) {
        w.MoveTo(w->NextSection());
    }
    return w && w->GetRecordExistence() == kRecordExists ? *w : Wish();
}

// Climbs from the last task to the top and notes the outermost ancestor that does not exist, since
// that one hides everything below it. With A existing, its first child B deleted and C under B,
// the climb from C ends with B, and the walk goes on at A.
Wish Context::FindLastExistingWish() {
    for (OutlineWalk w(FindLastWish()); w;) {
        Wish hidden;
        for (OutlineWalk r(*w); r; r.MoveTo(r->Parent())) {
            if (r->GetRecordExistence() != kRecordExists) {
                hidden = *r;
            }
        }
        if (!hidden) {
            return *w;
        }
        // Steps before the whole hidden section, so none of its other tasks is examined.
        w.MoveTo(hidden->Prev());
    }
    return Wish();
}

std::uint32_t Context::CountExistingWishes() {
    std::uint32_t count = 0;
    for (OutlineWalk w(FindFirstExistingWish()); w; w.MoveTo(w->NextExisting())) {
        ++count;
    }
    return count;
}

Wish Context::FindWishByName(const char* name) {
    const MacFramework::String text = MacFramework::String::UTF8(name);
    for (OutlineWalk w(FindFirstWish()); w; w.MoveTo(w->NextExisting())) {
        if (w->GetName() == text) {
            return *w;
        }
    }
    return Wish();
}

// Counts from 0 over the existing top-level sections. Hidden sections take no position, and a
// negative or too large index gives an empty Wish.
Wish Context::FindExistingToplevelWishByIndex(int index) {
    int position = 0;
    for (OutlineWalk w(FindFirstExistingWish()); w; w.MoveTo(w->NextSection())) {
        if (w->GetRecordExistence() != kRecordExists) {
            continue;
        }
        if (position == index) {
            return *w;
        }
        ++position;
    }
    return Wish();
}

Wish Context::CreateWish(MacFramework::String name, Wish after, int levelOffset) {
    auto& channel = GetWishDualChannel();
    Wish wish;
    {
        // Lasts to the end of the block, so that monitors hear one broadcast about a finished task
        // and not each step of its making.
        DualChannel<::WishMonitor>::SuppressBroadcasts suppress(channel);
        wish = CreateBlankWish(0);
        wish->SetName(name);
        if (after) {
            // Levels run from 1 (top level) to 8. A task shallower than the
            // reference goes after the whole section of the reference's
            // ancestor at its level, so that no section is split.
            const int level = std::clamp(after->GetLevel() + levelOffset, 1, kDeepestLevel);
            // From a reference at level 3, an offset of -1 gives level 2: the anchor is the level
            // 2 ancestor, and the new task follows that ancestor's last descendant. Where there is
            // no ancestor to use, the reference itself is the anchor.
            Wish anchor = after->Ancestor(level);
            if (!anchor) {
                anchor = after;
            }
            wish->PlaceAfter(anchor->LastWishInSection(), level);
            if (level > 1) {
                if (Wish parent = wish->Parent()) {
                    wish->SetWishPlaceID(parent->GetPlaceID());
                    wish->SetCreditIncrement(parent->GetCreditIncrement());
                }
            }
        }
    }
    channel.Broadcast(&::WishMonitor::ChangedWishSectionExistence, wish, kRecordDestroyed,
                      kRecordExists);
    return wish;
}

// Works in three steps: a walk notes which tasks lie too deep, the moves are then applied, and a
// second walk settles the next sections. The order of the tasks stays the same; just levels,
// parents and existence change. Returns the number of tasks moved and adds their IDs to the set,
// if one is given.
std::uint32_t Context::MoveUpTasksBelowDeepestLevel(std::unordered_set<WishID>* moved,
                                                    ProgressMonitor* progress) {
    const auto step = [progress] {
        if (progress != nullptr) {
            progress->Step();
        }
    };
    // The tasks the walk stands under, with their levels as read and the
    // existence that a section at or below the deepest level gives them:
    // those sections stop being their ancestors when they move.
    struct Above {
        Wish mTask;
        int mLevel = 1;
        RecordExistence mBelowDeepest = kRecordExists;
        std::uint32_t mDeletionStamp = 0;
    };
    struct Move {
        Wish mTask;
        Wish mParent;
        int mLevel = 1;
        Above mFormer;
    };
    std::vector<Above> above;
    std::vector<Move> moves;
    for (OutlineWalk w(FindFirstWish()); w; w.MoveTo(w->Next())) {
        step();
        const int level = w->GetLevel();
        // Leaves only the ancestors of the current task, with levels rising strictly from front to
        // back.
        while (!above.empty() && above.back().mLevel >= level) {
            above.pop_back();
        }
        Above entry{*w, level, kRecordExists, 0};
        if (level >= kDeepestLevel) {
            entry.mBelowDeepest = w->GetRecordExistence();
            entry.mDeletionStamp = w->GetDeletionStamp();
            // An existing task below the deepest level takes over what its parent there passes
            // down. With a deleted task at level 8 and existing ones at 9 and 10 under it, both
            // get the deleted state and its stamp.
            if (entry.mBelowDeepest == kRecordExists && !above.empty() &&
                above.back().mLevel >= kDeepestLevel) {
                entry.mBelowDeepest = above.back().mBelowDeepest;
                entry.mDeletionStamp = above.back().mDeletionStamp;
            }
        }
        if (level > kDeepestLevel) {
            // Under the nearest task above the deepest level: the levels
            // rise along the tasks above, so those tasks come first.
            const auto shallow =
                std::partition_point(above.begin(), above.end(),
                                     [](const Above& a) { return a.mLevel < kDeepestLevel; });
            Move move{*w, Wish(), 1, above.empty() ? Above{} : above.back()};
            // With tasks at levels 7, 8, 9 and 10 under one another, those at 9 and 10 both become
            // children of the one at 7, at level 8. Without a shallower task above, the moved task
            // becomes top-level.
            if (shallow != above.begin()) {
                move.mParent = std::prev(shallow)->mTask;
                move.mLevel = std::prev(shallow)->mLevel + 1;
            }
            moves.push_back(std::move(move));
        }
        above.push_back(std::move(entry));
    }
    for (const Move& move : moves) {
        const Wish& task = move.mTask;
        task->SetWishLevel(move.mLevel);
        task->SetParentID(move.mParent.GetWishID());
        if (move.mParent) {
            move.mParent->SetWishHasChildren();
        }
        // A task that was hidden just by a section it now leaves would reappear, so it takes on
        // that section's state and deletion stamp. A task with a state of its own keeps it.
        if (task->GetRecordExistence() == kRecordExists &&
            move.mFormer.mBelowDeepest != kRecordExists) {
            task->SetRecordExistence(move.mFormer.mBelowDeepest);
            task->SetDeletionStamp(move.mFormer.mDeletionStamp);
        }
        task->UpdateStructuralModificationStamp();
    }
    if (moves.empty()) {
        return 0;
    }
    // The next sections and bullets of the tasks moved and of those at the
    // deepest level, whose sections now hold nothing below them: a task's
    // next section is the first task after it at its level or above.
    std::unordered_set<WishID> movedIDs;
    for (const Move& move : moves) {
        movedIDs.insert(move.mTask.GetWishID());
    }
    if (moved != nullptr) {
        moved->insert(movedIDs.begin(), movedIDs.end());
    }
    const auto settle = [&movedIDs](const Wish& task, const Wish& next) {
        // Tasks above the deepest level that did not move keep their next sections, because a move
        // changes nothing about where those sections end.
        if (task->GetLevel() < kDeepestLevel && movedIDs.count(task.GetWishID()) == 0) {
            return;
        }
        task->SetNextSectionID(next.GetWishID());
        const Wish following = task->Next();
        if (!(following && following->GetLevel() > task->GetLevel())) {
            task->SetWishNoChildren();
        }
    };
    std::vector<Wish> open;
    for (OutlineWalk w(FindFirstWish()); w; w.MoveTo(w->Next())) {
        step();
        // A task closes the open ones at its level or deeper and is their next section. At levels
        // 7, 8, 8, 7 the second 8 closes the first, and the last 7 closes the second 8 and the
        // first 7.
        while (!open.empty() && open.back()->GetLevel() >= w->GetLevel()) {
            settle(open.back(), *w);
            open.pop_back();
        }
        open.push_back(*w);
    }
    // Tasks still open at the end of the outline have no next section.
    for (; !open.empty(); open.pop_back()) {
        settle(open.back(), Wish());
    }
    return static_cast<std::uint32_t>(moves.size());
}

// Skips the tasks of the same level that directly follow the given one, and appends when that one
// is not found. With tasks 1, 2 and 3 at levels 1, 2 and 3, a task at level 2 after 1 lands
// between 2 and 3, so tasks have to be inserted in order of rising level to keep sections whole.
void Context::InsertWishIntoOutline(std::vector<WishID>& outline, WishID after, WishID id,
                                    int level) {
    if (level == 1) {
        outline.push_back(id);
        return;
    }
    auto position = std::find(outline.begin(), outline.end(), after);
    if (position != outline.end()) {
        ++position;
    }
    while (position != outline.end()) {
        Wish wish = FindWish(*position);
        if (!wish || wish->GetLevel() != level) {
            break;
        }
        ++position;
    }
    outline.insert(position, id);
}

// Scales the shares of the existing top-level sections so that they add up to the number of
// sections, an average of 1. Shares of 1 and 3 become 0.5 and 1.5.
void Context::NormalizeDesiredCredits() {
    std::vector<Wish> sections;
    for (OutlineWalk w(FindFirstExistingWish()); w; w.MoveTo(w->NextExistingSection())) {
        sections.push_back(*w);
    }
    if (sections.empty()) {
        return;
    }
    // A share that is no finite number counts as a new task's, as the
    // consistency check repairs it.
    const auto share = [](const Wish& w) {
        const double desired = w->GetDesiredCredits();
        return std::isfinite(desired) ? desired : 1.0;
    };
    double sum = 0.0;
    // Starting at 1 keeps the division by it below from being one by zero.
    double largest = 1.0;
    for (const Wish& w : sections) {
        sum += share(w);
        largest = std::max(largest, std::fabs(share(w)));
    }
    // Shares near the largest finite number (two of 1e308) add up to
    // infinity: they are then summed as parts of the largest, which keeps
    // every new share finite.
    double scale = 1.0;
    // Two shares of 1e308 give a scale of 1e308 and a sum of 2, so each section ends at 1.
    if (!std::isfinite(sum)) {
        scale = largest;
        sum = 0.0;
        for (const Wish& w : sections) {
            sum += share(w) / scale;
        }
    }
    const double count = static_cast<double>(sections.size());
    for (Wish& w : sections) {
        double normal = count * (share(w) / scale) / sum;
        if (!std::isfinite(normal)) {
            // The share times the count overflowed: its part of the sum
            // first.
            normal = count * (share(w) / scale / sum);
        }
        // Shares whose sum is zero or negative have no usable proportions, so every section then
        // gets 1.
        w->SetDesiredCredits(sum <= 0.0 || !std::isfinite(normal) ? 1.0 : normal);
    }
    GetWishDualChannel().Broadcast(&::WishMonitor::ChangedDesiredCredits);
}

// Spreads the hues of the automatic sections over the colour circle and leaves the user's own hues
// alone. Hidden sections neither get a hue nor count towards the limit; sections past the limit
// keep the hue they have. A limit of 0 means none.
void Context::RemapToplevelColors() {
    std::vector<Wish> userColoured;
    std::vector<Wish> automatic;
    for (OutlineWalk w(FindFirstWish()); w; w.MoveTo(w->NextSection())) {
        if (mToplevelColorLimit != 0 &&
            userColoured.size() + automatic.size() >= mToplevelColorLimit) {
            break;
        }
        if (w->GetGoverningExistence() != kRecordExists) {
            continue;
        }
        if (w->GetHueIsUserDefined()) {
            // Keeps these sections sorted by hue, so that no gap computed below is negative.
            auto position = std::lower_bound(
                userColoured.begin(), userColoured.end(), w->GetHue(),
                [](const Wish& section, std::uint16_t hue) { return section->GetHue() < hue; });
            userColoured.insert(position, *w);
        } else {
            automatic.push_back(*w);
        }
    }
    if (automatic.empty()) {
        return;
    }

    if (userColoured.empty()) {
        const auto n = static_cast<std::uint32_t>(automatic.size());
        for (std::uint32_t i = 0; i < n; ++i) {
            // Four sections get 0, 16384, 32768 and 49152. The product is taken in 64 bits, as it
            // passes 32 bits from an index of 65536 on.
            automatic[i]->SetHue(static_cast<std::uint16_t>((i * std::uint64_t(kHueCircle)) / n));
        }
        return;
    }

    // Each user-chosen hue opens a gap that runs to the next one (the circle
    // closes after the last); the other sections go to the gaps that leave
    // them the widest steps, and share each gap evenly.
    const std::size_t gaps = userColoured.size();
    std::vector<std::int32_t> gap(gaps);
    for (std::size_t j = 0; j < gaps; ++j) {
        const std::int32_t from = userColoured[j]->GetHue();
        // A single user hue opens one gap of 65536, the whole circle.
        const std::int32_t to =
            j + 1 < gaps ? userColoured[j + 1]->GetHue() : userColoured[0]->GetHue() + kHueCircle;
        gap[j] = to - from;
    }
    // Counts the steps each gap is divided into, which is one more than the sections placed in it.
    std::vector<std::int32_t> count(gaps, 1);
    std::vector<std::size_t> chosen(automatic.size());
    for (std::size_t i = 0; i < automatic.size(); ++i) {
        std::size_t best = 0;
        std::int32_t bestStep = 0;
        for (std::size_t j = 0; j < gaps; ++j) {
            const std::int32_t step = gap[j] / (count[j] + 1);
            // On a tie the gap with the lower hue wins. For user hues 10000 and 40000 the gaps are
            // 30000 and 35536; three automatic sections go to the second gap (17768 against
            // 15000), the first (15000 against 11845) and the second again (11845 against 10000).
            if (step > bestStep) {
                bestStep = step;
                best = j;
            }
        }
        ++count[best];
        chosen[i] = best;
    }
    std::vector<std::int32_t> k(gaps, 1);
    for (std::size_t i = 0; i < automatic.size(); ++i) {
        const std::size_t j = chosen[i];
        // In that example the sections get 51845, 25000 and 63690. The numbering in a gap starts
        // at 1, since 0 would repeat the user's hue.
        const std::int32_t hue = userColoured[j]->GetHue() + (gap[j] * k[j]) / count[j];
        automatic[i]->SetHue(static_cast<std::uint16_t>(hue));
        ++k[j];
    }
}

// While a batch is open, changes to the top-level sections just mark the colours as pending.
// Batches may nest: the count reaches zero with the outermost one.
Context::ToplevelColorBatch::ToplevelColorBatch(Context& context)
    : mContext(context) {
    ++mContext.mToplevelColorBatches;
}

// A batch left without Finish, as when an exception unwinds it, gives up its count but recolours
// nothing. The pending mark stays for a later Finish or section change.
Context::ToplevelColorBatch::~ToplevelColorBatch() {
    if (mOpen) {
        --mContext.mToplevelColorBatches;
    }
}

void Context::ToplevelColorBatch::Finish() {
    if (!mOpen) {
        return;
    }
    // Cleared first, so that neither a second Finish nor the destructor lowers the count again,
    // even if the recolouring throws.
    mOpen = false;
    if (--mContext.mToplevelColorBatches == 0 && mContext.mToplevelColorsPending) {
        mContext.mToplevelColorsPending = false;
        mContext.RemapToplevelColors();
    }
}

void Context::ToplevelSectionsChanged() {
    if (mToplevelColorBatches > 0) {
        mToplevelColorsPending = true;
        return;
    }
    // Recolouring now also covers whatever an earlier batch left pending.
    mToplevelColorsPending = false;
    RemapToplevelColors();
}

void Context::ChangingWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) {
    ::WishMonitor::ChangingWishSectionExistence(wish, from, to);
    // Done before the change, while the section still exists, so that the selection does not stay
    // on a task about to be hidden.
    if (from == kRecordExists) {
        Wish selected = GetSelectedWish();
        if (selected && selected->IsInSection(wish)) {
            Deselect();
        }
    }
    if ((from == kRecordExists || to == kRecordExists) && wish->IsToplevel() && !mSyncInProgress) {
        ToplevelSectionsChanged();
    }
}

void Context::ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) {
    ::WishMonitor::ChangedWishSectionExistence(wish, from, to);
    if ((from == kRecordExists || to == kRecordExists) && wish->IsToplevel() && !mSyncInProgress) {
        ToplevelSectionsChanged();
    }
}

void Context::MovedWishSection(Wish wish) {
    ::WishMonitor::MovedWishSection(wish);
    // Not limited to top-level tasks as above: IsToplevel tells where the section is now, and one
    // that has just left the top level changes the colours too.
    if (!mSyncInProgress) {
        ToplevelSectionsChanged();
    }
}

void Context::ImportedWishes() {
    ::WishMonitor::ImportedWishes();
    if (!mSyncInProgress) {
        ToplevelSectionsChanged();
    }
}

void Context::PurgedWishes() {
    ::WishMonitor::PurgedWishes();
    if (!mSyncInProgress) {
        ToplevelSectionsChanged();
    }
}
