// AppointmentList: the calendar view of the events that overlap one time
// range, in practice a day, as rounded boxes in the colour of each event's
// section. A draw lays the events out with the richest of ten strategies
// whose boxes all fit (one box under the other with the full text, down to
// short start times packed side by side) when its bounds, its range or the
// events and names it shows changed since the last layout; a change of the
// selection only repaints the boxes. What even the sparsest strategy cannot
// hold is counted in a box of its own: only the first events, as many as
// the bounds could hold, are laid out, the others only counted. A click
// selects an occurrence (with Option, its task), a task dropped on the list
// gets an event that day, and the list prints itself as one page titled
// with its day.
#pragma once

#include "Engine/AppointmentMonitor.h"
#include "Engine/ContextMonitor.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Time.h"
#include "Engine/WishMonitor.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/DynamicHelpContent.h"
#include "Interface/Documents/Printable.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Text/ThemeTextInfo.h"
#include "Mac/Interface/Common/ReconciliationSheet.h"
#include "Platform/String.h"

#include <CoreFoundation/CFString.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppointmentRecord;
class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class AppointmentList : public MacFramework::CustomHIView,
                        private AppointmentMonitor,
                        private WishMonitor,
                        private ContextMonitor,
                        public ReconciliationSheet::Target,
                        public MacFramework::Printable,
                        public MacFramework::DynamicHelpContent {
public:
    using Appointment = RefcountedReference<AppointmentRecord>;

    // One occurrence placed in the view.
    struct LayoutInfo {
        Appointment mAppointment;
        Time mOccurrence;
        CGRect mFrame{};
    };

    // The box's text for the occurrence shown from start to end.
    class ContentStrategy {
    public:
        ContentStrategy() = default;
        ContentStrategy(const ContentStrategy&) = delete;
        ContentStrategy& operator=(const ContentStrategy&) = delete;
        virtual ~ContentStrategy() = default;
        virtual MacFramework::String GetContent(const Appointment& appointment, Time start,
                                                Time end) const = 0;
    };
    class FullContentStrategy;
    class AbbreviatedContentStrategy;
    class AbbreviatedTimeRangeContentStrategy;
    class AbbreviatedStartTimeContentStrategy;

    // Places one box of the size; x and y are where the next box goes.
    // False when the box ends outside the bounds.
    class PositionStrategy {
    public:
        PositionStrategy() = default;
        PositionStrategy(const PositionStrategy&) = delete;
        PositionStrategy& operator=(const PositionStrategy&) = delete;
        virtual ~PositionStrategy() = default;
        virtual bool Position(LayoutInfo& info, float& x, float& y, const CGRect& bounds,
                              float width, float height) const = 0;
    };
    class PackedPositionStrategy;
    class VerticalPositionStrategy;

    // Theme text of one font, truncated and limited in lines as given.
    class TextStrategy : public Vantrell::Interface::ThemeTextInfo {
    public:
        TextStrategy(unsigned short themeFontID, unsigned long truncationPosition,
                     unsigned long maximumLines);
        // Measures are kept: the same texts come back in many lists.
        void Measure(CFStringRef text, float width, float& outWidth, float& outHeight) const;
        void Draw(CFStringRef text, const CGRect& frame, CGContextRef context) const;

    private:
        friend class AppointmentList;
        struct MeasureKey {
            const TextStrategy* strategy;
            float width;
            std::string text;
            bool operator<(const MeasureKey& other) const;
        };
        static std::map<MeasureKey, CGSize>& Measures();
    };

    struct Strategy {
        const ContentStrategy* mContent;
        const TextStrategy* mText;
        const PositionStrategy* mPosition;
    };

    static constexpr float kMaximumCornerRadius = 20.0f;
    // Drops the kept text measures, when the theme's text is measured
    // differently from now on (tests pin the measures); every list lays
    // out again at its next draw.
    static void ForgetTextMeasures();
    static constexpr std::uint32_t kRichestStrategy = 9;
    // The first strategy, from the sparsest, whose boxes name their tasks.
    static constexpr std::uint32_t kSparsestNamingStrategy = 3;

    AppointmentList(MacFramework::Control& parent, MerrowDocument& document, Time start, Time end);
    ~AppointmentList() override;

    void SetTimeRange(Time start, Time end);
    Time GetStartTime() const { return mStartTime; }
    Time GetEndTime() const { return mEndTime; }

    // The ten rows, sparsest first; shared by every list.
    static const std::vector<Strategy>& GetStrategies();
    void PerformLayout(const CGRect& bounds);
    bool AttemptLayout(const CGRect& bounds);

    void ComputeGeometry() override;
    OSStatus SetFocusPart(EventHandlerCallRef callRef, EventRef event) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;
    bool DragIsAcceptable(DragRef drag) override;
    void DragEnter(DragRef drag) override;
    void DragLeave(DragRef drag) override;
    OSStatus DragReceive(DragRef drag) override;

    // ReconciliationSheet::Target, for the appointment set to reconcile.
    void SetAppointmentToReconcile(const Appointment& appointment) {
        mAppointmentToReconcile = appointment;
    }
    void Reconcile(ContextID version) override;
    MacFramework::String GetContextString(ContextID version) override;

    MacFramework::Paginator* CreatePaginator(MacFramework::PrintDialog& dialog) override;
    HMContentProvidedType SupplyContent(CGPoint where, HMHelpContentRec* content) override;

    // What the last layout made, for the views that hold lists and tests.
    std::uint32_t GetStrategyIndex() const { return mStrategyIndex; }
    const std::vector<LayoutInfo>& GetLayoutInfos() const { return mLayoutInfos; }
    float GetCornerRadius() const { return mCornerRadius; }
    float GetTextInset() const { return mTextInset; }
    const MacFramework::String& GetHelpText() const { return mHelpText; }
    // When even the sparsest layout the day allows runs past the bottom:
    // how many of the events (the first ones) show whole, and the box
    // after them that counts the others; every event shows, and the box is
    // null, otherwise.
    std::size_t GetShownCount() const { return mShownCount; }
    CGRect GetMoreFrame() const { return mMoreFrame; }
    const MacFramework::String& GetMoreText() const { return mMoreText; }
    // How many occurrences overlap the range. The layout infos hold the
    // first of them in time order, those the bounds could show and at
    // least one more where some do not show; the others are only counted.
    std::size_t GetOccurrenceCount() const { return mOccurrenceCount; }
    // The most events the count's help tag names; it counts the others.
    static constexpr std::size_t kMaximumTaggedEvents = 20;

    // The first occurrences overlapping a list's range, at most mLimit of
    // them, in time order, and how many there are.
    struct Occurrences {
        std::size_t mLimit = 0;
        std::vector<LayoutInfo> mFirst;
        std::size_t mCount = 0;
        bool mAnyWithoutTime = false;
    };
    // Lists that draw together (the days of a month or of a week): the
    // first of them to lay out collects, in one walk over the events, what
    // each of them that lays out again needs, instead of a walk each.
    static void LayOutTogether(const std::vector<AppointmentList*>& lists);

    class MyPaginator;

private:
    // AppointmentMonitor
    void CreatedAppointment(Appointment appointment) override;
    void DeletingAppointment(Appointment appointment) override;
    void AppointmentScheduleChanging(Appointment appointment) override;
    void AppointmentScheduleChanged(Appointment appointment) override;
    void AppointmentsChanged() override;
    // WishMonitor
    void ChangedWishName(Wish wish) override;
    void PurgedWishes() override;
    void ImportedWishes() override;
    void ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void ChangedWishes() override;
    // ContextMonitor
    void SelectedWish(Wish wish) override;
    void DeselectedWish(Wish wish) override;
    void SelectedAppointment(Appointment appointment, Time time, bool keep) override;
    void DeselectedAppointment(Appointment appointment, Time time) override;
    void SelectionChanged() override;

    bool Occurs(const Appointment& appointment) const;
    bool ShowsWish(const Wish& wish) const;
    // What the boxes show changed: the next draw lays them out again.
    void LayOutAgain();
    // Whether a draw with the bounds lays the boxes out again.
    bool NeedsLayout(const CGRect& bounds) const;
    // Redraws the shown boxes whose occurrence passes the test, where the
    // last layout placed them: a change of the selection changes only how
    // they are filled. Without a layout the next draw keeps, the whole list.
    template <typename Test>
    void RedrawBoxes(Test shows);
    // The text of the info's box, its times cut to the list's range.
    MacFramework::String GetContent(const Strategy& strategy, const LayoutInfo& info) const;
    // The text of the info at the index with the strategy's content, made
    // once per layout.
    const MacFramework::String& GetContent(const Strategy& strategy, std::size_t index);
    Occurrences CollectOccurrences(std::size_t limit) const;
    // As many boxes as could fit into the bounds, a bound on what a layout
    // shows.
    static std::size_t RoomFor(const CGRect& bounds);
    // Lays the collected occurrences out with the richest strategy that
    // fits them.
    void LayOutCollected(const CGRect& bounds);
    // Collects, in one walk, for this list laying out for the bounds and
    // for each of the lists it lays out together with that is shown and
    // will lay out at its next draw.
    void CollectTogether(const CGRect& bounds);
    const LayoutInfo* FindInfoAt(CGPoint where) const;
    // Keeps every box the sparsest layout placed past the bottom out of
    // sight, and puts in the last place that holds it a box telling how
    // many events do not show.
    void PlaceTheRest(const CGRect& bounds);
    // The count of the events that do not show, as the room for it takes it.
    MacFramework::String MoreText(const TextStrategy& text, float room) const;
    MacFramework::String HelpTextOf(const LayoutInfo& info) const;

    MerrowDocument& mDocument;
    Time mStartTime;
    Time mEndTime;
    MacFramework::TextFontStyle mTextStyle;
    Appointment mAppointmentToReconcile;
    std::uint32_t mStrategyIndex = kRichestStrategy;
    std::vector<LayoutInfo> mLayoutInfos;
    // What the last layout was made for; a draw with other bounds, after a
    // change of what the boxes show or of the text measures lays out again.
    CGRect mLayoutBounds = CGRectNull;
    bool mLayoutStale = true;
    std::uint32_t mLayoutMeasures = 0;
    std::uint32_t mSparsestStrategy = 0;
    std::size_t mShownCount = 0;
    std::size_t mOccurrenceCount = 0;
    std::optional<Occurrences> mCollectedAhead;
    std::shared_ptr<const std::vector<AppointmentList*>> mTogether;
    CGRect mMoreFrame = CGRectNull;
    // The text of that count, as laid out.
    MacFramework::String mMoreText;
    struct ContentTexts {
        std::vector<MacFramework::String> mTexts;
        std::vector<bool> mMade;
    };
    std::map<const ContentStrategy*, ContentTexts> mContents;
    MacFramework::String mHelpText;
    float mCornerRadius = 0;
    float mTextInset = 0;
    bool mDragHighlight = false;
};

} // namespace Vantrell::Merrow::Interface
