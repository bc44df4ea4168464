/*
 * Offers the installed font faces in a popup, families with their styles in submenus, and applies
 * the chosen one to the document. CollectFaces sorts the faces into mFamilies and BuildMenu lays
 * out the menu in the map's order; ShowSheet and GetChosenFont then translate between menu
 * positions and map positions. That works only while the map stays as it was when the menu was
 * built. Confirm also saves the face by name in the preferences of the document's context, where
 * RestoreDocumentFont can look it up later.
 */
#include "Mac/Interface/Sheets/FontDialog.h"

#include "Interface/Controls/RootControl.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Text/Font.h"
#include "Interface/Text/FontIterator.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/Dictionary.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/MacWindows.h>

#include <iterator>

namespace Vantrell::Merrow::Interface {

namespace {

using MacFramework::String;

constexpr Rect kInitialBounds{0, 0, 200, 300};
constexpr short kLayoutGap = 12;
// Confirm writes these keys and GetSavedFace reads them; renaming one would orphan the choices
// already saved.
const char kFamilyKey[] = "DocumentFontFamily";
const char kStyleKey[] = "DocumentFontStyle";

// Names to be saved, listed and compared all come through here, so they are fetched the same way
// and can match.
String FontName(ATSUFontID font, FontNameCode code) {
    return MacFramework::Font(font).GetName(code, kFontNoLanguageCode);
}

// Ignores case just as StringLessThan does, so a name that matches here is one the ordering also
// treats as equal.
bool SameName(const String& a, const String& b) {
    return CFStringCompare(a.Get(), b.Get(), kCFCompareCaseInsensitive) == 0;
}

// The room the popup's title takes beside its menu, in the small font the
// popup uses.
short TitleWidth(const String& title) {
    return MacFramework::TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack)
        .TextWidth(title.Get());
}

} // namespace

// Names differing only in case, such as "Arial" and "ARIAL", are neither less than the other, so a
// map ordered by this holds them as one key.
bool FontDialog::StringLessThan::operator()(const String& a, const String& b) const {
    return CFStringCompare(a.Get(), b.Get(), kCFCompareCaseInsensitive) < 0;
}

// Lists the fonts installed now; the other constructor takes whatever list of faces it is given.
FontDialog::FontDialog(MerrowDocument& document)
    : FontDialog(document, InstalledFaces()) {}

FontDialog::FontDialog(MerrowDocument& document, const std::vector<Face>& faces)
    : OKCancelSheet(kWindowStandardHandlerAttribute, &kInitialBounds)
    , mDocument(document)
    , mFamilies(CollectFaces(faces))
    , mLayout(GetRootControl(), kLayoutGap)
    , mFont(mLayout, static_cast<MenuRef>(nullptr), true,
            String::Localized("Font:", "title of the font popup").Get(),
            TitleWidth(String::Localized("Font:", "title of the font popup")), 0, 0, false)
    , mButtons(mLayout)
    , mCancel(mButtons, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, false)
    , mOK(mButtons, String::Localized("OK", "OK button").Get(), kHICommandOK, true) {
    mLayout.SetMinimumMargins(20, 14, 20, 20);
    mFont.UseSmallVersion();
    // The popup was made with no menu and gets it here. BuildMenu returns a reference that the
    // caller has to release.
    MenuRef menu = BuildMenu(mFamilies);
    mFont.SetMenu(menu);
    ReleaseMenu(menu); // the popup keeps its own reference
    ResizeToIdealSize();
}

FontDialog::~FontDialog() = default;

FontDialog::FamilyMap FontDialog::CollectFaces(const std::vector<Face>& faces) {
    FamilyMap families;
    for (const Face& face : faces) {
        const CFStringRef family = face.family.Get();
        if (family == nullptr || CFStringGetLength(family) == 0) {
            continue; // nothing to list it under
        }
        // Assignment rather than insertion: of two faces with the same family and style, the later
        // replaces the earlier.
        families[face.family][face.style] = face.font;
    }
    return families;
}

std::vector<FontDialog::Face> FontDialog::InstalledFaces() {
    std::vector<Face> faces;
    // The iterator's status ends the loop: anything but noErr, the end of the fonts included,
    // stops it.
    for (MacFramework::FontIterator fonts; fonts.mStatus == noErr; fonts.Next()) {
        const auto font = static_cast<ATSUFontID>(fonts.mFont);
        faces.push_back({FontName(font, kFontFamilyName), FontName(font, kFontStyleName), font});
    }
    return faces;
}

// Makes one item per family, in map order. A family with Bold and Regular gets a submenu with Bold
// as item 1 and Regular as item 2; a family with a single style gets none, as there is nothing to
// choose.
MenuRef FontDialog::BuildMenu(const FamilyMap& families) {
    MenuRef menu = MacFramework::Menu::CreateMenu(kFontMenuID, 0);
    MenuItemIndex item = 0;
    for (const auto& [family, styles] : families) {
        // Ignoring metacharacters keeps a font name with a "(" or ";" in it as plain text. The
        // call also returns the new item's index, to which the submenu is attached below.
        ThrowIfError(
            AppendMenuItemTextWithCFString(menu, family.Get(), kMenuItemAttrIgnoreMeta, 0, &item));
        if (styles.size() < 2) {
            continue;
        }
        MenuRef submenu = MacFramework::Menu::CreateMenu(MacFramework::Menu::GetUniqueMenuID(), 0);
        for (const auto& style : styles) {
            ThrowIfError(AppendMenuItemTextWithCFString(submenu, style.first.Get(),
                                                        kMenuItemAttrIgnoreMeta, 0, nullptr));
        }
        // The status is checked only after the release, so a failure here does not leak the
        // submenu.
        const OSStatus status = SetMenuItemHierarchicalMenu(menu, item, submenu);
        ReleaseMenu(submenu); // the family's item keeps it
        ThrowIfError(status);
    }
    return menu;
}

