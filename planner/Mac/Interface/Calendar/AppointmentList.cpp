#include "Mac/Interface/Calendar/AppointmentList.h"

#include "Engine/AppointmentDatabase.h"
#include "Engine/AppointmentEnumerator.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/Selection.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/Control.h"
#include "Interface/Documents/Paginator.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Layouts/Geometry.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Interface/Text/TextFit.h"
#include "Mac/Interface/Outline/MWDragData.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/DebugBlock.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "storage/DesktopAppointmentDatabase.h"

#include <Carbon/Controls.h>
#include <Carbon/Drag.h>
#include <MacErrors.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

constexpr UInt32 kOptionKeys = 0x4800; // either option key
constexpr OSStatus kDragNotAccepted = -1857;

// The formats are looked up once: every draw of a month writes hundreds
// of boxes.
const String& Localized(const char* key) {
    static std::map<std::string, String> sFormats;
    auto found = sFormats.find(key);
    if (found == sFormats.end()) {
        found = sFormats.emplace(key, String::Localized(key, "")).first;
    }
    return found->second;
}

const String& NoTimeSymbol() {
    static const String symbol =
        String::Localized("NO_TIME_EVENT", "The symbol to represent an event with no time");
    return symbol;
}

// A time of day as the boxes write it: the time the clock shows at the
// time's instant, which is the time itself but on a day the clock skips it.
// The text depends on that minute of the day alone, and making a date
// formatter for each box would be most of the cost of a month's draw.
String FormatTimeOfDay(Time time, bool compact) {
    static std::map<std::int32_t, String> sTexts;
    const Time shown = Time::AtAbsoluteTime(time.AsAbsoluteTime());
    const std::int32_t key = shown.TimeOnly().GetValue() * 2 + (compact ? 1 : 0);
    auto found = sTexts.find(key);
    if (found == sTexts.end()) {
        found = sTexts.emplace(key, MacFramework::FormatTime(shown, compact)).first;
    }
    return found->second;
}

// Counts the times the text measures were dropped, so that every list
// knows whether its layout was measured with the measures of now.
std::uint32_t sMeasuresForgotten = 0;

// An event's box shows a few lines: a long name is shortened before any
// strategy measures it.
String TaskName(const AppointmentList::Appointment& appointment) {
    const Wish wish = appointment->GetWish();
    return wish ? MacFramework::ShortenedText(wish->GetName()) : String();
}

} // namespace

// ---- Content strategies ----

class AppointmentList::FullContentStrategy : public ContentStrategy {
public:
    String GetContent(const Appointment& appointment, Time start, Time end) const override {
        if (!appointment->IsSpecificTime()) {
            return String::Format(Localized("%@ %@"), NoTimeSymbol(), TaskName(appointment));
        }
        if (start >= end) {
            return String::Format(Localized("%@ %@"), FormatTimeOfDay(start, false),
                                  TaskName(appointment));
        }
        return String::Format(Localized("%@ - %@ %@"), FormatTimeOfDay(start, false),
                              FormatTimeOfDay(end, false), TaskName(appointment));
    }
};

class AppointmentList::AbbreviatedContentStrategy : public ContentStrategy {
public:
    String GetContent(const Appointment& appointment, Time start, Time end) const override {
        if (!appointment->IsSpecificTime()) {
            return String::Format(Localized("%@ %@"), NoTimeSymbol(), TaskName(appointment));
        }
        if (start >= end) {
            return String::Format(Localized("%@ %@"), FormatTimeOfDay(start, true),
                                  TaskName(appointment));
        }
        return String::Format(Localized("%@-%@ %@"), FormatTimeOfDay(start, true),
                              FormatTimeOfDay(end, true), TaskName(appointment));
    }
};

class AppointmentList::AbbreviatedTimeRangeContentStrategy : public ContentStrategy {
public:
    String GetContent(const Appointment& appointment, Time start, Time end) const override {
        if (!appointment->IsSpecificTime()) {
            return NoTimeSymbol();
        }
        if (start >= end) {
            return FormatTimeOfDay(start, true);
        }
        return String::Format(Localized("%@-%@"), FormatTimeOfDay(start, true),
                              FormatTimeOfDay(end, true));
    }
};

class AppointmentList::AbbreviatedStartTimeContentStrategy : public ContentStrategy {
public:
    String GetContent(const Appointment& appointment, Time start, Time) const override {
        return appointment->IsSpecificTime() ? FormatTimeOfDay(start, true) : NoTimeSymbol();
    }
};

// ---- Position strategies ----

class AppointmentList::PackedPositionStrategy : public PositionStrategy {
public:
    bool Position(LayoutInfo& info, float& x, float& y, const CGRect& bounds, float width,
                  float height) const override {
        if (x + width <= CGRectGetMaxX(bounds)) {
            info.mFrame = CGRectMake(x, y, width, height);
            x += width;
        } else {
            // Also when the row is still empty: a box wider than the view
            // leaves the first row empty and runs off to the right.
            y += height;
            info.mFrame = CGRectMake(CGRectGetMinX(bounds), y, width, height);
            x = float(CGRectGetMinX(bounds)) + width;
        }
        return y + height <= CGRectGetMaxY(bounds);
    }
};

