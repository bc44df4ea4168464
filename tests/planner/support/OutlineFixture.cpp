/*
 * Builds small outlines from a line of text, turns a context's outline back into such text, and
 * checks that its links agree with its order and levels. The chain of next links is taken as the
 * order; previous, parent and next-section links are then worked out from positions and levels and
 * compared with the stored ones. Problems come back as text, one per line, so an empty string
 * means none were found. Each walk along the chain is bounded, because the links under test may
 * form a ring.
 */
#include "planner/support/OutlineFixture.h"

#include "Engine/Context.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <vector>

namespace TestSupport {

namespace {
std::string NameOf(const Wish& wish) {
    return wish->GetName().to_utf8();
}
} // namespace

// Each word is a name followed by its level: "C3" makes task C at level 3, and a word without
// digits gets level 1. All trailing digits count as the level, so a name cannot end in one.
// Starting from the context's last task lets a description follow tasks already there. A repeated
// name leaves the earlier task in the outline, but looking the name up gives the later one.
OutlineFixture::OutlineFixture(Context& context, std::string_view description) {
    std::istringstream words{std::string(description)};
    std::string word;
    Wish previous = context.FindLastWish();
    while (words >> word) {
        std::size_t digits = word.size();
        // The cast matters for names outside ASCII: isdigit is undefined for a negative char.
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(word[digits - 1]))) {
            --digits;
        }
        const std::string name = word.substr(0, digits);
        const int level = digits < word.size() ? std::stoi(word.substr(digits)) : 1;
        Wish wish = context.CreateBlankWish(0);
        wish->SetName(MacFramework::String::UTF8(name));
        if (level != 1) {
            wish->PlaceAfter(previous, level);
        }
        mWishes[name] = wish;
        previous = wish;
    }
}

// An unknown name fails the test without stopping it, and the caller gets an empty Wish.
Wish OutlineFixture::operator[](const std::string& name) const {
    auto found = mWishes.find(name);
    EXPECT_NE(found, mWishes.end()) << "no task " << name << " in the fixture";
    return found == mWishes.end() ? Wish() : found->second;
}

// Gives the form the fixture reads, such as "A1 B2 C3", with a mark after the level of a record
// that does not plainly exist: "B2-" is deleted, "B2~" archived, and "!" stands for any other
// state.
std::string DescribeOutline(Context& context) {
    std::string text;
    // One step more than there are tasks, so that a ring of next links ends the loop instead of
    // running forever.
    std::size_t guard = context.CountWishes() + 1;
    for (Wish w = context.FindFirstWish(); w && guard-- > 0; w = w->Next()) {
        if (!text.empty()) {
            text += ' ';
        }
        text += NameOf(w) + std::to_string(w->GetLevel());
        switch (w->GetRecordExistence()) {
        case kRecordExists:
            break;
        case kRecordDeleted:
            text += '-';
            break;
        case kRecordArchived:
            text += '~';
            break;
        default:
            text += '!';
            break;
        }
    }
    return text;
}

// Names only, without levels, following the links that pass over records that do not exist.
std::string DescribeExisting(Context& context) {
    std::string text;
    std::size_t guard = context.CountWishes() + 1;
    for (Wish w = context.FindFirstExistingWish(); w && guard-- > 0; w = w->NextExisting()) {
        if (!text.empty()) {
            text += ' ';
        }
        text += NameOf(w);
    }
    return text;
}

