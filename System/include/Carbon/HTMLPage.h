// A read-only HTML page for the web view: the HTML subset of the text
// engine, laid out at a width, drawn through a CGContext, and hit-tested for
// links. Images and style sheets come only from regular files inside the
// page's folder, never from the network. The Qt layer supplies the engine;
// without it a page is empty.
#pragma once

#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGGeometry.h>

#include <memory>
#include <string>
#include <string_view>

namespace Carbon {

class HTMLPage {
public:
    HTMLPage() = default;
    HTMLPage(const HTMLPage&) = delete;
    HTMLPage& operator=(const HTMLPage&) = delete;
    virtual ~HTMLPage() = default;

    // The page's HTML (UTF-8) and the folder its relative images and style
    // sheets are read from (empty: none are read).
    virtual void SetHTML(std::string_view html, const std::string& folder) = 0;
    // Plain text, shown as it is.
    virtual void SetPlainText(std::string_view text) = 0;
    // Lines wrap at the width.
    virtual void SetWidth(CGFloat width) = 0;
    virtual CGSize GetSize() = 0;
    // The target of the link at the point (page coordinates), as written in
    // the page; empty where there is none.
    virtual std::string GetLinkAt(CGPoint point) = 0;
    // Draws what meets the clip (page coordinates) with the page's top-left
    // corner at the origin of a y-down user space.
    virtual void Draw(CGContextRef context, CGPoint origin, CGRect clip) = 0;
};

using HTMLPageFactory = std::unique_ptr<HTMLPage> (*)();
void SetHTMLPageFactory(HTMLPageFactory factory);
[[nodiscard]] std::unique_ptr<HTMLPage> NewHTMLPage();

} // namespace Carbon