class AppointmentList::VerticalPositionStrategy : public PositionStrategy {
public:
    bool Position(LayoutInfo& info, float&, float& y, const CGRect& bounds, float width,
                  float height) const override {
        info.mFrame = CGRectMake(CGRectGetMinX(bounds), y, width, height);
        y += height;
        return y <= CGRectGetMaxY(bounds);
    }
};

// ---- Text strategy ----

AppointmentList::TextStrategy::TextStrategy(unsigned short themeFontID,
                                            unsigned long truncationPosition,
                                            unsigned long maximumLines)
    : ThemeTextInfo(themeFontID, kThemeStateActive) {
    this->truncationPosition = static_cast<HIThemeTextTruncation>(truncationPosition);
    truncationMaxLines = static_cast<UInt32>(maximumLines);
}

void AppointmentList::TextStrategy::Measure(CFStringRef text, float width, float& outWidth,
                                            float& outHeight) const {
    // The same texts come back in many lists of the same width (a daily
    // event in every cell of a month) and in every draw: measuring is most
    // of a layout's cost, so measures are kept, up to a bound.
    constexpr std::size_t kMaximumMeasures = 8192;
    auto& sMeasures = Measures();
    MeasureKey key{this, width,
                   MacFramework::String(static_cast<CFStringRef>(CFRetain(text))).to_utf8()};
    auto found = sMeasures.find(key);
    if (found == sMeasures.end()) {
        if (sMeasures.size() >= kMaximumMeasures) {
            sMeasures.clear();
        }
        found = sMeasures.emplace(std::move(key), Carbon::MeasureThemeTextBox(text, width, *this))
                    .first;
    }
    outWidth = float(found->second.width);
    outHeight = float(found->second.height);
}

void AppointmentList::TextStrategy::Draw(CFStringRef text, const CGRect& frame,
                                         CGContextRef context) const {
    Carbon::DrawThemeTextBox(text, frame, *this, context);
}

std::map<AppointmentList::TextStrategy::MeasureKey, CGSize>&
AppointmentList::TextStrategy::Measures() {
    static std::map<MeasureKey, CGSize> sMeasures;
    return sMeasures;
}

void AppointmentList::ForgetTextMeasures() {
    TextStrategy::Measures().clear();
    ++sMeasuresForgotten;
}

bool AppointmentList::TextStrategy::MeasureKey::operator<(const MeasureKey& other) const {
    return std::tie(strategy, width, text) < std::tie(other.strategy, other.width, other.text);
}

// ---- The table ----

const std::vector<AppointmentList::Strategy>& AppointmentList::GetStrategies() {
    static const FullContentStrategy full;
    static const AbbreviatedContentStrategy abbreviated;
    static const AbbreviatedTimeRangeContentStrategy timeRange;
    static const AbbreviatedStartTimeContentStrategy startTime;
    static const TextStrategy miniTextStrategy1(kThemeMiniSystemFont, kHIThemeTextTruncationEnd, 1);
    static const TextStrategy miniTextStrategy2(kThemeMiniSystemFont, kHIThemeTextTruncationEnd, 2);
    static const TextStrategy miniTextStrategy3(kThemeMiniSystemFont, kHIThemeTextTruncationEnd, 3);
    static const TextStrategy miniTextStrategyAll(kThemeMiniSystemFont, 0, 0);
    static const TextStrategy smallTextStrategyAll(kThemeSmallSystemFont, 0, 0);
    static const TextStrategy normalTextStrategyAll(kThemeSystemFont, 0, 0);
    static const PackedPositionStrategy packed;
    static const VerticalPositionStrategy vertical;
    static const std::vector<Strategy> allStrategies = {
        {&startTime, &miniTextStrategy1, &packed},
        {&timeRange, &miniTextStrategy1, &packed},
        {&timeRange, &smallTextStrategyAll, &packed},
        {&abbreviated, &miniTextStrategy1, &vertical},
        {&abbreviated, &miniTextStrategy2, &vertical},
        {&abbreviated, &miniTextStrategy3, &vertical},
        {&abbreviated, &miniTextStrategyAll, &vertical},
        {&abbreviated, &smallTextStrategyAll, &vertical},
        {&abbreviated, &normalTextStrategyAll, &vertical},
        {&full, &normalTextStrategyAll, &vertical},
    };
    return allStrategies;
}

// ---- The list ----