std::string OutlineProblems(Context& context) {
    std::ostringstream problems;
    std::vector<Wish> order;
    // With 6 tasks the walk stops after 7, so a ring yields one entry too many and shows up as a
    // wrong count below.
    std::size_t guard = context.CountWishes() + 1;
    for (Wish w = context.FindFirstWish(); w && guard-- > 0; w = w->Next()) {
        order.push_back(w);
    }
    if (order.size() != context.CountWishes()) {
        problems << "next chain holds " << order.size() << " of " << context.CountWishes()
                 << " tasks\n";
    }
    const WishID first = order.empty() ? 0 : order.front()->GetWishID();
    const WishID last = order.empty() ? 0 : order.back()->GetWishID();
    if (context.GetLastWishID() != last) {
        problems << "last link is not the chain's end\n";
    }
    if (context.GetFirstWishID() != first) {
        problems << "first link is not the chain's start\n";
    }
    // The nearest record before each with a lower level, and the nearest
    // after it with a level not above its own, each found with a stack in
    // one pass, so that long runs of siblings cost no more than the rest.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> lowerBefore(order.size(), kNone);
    std::vector<std::size_t> notHigherAfter(order.size(), kNone);
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Equal levels are popped too, since a sibling is no parent. In "A1 B2 C3 D2", D drops C
        // and B from the stack and finds A.
        while (!stack.empty() && order[stack.back()]->GetLevel() >= order[i]->GetLevel()) {
            stack.pop_back();
        }
        lowerBefore[i] = stack.empty() ? kNone : stack.back();
        stack.push_back(i);
    }
    stack.clear();
    for (std::size_t i = order.size(); i-- > 0;) {
        // Here equal levels stay, since a sibling does start the next section. In "A1 B2 C3 D2
        // E1", B drops C and stops at D, while A drops B and D and stops at E.
        while (!stack.empty() && order[stack.back()]->GetLevel() > order[i]->GetLevel()) {
            stack.pop_back();
        }
        notHigherAfter[i] = stack.empty() ? kNone : stack.back();
        stack.push_back(i);
    }
    // Every record's followed links lead where its IDs say: the records the
    // links keep must never outlive a change of the outline or of the index.
    for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
        const Wish w = wishes->GetWish();
        const struct {
            const char* link;
            Wish followed;
            WishID id;
        } links[] = {
            {"next", w->Next(), w->GetNextWishID()},
            {"previous", w->Prev(), w->GetPrevWishID()},
            {"parent", w->Parent(), w->GetParentID()},
            {"next section", w->NextSection(), w->GetNextSectionID()},
        };
        for (const auto& link : links) {
            if (link.followed != context.FindWish(link.id)) {
                problems << NameOf(w) << ": followed " << link.link << " link\n";
            }
        }
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Wish& w = order[i];
        const std::string name = NameOf(w);
        const WishID prev = i == 0 ? 0 : order[i - 1]->GetWishID();
        if (w->GetPrevWishID() != prev) {
            problems << name << ": previous link\n";
        }
        // The parent: the nearest record before it one level up.
        WishID parent = 0;
        if (const std::size_t j = lowerBefore[i]; j != kNone) {
            // With "A1 C3" the nearest lower level is 1, not 2: the skip is reported and the
            // expected parent stays 0.
            if (order[j]->GetLevel() == w->GetLevel() - 1) {
                parent = order[j]->GetWishID();
            } else {
                problems << name << ": level skips a step\n";
            }
        }
        if (w->GetLevel() < 1) {
            problems << name << ": level below 1\n";
        }
        if (w->GetParentID() != parent) {
            problems << name << ": parent link\n";
        }
        const WishID nextSection =
            notHigherAfter[i] == kNone ? 0 : order[notHigherAfter[i]]->GetWishID();
        if (w->GetNextSectionID() != nextSection) {
            problems << name << ": next section link\n";
        }
        const bool hasChildren = w->HasExistingChildren();
        // The bullet must say "no children" exactly when the task has no existing child; tasks
        // that do not exist themselves are exempt.
        if (hasChildren != (w->GetBulletType() != kBulletNoChildren) && w->Exists()) {
            problems << name << ": bullet " << w->GetBulletType() << "\n";
        }
    }
    return problems.str();
}

// The same check without the bullet lines, for outlines where only the links matter. Lines are
// picked out by the text OutlineProblems writes, so its ": bullet" wording must change here too.
std::string LinkProblems(Context& context) {
    std::istringstream lines(OutlineProblems(context));
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(": bullet") == std::string::npos) {
            kept += line + "\n";
        }
    }
    return kept;
}

} // namespace TestSupport
