#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/run_observer.h"

namespace vesk {

// Hands out the bytes of a log in pieces of `piece` bytes, so that line ends fall on every kind
// of read boundary; with `failAtEnd`, the read after the last byte fails as a disk would.
class PieceSource : public ByteSource {
 public:
  PieceSource(std::string data, std::size_t piece, bool failAtEnd = false)
      : data_(std::move(data)), piece_(piece), failAtEnd_(failAtEnd) {}

  long Read(char* buffer, std::size_t size, std::string& error) override {
    if (offset_ == data_.size() && failAtEnd_) {
      error = "Input/output error";
      return -1;
    }
    const std::size_t n = std::min({size, piece_, data_.size() - offset_});
    data_.copy(buffer, n, offset_);
    offset_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string data_;
  std::size_t piece_;
  bool failAtEnd_;
  std::size_t offset_ = 0;
};

}  // namespace vesk