AppointmentList::AppointmentList(MacFramework::Control& parent, MerrowDocument& document,
                                 Time start, Time end)
    // Opaque: every draw fills the whole bounds, so that a redraw of some
    // boxes leaves the views beneath (a month's grid) alone.
    : CustomHIView(parent, kHIViewFeatureIsOpaque)
    , AppointmentMonitor(document.GetAppointmentUIChannel())
    , WishMonitor(document.GetWishUIChannel())
    , ContextMonitor(document.GetSelectionChannel())
    , Printable(document, parent.GetControlWindowRef())
    , DynamicHelpContent(GetControlRef())
    , mDocument(document)
    , mStartTime(start)
    , mEndTime(end)
    , mTextStyle(kThemeSmallSystemFont, kThemeTextColorBlack) {
    SetControlDragTrackingEnabled(GetControlRef(), true);
}

AppointmentList::~AppointmentList() = default;

void AppointmentList::SetTimeRange(Time start, Time end) {
    mStartTime = start;
    mEndTime = end;
    LayOutAgain();
    Invalidate();
}

void AppointmentList::ComputeGeometry() {
    using MacFramework::Geometry;
    mGeometry = Geometry(32, 16);
    mGeometry.GrowIdealSizeTo(64, 32);
    mGeometry.mMaxWidth = Geometry::kMaxCoord;
    mGeometry.mMaxHeight = Geometry::kMaxCoord;
    mGeometry.mBaseline = Geometry::kNoBaseline;
    mGeometry.EraseAllMargins();
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
}

OSStatus AppointmentList::SetFocusPart(EventHandlerCallRef, EventRef event) {
    ControlPartCode part = 0;
    GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof(part),
                      nullptr, &part);
    const auto requested = static_cast<UInt16>(part);
    if (requested == 65535 || requested == 65534) {
        part = 1;
        SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof(part), &part);
    }
    return noErr;
}

ControlPartCode AppointmentList::GetPartCodeAtLocation(Point) {
    return 1;
}

String AppointmentList::GetContent(const Strategy& strategy, const LayoutInfo& info) const {
    const Time start = std::max(info.mOccurrence, mStartTime);
    const Time end = std::min(info.mOccurrence + info.mAppointment->GetDuration(), mEndTime);
    return strategy.mContent->GetContent(info.mAppointment, start, end);
}

namespace {

// One occurrence met in a walk over the events: its time, the place of its
// event in the index, which orders occurrences at the same time.
struct Found {
    Time time;
    std::size_t order;
    AppointmentRecord* record;
};

bool Earlier(const Found& a, const Found& b) {
    return a.time < b.time || (a.time == b.time && a.order < b.order);
}

// What a walk collects for one list: the first occurrences overlapping its
// range, at most `limit` of them, in a heap whose top is the latest kept,
// and how many there are.
struct Gatherer {
    Gatherer(Time from, Time to, std::size_t most)
        : start(from.GetValue())
        , end(to.GetValue())
        , limit(most) {}

    std::int64_t start;
    std::int64_t end;
    std::size_t limit;
    std::vector<Found> kept;
    std::size_t count = 0;
    bool anyWithoutTime = false;

    void Add(const Found& found) {
        ++count;
        anyWithoutTime = anyWithoutTime || !found.record->IsSpecificTime();
        if (kept.size() < limit) {
            kept.push_back(found);
            std::push_heap(kept.begin(), kept.end(), Earlier);
        } else if (limit > 0 && Earlier(found, kept.front())) {
            std::pop_heap(kept.begin(), kept.end(), Earlier);
            kept.back() = found;
            std::push_heap(kept.begin(), kept.end(), Earlier);
        }
    }
};

// Walks the events once for all the gatherers, sorted by their start: the
// occurrences overlapping each one's range, in the order of the database's
// range iterator. The 31 lists of a month would otherwise walk every event
// of the document 31 times.
void Gather(AppointmentDatabase& database, std::vector<Gatherer>& gatherers) {
    if (gatherers.empty()) {
        return;
    }
    std::int64_t spanStart = gatherers.front().start;
    std::int64_t spanEnd = gatherers.front().end;
    std::int64_t longest = 0;
    for (const Gatherer& gatherer : gatherers) {
        spanStart = std::min(spanStart, gatherer.start);
        spanEnd = std::max(spanEnd, gatherer.end);
        longest = std::max(longest, gatherer.end - gatherer.start);
    }
    // The ranges that [t, t + length) overlaps end after t, so start less
    // than the longest range before it, and start before its end.
    const auto add = [&](std::int64_t t, std::int64_t length, const Found& found) {
        auto it = std::upper_bound(
            gatherers.begin(), gatherers.end(), t - longest,
            [](std::int64_t value, const Gatherer& gatherer) { return value < gatherer.start; });
        for (; it != gatherers.end() && it->start < t + length; ++it) {
            if (it->end > t) {
                it->Add(found);
            }
        }
    };
    std::size_t order = 0;
    for (auto events = database.AllAppointmentsByWishID(); events->IsValid();
         events->Next(), ++order) {
        AppointmentRecord* record = events->GetAppointment();
        if (record->GetExistence() != kRecordExists ||
            record->GetStartTime().GetValue() >= spanEnd) {
            continue;
        }
        const std::int32_t length = std::max<std::int32_t>(record->GetDuration(), 1);
        if (record->GetRepeatType() == kRepeatNone) {
            const Time start = record->GetStartTime();
            if (start.GetValue() + std::int64_t(length) > spanStart) {
                add(start.GetValue(), length, Found{start, order, record});
            }
            continue;
        }
        const Time from(static_cast<std::int32_t>(
            std::max<std::int64_t>(spanStart - length, std::numeric_limits<std::int32_t>::min())));
        for (Time t = record->NextOccurrence(from, false); t.IsSet() && t.GetValue() < spanEnd;
             t = record->NextOccurrence(t, false)) {
            add(t.GetValue(), length, Found{t, order, record});
        }
    }
}

AppointmentList::Occurrences Gathered(Gatherer& gatherer) {
    std::sort_heap(gatherer.kept.begin(), gatherer.kept.end(), Earlier);
    AppointmentList::Occurrences occurrences;
    occurrences.mLimit = gatherer.limit;
    occurrences.mCount = gatherer.count;
    occurrences.mAnyWithoutTime = gatherer.anyWithoutTime;
    occurrences.mFirst.reserve(gatherer.kept.size());
    for (const Found& found : gatherer.kept) {
        occurrences.mFirst.push_back(AppointmentList::LayoutInfo{
            AppointmentList::Appointment(found.record), found.time, CGRectMake(0, 0, 0, 0)});
    }
    return occurrences;
}

} // namespace

