// The control headers used together: a list column's header button takes
// the same content description as a bevel button, so code that fills one
// can fill the other.
#include <Carbon/ButtonControls.h>
#include <Carbon/DataBrowser.h>

#include <gtest/gtest.h>

#include <type_traits>

namespace {

static_assert(std::is_same_v<decltype(DataBrowserListViewHeaderDesc::btnContentInfo),
                             ControlButtonContentInfo>);

TEST(ControlHeadersTest, AListHeaderTakesAButtonsContent) {
    ControlButtonContentInfo content{};
    content.contentType = kControlContentIconRef;
    content.u.iconRef = nullptr;
    DataBrowserListViewHeaderDesc header{};
    header.btnContentInfo = content;
    EXPECT_EQ(header.btnContentInfo.contentType, kControlContentIconRef);
}

} // namespace
