// MacFramework::TabsControl: tabs over a pane that shows one page at a
// time (tabs may carry icons). The pages are its children, each given the pane's inside; a click
// on a tab shows its page, tells the page, and passes TabChanged up.
#pragma once

#include "Interface/Controls/Control.h"
#include "Interface/Drawing/Icon.h"
#include "Interface/Drawing/Rectangle.h"
#include "Platform/String.h"

#include <vector>

namespace MacFramework {

class TabsControl : public Control {
public:
    static constexpr UInt32 kTabsCommand = 'Tabs';

    TabsControl(Control& parent, unsigned short size, unsigned short direction);

    // Embeds the page; tabs appear after FinishedAddingTabs. A tab's icon
    // shows left of its title.
    void AddTab(Control& page, const String& title, const Icon& icon);
    void AddTab(Control& page, const String& title);
    void FinishedAddingTabs();
    void RebuildTabs();
    // Shows the page (from 0).
    void ShowPage(int page);
    void RevealCurrentTab();
    // The room around the pages: top 45 small, else 50; 20 on the other sides.
    Rectangle GetContentInset() const;
    float TabLabelWidth(short n) const;

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void GetContentBounds(CGRect& bounds) override;
    void SetHorizontalFrame(float min, float max) override;
    void SetVerticalFrame(float min, float max) override;
    void RevealSubControl(Control* child) override;
    void ComputeGeometry() override;

private:
    static ControlRef MakeControl(Control& parent, unsigned short size, unsigned short direction);

    std::vector<Control*> mPages;
    unsigned short mTabSize;
    std::vector<String> mTitles;
    std::vector<Icon> mIcons;
};

} // namespace MacFramework
