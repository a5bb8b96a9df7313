// Items at points, sorted into square cells, so that those within a box are found by looking at
// the cells the box covers alone: the ends that post-processing passes pair up across a drawing.
#pragma once

#include "drawing/Point2d.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

class PointCellGrid {
public:
    // The items' points, at(item) each: an item is known by its index.
    template <typename Item, typename PointOf>
    PointCellGrid(const std::vector<Item>& items, PointOf at, double cell) : cell_(cell)
    {
        for (const Item& item : items) {
            const Point2d p = at(item);
            minX_ = std::min(minX_, p.x), minY_ = std::min(minY_, p.y);
            maxX_ = std::max(maxX_, p.x), maxY_ = std::max(maxY_, p.y);
        }
        if (items.empty())
            return;
        columns_ = Column(maxX_) + 1;
        rows_ = Row(maxY_) + 1;
        // The items of cell k are order_[first_[k]] .. order_[first_[k + 1] - 1].
        first_.assign(static_cast<size_t>(columns_) * rows_ + 1, 0);
        for (const Item& item : items)
            ++first_[CellOf(at(item)) + 1];
        for (size_t k = 1; k < first_.size(); ++k)
            first_[k] += first_[k - 1];
        order_.resize(items.size());
        std::vector<int> filled(first_.begin(), first_.end() - 1);
        for (size_t i = 0; i < items.size(); ++i)
            order_[static_cast<size_t>(filled[CellOf(at(items[i]))]++)] = static_cast<int>(i);
    }

    // Calls visit(index) for every item in the cells that the box from a to b, widened by
    // `margin`, covers (and so for every item in that box, and some near it).
    template <typename Visit>
    void ForEachNear(const Point2d& a, const Point2d& b, double margin, Visit visit) const
    {
        if (order_.empty())
            return;
        const int c0 = std::max(0, Column(std::min(a.x, b.x) - margin));
        const int c1 = std::min(columns_ - 1, Column(std::max(a.x, b.x) + margin));
        const int r0 = std::max(0, Row(std::min(a.y, b.y) - margin));
        const int r1 = std::min(rows_ - 1, Row(std::max(a.y, b.y) + margin));
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const size_t k = static_cast<size_t>(r) * columns_ + c;
                for (int n = first_[k]; n < first_[k + 1]; ++n)
                    visit(order_[static_cast<size_t>(n)]);
            }
        }
    }

private:
    int Column(double x) const { return static_cast<int>((x - minX_) / cell_); }
    int Row(double y) const { return static_cast<int>((y - minY_) / cell_); }
    size_t CellOf(const Point2d& p) const { return static_cast<size_t>(Row(p.y)) * columns_ + Column(p.x); }

    double cell_;
    double minX_ = std::numeric_limits<double>::max(), minY_ = std::numeric_limits<double>::max();
    double maxX_ = std::numeric_limits<double>::lowest(), maxY_ = std::numeric_limits<double>::lowest();
    int columns_ = 0, rows_ = 0;
    std::vector<int> first_;
    std::vector<int> order_;
};
