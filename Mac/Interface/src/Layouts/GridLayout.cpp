/*
 * Arranges child controls in rows and columns whose sizes follow from the children.
 * ComputeGeometry merges each child's request into its row and column, then chains the lines into
 * the grid's own request. When the grid is given its bounds, Spans divides the range into one
 * interval per line, and the two positioning methods set each child from its first line to its
 * last. One element of mLines serves two purposes: its widths describe the column of that index
 * and its heights the row.
 */
#include "Interface/Layouts/GridLayout.h"

#include "Platform/ThrowIfError.h"

#include <algorithm>
#include <cmath>

namespace MacFramework {

// The initializer of mLines reads mRows and mColumns, so both members must be declared before it.
GridLayout::GridLayout(Control& parent, short rows, short columns)
    : Layout(parent, 0)
    , mRows(std::max<short>(rows, 0))
    , mColumns(std::max<short>(columns, 0))
    , mLines(static_cast<std::size_t>(std::max(mRows, mColumns))) {}

void GridLayout::PlaceSubControl(Control& child, short row, short column) {
    PlaceSubControl(child, row, 1, column, 1);
}

void GridLayout::PlaceSubControl(Control& child, short row, short rowCount, short column,
                                 short columnCount) {
    // Cells store inclusive ends: row 1 with a count of 2 ends at row 2. The sums are made in int
    // so that large short arguments cannot wrap round and pass the range check.
    int bottom = row + rowCount - 1;
    int right = column + columnCount - 1;
    if (row < 0 || column < 0 || rowCount < 1 || columnCount < 1 || bottom >= mRows ||
        right >= mColumns) {
        ThrowIfError(paramErr);
    }
    mCells[&child] = Cell{row, column, static_cast<short>(bottom), static_cast<short>(right)};
    InvalidateGeometry();
}

void GridLayout::ResizeGrid(short rows, short columns) {
    mRows = std::max<short>(rows, 0);
    mColumns = std::max<short>(columns, 0);
    // The old cells may lie outside the new grid, so children have to be placed again; until then
    // CellOf puts them in the first cell.
    mCells.clear();
    mLines.assign(static_cast<std::size_t>(std::max(mRows, mColumns)), Geometry());
    InvalidateGeometry();
}

// A child that was never placed is given row 0, column 0, and that choice is stored. False means
// the grid has no cells, and callers must then not index the lines.
bool GridLayout::CellOf(Control* child, Cell& cell) {
    auto found = mCells.find(child);
    if (found == mCells.end()) {
        if (mRows < 1 || mColumns < 1) {
            return false;
        }
        found = mCells.emplace(child, Cell{0, 0, 0, 0}).first;
    }
    cell = found->second;
    return true;
}

void GridLayout::ComputeGeometry() {
    for (Control* child : Children()) {
        Cell cell{};
        if (!CellOf(child, cell)) {
            continue;
        }
        const Geometry& c = child->GetGeometry();
        // A child that spans several columns adds nothing to their widths, and one that spans
        // several rows adds nothing to their heights.
        if (cell.left == cell.right) {
            mLines[cell.left].GrowWidth(c);
        }
        if (cell.top == cell.bottom) {
            mLines[cell.top].GrowHeight(c);
        }
    }
    Geometry g;
    mVariableRows = 0;
    mVariableColumns = 0;
    for (short r = 0; r < mRows; ++r) {
        // Spans later divides the surplus by this count, so it has to use the same test for a
        // variable line.
        if (mLines[r].IsVariableHeight()) {
            ++mVariableRows;
        }
        g.ExtendDown(mLines[r], 0);
    }
    for (short c = 0; c < mColumns; ++c) {
        if (mLines[c].IsVariableWidth()) {
            ++mVariableColumns;
        }
        g.ExtendRight(mLines[c]);
    }
    mGeometry = g;
}

std::vector<std::pair<float, float>> GridLayout::Spans(Axis axis, float min, float max) {
    const Geometry& own = GetGeometry();
    bool vertical = axis == kVerticalAxis;
    short count = vertical ? mRows : mColumns;
    float ownMaximum = vertical ? own.mMaxHeight : own.mMaxWidth;
    // Space beyond the grid's maximum stays empty at the end of the range.
    if (max - min > ownMaximum) {
        max = min + ownMaximum;
    }
    float surplus = (max - min) - (vertical ? own.mIdealHeight : own.mIdealWidth);
    float remaining = vertical ? own.mMinHeight : own.mMinWidth;
    short variable = vertical ? mVariableRows : mVariableColumns;
    int v = 0;
    std::vector<std::pair<float, float>> spans(static_cast<std::size_t>(count), {0.0f, 0.0f});
    float position = min;
    for (short i = 0; i < count; ++i) {
        const Geometry& line = mLines[i];
        float gap = 0;
        if (i + 1 < count) {
            gap = vertical ? line.VerticalGap(mLines[i + 1], 0)
                           : line.HorizontalGap(mLines[i + 1], 0);
        }
        float minimum = vertical ? line.mMinHeight : line.mMinWidth;
        float ideal = vertical ? line.mIdealHeight : line.mIdealWidth;
        float size = ideal;
        if (surplus <= 0) {
            // From here remaining is what the later lines need at their minimums, so a line gets
            // its ideal size only if they still fit after it. Two rows of minimum 10 and ideal 20,
            // 5 apart, in 40 points: the first gets 20, as 10 <= 15, and the second gets 10.
            remaining -= gap + minimum;
            size = remaining <= (max - position) - ideal - gap ? ideal : minimum;
        } else if (vertical ? line.IsVariableHeight() : line.IsVariableWidth()) {
            // Each variable line takes an equal part of the surplus: 10 points over three such
            // lines make an ideal of 20 into 23.33, rounded down to 23 below. The divisor is not
            // zero here, as this line is itself among those counted.
            size = ideal + (static_cast<float>(v + 1) * surplus - static_cast<float>(v) * surplus) /
                               static_cast<float>(variable);
            ++v;
        }
        // Whole points, but never less than the line's fixed-size children
        // need: a label cut by a fraction of a point wraps out of sight.
        size = std::max(std::floor(size), std::ceil(minimum));
        spans[i] = {position, position + size};
        position += size + gap;
    }
    return spans;
}

void GridLayout::PositionSubControlsHorizontally(float min, float max) {
    std::vector<std::pair<float, float>> columns = Spans(kHorizontalAxis, min, max);
    for (Control* child : Children()) {
        Cell cell{};
        if (CellOf(child, cell)) {
            // A child over several columns also covers the gaps between them.
            child->SetHorizontalBoundsUsingAlignment(columns[cell.left].first,
                                                     columns[cell.right].second);
        }
    }
}

void GridLayout::PositionSubControlsVertically(float min, float max) {
    std::vector<std::pair<float, float>> rows = Spans(kVerticalAxis, min, max);
    for (Control* child : Children()) {
        Cell cell{};
        if (CellOf(child, cell)) {
            const Geometry& first = mLines[cell.top];
            float top = rows[cell.top].first;
            // Children in a row share the baseline of their first row, turned here from an offset
            // into a position; without one the marker goes through unchanged, since adding top to
            // it would make it look like a real baseline.
            float baseline = first.HasBaseline() ? top + first.mBaseline : Geometry::kNoBaseline;
            child->SetVerticalBoundsUsingAlignment(top, rows[cell.bottom].second, baseline);
        }
    }
}

} // namespace MacFramework
