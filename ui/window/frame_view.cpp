/*
 * Copies one stored frame into the window's boxes and lamps, holding nothing itself but references
 * to the session and the controls. Showing a frame rewrites the values, lamps, messages and report
 * text, so nothing of the previous frame remains; the counter is set by a separate call. Changes
 * of lamp colour come with matching accessible text and tool tips.
 */
#include "ui/window/frame_view.h"

#include <QLineEdit>

#include "core/number_text.h"
#include "ui/look/controls.h"
#include "ui/look/text_codec.h"
#include "ui/look/twips_colours_fonts.h"

namespace vesk::ui {

void SetLineText(QLineEdit* box, const QString& text) {
  box->setText(text);
  // setText leaves the cursor at the end, which would scroll a long text to its tail; position 0
  // brings its beginning into view.
  box->setCursorPosition(0);
}

FrameView::FrameView(const DecoderSession& session, const Form1Controls& controls)
    : session_(session), controls_(controls) {
  DescribeNoFrame();
}

void FrameView::DescribeNoFrame() {
  for (std::size_t k = 0; k < controls_.lamps.size(); ++k) {
    Shape* lamp = controls_.lamps[k];
    lamp->setAccessibleName(QStringLiteral("status bit %1").arg(k + 1));
    lamp->setAccessibleDescription(QStringLiteral("no frame shown yet"));
    lamp->setToolTip(QStringLiteral("status bit %1: no frame shown yet").arg(k + 1));
  }
}

void FrameView::Clear() {
  for (QLineEdit* box : controls_.channelValues) box->clear();
  for (Shape* lamp : controls_.lamps) lamp->SetFillColor(Qt::black);
  DescribeNoFrame();
  controls_.bit1Message->clear();
  controls_.bit3Message->clear();
  controls_.reportAndMode[0]->clear();
  controls_.frameCounter->SetFittedText(QString());
}

// Says in words what the lamp's colour says, for those who cannot tell red from green and for
// screen readers: "status bit 3: 1, green: Connected / TextSpeak active".
void FrameView::DescribeLamp(std::size_t k, std::optional<char> bit, bool off) {
  const QString name =
      QStringLiteral("status bit %1: ").arg(k + 1) +
      (bit ? FromWindows1252(std::string_view(&*bit, 1)) : QStringLiteral("missing"));
  QString description = off ? QStringLiteral("red") : QStringLiteral("green");
  // An empty optional compares unequal to '1', so a missing bit gets no message. k counts from 0,
  // so 0 and 2 are status bits 1 and 3.
  if (bit == '1' && k == 0) description += QStringLiteral(": ") + kSolarMessage;
  if (bit == '1' && k == 2) description += QStringLiteral(": ") + kTextSpeakMessage;
  Shape* lamp = controls_.lamps[k];
  lamp->setAccessibleName(name);
  lamp->setAccessibleDescription(description);
  lamp->setToolTip(name + QStringLiteral(", ") + description);
}

void FrameView::ShowCounter(std::size_t index, std::size_t count) {
  controls_.frameCounter->SetFittedText(QStringLiteral("#%1/%2").arg(index + 1).arg(count));
}

void FrameView::ShowFrame(std::int64_t seq) {
  // A negative seq must be turned away before the cast to size_t, which would make it a huge
  // index.
  if (seq < 0 || seq >= kFrameSlots) return;
  const FrameRecord& frame = session_.frames[static_cast<std::size_t>(seq)];
  for (std::size_t i = 0; i < controls_.channelValues.size(); ++i) {
    controls_.channelValues[i]->setText(
        FromWindows1252(GeneralText(frame.Values[i], 7, session_.decimalMark)));
  }
  const std::string& bits = frame.StatusBits;
  for (std::size_t k = 0; k < controls_.lamps.size(); ++k) {
    // "0" is red; any other character, and one missing from a short field, is green.
    const bool off = k < bits.size() && bits[k] == '0';
    controls_.lamps[k]->SetFillColor(FromBgr(off ? kRed : kGreen));
    // A short field such as "01" passes nullopt from k = 2 on, so those lamps are green yet named
    // as missing.
    DescribeLamp(k, k < bits.size() ? std::optional<char>(bits[k]) : std::nullopt, off);
  }
  // Unless the bit is '1' an empty text is written, which removes a message left by the frame
  // shown before.
  SetLineText(controls_.bit1Message, !bits.empty() && bits[0] == '1' ? kSolarMessage : QString());
  SetLineText(controls_.bit3Message,
              bits.size() >= 3 && bits[2] == '1' ? kTextSpeakMessage : QString());
  SetLineText(controls_.reportAndMode[0], FromWindows1252(frame.Text));
}

}  // namespace vesk::ui
