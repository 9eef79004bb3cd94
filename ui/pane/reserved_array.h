#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

// An array that grows at its end without moving what it holds: it reserves address space once,
// far more than it will need, and makes it usable a piece at a time as it grows. The log pane
// keeps every echo of every run in one, and grows it with every line followed or heard: a
// std::string or a std::vector would copy everything at each doubling and touch new pages for
// the copy, which took about a third of opening a long log.
namespace vesk::ui {

// Address space, reserved without memory behind it; the first Committed() bytes usable.
class ReservedSpace {
 public:
  // Reserves `bytes` (or less, down to a few MiB, where the system allows no more).
  explicit ReservedSpace(std::size_t bytes);
  ~ReservedSpace();
  ReservedSpace(ReservedSpace&& other) noexcept { Swap(other); }
  ReservedSpace& operator=(ReservedSpace&& other) noexcept {
    Swap(other);
    return *this;
  }
  ReservedSpace(const ReservedSpace&) = delete;
  ReservedSpace& operator=(const ReservedSpace&) = delete;

  [[nodiscard]] std::byte* Data() const { return data_; }
  [[nodiscard]] std::size_t Reserved() const { return reserved_; }
  [[nodiscard]] std::size_t Committed() const { return committed_; }
  // Makes at least the first `bytes` usable (`bytes` <= Reserved()); throws std::bad_alloc
  // where the system refuses the memory.
  void Commit(std::size_t bytes);

 private:
  void Swap(ReservedSpace& other) noexcept {
    std::swap(mapping_, other.mapping_);
    std::swap(mappingSize_, other.mappingSize_);
    std::swap(data_, other.data_);
    std::swap(reserved_, other.reserved_);
    std::swap(committed_, other.committed_);
  }

  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  std::byte* data_ = nullptr;
  std::size_t reserved_ = 0;
  std::size_t committed_ = 0;
};

// The array itself, of a trivially copyable `T`, with the few operations of a vector that the
// pane uses. Pointers into it stay valid while it grows, until its reservation is full; then
// (past 64 GiB, or past what the system let it reserve) it moves once into one twice as large.
template <typename T>
class ReservedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  ReservedArray() = default;
  ReservedArray(std::initializer_list<T> values) {
    for (const T& value : values) push_back(value);
  }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] T* data() { return Items(); }
  [[nodiscard]] const T* data() const { return Items(); }
  [[nodiscard]] T* begin() { return Items(); }
  [[nodiscard]] T* end() { return Items() + size_; }
  [[nodiscard]] const T* begin() const { return Items(); }
  [[nodiscard]] const T* end() const { return Items() + size_; }
  [[nodiscard]] T& operator[](std::size_t i) { return Items()[i]; }
  [[nodiscard]] const T& operator[](std::size_t i) const { return Items()[i]; }
  [[nodiscard]] T& back() { return Items()[size_ - 1]; }
  [[nodiscard]] const T& back() const { return Items()[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ * sizeof(T) >= space_.Committed()) Grow(size_ + 1);
    Items()[size_++] = value;
  }
  void append(const T* values, std::size_t count) {
    if (count == 0) return;
    Grow(size_ + count);
    std::memcpy(Items() + size_, values, count * sizeof(T));
    size_ += count;
  }
  // Shrinking keeps the memory for the next growth; growing fills with T().
  void resize(std::size_t count) {
    if (count > size_) {
      Grow(count);
      for (std::size_t i = size_; i < count; ++i) Items()[i] = T();
    }
    size_ = count;
  }
  void clear() { size_ = 0; }

 private:
  static constexpr std::size_t kReserve = std::size_t{64} << 30;

  [[nodiscard]] T* Items() const { return reinterpret_cast<T*>(space_.Data()); }

  // Room for `count` items, committed.
  void Grow(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (space_.Reserved() == 0) space_ = ReservedSpace(kReserve);
    if (bytes > space_.Reserved()) {
      ReservedSpace larger(std::max(bytes, 2 * space_.Reserved()));
      if (bytes > larger.Reserved()) throw std::bad_alloc();
      larger.Commit(size_ * sizeof(T));
      if (size_ > 0) std::memcpy(larger.Data(), space_.Data(), size_ * sizeof(T));
      space_ = std::move(larger);
    }
    if (bytes > space_.Committed()) space_.Commit(bytes);
  }

  ReservedSpace space_{0};
  std::size_t size_ = 0;
};

// The bytes of a ReservedArray<char>.
inline std::string_view View(const ReservedArray<char>& bytes) {
  return {bytes.data(), bytes.size()};
}

}  // namespace vesk::ui
