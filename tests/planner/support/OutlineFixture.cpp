#include "planner/support/OutlineFixture.h"

#include "Engine/Context.h"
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

OutlineFixture::OutlineFixture(Context& context, std::string_view description) {
    std::istringstream words{std::string(description)};
    std::string word;
    Wish previous = context.FindLastWish();
    while (words >> word) {
        std::size_t digits = word.size();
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

Wish OutlineFixture::operator[](const std::string& name) const {
    auto found = mWishes.find(name);
    EXPECT_NE(found, mWishes.end()) << "no task " << name << " in the fixture";
    return found == mWishes.end() ? Wish() : found->second;
}

std::string DescribeOutline(Context& context) {
    std::string text;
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
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Wish& w = order[i];
        const std::string name = NameOf(w);
        const WishID prev = i == 0 ? 0 : order[i - 1]->GetWishID();
        if (w->GetPrevWishID() != prev) {
            problems << name << ": previous link\n";
        }
        // The parent: the nearest record before it one level up.
        WishID parent = 0;
        for (std::size_t j = i; j-- > 0;) {
            if (order[j]->GetLevel() < w->GetLevel()) {
                if (order[j]->GetLevel() == w->GetLevel() - 1) {
                    parent = order[j]->GetWishID();
                } else {
                    problems << name << ": level skips a step\n";
                }
                break;
            }
        }
        if (w->GetLevel() < 1) {
            problems << name << ": level below 1\n";
        }
        if (w->GetParentID() != parent) {
            problems << name << ": parent link\n";
        }
        WishID nextSection = 0;
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            if (order[j]->GetLevel() <= w->GetLevel()) {
                nextSection = order[j]->GetWishID();
                break;
            }
        }
        if (w->GetNextSectionID() != nextSection) {
            problems << name << ": next section link\n";
        }
        const bool hasChildren = w->HasExistingChildren();
        if (hasChildren != (w->GetBulletType() != kBulletNoChildren) && w->Exists()) {
            problems << name << ": bullet " << w->GetBulletType() << "\n";
        }
    }
    return problems.str();
}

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
