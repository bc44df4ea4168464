// MacFramework::GridLayout: children in the cells of a grid of rows and
// columns; a child may span several. Each row is as tall and each column
// as wide as its one-cell children ask, and surplus space goes to the
// variable rows and columns.
#pragma once

#include "Interface/Layouts/Layout.h"

#include <map>
#include <utility>
#include <vector>

namespace MacFramework {

class GridLayout : public Layout {
public:
    // A negative count is 0.
    GridLayout(Control& parent, short rows, short columns);

    // The child takes the cell, or the range of cells; a placement outside
    // the grid is refused with ErrorCodeException paramErr (-50). A child
    // never placed takes cell (0, 0).
    void PlaceSubControl(Control& child, short row, short column);
    void PlaceSubControl(Control& child, short row, short rowCount, short column,
                         short columnCount);
    // Forgets every placement and the sizes the lines had reached.
    void ResizeGrid(short rows, short columns);

    short GetRowCount() const { return mRows; }
    short GetColumnCount() const { return mColumns; }

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;

private:
    // Inclusive cell ranges.
    struct Cell {
        short top;
        short left;
        short bottom;
        short right;
    };

    // The child's cell; false when the grid has no cell for it.
    bool CellOf(Control* child, Cell& cell);
    // The start and end of each row (vertical) or column (horizontal).
    std::vector<std::pair<float, float>> Spans(Axis axis, float min, float max);

    short mRows;
    short mColumns;
    std::map<Control*, Cell> mCells;
    // Entry n: column n's widths and row n's heights.
    std::vector<Geometry> mLines;
    short mVariableRows = 0;
    short mVariableColumns = 0;
};

} // namespace MacFramework
