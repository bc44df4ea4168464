// MacFramework::VantWebView: a read-only page of HTML or plain text that
// scrolls inside a scroll view and follows its links. Pages from local files
// show in the view, but only regular .html, .htm and .txt files of at most
// 4 MiB (anything else beeps); http, https and mailto links open in the
// user's default browser; every other link (javascript:, data:, a scheme
// that starts a program) is refused with a beep.
#pragma once

#include "Interface/Controls/CustomHIView.h"

#include <filesystem>
#include <memory>
#include <string>

class InternetConfiguration;

namespace Carbon {
class HTMLPage;
}

namespace MacFramework {

class VantWebView : public CustomHIView {
public:
    static constexpr std::uintmax_t kMaximumPageSize = 4 * 1024 * 1024;

    enum class LinkKind { kPage, kBrowser, kRefused };

    explicit VantWebView(Control& parent);
    ~VantWebView() override;

    // Shows the file when it may be shown; false (after a beep) when not.
    bool LoadFile(const std::filesystem::path& path);
    // Shows the HTML; relative links, images and style sheets resolve in the
    // folder (empty: nowhere).
    void LoadHTML(const std::string& html, const std::filesystem::path& folder);
    // Shows the text as it is, markup and all.
    void LoadText(const std::string& text);
    // The file shown, or empty.
    const std::filesystem::path& GetCurrentFile() const { return mFile; }

    // Follows a link of the page as written there: a relative one or a file
    // URL loads in the view, web and mail addresses go to the browser.
    void FollowLink(const std::string& href);
    static LinkKind ClassifyLink(const std::string& href);
    // The URL opened with the user's default browser.
    void LoadURLInDefaultBrowser(const std::string& url);

    // The target of the link at the point of the view, or empty.
    std::string GetLinkAt(CGPoint where);

    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           RedrawRegion& region) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;
    CGSize GetImageSize() override;
    void ComputeGeometry() override;
    void BoundsChanged() override;

private:
    void PageChanged();

    std::unique_ptr<Carbon::HTMLPage> mPage;
    std::unique_ptr<InternetConfiguration> mInternetConfig;
    std::filesystem::path mFile;
    std::filesystem::path mFolder;
    CGFloat mWidth = 0;
};

} // namespace MacFramework
