/*
 * Shows a page of HTML or plain text and acts on clicks on its links. LoadFile, LoadHTML and
 * LoadText note the page's origin in mFile and mFolder, hand the content to mPage and end in
 * PageChanged. A click runs through TrackMouse to FollowLink, which sorts the link by scheme: it
 * goes to the browser, is refused, or becomes a path for LoadFile to check and show. mFolder, left
 * by the last load, is the base for the next relative link.
 */
#include "Interface/Controls/VantWebView.h"

#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Windows/NoLauncherAlert.h"
#include "Platform/InternetConfiguration.h"
#include "Platform/String.h"

#include <Carbon/HTMLPage.h>
#include <Carbon/Sound.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace MacFramework {

namespace {

std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The scheme of an absolute URL, in lower case; empty for a relative one.
std::string SchemeOf(const std::string& href) {
    const std::size_t colon = href.find(':');
    if (colon == std::string::npos || colon == 0) {
        return {};
    }
    // A name such as "notes:1.html" counts as having the scheme "notes", while the slash in
    // "docs/a:b.html" makes it relative.
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(href[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return {}; // a colon later in a relative path
        }
    }
    return Lowercase(href.substr(0, colon));
}

// "%2F" and the like decoded; a malformed escape stays as it is.
std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so "50%" and "%2" stay as they are. In "a%20b" the
        // digits 20 give 32, a space, and the index skips them. Decoded bytes are not scanned
        // again: "%2541" becomes "%41".
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

} // namespace

VantWebView::VantWebView(Control& parent)
    : CustomHIView(parent, 0)
    , mPage(Carbon::NewHTMLPage())
    , mInternetConfig(std::make_unique<InternetConfiguration>('Dara')) {}

// Defined here because the header only declares HTMLPage and InternetConfiguration, and unique_ptr
// needs the full types to delete them.
VantWebView::~VantWebView() = default;

bool VantWebView::LoadFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    const std::string extension = Lowercase(path.extension().string());
    const bool page = extension == ".html" || extension == ".htm";
    // The size is asked for only once the file is known to be regular and to have a listed
    // extension; exactly 4194304 bytes still passes. A refusal leaves the page shown and its
    // folder as they were.
    if (error || !fs::is_regular_file(status) || (!page && extension != ".txt") ||
        fs::file_size(path, error) > kMaximumPageSize || error) {
        SysBeep(1);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text;
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof()) {
        SysBeep(1);
        return false;
    }
    // The file may have grown since its size was checked; the excess is cut off.
    text.resize(std::min<std::size_t>(text.size(), kMaximumPageSize));
    // Made absolute so that later relative links don't depend on the working directory.
    mFile = fs::absolute(path).lexically_normal();
    mFolder = mFile.parent_path();
    if (page) {
        mPage->SetHTML(text, mFolder.string());
    } else {
        mPage->SetPlainText(text);
    }
    PageChanged();
    return true;
}

void VantWebView::LoadHTML(const std::string& html, const fs::path& folder) {
    mFile.clear();
    mFolder = folder;
    mPage->SetHTML(html, folder.string());
    PageChanged();
}

void VantWebView::LoadText(const std::string& text) {
    mFile.clear();
    // With no folder, FollowLink beeps at a relative link.
    mFolder.clear();
    mPage->SetPlainText(text);
    PageChanged();
}

VantWebView::LinkKind VantWebView::ClassifyLink(const std::string& href) {
    const std::string scheme = SchemeOf(href);
    if (scheme.empty() || scheme == "file") {
        return LinkKind::kPage;
    }
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        return LinkKind::kBrowser;
    }
    return LinkKind::kRefused;
}

