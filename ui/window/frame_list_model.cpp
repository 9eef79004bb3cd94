/*
 * Keeps two counts over a label list owned elsewhere: appended entries wait in one until
 * publishing moves them to the other, which views see as rows.
 */
#include "ui/window/frame_list_model.h"

#include "ui/look/text_codec.h"

namespace vesk::ui {

int FrameListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

QVariant FrameListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= list_.Count()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return FromWindows1252(list_.At(static_cast<std::size_t>(index.row())));
}

void FrameListModel::Clear() {
  beginResetModel();
  rows_ = 0;
  pending_ = 0;
  endResetModel();
}

void FrameListModel::Append() { ++pending_; }

void FrameListModel::Publish() {
  if (pending_ == 0) return;
  // The last row is inclusive: with 3 rows and 2 pending, rows 3 and 4 are inserted.
  beginInsertRows({}, rows_, rows_ + pending_ - 1);
  rows_ += pending_;
  pending_ = 0;
  endInsertRows();
}

}  // namespace vesk::ui
