#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/channels.h"
#include "core/session.h"
#include "ui/window/form1_layout.h"

namespace vesk::ui {

// The frame view: one decoded frame of the session shown in the window's controls, its five
// values in the value boxes, its status bits as red and green lamps, the two status messages
// and the report text, and the counter of the frame selector.
class FrameView {
 public:
  // Writes to the window's `controls`. Also names the lamps for screen readers (and their tool
  // tips) until a frame is shown.
  FrameView(const DecoderSession& session, const Form1Controls& controls);

  // The counter of the frame selection: "#2/12" for the second of twelve entries (`index`
  // from 0).
  void ShowCounter(std::size_t index, std::size_t count);
  // Shows the frame store's slot `seq`; nothing happens outside 0 to 999.
  void ShowFrame(std::int64_t seq);
  // Shows no frame, as before the first run: the values, the messages, the report text and the
  // counter empty, the lamps black and named as having no frame.
  void Clear();

 private:
  void DescribeNoFrame();
  void DescribeLamp(std::size_t k, std::optional<char> bit, bool off);

  const DecoderSession& session_;
  const Form1Controls& controls_;  // the window's, which outlives the view
};

// The messages of status bits 1 and 3.
inline const QString kSolarMessage =
    QStringLiteral("no input current from solar panel, current is out of the battery");
inline const QString kTextSpeakMessage = QStringLiteral("Connected / TextSpeak active");

// Shows a text in a one-line box from its start, however long it is.
void SetLineText(QLineEdit* box, const QString& text);

}  // namespace vesk::ui