AppointmentList::Occurrences AppointmentList::CollectOccurrences(std::size_t limit) const {
    std::vector<Gatherer> gatherers{Gatherer(mStartTime, mEndTime, limit)};
    Gather(mDocument.GetAppointmentDB(), gatherers);
    return Gathered(gatherers.front());
}

void AppointmentList::LayOutTogether(const std::vector<AppointmentList*>& lists) {
    const auto together = std::make_shared<const std::vector<AppointmentList*>>(lists);
    for (AppointmentList* list : lists) {
        list->mTogether = together;
    }
}

void AppointmentList::CollectTogether(const CGRect& bounds) {
    // Each list's own bounds, but those the asking one lays out for.
    const auto boundsOf = [&](const AppointmentList* list) {
        CGRect own = bounds;
        if (list != this) {
            list->GetSelfRelativeBounds(own);
        }
        return own;
    };
    std::vector<AppointmentList*> gathering;
    for (AppointmentList* list : *mTogether) {
        if (list == this || (HIViewIsVisible(list->GetControlRef()) && !list->mCollectedAhead &&
                             list->NeedsLayout(boundsOf(list)))) {
            gathering.push_back(list);
        }
    }
    if (gathering.size() < 2) {
        return; // the list collects as well by itself
    }
    std::stable_sort(gathering.begin(), gathering.end(),
                     [](const AppointmentList* a, const AppointmentList* b) {
                         return a->mStartTime < b->mStartTime;
                     });
    std::vector<Gatherer> gatherers;
    for (AppointmentList* list : gathering) {
        gatherers.emplace_back(list->mStartTime, list->mEndTime, RoomFor(boundsOf(list)));
    }
    Gather(mDocument.GetAppointmentDB(), gatherers);
    for (std::size_t i = 0; i < gathering.size(); ++i) {
        gathering[i]->mCollectedAhead = Gathered(gatherers[i]);
    }
}

std::size_t AppointmentList::RoomFor(const CGRect& bounds) {
    // The smallest box any strategy makes is one line of the sparsest text
    // high and as wide as its insets: no more of them fit, with a first row
    // that may stay empty.
    const Strategy& sparsest = GetStrategies()[0];
    float unused = 0;
    float lineHeight = 0;
    sparsest.mText->Measure(CFSTR(" "), float(bounds.size.width), unused, lineHeight);
    const float radius = std::min((2.0f + lineHeight) * 0.5f, kMaximumCornerRadius);
    const float inset = std::floor(radius * 0.6667f) + 1.0f;
    const double rows = std::floor(std::max(0.0, double(bounds.size.height)) / (4.0 + lineHeight));
    const double perRow = std::floor(std::max(0.0, double(bounds.size.width)) / (2.0 * inset));
    // Bounds far larger than any screen are not worth a bound.
    return std::size_t(std::min((rows + 2) * (perRow + 1), 1e6)) + 1;
}

