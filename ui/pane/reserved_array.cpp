#include "ui/pane/reserved_array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace vesk::ui {
namespace {

// Committed in steps of at least this, and of an eighth of what is committed already, so that
// a long pane makes few calls; on a huge page's boundary, so that the system may back the
// text with huge pages.
constexpr std::size_t kCommitStep = std::size_t{2} << 20;
// The least reservation tried where the system refuses larger ones.
constexpr std::size_t kLeastReserve = std::size_t{4} << 20;

std::size_t RoundUp(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }

}  // namespace

ReservedSpace::ReservedSpace(std::size_t bytes) {
  if (bytes == 0) return;
  // Inaccessible until committed: no memory is counted for it, even where the system keeps
  // strict account of what it promises.
  for (std::size_t size = RoundUp(bytes, kCommitStep); size >= std::min(bytes, kLeastReserve);
       size /= 2) {
    const std::size_t mapped = size + kCommitStep;  // room to start on a huge page
    void* p = mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) continue;
    mapping_ = p;
    mappingSize_ = mapped;
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    data_ = reinterpret_cast<std::byte*>(RoundUp(address, kCommitStep));
    reserved_ = size;
    return;
  }
}

ReservedSpace::~ReservedSpace() {
  if (mapping_ != nullptr) munmap(mapping_, mappingSize_);
}

void ReservedSpace::Commit(std::size_t bytes) {
  if (bytes <= committed_) return;
  if (bytes > reserved_) throw std::bad_alloc();
  const std::size_t target =
      std::min(reserved_, RoundUp(std::max(bytes, committed_ + committed_ / 8), kCommitStep));
  std::byte* from = data_ + committed_;
  const std::size_t length = target - committed_;
  if (mprotect(from, length, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(from, length, MADV_HUGEPAGE);  // a hint only: fewer page faults for a long text
#endif
  committed_ = target;
}

}  // namespace vesk::ui
