#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "archive/archive_store.h"

namespace vesk::ui {

// The pass table's rows: the passes of the range newest first, each with its start, span,
// station, frames heard and missed, loss, and the channel's minimum, mean and maximum.
class PassTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kStart, kSpan, kStation, kHeard, kMissed, kLoss, kMin, kMean, kMax, kColumns };

  PassTableModel(char decimalMark, QObject* parent = nullptr)
      : QAbstractTableModel(parent), decimalMark_(decimalMark) {}

  // `passes` oldest first, as the archive lists them; shown newest first, channel `channel`'s
  // figures in the last three columns, headed with `unit`.
  void SetPasses(std::vector<PassFigures> passes, int channel, const QString& unit);
  // The pass of a row, counted in the archive's order (oldest first).
  [[nodiscard]] int PassOfRow(int row) const { return static_cast<int>(passes_.size()) - 1 - row; }
  [[nodiscard]] int RowOfPass(int pass) const { return PassOfRow(pass); }
  [[nodiscard]] const std::vector<PassFigures>& Passes() const { return passes_; }

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                    int role) const override;

  // The text of one cell, as shown.
  [[nodiscard]] QString Cell(const PassFigures& pass, int column) const;

 private:
  char decimalMark_;
  std::vector<PassFigures> passes_;
  int channel_ = 0;
  QString unit_;
};

}  // namespace vesk::ui
