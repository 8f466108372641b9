#pragma once
// A small set of object tags. The engine gives tags no meaning of its own: a
// program names its tags with an enumeration whose values lie in [0, 64) and
// hands those in, so a misspelt tag is a compile error rather than a silent miss.
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace eng {

template <class E>
concept TagEnum = std::is_enum_v<E>;

class TagSet {
 public:
  static constexpr int kMaxTags = 64;

  TagSet() = default;
  template <TagEnum E>
  TagSet(std::initializer_list<E> tags) {
    for (E t : tags) Add(t);
  }

  template <TagEnum E>
  void Add(E tag) {
    bits_ |= Bit(tag);
  }
  template <TagEnum E>
  bool Has(E tag) const {
    return (bits_ & Bit(tag)) != 0;
  }
  // Every tag of `other` is in this set (true for an empty `other`).
  bool HasAll(const TagSet& other) const { return (bits_ & other.bits_) == other.bits_; }
  bool empty() const { return bits_ == 0; }
  bool operator==(const TagSet&) const = default;

 private:
  template <TagEnum E>
  static std::uint64_t Bit(E tag) {
    auto v = static_cast<std::underlying_type_t<E>>(tag);
    assert(v >= 0 && v < kMaxTags);
    return std::uint64_t{1} << v;
  }
  std::uint64_t bits_ = 0;
};

}  // namespace eng
