#pragma once

#include <QAbstractListModel>

namespace vesk::ui {

// The frame selector's entries: the labels of the program's frame list, read where they are
// kept instead of copied into the selector, which for a long pass would hold a second copy of
// every label in the much larger form of an item each. The model shows as many entries as it
// has been told of through Append, so the selector changes exactly when the window says so.
class FrameListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

  // Empties the selector.
  void Clear();
  // Shows one more entry: the frame list's next label.
  void Append();

 private:
  int rows_ = 0;
};

}  // namespace vesk::ui
