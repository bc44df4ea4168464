// The page engine's seam: an empty page until the Qt layer installs its
// engine.
#include <Carbon/HTMLPage.h>

namespace {

// Does nothing with what it is given, reports a size of 0 by 0 and finds no link at any point, so
// a caller can lay out and draw a page with no engine installed.
class EmptyPage final : public Carbon::HTMLPage {
public:
    void SetHTML(std::string_view, const std::string&) override {}
    void SetPlainText(std::string_view) override {}
    void SetWidth(CGFloat) override {}
    CGSize GetSize() override { return CGSizeMake(0, 0); }
    std::string GetLinkAt(CGPoint) override { return {}; }
    void Draw(CGContextRef, CGPoint, CGRect) override {}
};

std::unique_ptr<Carbon::HTMLPage> NewEmptyPage() {
    return std::make_unique<EmptyPage>();
}

Carbon::HTMLPageFactory& Factory() {
    static Carbon::HTMLPageFactory factory = NewEmptyPage;
    return factory;
}

} // namespace

void Carbon::SetHTMLPageFactory(HTMLPageFactory factory) {
    // A null factory brings back the empty page, so Factory() holds something NewHTMLPage can
    // call.
    Factory() = factory ? factory : NewEmptyPage;
}

std::unique_ptr<Carbon::HTMLPage> Carbon::NewHTMLPage() {
    return Factory()();
}
