#include "ui/archive/pass_table.h"

#include "core/heard_time.h"
#include "core/number_text.h"
#include "ui/look/text_codec.h"

namespace vesk::ui {
namespace {

const QString kNone = QStringLiteral("\u2014");

}  // namespace

void PassTableModel::SetPasses(std::vector<PassFigures> passes, int channel, const QString& unit) {
  beginResetModel();
  passes_ = std::move(passes);
  channel_ = channel;
  unit_ = unit;
  endResetModel();
}

int PassTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(passes_.size());
}

int PassTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QString PassTableModel::Cell(const PassFigures& pass, int column) const {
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
    case kLoss: {
      if (!pass.lossTenthsPercent) return kNone;
      const std::uint64_t tenths = *pass.lossTenthsPercent;
      return QStringLiteral("%1%2%3 %")
          .arg(tenths / 10)
          .arg(QChar::fromLatin1(decimalMark_))
          .arg(tenths % 10);
    }
    case kMin:
      return value(figures.min);
    case kMean:
      return value(pass.Undamaged() == 0 ? 0 : figures.Mean(pass.Undamaged()));
    case kMax:
      return value(figures.max);
    default:
      return {};
  }
}

QVariant PassTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const PassFigures& pass = passes_[static_cast<std::size_t>(PassOfRow(index.row()))];
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return Cell(pass, index.column());
  if (role == Qt::TextAlignmentRole && index.column() >= kHeard) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant PassTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const QString unit = unit_.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit_);
  switch (section) {
    case kStart:
      return QStringLiteral("Start (UTC)");
    case kSpan:
      return QStringLiteral("Span");
    case kStation:
      return QStringLiteral("Station");
    case kHeard:
      return QStringLiteral("Heard");
    case kMissed:
      return QStringLiteral("Missed");
    case kLoss:
      return QStringLiteral("Loss");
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
