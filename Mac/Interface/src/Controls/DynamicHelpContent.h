// MacFramework::DynamicHelpContent: a help tag whose content a control
// computes at the moment the tag is shown. Controls add it beside Control;
// it must go before the control's view does.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/MacHelp.h>

namespace MacFramework {

class DynamicHelpContent {
public:
    static constexpr OSType kHelpTag = 'DHlp';

    // Registers the object with the view and installs the shared content
    // callback; failures throw ErrorCodeException.
    explicit DynamicHelpContent(ControlRef control);
    virtual ~DynamicHelpContent();
    DynamicHelpContent(const DynamicHelpContent&) = delete;
    DynamicHelpContent& operator=(const DynamicHelpContent&) = delete;

    // Fills the record for the point (in the view's coordinates); a hot
    // rect left empty means none. Answers the Help Manager's
    // provided-content code.
    virtual HMContentProvidedType SupplyContent(CGPoint where, HMHelpContentRec* content) = 0;
    virtual void DisposeContent(HMHelpContentRec* content);

    ControlRef GetHelpControlRef() const { return mControl; }

private:
    static OSStatus ContentCallback(ControlRef control, Point globalMouse, HMContentRequest request,
                                    HMContentProvidedType* outProvided, HMHelpContentRec* content);

    ControlRef mControl;
};

} // namespace MacFramework