// True needs both names stored and a family that is not empty; the style may be empty. On false
// the two strings may be partly filled, so callers must not use them.
bool FontDialog::GetSavedFace(const MerrowDocument& document, String& family, String& style) {
    const MacFramework::Dictionary settings =
        MWUserPrefs::Get().GetUserPrefsForContextID(document.GetContextID());
    return settings.Get(kFamilyKey, family) && settings.Get(kStyleKey, style) &&
           !family.to_utf8().empty();
}

// True means that the document now has its saved face, whether it had it already or was just given
// it. False means that none is saved or no installed font bears the names; the document is then
// left alone.
bool FontDialog::RestoreDocumentFont(MerrowDocument& document) {
    String family;
    String style;
    if (!GetSavedFace(document, family, style)) {
        return false;
    }
    // Comparing the current font first spares the walk through all fonts and a needless change to
    // the document.
    const ATSUFontID current = document.GetDocumentFont().GetATSUFontID();
    if (SameName(FontName(current, kFontFamilyName), family) &&
        SameName(FontName(current, kFontStyleName), style)) {
        return true;
    }
    // Of two faces with the same names the later is the one the dialog
    // lists.
    ATSUFontID found = kATSUInvalidFontID;
    for (MacFramework::FontIterator fonts; fonts.mStatus == noErr; fonts.Next()) {
        const auto font = static_cast<ATSUFontID>(fonts.mFont);
        if (SameName(FontName(font, kFontFamilyName), family) &&
            SameName(FontName(font, kFontStyleName), style)) {
            // The loop runs on after a match, so the last one wins, as in CollectFaces.
            found = font;
        }
    }
    if (found == kATSUInvalidFontID) {
        return false;
    }
    MacFramework::TextFontStyle chosen = document.GetDocumentFont();
    chosen.SetFont(found); // keeps the size and the colour
    document.SetDocumentFont(chosen);
    return true;
}

// Starts from the saved face, or from the document's current font if none is saved, and finds its
// menu position by name.
void FontDialog::ShowSheet(MacFramework::Window& parent) {
    String family;
    String style;
    if (!GetSavedFace(mDocument, family, style)) {
        const ATSUFontID current = mDocument.GetDocumentFont().GetATSUFontID();
        family = FontName(current, kFontFamilyName);
        style = FontName(current, kFontStyleName);
    }
    // A face that is not listed shows the first family; a style not listed
    // the family's first.
    MenuItemIndex familyItem = 1;
    MenuItemIndex styleItem = 1;
    MenuItemIndex item = 1;
    // Counts from 1, as menu items do. With Arial, Geneva and Times listed, Geneva is item 2,
    // which the lookup below turns back into the map's entry at offset 1.
    for (const auto& [name, styles] : mFamilies) {
        if (SameName(name, family)) {
            familyItem = item;
            MenuItemIndex index = 1;
            for (const auto& entry : styles) {
                if (SameName(entry.first, style)) {
                    styleItem = index;
                }
                ++index;
            }
            break;
        }
        ++item;
    }
    if (!mFamilies.empty()) {
        mFont.SelectMenuItem(familyItem);
        // The button shows the whole face: the family and, where it has
        // several, the style in its submenu.
        if (std::next(mFamilies.begin(), familyItem - 1)->second.size() > 1) {
            mFont.SetSelectedSubmenuItem(styleItem);
        }
    }
    ResizeToIdealSize(); // as wide as the face's name asks
    SheetWindow::ShowSheet(parent);
}

// Reverses the mapping of ShowSheet: family item 3 with style item 2 is the second style of the
// map's third family. No selection, or an index beyond the families, gives kATSUInvalidFontID;
// with no families listed that is every index.
ATSUFontID FontDialog::GetChosenFont() const {
    const MenuItemIndex familyItem = mFont.SelectedMenuItemIndex();
    if (familyItem == 0 || familyItem > mFamilies.size()) {
        return kATSUInvalidFontID;
    }
    const StyleMap& styles = std::next(mFamilies.begin(), familyItem - 1)->second;
    MenuItemIndex styleItem = mFont.GetSelectedSubmenuItem();
    // An index that names no style falls back to the first, which is the only one in a family
    // without a submenu.
    if (styleItem == 0 || styleItem > styles.size()) {
        styleItem = 1;
    }
    return std::next(styles.begin(), styleItem - 1)->second;
}

// Without a valid choice nothing is changed or saved, yet the answer is still true.
bool FontDialog::Confirm() {
    const ATSUFontID font = GetChosenFont();
    if (font != kATSUInvalidFontID) {
        MacFramework::TextFontStyle style = mDocument.GetDocumentFont();
        style.SetFont(font); // keeps the size and the colour
        mDocument.SetDocumentFont(style);
        MWUserPrefs& prefs = MWUserPrefs::Get();
        // Starts from the context's stored settings, because the whole dictionary is written back
        // below and its other entries have to survive.
        MacFramework::MutableDictionary settings(
            static_cast<CFDictionaryRef>(prefs.GetUserPrefsForContextID(mDocument.GetContextID())));
        // The names are saved instead of the ATSUFontID, since a font's ID may differ after a
        // restart.
        settings.Set(kFamilyKey, FontName(font, kFontFamilyName).Get());
        settings.Set(kStyleKey, FontName(font, kFontStyleName).Get());
        prefs.SetUserPrefsForContextID(mDocument.GetContextID(), settings);
    }
    return true;
}

} // namespace Vantrell::Merrow::Interface
