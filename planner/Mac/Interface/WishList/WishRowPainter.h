// WishRowPainter: draws the rows of a task list. A row is its background
// (the task's colour when selected), then each widget the list lays out,
// drawn through the list so that a subclass's widgets take part, then a
// frame when the task's appointment is selected. The painter draws the
// list's own widgets (colour strip, check box or glyph, name, due and
// completion dates, conflict and notes icons) and keeps what only drawing
// needs: the date columns' fonts and formatters, the icons, the names'
// colour.
#pragma once

#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Interface/Drawing/Icon.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/String.h"

#include <cstdint>
#include <memory>

namespace Vantrell::CFLocale {
class DateFormatter;
}

namespace Vantrell::Merrow::Interface {

class WishList;

class WishRowPainter {
public:
    explicit WishRowPainter(WishList& list);
    ~WishRowPainter();
    WishRowPainter(const WishRowPainter&) = delete;
    WishRowPainter& operator=(const WishRowPainter&) = delete;

    // Draws the task's row: the widgets inside the clip, and the name only
    // where the edited name's field does not cover it. A drag image has no
    // colour strip and no selection background.
    void DrawRow(CGContextRef context, const Wish& wish, const CGRect& row, const CGRect& clip,
                 const Wish& governing, Time now, bool dragImage);

    // ---- The list's own widgets, each in its rectangle ----

    void DrawColorStrip(CGContextRef context, const CGRect& bounds, const Wish& wish);
    void DrawName(CGContextRef context, const CGRect& bounds, const Wish& wish);
    // The box, ticked when done, or the glyph of a postponed, skipped or
    // caught-up task.
    void DrawCheckBox(CGContextRef context, const CGRect& bounds, const Wish& wish);
    // The due text on a box coloured by how near the governing schedule is.
    void DrawDueDate(CGContextRef context, const CGRect& bounds, const Wish& governing, Time now);
    void DrawConflictIcon(CGContextRef context, const CGRect& bounds, const Wish& wish,
                          std::int32_t size);
    void DrawNotesIcon(CGContextRef context, const CGRect& bounds, const Wish& wish);
    void DrawCompletionDate(CGContextRef context, const CGRect& bounds, const Wish& wish, Time now);

    // Whether the check box gives way to a glyph: a task not done that was
    // postponed, skipped or caught up. Such a box cannot be ticked.
    static bool ShowsGlyph(const Wish& wish);

    // ---- Texts and colours ----

    MacFramework::String FormatDueDate(const Wish& governing, Time now);
    MacFramework::String FormatCompletionDate(const Wish& wish, Time now);
    // The time in the date and time styles (0 none, 1 short), through a
    // formatter the painter keeps: making one for each row drawn costs more
    // than the rest of the row.
    MacFramework::String FormatInStyles(Time t, std::int32_t dateStyle, std::int32_t timeStyle);
    // The widths of the widest texts of the date columns, measured on a day
    // with a two-digit day and month: a short date, times of day with
    // two-digit hours, the due words.
    std::int32_t WidestDueText(Time day);
    std::int32_t WidestCompletionText(Time day);
    // A moment on today's date as its time of day, else as its short date;
    // empty for none.
    MacFramework::String FormatDayOrTime(Time t, Time now);
    // The task's colour, its selected shade when it is the selected task.
    RGBColor GetWishColor(const Wish& wish) const;

    const MacFramework::TextFontStyle& GetDueDateFont() const { return mDueDateFont; }
    const MacFramework::TextFontStyle& GetCompletionDateFont() const { return mCompletionDateFont; }
    // The colour names are drawn in: the name field's font's.
    void SetTextColor(const RGBColor& color) { mTextColor = color; }

private:
    WishList& mList;
    MacFramework::TextFontStyle mDueDateFont;
    MacFramework::TextFontStyle mCompletionDateFont;
    MacFramework::Icon mConflictIcon;
    MacFramework::Icon mNotesIcon;
    RGBColor mTextColor{0, 0, 0};
    // The formatters of FormatInStyles, by date style * 2 + time style.
    std::unique_ptr<Vantrell::CFLocale::DateFormatter> mDateFormatters[4];
};

} // namespace Vantrell::Merrow::Interface
