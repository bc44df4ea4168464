/*
 * Fills a page with one emphasized black title, set to the centre and middle of its space; the
 * title's text is given once, at construction, and nothing here changes it later.
 */
#include "Mac/Interface/MainWindow/PanelPlaceholder.h"

#include "Interface/TextFontStyle.h"

#include <Carbon/HITheme.h>

namespace {

// The label's justification: centred.
constexpr short kCentered = 1;

} // namespace

PanelPlaceholder::PanelPlaceholder(MacFramework::Control& parent, const MacFramework::String& title)
    : VerticalLayout(parent, 0)
    , mTitle(*this, title,
             MacFramework::TextFontStyle(kThemeEmphasizedSystemFont, kThemeTextColorBlack),
             kCentered) {
    mTitle.mAlignment = kAlignControlCenter | kAlignControlMiddle;
}

PanelPlaceholder::~PanelPlaceholder() = default;
