// The rows of the selection page's image list without the window: which
// catalogue entries a category shows, where each row lies, the scroll
// position within its limit, and the position each category was left at.
// Rows are 80 pixels high; the window draws only the rows in view and
// places its few row buttons on them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace core {

class OsListModel {
public:
    static constexpr int kRowHeight = 80;

    struct Row {
        int entryIndex;  // index in the catalogue's entry list
        uint8_t flags;   // category flags of the entry
    };

    // Drops every row; the remembered positions and the current category
    // stay.
    void Clear();
    void Add(int entryIndex, uint8_t flags);
    // Shows the rows of one category: the current position is remembered
    // for the category left; a category shown before returns to where it was
    // left, a new one starts at the top.
    void ShowCategory(uint8_t bit);
    void SetViewHeight(int height);
    // Within 0..Limit(); returns the position now.
    int ScrollTo(int position);
    int ScrollBy(int delta) { return ScrollTo(position_ + delta); }

    uint8_t CurrentBit() const { return currentBit_; }
    int Position() const { return position_; }
    int ViewHeight() const { return viewHeight_; }
    int TotalHeight() const { return static_cast<int>(visible_.size()) * kRowHeight; }
    int Limit() const;
    size_t RowCount() const { return rows_.size(); }
    size_t VisibleCount() const { return visible_.size(); }
    // Row of display position `display` (0 = first shown).
    const Row& VisibleRow(size_t display) const { return rows_[visible_[display]]; }
    // Top of a shown row in view coordinates.
    int RowTop(size_t display) const { return static_cast<int>(display) * kRowHeight - position_; }
    // Display positions of the rows that reach into the view: [first, last);
    // first == last when none does.
    void RowsInView(size_t& first, size_t& last) const;
    // Display position of the row under view coordinate y, or -1.
    int RowAt(int y) const;
    // The most rows that can reach into a view of this height at once.
    static int MostRowsInView(int viewHeight) { return viewHeight / kRowHeight + 2; }

private:
    std::vector<Row> rows_;
    std::vector<uint32_t> visible_;  // indexes into rows_, in display order
    std::map<uint8_t, int> remembered_;
    uint8_t currentBit_ = 0;
    int position_ = 0;
    int viewHeight_ = 0;
};

}  // namespace core
