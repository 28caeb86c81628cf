// UpperMap: a searched column's value map as the row scoring looks it up, built once per request.
// Keys are found without regard to the case of ASCII letters (ToUpperAscii), straight from a
// cell's text: no upper-cased copy, no string built, no allocation per lookup. An open-addressing
// table of entry numbers over the entries in insertion order, each entry keeping its hash code, so
// a lookup hashes the text once and compares whole keys only on equal codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ascii_text.h"

namespace zelto {

// A value-map point as the engine looks it up.
struct MapXY {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

class UpperMap {
 public:
  // The hash code of a text, letter case aside (FNV-1a over the upper-cased bytes, then mixed so
  // that the high bits, which pick the slot, depend on every byte).
  static std::uint64_t HashNoCase(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : text) {
      hash ^= static_cast<unsigned char>(ToUpperAscii(c));
      hash *= 1099511628211ull;
    }
    return hash * 0x9E3779B97F4A7C15ull;
  }

  // Adds `key` with `point` unless a key equal to it without regard to case is there already.
  // Returns the point kept for the key (valid until the next emplace or clear) and whether `key`
  // was added.
  std::pair<const MapXY*, bool> emplace(std::string_view key, MapXY point) {
    const std::uint64_t hash = HashNoCase(key);
    if (const MapXY* kept = Find(key, hash)) return {kept, false};
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    entries_.push_back(Entry{std::string(key), point, hash});
    Place(static_cast<std::uint32_t>(entries_.size()), hash);
    return {&entries_.back().point, true};
  }

  // The point of `key`, letter case aside, or null.
  const MapXY* find(std::string_view key) const {
    if (entries_.empty()) return nullptr;
    return Find(key, HashNoCase(key));
  }

  void clear() {
    entries_.clear();
    slots_.clear();
    shift_ = 64;
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::string key;
    MapXY point;
    std::uint64_t hash;
  };

  const MapXY* Find(std::string_view key, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(hash >> shift_);; i = (i + 1) & mask) {
      const std::uint32_t slot = slots_[i];
      if (slot == 0) return nullptr;
      const Entry& entry = entries_[slot - 1];
      if (entry.hash == hash && EqualsIgnoreCase(entry.key, key)) return &entry.point;
    }
  }

  // Puts entry number `number` (1-based) into the first free slot of its probe sequence.
  void Place(std::uint32_t number, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(hash >> shift_);
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = number;
  }

  // Doubles the slots (16 at first) and places every entry again; at most half the slots are used.
  void Grow() {
    const std::size_t count = slots_.empty() ? 16 : slots_.size() * 2;
    slots_.assign(count, 0);
    shift_ = 64;
    for (std::size_t n = count; n > 1; n >>= 1) --shift_;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      Place(static_cast<std::uint32_t>(e + 1), entries_[e].hash);
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // 1-based entry numbers, 0 for a free slot
  int shift_ = 64;                    // hash >> shift_ is the first slot of a key
};

}  // namespace zelto