void AppointmentList::PerformLayout(const CGRect& bounds) {
    mLayoutBounds = bounds;
    mLayoutStale = false;
    mLayoutMeasures = sMeasuresForgotten;
    // Only the first occurrences, as many as the bounds could show, are
    // laid out; the others are counted. Should all of those fit after all
    // (texts measured lower than a line of the sparsest text), twice as
    // many are collected, until one does not show or none is left.
    if (mTogether && !mCollectedAhead) {
        CollectTogether(bounds);
    }
    std::optional<Occurrences> ahead = std::move(mCollectedAhead);
    mCollectedAhead.reset();
    for (std::size_t limit = RoomFor(bounds);; limit *= 2) {
        Occurrences occurrences =
            ahead && ahead->mLimit >= limit ? std::move(*ahead) : CollectOccurrences(limit);
        ahead.reset();
        limit = occurrences.mLimit;
        mLayoutInfos = std::move(occurrences.mFirst);
        mOccurrenceCount = occurrences.mCount;
        // The packed strategies name no task: an event without a time
        // would show as the no-time symbol alone, which says nothing, so a
        // day with such an event keeps to the strategies that name the
        // tasks.
        mSparsestStrategy = occurrences.mAnyWithoutTime ? kSparsestNamingStrategy : 0;
        LayOutCollected(bounds);
        if (mLayoutInfos.size() == mOccurrenceCount || mShownCount < mLayoutInfos.size()) {
            return;
        }
    }
}

void AppointmentList::LayOutCollected(const CGRect& bounds) {
    mContents.clear();
    mShownCount = mLayoutInfos.size();
    mMoreFrame = CGRectNull;
    for (std::uint32_t index = kRichestStrategy + 1; index-- > mSparsestStrategy;) {
        mStrategyIndex = index;
        if (AttemptLayout(bounds)) {
            break;
        }
    }
    if (mStrategyIndex == mSparsestStrategy) {
        PlaceTheRest(bounds);
    }
}

void AppointmentList::PlaceTheRest(const CGRect& bounds) {
    // Both positions place the boxes row after row, so the ones that run
    // past the bottom are the last ones.
    const CGFloat bottom = CGRectGetMaxY(bounds);
    std::size_t shown = 0;
    while (shown < mLayoutInfos.size() && CGRectGetMaxY(mLayoutInfos[shown].mFrame) <= bottom) {
        ++shown;
    }
    // Every box that was laid out fits: all of them, or (with more to
    // come) a sign that more must be laid out.
    if (shown == mLayoutInfos.size()) {
        return;
    }
    // The count goes after the last box that shows, in its row or at the
    // start of the next one, or else takes that box's place (and counts it
    // too).
    const TextStrategy& text = *GetStrategies()[mStrategyIndex].mText;
    const float room = float(bounds.size.width) - 2.0f * mTextInset;
    for (mShownCount = shown;; --mShownCount) {
        mMoreText = MoreText(text, room);
        float width = 0;
        float height = 0;
        text.Measure(mMoreText.Get(), room, width, height);
        width += 2.0f * mTextInset;
        height += 4.0f;
        CGPoint at = bounds.origin;
        if (mShownCount > 0) {
            const CGRect& last = mLayoutInfos[mShownCount - 1].mFrame;
            at = CGPointMake(CGRectGetMaxX(last), last.origin.y);
            if (at.x + width > CGRectGetMaxX(bounds)) {
                at = CGPointMake(CGRectGetMinX(bounds), CGRectGetMaxY(last));
                if (at.y + height > bottom) {
                    continue; // no room after it: the count takes its place
                }
            }
        }
        mMoreFrame = CGRectMake(at.x, at.y, width, height);
        return;
    }
}

String AppointmentList::MoreText(const TextStrategy& text, float room) const {
    // The count whole when it fits the cell; else in thousands or millions
    // ("+104k"), rounded down, so that no digit is cut off to read as
    // another number ("+104…" of 104,165).
    const auto more = static_cast<long long>(mOccurrenceCount - mShownCount);
    std::vector<String> forms{String::Format(Localized("+%d"), int(more))};
    if (more >= 1000) {
        forms.push_back(String::Format(Localized("+%dk"), int(more / 1000)));
    }
    if (more >= 1000000) {
        forms.push_back(String::Format(Localized("+%dM"), int(more / 1000000)));
    }
    constexpr float kUnbounded = 100000.0f;
    for (const String& form : forms) {
        float width = 0;
        float height = 0;
        text.Measure(form.Get(), kUnbounded, width, height);
        if (width <= room) {
            return form;
        }
    }
    return forms.back();
}

const String& AppointmentList::GetContent(const Strategy& strategy, std::size_t index) {
    // Rows share content strategies: each text is made once per layout, and
    // only when a box is placed or drawn with it.
    ContentTexts& texts = mContents[strategy.mContent];
    if (texts.mMade.size() != mLayoutInfos.size()) {
        texts.mTexts.assign(mLayoutInfos.size(), String());
        texts.mMade.assign(mLayoutInfos.size(), false);
    }
    if (!texts.mMade[index]) {
        texts.mTexts[index] = GetContent(strategy, mLayoutInfos[index]);
        texts.mMade[index] = true;
    }
    return texts.mTexts[index];
}

