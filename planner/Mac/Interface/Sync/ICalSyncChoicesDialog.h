// The movable modal window in which the user answers, page by page, what
// happens to synced tasks that the new sync groups leave without an
// obvious place. Each page states the case and offers its answers as large
// rows with a small picture; "Next" becomes "Sync" on the last page and
// stays off until the page has an answer. A disclosure triangle shows the
// tasks the page concerns.
#pragma once

#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/DisclosureTriangle.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/CollapsibleLayout.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/Layout.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Interface/Layouts/PagedLayout.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/SpreadArrangement.h"
#include "Interface/Layouts/StackedArrangement.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Sync/ICalSyncChoices.h"

#include <memory>
#include <vector>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class ICalSyncSettingsSheet;

class ICalSyncChoicesDialog : public MacFramework::Window {
public:
    static constexpr UInt32 kNextCommand = 'NxSy';
    static constexpr UInt32 kPreviousCommand = 'Prev';

    class Answer;

    // One ambiguity: the sentence that states it and a row per answer on
    // offer.
    class Page : public MacFramework::VerticalLayout {
    public:
        Page(MacFramework::Control& parent, ICalSyncChoices::Ambiguity& ambiguity);
        ~Page() override;
        Page(const Page&) = delete;
        Page& operator=(const Page&) = delete;

        static MacFramework::String FormatIntroduction(ICalSyncChoices::Ambiguity& ambiguity);

        ICalSyncChoices::Ambiguity& GetAmbiguity() { return mAmbiguity; }
        std::vector<std::unique_ptr<Answer>>& GetAnswers() { return mAnswers; }

    private:
        ICalSyncChoices::Ambiguity& mAmbiguity;
        MacFramework::StaticText mIntroduction;
        std::vector<std::unique_ptr<Answer>> mAnswers;
    };

    class Icons : public MacFramework::CustomHIView {
    public:
        explicit Icons(Answer& answer);
        ~Icons() override;
        Icons(const Icons&) = delete;
        Icons& operator=(const Icons&) = delete;

        void ComputeGeometry() override;
        void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                               MacFramework::RedrawRegion& region) override;
        static void DrawArrow(CGContextRef context);

    private:
        Answer& mAnswer;
    };

    // One answer: its picture and its description, framed when chosen.
    class Answer : public MacFramework::Layout {
    public:
        Answer(MacFramework::Control& parent, Page& page, ICalSyncChoices::Choices choice);
        ~Answer() override;
        Answer(const Answer&) = delete;
        Answer& operator=(const Answer&) = delete;

        static MacFramework::String FormatDescription(Page& page, ICalSyncChoices::Choices choice);

        ICalSyncChoices::Choices GetChoice() const { return mChoice; }
        bool IsPressed() const { return mPressed; }

        void GetContentBounds(CGRect& bounds) override;
        void ComputeGeometry() override;
        void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                               MacFramework::RedrawRegion& region) override;
        ControlPartCode GetPartCodeAtLocation(Point where) override;
        OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;

    private:
        Page& mPage;
        ICalSyncChoices::Choices mChoice;
        bool mPressed = false;
        MacFramework::SpreadArrangement mHorizontal;
        MacFramework::StackedArrangement mVertical;
        Icons mIcons;
        MacFramework::StaticText mDescription;
        float mInsetTop = 8;
        float mInsetLeft = 8;
        float mInsetBottom = 8;
        float mInsetRight = 8;
    };

    ICalSyncChoicesDialog(MerrowDocument& document, ICalSyncSettingsSheet& sheet,
                          ICalSyncChoices& choices);

    // Shows the dialog and runs it until Sync ('ok  ') or Cancel ('not!');
    // the window is closed (and this object deleted) before it returns.
    UInt32 RunAsModalWindow();

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void UpdateAffectedTasks();
    void UpdateButtons();

    MacFramework::PagedLayout& GetPages() { return mPages; }
    Page& GetPage(int index) { return *mPageList[std::size_t(index)]; }
    Vantrell::Interface::DisclosureTriangle& GetTriangle() { return mTriangle; }
    Vantrell::Interface::CollapsibleLayout& GetAffectedPanel() { return mAffectedPanel; }
    MacFramework::StaticText& GetAffectedText() { return mAffectedText; }
    MacFramework::PushButton& GetBackButton() { return mBackButton; }
    MacFramework::PushButton& GetNextButton() { return mNextButton; }

protected:
    ~ICalSyncChoicesDialog() override;

private:
    void Leave(UInt32 result);

    MerrowDocument& mDocument;
    ICalSyncSettingsSheet& mSheet;
    ICalSyncChoices& mChoices;
    UInt32 mResult = kHICommandCancel;
    MacFramework::VerticalLayout mRoot;
    MacFramework::PagedLayout mPages;
    Vantrell::Interface::DisclosureTriangle mTriangle;
    Vantrell::Interface::CollapsibleLayout mAffectedPanel;
    MacFramework::SpreadArrangement mPanelHorizontal;
    MacFramework::StackedArrangement mPanelVertical;
    MacFramework::ListBoxFrame mAffectedFrame;
    MacFramework::ScrollView mAffectedScroller;
    MacFramework::StaticText mAffectedText;
    MacFramework::HorizontalLayout mButtonRow;
    MacFramework::PushButton mCancelButton;
    // Takes the row's spare width, so that Back and Next sit at the right.
    MacFramework::BlankControl mButtonSpace;
    MacFramework::PushButtonRowLayout mRightButtons;
    MacFramework::PushButton mBackButton;
    MacFramework::PushButton mNextButton;
    std::vector<std::unique_ptr<Page>> mPageList;
};

} // namespace Vantrell::Merrow::Interface
