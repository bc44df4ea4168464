// The sheet in which the user chooses the document's font face: one popup
// of every installed family, each family with more than one style carrying
// a submenu of its styles. OK sets the document font to the face, keeping
// its size and colour, and remembers the face for the document.
#pragma once

#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Mac/Interface/Sheets/OKCancelSheet.h"
#include "Platform/String.h"

#include <Carbon/Fonts.h>
#include <Carbon/Menus.h>

#include <map>
#include <vector>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class FontDialog : public OKCancelSheet {
public:
    static constexpr short kFontMenuID = 134;

    // Orders names ignoring case.
    struct StringLessThan {
        bool operator()(const MacFramework::String& a, const MacFramework::String& b) const;
    };
    struct Face {
        MacFramework::String family;
        MacFramework::String style;
        ATSUFontID font;
    };
    using StyleMap = std::map<MacFramework::String, ATSUFontID, StringLessThan>;
    using FamilyMap = std::map<MacFramework::String, StyleMap, StringLessThan>;

    // Builds the sheet and its menu from the installed fonts; not shown.
    // Made on the heap; the sheet deletes itself when answered.
    explicit FontDialog(MerrowDocument& document);
    // The same over a given list of faces.
    FontDialog(MerrowDocument& document, const std::vector<Face>& faces);

    // Shows the face last chosen for the document, else the document
    // font's, and shows the sheet.
    void ShowSheet(MacFramework::Window& parent) override;
    // Makes the face last chosen for the document its font again (size and
    // colour kept), as a newly opened document's window does. False when
    // none was chosen or it is no longer installed.
    static bool RestoreDocumentFont(MerrowDocument& document);

    // The faces by family and style. Fonts without a family name are left
    // out; of two with the same names the later wins.
    static FamilyMap CollectFaces(const std::vector<Face>& faces);
    static std::vector<Face> InstalledFaces();
    // A new menu (the caller's reference) of the families, with a submenu
    // of styles for each family that has more than one.
    static MenuRef BuildMenu(const FamilyMap& families);

    MacFramework::PopupButton& GetFontPopup() { return mFont; }
    // The face chosen now; kATSUInvalidFontID when none.
    ATSUFontID GetChosenFont() const;

protected:
    ~FontDialog() override;
    // Applies the chosen face.
    bool Confirm() override;

private:
    // The face remembered for the document: its family and style names.
    static bool GetSavedFace(const MerrowDocument& document, MacFramework::String& family,
                             MacFramework::String& style);

    MerrowDocument& mDocument;
    FamilyMap mFamilies;
    MacFramework::VerticalLayout mLayout;
    MacFramework::PopupButton mFont;
    MacFramework::PushButtonRowLayout mButtons;
    MacFramework::PushButton mCancel;
    MacFramework::PushButton mOK;
};

} // namespace Vantrell::Merrow::Interface