bool AppointmentList::AttemptLayout(const CGRect& bounds) {
    const Strategy& strategy = GetStrategies()[mStrategyIndex];
    float unused = 0;
    float lineHeight = 0;
    strategy.mText->Measure(CFSTR(" "), float(bounds.size.width), unused, lineHeight);
    mCornerRadius = std::min((2.0f + lineHeight) * 0.5f, kMaximumCornerRadius);
    mTextInset = std::floor(mCornerRadius * 0.6667f) + 1.0f;
    const float textWidth = float(bounds.size.width) - 2.0f * mTextInset;
    float x = float(bounds.origin.x);
    float y = float(bounds.origin.y);
    for (std::size_t i = 0; i < mLayoutInfos.size(); ++i) {
        LayoutInfo& info = mLayoutInfos[i];
        float width = 0;
        float height = 0;
        strategy.mText->Measure(GetContent(strategy, i).Get(), textWidth, width, height);
        if (!strategy.mPosition->Position(info, x, y, bounds, 2.0f * mTextInset + width,
                                          4.0f + height) &&
            mStrategyIndex > mSparsestStrategy) {
            return false;
        }
    }
    return true;
}

void AppointmentList::DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                                        MacFramework::RedrawRegion& region) {
    using namespace Vantrell::Graphics;
    // Laying out walks every event of the document and measures the boxes'
    // texts: a draw that only shows another selection or a drag's highlight
    // keeps the boxes where they are.
    if (NeedsLayout(bounds)) {
        PerformLayout(bounds);
    }
    {
        Scope scope(context);
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextFillRect(context, bounds);
    }
    const Strategy& strategy = GetStrategies()[mStrategyIndex];
    const Selection& selection = mDocument.GetSelection();
    for (std::size_t i = 0; i < mShownCount; ++i) {
        const LayoutInfo& info = mLayoutInfos[i];
        // When even the sparsest strategy overflows, the boxes below the
        // bottom would only be clipped away; a redraw of some boxes (another
        // selection) leaves the others.
        if (!CGRectIntersectsRect(info.mFrame, bounds) || !region(info.mFrame)) {
            continue;
        }
        const Wish wish = mDocument.FindWish(info.mAppointment->GetWishID());
        // An event whose task has gone draws grey rather than failing.
        const RGBColor colour =
            wish ? RGBColor(mDocument.GetWishColor(wish)) : RGBColor{0xAAAA, 0xAAAA, 0xAAAA};
        const bool highlighted = (wish && wish == selection.GetWish()) ||
                                 info.mAppointment == selection.GetAppointment();
        Scope scope(context);
        const CGRect box = CGRectInset(info.mFrame, 1.0, 1.0);
        FillRoundRect(context, box, mCornerRadius, QuartzColor(colour, highlighted ? 1.0f : 0.5f));
        StrokeInsideRoundRect(context, box, mCornerRadius, QuartzColor(colour, 1.0f), 1.0f);
        CGContextSetGrayFillColor(context, 0, 1);
        strategy.mText->Draw(GetContent(strategy, i).Get(),
                             CGRectInset(info.mFrame, mTextInset, 2.0), context);
    }
    if (!CGRectIsNull(mMoreFrame) && region(mMoreFrame)) {
        // The events that do not show, counted in a grey box.
        Scope scope(context);
        const CGRect box = CGRectInset(mMoreFrame, 1.0, 1.0);
        const RGBColor grey{0xAAAA, 0xAAAA, 0xAAAA};
        FillRoundRect(context, box, mCornerRadius, QuartzColor(grey, 0.5f));
        StrokeInsideRoundRect(context, box, mCornerRadius, QuartzColor(grey, 1.0f), 1.0f);
        CGContextSetGrayFillColor(context, 0, 1);
        strategy.mText->Draw(mMoreText.Get(), CGRectInset(mMoreFrame, mTextInset, 2.0), context);
    }
    if (mDragHighlight) {
        DrawStandardDragHilite(context);
    }
}

// ---- Mouse and drags ----

const AppointmentList::LayoutInfo* AppointmentList::FindInfoAt(CGPoint where) const {
    for (std::size_t i = 0; i < mShownCount; ++i) {
        if (CGRectContainsPoint(mLayoutInfos[i].mFrame, where)) {
            return &mLayoutInfos[i];
        }
    }
    return nullptr;
}

OSStatus AppointmentList::TrackMouse(const CGPoint& where, UInt32 modifiers) {
    const LayoutInfo* found = FindInfoAt(where);
    Appointment appointment = found ? found->mAppointment : Appointment();
    const Time occurrence = found ? found->mOccurrence : Time();
    GrabKeyboardFocus();
    if (appointment && appointment->GetExistence() == kRecordExists &&
        appointment->OccursAt(occurrence)) {
        if (modifiers & kOptionKeys) {
            if (Wish wish = appointment->GetWish()) {
                mDocument.Select(wish);
            }
        } else {
            mDocument.Select(appointment, occurrence, false);
        }
    } else {
        mDocument.Deselect();
    }
    return noErr;
}

bool AppointmentList::DragIsAcceptable(DragRef drag) {
    return MWDragData(drag).IsWishFromContext(mDocument);
}

void AppointmentList::DragEnter(DragRef) {
    mDragHighlight = true;
    Invalidate();
}

void AppointmentList::DragLeave(DragRef) {
    mDragHighlight = false;
    Invalidate();
}

