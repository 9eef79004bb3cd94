/*
 * Presents a list of passes to Qt views as a tree of at most two levels: pass rows on top and, for
 * merged passes, station rows beneath them. The tree is not stored. An index's internal id tells
 * the two kinds of row apart and leads from a station's row back to its pass. SetPasses replaces
 * the data and chooses the column list; SetChannel changes the figures of the last columns alone.
 * Views then ask data and headerData, which turn a section into a Column through that list, and
 * Cell writes the text.
 */
#include "ui/archive/pass_table.h"

#include "core/heard_time.h"
#include "core/number_text.h"
#include "ui/look/text_codec.h"

namespace vesk::ui {
namespace {

// Also stands in for a minimum, mean or maximum when the pass has no undamaged frames.
const QString kNone = QStringLiteral("\u2014");

// A pass's row has the id 0; a station's row under it the pass's row plus 1.
constexpr quintptr kPassRow = 0;

// "2.4 %", "—" without a figure.
QString LossCell(const std::optional<std::uint64_t>& tenths, char decimalMark) {
  // The figure is in tenths of a percent and split by integer arithmetic: 24 gives 24 / 10 = 2 and
  // 24 % 10 = 4, so "2.4 %".
  if (!tenths) return kNone;
  return QStringLiteral("%1%2%3 %")
      .arg(*tenths / 10)
      .arg(QChar::fromLatin1(decimalMark))
      .arg(*tenths % 10);
}

}  // namespace

void PassTableModel::SetPasses(std::vector<PassFigures> passes, int channel, const QString& unit,
                               std::vector<std::vector<StationShare>> shares, bool merged) {
  // A full reset, because the internal ids hold row numbers: indexes a view kept from the old list
  // would point at other passes.
  beginResetModel();
  passes_ = std::move(passes);
  shares_ = std::move(shares);
  // Merged passes get exactly one entry each, empty where `shares` was short. Otherwise the list
  // is emptied, which leaves every pass row without children.
  shares_.resize(merged ? passes_.size() : 0);
  merged_ = merged;
  columns_ = {kStart, kSpan, kStation, kHeard, kMissed, kLoss};
  // The two extra columns go before the channel's figures, so that minimum, mean and maximum stay
  // the last three, as SetChannel expects.
  if (merged_) columns_.insert(columns_.end(), {kUnique, kFirst});
  columns_.insert(columns_.end(), {kMin, kMean, kMax});
  channel_ = channel;
  unit_ = unit;
  endResetModel();
}

// No reset here: the rows stay as they are, so a view keeps its selection and opened passes.
void PassTableModel::SetChannel(int channel, const QString& unit) {
  channel_ = channel;
  unit_ = unit;
  // 9 - 3 = 6 for stations' own passes, 11 - 3 = 8 for merged ones.
  const int first = columnCount() - 3;
  if (!passes_.empty()) {
    // Top-level rows suffice, since station rows are blank in these columns. An empty table has no
    // valid index to name, hence the check above.
    emit dataChanged(index(0, first), index(rowCount() - 1, columnCount() - 1));
  }
  emit headerDataChanged(Qt::Horizontal, first, columnCount() - 1);
}

// With 5 passes, a station's row under row 1 has the id 2, which leads back to row 1 and so to
// pass 5 - 1 - 1 = 3.
int PassTableModel::PassOf(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  return PassOfRow(index.internalId() == kPassRow ? index.row()
                                                  : static_cast<int>(index.internalId() - 1));
}

const std::vector<StationShare>& PassTableModel::Shares(int pass) const {
  // Static, so that the reference returned for a pass without shares, or for -1, outlives the
  // call.
  static const std::vector<StationShare> kNoShares;
  if (pass < 0 || static_cast<std::size_t>(pass) >= shares_.size()) return kNoShares;
  return shares_[static_cast<std::size_t>(pass)];
}

QModelIndex PassTableModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  if (!parent.isValid()) return createIndex(row, column, kPassRow);
  // The 1 added keeps the stations under row 0 from getting the id of a pass row.
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex PassTableModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kPassRow) return {};
  // A parent is named by its column 0, the same column rowCount gives children to; the two must
  // agree.
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kPassRow);
}

int PassTableModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(passes_.size());
  // Station rows are leaves, so the tree ends at the second level.
  if (parent.internalId() != kPassRow || parent.column() != 0) return 0;
  return static_cast<int>(Shares(PassOfRow(parent.row())).size());
}

int PassTableModel::columnCount(const QModelIndex& /*parent*/) const {
  return static_cast<int>(columns_.size());
}

QString PassTableModel::Cell(const PassFigures& pass, Column column) const {
  // Indexed without a check: `channel_` must be a channel the pass has figures for.
  const ChannelFigures& figures = pass.channels[static_cast<std::size_t>(channel_)];
  const auto value = [&](double v) {
    return pass.Undamaged() == 0 ? kNone : FromWindows1252(GeneralText(v, 7, decimalMark_));
  };
  switch (column) {
    case kStart:
      return FromLocalBytes(HeardTimeText(pass.first));
    case kSpan: {
      const auto span = SpanMilliseconds(pass.first, pass.last);
      return span ? FromLocalBytes(SpanText(*span)) : QString();
    }
    case kStation:
      return FromLocalBytes(pass.station);
    case kHeard:
      return QString::number(pass.heard);
    case kMissed:
      return QString::number(pass.missed);
    case kLoss:
      return LossCell(pass.lossTenthsPercent, decimalMark_);
    case kMin:
      return value(figures.min);
    case kMean:
      // The argument is worked out before `value` can choose the dash, so a count of zero is kept
      // from Mean here.
      return value(pass.Undamaged() == 0 ? 0 : figures.Mean(pass.Undamaged()));
    case kMax:
      return value(figures.max);
    default:
      return {};
  }
}

QString PassTableModel::Cell(const StationShare& share, Column column) const {
  switch (column) {
    case kStation:
      return FromLocalBytes(share.station);
    case kHeard:
      return QString::number(share.heard);
    case kLoss:
      return LossCell(share.LossTenthsPercent(), decimalMark_);
    case kUnique:
      return QString::number(share.unique);
    case kFirst:
      return QString::number(share.first);
    // Start, span, missed and the channel's figures belong to the pass as a whole and stay blank
    // in a station's row.
    default:
      return {};
  }
}

QVariant PassTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Column column = ColumnAt(index.column());
  // Relies on the order of the Column enum: everything from kHeard on is a figure and is aligned
  // right.
  if (role == Qt::TextAlignmentRole && column >= kHeard) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  const int pass = PassOf(index);
  if (index.internalId() == kPassRow) return Cell(passes_[static_cast<std::size_t>(pass)], column);
  return Cell(Shares(pass)[static_cast<std::size_t>(index.row())], column);
}

QVariant PassTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // ColumnAt does not check its section, so one out of range is turned away here.
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const Column column = ColumnAt(section);
  if (role == Qt::ToolTipRole) {
    if (column == kUnique) return QStringLiteral("Frames of the pass only this station heard");
    if (column == kFirst) return QStringLiteral("Frames of the pass this station heard first");
    if (column == kStation && merged_) {
      return QStringLiteral("How many stations heard a frame of the pass");
    }
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  const QString unit = unit_.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit_);
  switch (column) {
    case kStart:
      return QStringLiteral("Start (UTC)");
    case kSpan:
      return QStringLiteral("Span");
    case kStation:
      return merged_ ? QStringLiteral("Stations") : QStringLiteral("Station");
    case kHeard:
      return QStringLiteral("Heard");
    case kMissed:
      return QStringLiteral("Missed");
    case kLoss:
      return QStringLiteral("Loss");
    case kUnique:
      return QStringLiteral("Unique");
    case kFirst:
      return QStringLiteral("First");
    case kMin:
      return QStringLiteral("Min") + unit;
    case kMean:
      return QStringLiteral("Mean") + unit;
    case kMax:
      return QStringLiteral("Max") + unit;
    default:
      return {};
  }
}

}  // namespace vesk::ui
