#pragma once

#include <QAbstractListModel>

#include "core/frame_store.h"

namespace vesk::ui {

// The frame selector's entries: the labels of the session's frame list, read where they are
// kept instead of copied into the selector, which for a long pass would hold a second copy of
// every label in the much larger form of an item each. The model shows the entries it has been
// told of through Append once they are published: a run publishes its frames when it ends,
// in one change rather than one per frame; no window event runs in between to see the
// difference.
class FrameListModel : public QAbstractListModel {
 public:
  // `list` must outlive the model.
  FrameListModel(const FrameList& list, QObject* parent)
      : QAbstractListModel(parent), list_(list) {}

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

  // Empties the selector.
  void Clear();
  // One more entry: the frame list's next label, shown from the next Publish on.
  void Append();
  void Publish();

 private:
  const FrameList& list_;
  int rows_ = 0;
  int pending_ = 0;
};

}  // namespace vesk::ui