void VantWebView::FollowLink(const std::string& href) {
    switch (ClassifyLink(href)) {
    case LinkKind::kBrowser:
        LoadURLInDefaultBrowser(href);
        return;
    case LinkKind::kRefused:
        SysBeep(1);
        return;
    case LinkKind::kPage:
        break;
    }
    // The part after '#' names a place in the page; the page itself is what
    // loads.
    std::string target = href.substr(0, href.find('#'));
    if (target.empty()) {
        return; // a place in this page
    }
    fs::path path;
    if (SchemeOf(target) == "file") {
        target = target.substr(5);
        if (target.rfind("//", 0) == 0) {
            // "file://host/path": only this machine's files.
            const std::size_t slash = target.find('/', 2);
            const std::string host =
                target.substr(2, slash == std::string::npos ? slash : slash - 2);
            if (!host.empty() && host != "localhost") {
                SysBeep(1);
                return;
            }
            target = slash == std::string::npos ? std::string() : target.substr(slash);
        }
        path = PercentDecoded(target.substr(0, target.find('?')));
    } else {
        if (mFolder.empty()) {
            SysBeep(1);
            return;
        }
        // In the folder "/Docs/Help", "../b.html" becomes "/Docs/b.html" once normalized below.
        path = mFolder / PercentDecoded(target.substr(0, target.find('?')));
    }
    LoadFile(path.lexically_normal());
}

void VantWebView::LoadURLInDefaultBrowser(const std::string& url) {
    // Callers can come here without FollowLink, so the scheme is tested here too.
    if (ClassifyLink(url) != LinkKind::kBrowser) {
        SysBeep(1);
        return;
    }
    const OSStatus status = mInternetConfig->LaunchURL(url.c_str());
    if (status == icConfigNotFoundErr) {
        ShowNoLauncherAlert(String::Localized("Merrow could not open the link.", "no launcher"),
                            String::UTF8(url));
    } else if (status != noErr) {
        SysBeep(1);
    }
}

std::string VantWebView::GetLinkAt(CGPoint where) {
    return mPage->GetLinkAt(where);
}

void VantWebView::PageChanged() {
    // A new page starts at its top, not at the offset the last one was scrolled to.
    ScrollTo(CGPointMake(0, 0));
    ImageSizeChanged();
    Invalidate();
}

void VantWebView::DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                                    RedrawRegion&) {
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, bounds);
    mPage->Draw(context, CGPointMake(0, 0), bounds);
}

ControlPartCode VantWebView::GetPartCodeAtLocation(Point) {
    // A nonzero part counts as a hit, 0 being kControlNoPart; TrackMouse tells links apart by
    // position.
    return 1;
}

OSStatus VantWebView::TrackMouse(const CGPoint& where, UInt32) {
    const std::string link = GetLinkAt(where);
    if (link.empty()) {
        return noErr;
    }
    // The link follows when the mouse comes up over it again.
    CGPoint at = where;
    MouseTrackingResult result = kMouseTrackingMouseDown;
    while (result != kMouseTrackingMouseUp) {
        result = TrackMouseInView(at, kEventDurationForever);
    }
    // Targets are compared, not places, so letting go over another link to the same target follows
    // it too.
    if (GetLinkAt(at) == link) {
        FollowLink(link);
    }
    return noErr;
}

CGSize VantWebView::GetImageSize() {
    return mPage->GetSize();
}

void VantWebView::ComputeGeometry() {
    mGeometry = Geometry(100.0f, 60.0f);
    mGeometry.GrowIdealSizeTo(300.0f, 100.0f);
    mGeometry.mMaxWidth = Geometry::kMaxCoord;
    mGeometry.mMaxHeight = Geometry::kMaxCoord;
    mGeometry.mBaseline = Geometry::kNoBaseline;
    mGeometry.EraseAllMargins();
}

void VantWebView::BoundsChanged() {
    CustomHIView::BoundsChanged();
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    // Only the width is passed to the page. A new one can change the page's height, so the image
    // size is announced again. mWidth starts at 0, so the first real width gets through.
    if (bounds.size.width != mWidth) {
        mWidth = bounds.size.width;
        mPage->SetWidth(mWidth);
        ImageSizeChanged();
    }
}

} // namespace MacFramework
