#pragma once

#include <cstdint>

namespace vesk::ui {

class LiveSource;

// The window's open commands and its one live source. Each open command's run is numbered, so
// that a run that ends after a later one (the end of a run lets pending events run, and a
// waiting open command with them) leaves that one's window alone, and says whether it ends by
// showing its newest frame, as a run that goes on following does.
class LiveControl {
 public:
  // A new open command; `newestFirst` for a run that shows its newest frame at its end.
  std::uint64_t BeginOpen(bool newestFirst) {
    newestFirst_ = newestFirst;
    return ++opens_;
  }
  // Whether `open` is still the latest open command.
  [[nodiscard]] bool IsLatest(std::uint64_t open) const { return open == opens_; }
  // Whether the latest open command's run ends by showing its newest frame.
  [[nodiscard]] bool NewestFirst() const { return newestFirst_; }

  // The live source, or none; it belongs to the window (as its QObject child).
  [[nodiscard]] LiveSource* Source() const { return source_; }
  void Take(LiveSource* source) { source_ = source; }
  // Hands the source over to be ended; the window then has none.
  LiveSource* Release() {
    LiveSource* source = source_;
    source_ = nullptr;
    return source;
  }

 private:
  std::uint64_t opens_ = 0;
  bool newestFirst_ = false;
  LiveSource* source_ = nullptr;
};

}  // namespace vesk::ui
