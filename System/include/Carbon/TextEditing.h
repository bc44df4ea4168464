// Editable text behind the text kinds (edit text and text views): the text,
// its selection, caret movement, layout and drawing, and the clipboard's
// text that cut, copy and paste use. The Qt layer supplies the engine (over
// QTextDocument and QTextCursor) and the clipboard (QClipboard); without
// them a plain engine keeps the text unwrapped, measuring 7 points a
// character, and the clipboard lives in the process.
#pragma once

#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGGeometry.h>
#include <MacTypes.h>

struct RGBColor;

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Carbon {

struct EditableTextFont {
    std::string family = "DejaVu Sans";
    CGFloat pixelSize = 13;
    bool bold = false;
    bool italic = false;
};

// Offsets count UTF-16 units; moves step over whole characters (never into
// a surrogate pair).
class EditableText {
public:
    enum class Move {
        kBackward,
        kForward,
        kUp,
        kDown,
        kLineStart,
        kLineEnd,
        kTextStart,
        kTextEnd,
    };

    EditableText() = default;
    EditableText(const EditableText&) = delete;
    EditableText& operator=(const EditableText&) = delete;
    virtual ~EditableText() = default;

    virtual std::u16string GetText() const = 0;
    virtual UInt32 GetLength() const = 0;
    // The selection, start <= end.
    virtual void GetSelection(UInt32& start, UInt32& end) const = 0;
    // Offsets beyond the end are taken as the end.
    virtual void SetSelection(UInt32 anchor, UInt32 active) = 0;
    // Replaces the selection; the caret ends after the new text.
    virtual void ReplaceSelection(std::u16string_view text) = 0;
    // Moves the caret; with extend, the selection's active end.
    virtual void MoveCaret(Move move, bool extend) = 0;

    virtual void SetFont(const EditableTextFont& font) = 0;
    // Lines wrap at the width; 0 or less: only at line ends.
    virtual void SetWrapWidth(CGFloat width) = 0;
    // The laid-out text (at least one line high).
    virtual CGSize GetTextSize() = 0;
    virtual CGFloat GetLineHeight() = 0;
    // The caret (the selection's active end) in the text's coordinates.
    virtual CGRect GetCaretRect() = 0;
    virtual UInt32 GetOffsetAt(CGPoint point) = 0;
    // The boxes the range's characters take, one per line it spans, in the
    // text's coordinates; each as tall as its line.
    virtual std::vector<CGRect> GetRangeBoxes(UInt32 start, UInt32 end) = 0;
    // Draws the lines that meet the clip (text coordinates) with the text's
    // top-left corner at the origin of a y-down user space.
    virtual void Draw(CGContextRef context, CGPoint origin, CGRect clip, const RGBColor& color,
                      bool showSelection, bool showCaret) = 0;
};

using EditableTextFactory = std::unique_ptr<EditableText> (*)();
void SetEditableTextFactory(EditableTextFactory factory);
// A new, empty text from the installed engine.
[[nodiscard]] std::unique_ptr<EditableText> NewEditableText();

// The clipboard's text. get answers false when the clipboard holds no text.
struct ClipboardBackEnd {
    bool (*get)(std::u16string& text) = nullptr;
    void (*set)(const std::u16string& text) = nullptr;
    void (*clear)() = nullptr;
};
void SetClipboardBackEnd(const ClipboardBackEnd& backEnd);
bool GetClipboardText(std::u16string& text);
void SetClipboardText(const std::u16string& text);
void ClearClipboard();

} // namespace Carbon

// The characters of editing keys, as a key's text carries them.
enum : UniChar {
    kHomeCharCode = 1,
    kEnterCharCode = 3,
    kEndCharCode = 4,
    kBackspaceCharCode = 8,
    kTabCharCode = 9,
    kLineFeedCharCode = 10,
    kReturnCharCode = 13,
    kEscapeCharCode = 27,
    kLeftArrowCharCode = 28,
    kRightArrowCharCode = 29,
    kUpArrowCharCode = 30,
    kDownArrowCharCode = 31,
    kDeleteCharCode = 127,
};

// The scrap is the clipboard: clearing it empties the clipboard.
OSStatus ClearCurrentScrap();
