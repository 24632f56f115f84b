#include "core/os_list_model.h"

#include "core/os_categories.h"

namespace core {

void OsListModel::Clear() {
    rows_.clear();
    visible_.clear();
}

void OsListModel::Add(int entryIndex, uint8_t flags) { rows_.push_back({entryIndex, flags}); }

void OsListModel::ShowCategory(uint8_t bit) {
    if (currentBit_ != 0) remembered_[currentBit_] = position_;
    visible_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (InCategory(rows_[i].flags, bit)) visible_.push_back(static_cast<uint32_t>(i));
    currentBit_ = bit;
    auto found = remembered_.find(bit);
    position_ = 0;
    ScrollTo(found == remembered_.end() ? 0 : found->second);
}

void OsListModel::SetViewHeight(int height) {
    viewHeight_ = height > 0 ? height : 0;
    ScrollTo(position_);
}

int OsListModel::Limit() const {
    int limit = TotalHeight() - viewHeight_;
    return limit > 0 ? limit : 0;
}

int OsListModel::ScrollTo(int position) {
    int limit = Limit();
    position_ = position < 0 ? 0 : (position > limit ? limit : position);
    return position_;
}

void OsListModel::RowsInView(size_t& first, size_t& last) const {
    if (visible_.empty() || viewHeight_ <= 0) {
        first = last = 0;
        return;
    }
    first = static_cast<size_t>(position_ / kRowHeight);
    last = static_cast<size_t>((position_ + viewHeight_ + kRowHeight - 1) / kRowHeight);
    if (first > visible_.size()) first = visible_.size();
    if (last > visible_.size()) last = visible_.size();
}

int OsListModel::RowAt(int y) const {
    if (y < 0 || y >= viewHeight_) return -1;
    int display = (y + position_) / kRowHeight;
    return display < static_cast<int>(visible_.size()) ? display : -1;
}

}  // namespace core
