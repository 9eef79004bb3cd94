#pragma once

#include <QAbstractItemModel>

#include <vector>

#include "archive/archive_store.h"
#include "archive/merged_passes.h"

namespace vesk::ui {

// The pass table's rows: the passes of the range newest first, each with its start, span,
// station, frames heard and missed, loss, and the channel's minimum, mean and maximum. Merged
// passes show how many stations heard a frame of each in the station column, and each pass's
// row opens to one row per station with its share: its frames heard, its loss, the frames only
// it heard (unique) and those it heard first.
class PassTableModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  // What a column shows; unique and first are columns of merged passes only.
  enum Column {
    kStart,
    kSpan,
    kStation,
    kHeard,
    kMissed,
    kLoss,
    kUnique,
    kFirst,
    kMin,
    kMean,
    kMax
  };

  explicit PassTableModel(char decimalMark, QObject* parent = nullptr)
      : QAbstractItemModel(parent), decimalMark_(decimalMark) {}

  // `passes` oldest first, as the archive lists them; shown newest first, channel `channel`'s
  // figures in the last three columns, headed with `unit`. Merged passes come with `shares`,
  // each pass's stations' shares; each station's own passes with none.
  void SetPasses(std::vector<PassFigures> passes, int channel, const QString& unit,
                 std::vector<std::vector<StationShare>> shares = {}, bool merged = false);
  // The last three columns show channel `channel`, headed with `unit`.
  void SetChannel(int channel, const QString& unit);

  [[nodiscard]] bool Merged() const { return merged_; }
  // What the column at `section` shows.
  [[nodiscard]] Column ColumnAt(int section) const {
    return columns_[static_cast<size_t>(section)];
  }
  // The pass of a row, counted in the archive's order (oldest first).
  [[nodiscard]] int PassOfRow(int row) const { return static_cast<int>(passes_.size()) - 1 - row; }
  [[nodiscard]] int RowOfPass(int pass) const { return PassOfRow(pass); }
  // The pass a row or one of its stations' rows belongs to; -1 for none.
  [[nodiscard]] int PassOf(const QModelIndex& index) const;
  [[nodiscard]] const std::vector<PassFigures>& Passes() const { return passes_; }
  // The stations' shares of pass `pass`; none unless merged.
  [[nodiscard]] const std::vector<StationShare>& Shares(int pass) const;

  [[nodiscard]] QModelIndex index(int row, int column,
                                  const QModelIndex& parent = {}) const override;
  [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                    int role) const override;

  // The text of one cell, as shown: a pass's, and a station's share of it.
  [[nodiscard]] QString Cell(const PassFigures& pass, Column column) const;
  [[nodiscard]] QString Cell(const StationShare& share, Column column) const;

 private:
  char decimalMark_;
  std::vector<PassFigures> passes_;
  std::vector<std::vector<StationShare>> shares_;
  bool merged_ = false;
  std::vector<Column> columns_{kStart, kSpan, kStation, kHeard, kMissed, kLoss, kMin, kMean, kMax};
  int channel_ = 0;
  QString unit_;
};

}  // namespace vesk::ui