OSStatus AppointmentList::DragReceive(DragRef drag) {
    DebugBlock block('drag', "AppointmentList::DragReceive");
    const MWDragData data(drag);
    if (!data.IsWish()) {
        return kDragNotAccepted;
    }
    const Wish wish = data.GetWish();
    if (!wish) {
        return kDragNotAccepted;
    }
    mDocument.Perform(
        std::make_unique<CreateAppointmentAction>(mDocument, wish, mStartTime, false));
    return noErr;
}

// ---- Notifications ----

bool AppointmentList::Occurs(const Appointment& appointment) const {
    return appointment && appointment->OccursBetween(mStartTime, mEndTime);
}

bool AppointmentList::ShowsWish(const Wish& wish) const {
    if (!wish) {
        return false;
    }
    // Only the task's own appointments are asked: walking every occurrence
    // in the range for each of a month's lists made selecting a task cost a
    // second in a large document.
    for (auto it = mDocument.GetAppointmentDB().AppointmentsForWish(wish->GetWishID());
         it->IsValid(); it->Next()) {
        if (it->GetAppointment()->OccursBetween(mStartTime, mEndTime)) {
            return true;
        }
    }
    return false;
}

void AppointmentList::LayOutAgain() {
    mLayoutStale = true;
    mCollectedAhead.reset();
}

bool AppointmentList::NeedsLayout(const CGRect& bounds) const {
    return mLayoutStale || mLayoutMeasures != sMeasuresForgotten ||
           !CGRectEqualToRect(bounds, mLayoutBounds);
}

template <typename Test>
void AppointmentList::RedrawBoxes(Test shows) {
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    if (NeedsLayout(bounds)) {
        Invalidate();
        return;
    }
    for (std::size_t i = 0; i < mShownCount; ++i) {
        const LayoutInfo& info = mLayoutInfos[i];
        if (CGRectIntersectsRect(info.mFrame, bounds) && shows(info)) {
            Invalidate(CGRectIntersection(info.mFrame, bounds));
        }
    }
}

// A change of the events or of the names they show lays the list out again
// and redraws it; a change of the selection only redraws it.

void AppointmentList::CreatedAppointment(Appointment appointment) {
    if (Occurs(appointment)) {
        LayOutAgain();
        Invalidate();
    }
}

void AppointmentList::DeletingAppointment(Appointment appointment) {
    CreatedAppointment(appointment);
}

void AppointmentList::AppointmentScheduleChanging(Appointment appointment) {
    CreatedAppointment(appointment);
}

void AppointmentList::AppointmentScheduleChanged(Appointment appointment) {
    CreatedAppointment(appointment);
}

void AppointmentList::AppointmentsChanged() {
    LayOutAgain();
    Invalidate();
}

void AppointmentList::ChangedWishName(Wish wish) {
    if (ShowsWish(wish)) {
        LayOutAgain();
        Invalidate();
    }
}

// Tasks that went, came or were purged can change the names the boxes show
// (or the events, where their existence follows the task's); the list is
// redrawn when its events are told of, and lays out again then.

void AppointmentList::PurgedWishes() {
    LayOutAgain();
}

void AppointmentList::ImportedWishes() {
    LayOutAgain();
}

void AppointmentList::ChangedWishSectionExistence(Wish, RecordExistence, RecordExistence) {
    LayOutAgain();
}

void AppointmentList::ChangedWishes() {
    AppointmentsChanged();
}

void AppointmentList::SelectedWish(Wish wish) {
    if (ShowsWish(wish)) {
        const WishID id = wish->GetWishID();
        RedrawBoxes([id](const LayoutInfo& info) { return info.mAppointment->GetWishID() == id; });
    }
}

void AppointmentList::DeselectedWish(Wish wish) {
    SelectedWish(wish);
}

void AppointmentList::SelectedAppointment(Appointment appointment, Time, bool) {
    if (Occurs(appointment)) {
        // Every occurrence of the appointment is filled as selected.
        RedrawBoxes(
            [&appointment](const LayoutInfo& info) { return info.mAppointment == appointment; });
    }
}

void AppointmentList::DeselectedAppointment(Appointment appointment, Time) {
    SelectedAppointment(appointment, Time(), false);
}

void AppointmentList::SelectionChanged() {
    Invalidate();
}

// ---- Help tags ----

String AppointmentList::HelpTextOf(const LayoutInfo& info) const {
    const Wish wish = mDocument.FindWish(info.mAppointment->GetWishID());
    const String name = wish ? MacFramework::ShortenedText(wish->GetName()) : String();
    const Appointment& appointment = info.mAppointment;
    if (!appointment->IsSpecificTime()) {
        return String::Format(Localized("%@ %@"), NoTimeSymbol(), name);
    }
    if (appointment->GetDuration() < 1) {
        return String::Format(Localized("%@\n%@"),
                              MacFramework::FormatTime(info.mOccurrence, false), name);
    }
    return String::Format(
        Localized("%@ - %@\n%@"), MacFramework::FormatTime(info.mOccurrence, false),
        MacFramework::FormatTime(info.mOccurrence + appointment->GetDuration(), false), name);
}

