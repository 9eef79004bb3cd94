#pragma once

#include <QDialog>

#include <optional>

#include "core/source_call.h"

class QLabel;
class QLineEdit;

namespace vesk::ui {

// "Source Call": the station whose tagged lines alone are decoded ("VESK-1", or "VESK*" for any
// SSID), or none (an empty field) for every tagged line. OK is taken for an empty field or a
// call that parses; otherwise the dialog says what is wrong and stays.
class SourceCallDialog : public QDialog {
  Q_OBJECT

 public:
  SourceCallDialog(const QString& call, QWidget* parent = nullptr);

  // The call as the user gave it, blanks cut off; empty for none.
  [[nodiscard]] QString Call() const;
  // The pattern of Call(), nothing for none.
  [[nodiscard]] std::optional<CallPattern> Pattern() const;

  void accept() override;

 private:
  QLineEdit* call_;
  QLabel* problem_;
};

}  // namespace vesk::ui
