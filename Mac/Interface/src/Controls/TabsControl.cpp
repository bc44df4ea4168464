/*
 * Keeps a list of pages behind a Carbon tabs control and shows the one that matches the control's
 * value. Callers add pages with AddTab and then call FinishedAddingTabs, which builds the tabs,
 * asks for new geometry and reveals the current page. Control values count from 1 and mPages from
 * 0, so the methods convert between them. A click comes back as kTabsCommand through
 * ProcessCommand, while ShowPage sets the value itself; both end in RevealCurrentTab. Frame
 * changes are passed on to all pages, hidden ones too.
 */
#include "Interface/Controls/TabsControl.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/TabsControl.h>

#include <algorithm>

namespace MacFramework {

ControlRef TabsControl::MakeControl(Control& parent, unsigned short size,
                                    unsigned short direction) {
    Rect bounds{0, 0, 100, 1000};
    ControlRef tabs = nullptr;
    ThrowIfError(CreateTabsControl(parent.GetControlWindowRef(), &bounds, size, direction, 0,
                                   nullptr, &tabs));
    return tabs;
}

TabsControl::TabsControl(Control& parent, unsigned short size, unsigned short direction)
    : Control(parent, MakeControl(parent, size, direction))
    , mTabSize(size) {
    // The control sends this command when clicked, which is how ProcessCommand learns of a new
    // tab.
    SetCommandID(kTabsCommand);
}

void TabsControl::AddTab(Control& page, const String& title, const Icon& icon) {
    // A page made with the tabs as its parent is in them already.
    if (HIViewGetSuperview(page.GetControlRef()) != GetControlRef()) {
        EmbedControl(page);
    }
    // The three lists grow together, so one index finds a tab's page, title and icon. The page is
    // held as a bare pointer and has to outlive its use here.
    mPages.push_back(&page);
    mTitles.push_back(title);
    mIcons.push_back(icon);
}

void TabsControl::AddTab(Control& page, const String& title) {
    AddTab(page, title, Icon());
}

void TabsControl::FinishedAddingTabs() {
    // RebuildTabs goes first: it gives a control still at 0 the value 1, which RevealCurrentTab
    // then reads.
    RebuildTabs();
    InvalidateGeometry();
    RevealCurrentTab();
}

void TabsControl::RebuildTabs() {
    ControlRef tabs = GetControlRef();
    // The maximum is the number of tabs, and must be raised before data can be set for the new
    // parts.
    SetControl32BitMaximum(tabs, static_cast<SInt32>(mTitles.size()));
    for (std::size_t i = 0; i < mTitles.size(); ++i) {
        auto part = static_cast<ControlPartCode>(i + 1);
        ControlTabInfoRecV1 info{kControlTabInfoVersionOne, 0, mTitles[i].Get()};
        ThrowIfError(SetControlData(tabs, part, kControlTabInfoTag, sizeof(info), &info));
        ControlButtonContentInfo content{};
        content.contentType = kControlContentIconRef;
        content.u.iconRef = i < mIcons.size() ? mIcons[i].GetIconRef() : nullptr;
        ThrowIfError(SetControlData(tabs, part, 'cont', sizeof(content), &content));
    }
    // A value below 1 means no tab is chosen yet, so the first is taken. A valid choice survives a
    // rebuild.
    if (GetValue() < 1 && !mTitles.empty()) {
        SetControl32BitValue(tabs, 1);
    }
}

void TabsControl::ShowPage(int page) {
    SetValue(page + 1);
    RevealCurrentTab();
}

void TabsControl::RevealCurrentTab() {
    // With the value still 0 this is -1: every page is hidden, none is shown, and TabChanged is
    // told -1.
    int current = GetValue() - 1;
    for (std::size_t i = 0; i < mPages.size(); ++i) {
        if (static_cast<int>(i) != current) {
            mPages[i]->Hide();
        }
    }
    if (current >= 0 && static_cast<std::size_t>(current) < mPages.size()) {
        mPages[static_cast<std::size_t>(current)]->Show();
    }
    TabChanged(*this, static_cast<short>(current));
}

Rectangle TabsControl::GetContentInset() const {
    Rect inset{static_cast<short>(UsingSmallVersion() ? 45 : 50), 20, 20, 20};
    return Rectangle(inset);
}

float TabsControl::TabLabelWidth(short n) const {
    Point size{0, 0};
    SInt16 baseline = 0;
    ThemeFontID font = mTabSize == kControlTabSizeSmall ? kThemeSmallSystemFont : kThemeSystemFont;
    // at() throws std::out_of_range for an index that has no title.
    ThrowIfError(GetThemeTextDimensions(mTitles.at(static_cast<std::size_t>(n)).Get(), font,
                                        kThemeStateActive, false, &size, &baseline));
    return size.h;
}

OSStatus TabsControl::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID != kTabsCommand) {
        return Control::ProcessCommand(command, modifiers);
    }
    // The page is made visible before it hears of the choice. UserSelectedThisTab is called only
    // here, so ShowPage doesn't trigger it.
    RevealCurrentTab();
    int current = GetValue() - 1;
    if (current >= 0 && static_cast<std::size_t>(current) < mPages.size()) {
        mPages[static_cast<std::size_t>(current)]->UserSelectedThisTab();
    }
    return noErr;
}