HMContentProvidedType AppointmentList::SupplyContent(CGPoint where, HMHelpContentRec* content) {
    const LayoutInfo* info = FindInfoAt(where);
    CGRect hot = info ? info->mFrame : mMoreFrame;
    if (info) {
        mHelpText = HelpTextOf(*info);
    } else if (!CGRectIsNull(mMoreFrame) && CGRectContainsPoint(mMoreFrame, where)) {
        // The count's tag tells the events that do not show, the first
        // ones by name and the others by their number.
        const Occurrences rest = CollectOccurrences(mShownCount + kMaximumTaggedEvents);
        std::vector<String> lines;
        for (std::size_t i = mShownCount; i < rest.mFirst.size(); ++i) {
            lines.push_back(HelpTextOf(rest.mFirst[i]));
        }
        if (rest.mCount > rest.mFirst.size()) {
            lines.push_back(
                String::Format(Localized("and %d more"), int(rest.mCount - rest.mFirst.size())));
        }
        mHelpText = String();
        for (const String& line : lines) {
            mHelpText =
                mHelpText.empty() ? line : String::Format(Localized("%@\n\n%@"), mHelpText, line);
        }
    } else {
        return kHMContentNotProvidedDontPropagate;
    }
    ViewToGlobalCoordinates(hot, content->absHotRect);
    content->tagSide = kHMDefaultSide;
    for (HMHelpContent& part : content->content) {
        part.contentType = kHMCFStringContent;
        part.u.tagCFString = mHelpText.Get();
    }
    return kHMContentProvided;
}

// ---- Reconciliation ----

void AppointmentList::Reconcile(ContextID version) {
    Appointment appointment = mAppointmentToReconcile;
    // Nothing to reconcile, or the event went since the choice was offered.
    if (!appointment || appointment->GetExistence() != kRecordExists) {
        return;
    }
    AppointmentDatabase& database = mDocument.GetAppointmentDB();
    if (version != mDocument.GetContextID()) {
        // A partner's version that went meanwhile leaves the local copy.
        if (Appointment annotation =
                database.FindAnnotation(appointment->GetAppointmentID(), version)) {
            appointment->CopyFrom(annotation);
        } else {
            appointment->UpdateModificationStamp();
        }
    } else {
        appointment->UpdateModificationStamp();
    }
    database.RemoveFromAnnotationIndex(appointment);
    mDocument.GetActionQueue().CantUndo();
}

String AppointmentList::GetContextString(ContextID version) {
    if (version == mDocument.GetContextID()) {
        return mDocument.GetDisplayName();
    }
    return ReconciliationSheet::DescribePartner(mDocument, version);
}

// ---- Printing ----

class AppointmentList::MyPaginator : public MacFramework::Paginator {
public:
    MyPaginator(MacFramework::PrintDialog& dialog, AppointmentList& list)
        : Paginator(dialog)
        , mList(list) {}

    bool PrintNextPage(CGContextRef context, const PMRect& page, bool draw) override {
        if (mPageCounter != 0) {
            return false;
        }
        if (draw && context) {
            const String title = MacFramework::FormatDate(mList.mStartTime, 4, 0);
            Point size{0, 0};
            short baseline = 0;
            mList.mTextStyle.GetTextDimensions(title.Get(), size, baseline);
            const CGFloat left = CGFloat(page.left);
            const CGFloat top = CGFloat(page.top);
            const CGFloat width = CGFloat(page.right - page.left);
            const CGFloat height = CGFloat(page.bottom - page.top);
            {
                Vantrell::Graphics::Scope scope(context);
                if (Time::Now().DateOnly() == mList.mStartTime.DateOnly()) {
                    Vantrell::Graphics::FillRect(
                        context, CGRectMake(left, top, size.h, size.v),
                        Vantrell::Graphics::QuartzColor(192 / 255.0f, 224 / 255.0f, 224 / 255.0f,
                                                        1.0f));
                }
                CGContextSetGrayFillColor(context, 0, 1); // theme text takes the fill colour
                mList.mTextStyle.DrawTextBox(title.Get(), CGRectMake(left, top, width, height),
                                             context, 0);
            }
            MacFramework::Control::DrawingState state;
            DebugBlock block('drap', "AppointmentList::MyPaginator::PrintNextPage");
            MacFramework::RedrawRegion region;
            Vantrell::Graphics::Scope scope(context);
            mList.DrawCustomControl(CGRectMake(left, top + 2 * size.v, width, height - 2 * size.v),
                                    context, 0, region);
        }
        mPageCounter = 1;
        return true;
    }

private:
    AppointmentList& mList;
};

MacFramework::Paginator* AppointmentList::CreatePaginator(MacFramework::PrintDialog& dialog) {
    return new MyPaginator(dialog, *this);
}

} // namespace Vantrell::Merrow::Interface
