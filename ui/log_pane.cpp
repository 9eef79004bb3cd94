#include "ui/log_pane.h"

#include "ui/look.h"
#include "ui/text_codec.h"

namespace vesk::ui {
namespace {

// A run's text goes into the document in pieces of about this many characters.
constexpr qsizetype kPieceSize = 1 << 20;

}  // namespace

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  // Read-only, but with a caret the user can move: the next run's echoes go in there.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void LogPane::BeginRun() {
  if (inRun_) return;
  // The caret is the start of the selection; a selection is not replaced.
  cursor_ = textCursor();
  cursor_.setPosition(cursor_.selectionStart());
  cursor_.beginEditBlock();
  inRun_ = true;
}

void LogPane::EndRun() {
  if (!inRun_) return;
  Flush();
  cursor_.endEditBlock();
  inRun_ = false;
  setTextCursor(cursor_);
}

void LogPane::Flush() {
  if (pending_.isEmpty()) return;
  // The cursor moves over what it inserts, so it ends right after the inserted characters
  // however many document positions they take (insertText makes one block separator of CR LF).
  cursor_.insertText(pending_, format_);
  pending_.resize(0);
}

void LogPane::Insert(const QString& text, std::uint32_t colour) {
  if (colour != formatColour_) {
    Flush();
    format_ = QTextCharFormat();
    format_.setForeground(FromBgr(colour));
    formatColour_ = colour;
  }
  // Consecutive pieces of one colour go in together: the same characters at the same place in
  // the same format, with far less work per line for the document.
  pending_ += text;
  if (pending_.size() >= kPieceSize) Flush();
}

void LogPane::AppendLogText(const QString& text, std::uint32_t colour) {
  if (inRun_) {
    Insert(text, colour);
    return;
  }
  BeginRun();
  Insert(text, colour);
  EndRun();
}

void LogPane::AppendLogText(std::string_view bytes, std::uint32_t colour) {
  AppendLogText(FromWindows1252(bytes), colour);
}

}  // namespace vesk::ui