void TabsControl::GetContentBounds(CGRect& bounds) {
    GetSelfRelativeBounds(bounds);
    Rectangle inset = GetContentInset();
    // With large tabs, bounds of 400 by 300 at 0, 0 leave a content area of 360 by 230 at 20, 50.
    bounds = CGRectMake(bounds.origin.x + inset.left, bounds.origin.y + inset.top,
                        bounds.size.width - inset.left - inset.right,
                        bounds.size.height - inset.top - inset.bottom);
}

void TabsControl::SetHorizontalFrame(float min, float max) {
    // The base class moves the control first, since GetContentBounds works from its present
    // bounds.
    Control::SetHorizontalFrame(min, max);
    CGRect content;
    GetContentBounds(content);
    for (Control* page : mPages) {
        page->SetHorizontalBoundsUsingAlignment(static_cast<float>(CGRectGetMinX(content)),
                                                static_cast<float>(CGRectGetMaxX(content)));
    }
}

void TabsControl::SetVerticalFrame(float min, float max) {
    Control::SetVerticalFrame(min, max);
    CGRect content;
    GetContentBounds(content);
    for (Control* page : mPages) {
        page->SetVerticalBoundsUsingAlignment(static_cast<float>(CGRectGetMinY(content)),
                                              static_cast<float>(CGRectGetMaxY(content)),
                                              Geometry::kNoBaseline);
    }
}

void TabsControl::RevealSubControl(Control* child) {
    auto found = std::find(mPages.begin(), mPages.end(), child);
    if (found != mPages.end()) {
        // The page comes to the front before the base class goes on; a child that isn't a page
        // leaves the tabs as they are.
        ShowPage(static_cast<int>(found - mPages.begin()));
    }
    Control::RevealSubControl(child);
}

void TabsControl::ComputeGeometry() {
    Control::ComputeGeometry();
    float baseline = mGeometry.mBaseline;
    Geometry pages;
    // Every page counts, not just the visible one, so the size request doesn't depend on which tab
    // is showing.
    for (Control* page : mPages) {
        const Geometry& g = page->GetGeometry();
        pages.GrowWidth(g);
        pages.GrowHeight(g);
    }
    Rectangle inset = GetContentInset();
    pages.IncreaseFullMargins(inset.left, inset.top, inset.right, inset.bottom);
    pages.EncompassFullMargins();
    mGeometry.mMinWidth = pages.mMinWidth;
    mGeometry.mIdealWidth = pages.mIdealWidth;
    mGeometry.mMaxWidth = pages.mMaxWidth;
    mGeometry.mMinHeight = pages.mMinHeight;
    mGeometry.mIdealHeight = pages.mIdealHeight;
    mGeometry.mMaxHeight = pages.mMaxHeight;
    SInt32 caps = 0;
    ThrowIfError(GetThemeMetric(
        mTabSize == 0 ? kThemeMetricLargeTabCapsWidth : kThemeMetricSmallTabCapsWidth, &caps));
    // Each tab needs two caps, its label and 20 for an icon. Two tabs with caps of 8 and labels of
    // 40 and 50 take 32 + 90 = 122, or 142 if one has an icon.
    float strip = static_cast<float>(mTitles.size()) * 2.0f * static_cast<float>(caps);
    for (std::size_t i = 0; i < mTitles.size(); ++i) {
        strip += TabLabelWidth(static_cast<short>(i));
        if (i < mIcons.size() && !mIcons[i].empty()) {
            strip += 20;
        }
    }
    // The row of tabs can only raise the widths: narrow pages still leave room for all the labels.
    mGeometry.mMinWidth = std::max(mGeometry.mMinWidth, strip);
    mGeometry.mIdealWidth = std::max(mGeometry.mIdealWidth, strip);
    mGeometry.mMaxWidth = std::max(mGeometry.mMaxWidth, strip);
    mGeometry.mDrawTop = 2.0f;
    mGeometry.mDrawLeft = 10.0f;
    mGeometry.mDrawBottom = 13.0f;
    mGeometry.mDrawRight = 10.0f;
    mGeometry.mFullTop = 12.0f;
    mGeometry.mFullLeft = 16.0f;
    mGeometry.mFullBottom = 16.0f;
    mGeometry.mFullRight = 16.0f;
    mGeometry.mBaseline = baseline;
}

} // namespace MacFramework
