/*
 * Hands out reusable rows and keeps the chosen ones sorted. A search starts with Begin, then takes
 * a row, fills and ranks it, and passes it to one of the inserts; a row that is turned down can go
 * back through Free. The inserts and Unlink change a bucket's list, its index, sizes_ and lowest_
 * together. A row's rank, integer rank and sequence must stay unchanged while it is in a bucket,
 * because Unlink finds it by them.
 */
#include "engine/row_store.h"

#include <cstring>
#include <iterator>
#include <new>

namespace zelto {

void BlockPool::Reset(std::size_t entrySize) {
  Release();
  entrySize_ = entrySize == 0 ? 1 : entrySize;
}

void* BlockPool::Take() {
  if (used_ == kBlockEntries) {
    blocks_.push_back(std::make_unique<unsigned char[]>(entrySize_ * kBlockEntries));
    used_ = 0;
  }
  void* entry = blocks_.back().get() + used_ * entrySize_;
  ++used_;
  return entry;
}

void BlockPool::Release() {
  blocks_.clear();
  // Counts as a full last block, so the next Take allocates before it touches blocks_.back().
  used_ = kBlockEntries;
}

RowStore::~RowStore() { Release(); }

void RowStore::Begin(std::size_t scoreCount, std::size_t rowSize, std::size_t longTextCount) {
  // Must run before longTextCount_ changes, since Release destroys the old strings by the old
  // count.
  Release();
  scoreCount_ = scoreCount;
  rowSize_ = rowSize;
  longTextCount_ = longTextCount;
  records_.Reset(sizeof(RankedRow));
  scores_.Reset(sizeof(double) * (scoreCount == 0 ? 1 : scoreCount));
  buffers_.Reset(rowSize == 0 ? 1 : rowSize);
  longTexts_.Reset(sizeof(std::string) * (longTextCount == 0 ? 1 : longTextCount));
}

void RowStore::Release() {
  heads_.fill(nullptr);
  tails_.fill(nullptr);
  sizes_.fill(0);
  for (auto& order : order_) order.clear();
  sequence_ = 0;
  lowest_ = kBuckets;
  freeList_ = nullptr;
  // The pool knows only raw bytes, so the strings are destroyed here, before their blocks are
  // freed.
  for (std::string* texts : longTextArrays_) {
    for (std::size_t i = 0; i < longTextCount_; ++i) texts[i].~basic_string();
  }
  longTextArrays_.clear();
  records_.Release();
  scores_.Release();
  buffers_.Release();
  longTexts_.Release();
}

RankedRow* RowStore::Take() {
  if (freeList_ != nullptr) {
    // Only the links are reset: a reused row still has its former rank, scores, buffer and texts,
    // which the caller must overwrite.
    RankedRow* row = freeList_;
    freeList_ = row->next;
    row->next = nullptr;
    row->prev = nullptr;
    return row;
  }
  RankedRow* row = new (records_.Take()) RankedRow();
  row->scores = static_cast<double*>(scores_.Take());
  row->buffer = static_cast<unsigned char*>(buffers_.Take());
  if (longTextCount_ > 0) {
    auto* texts = static_cast<std::string*>(longTexts_.Take());
    for (std::size_t i = 0; i < longTextCount_; ++i) new (&texts[i]) std::string();
    longTextArrays_.push_back(texts);
    row->longTexts = texts;
  }
  return row;
}

void RowStore::Free(RankedRow* row) {
  row->prev = nullptr;
  // The free list is chained through next, so a row still linked in a bucket would break that
  // bucket's list.
  row->next = freeList_;
  freeList_ = row;
}

void RowStore::OrderedInsert(RankedRow* row) {
  const std::size_t b = static_cast<std::size_t>(BucketOf(*row));
  std::set<RankedRow*, BucketOrder>& order = order_[b];
  // Set before the index sees the row, because the comparator reads it. The unique number also
  // keeps rows of equal rank from being taken for duplicates.
  row->sequence = ++sequence_;
  // Rows are kept in falling rank order; the new row goes after every row whose rank is not
  // smaller than its own. Most rows land at the end, which the index takes without a search.
  RankedRow* tail = tails_[b];
  std::set<RankedRow*, BucketOrder>::iterator at;
  if (tail == nullptr || tail->rank >= row->rank) {
    at = order.emplace_hint(order.end(), row);
  } else {
    at = order.insert(row).first;
  }
  // The index gives the neighbour for the list: with 72.9 and 72.5 kept, a new 72.7 finds 72.9
  // here and is linked right after it.
  RankedRow* before = at == order.begin() ? nullptr : *std::prev(at);
  row->prev = before;
  if (before == nullptr) {
    row->next = heads_[b];
    if (heads_[b] != nullptr) heads_[b]->prev = row;
    heads_[b] = row;
  } else {
    row->next = before->next;
    if (before->next != nullptr) before->next->prev = row;
    before->next = row;
  }
  if (row->next == nullptr) tails_[b] = row;
  ++sizes_[b];
  if (static_cast<int>(b) < lowest_) lowest_ = static_cast<int>(b);
}

void RowStore::AppendUnranked(RankedRow* row) {
  // Unranked rows (rank 0) go after every row of bucket 0, ranked or not.
  row->sequence = ++sequence_;
  // The rank must be set before the index takes the row, since it decides the place there.
  row->rank = 0.0;
  order_[0].emplace_hint(order_[0].end(), row);
  row->next = nullptr;
  row->prev = tails_[0];
  if (tails_[0] != nullptr) {
    tails_[0]->next = row;
  } else {
    heads_[0] = row;
  }
  tails_[0] = row;
  ++sizes_[0];
  lowest_ = 0;
}

void RowStore::Unlink(RankedRow* row, int bucket) {
  const std::size_t b = static_cast<std::size_t>(bucket);
  order_[b].erase(row);
  if (row->prev != nullptr) {
    row->prev->next = row->next;
  } else {
    heads_[b] = row->next;
  }
  if (row->next != nullptr) {
    row->next->prev = row->prev;
  } else {
    tails_[b] = row->prev;
  }
  row->prev = row->next = nullptr;
  --sizes_[b];
  // When the lowest bucket empties, the mark climbs to the next filled one, or to kBuckets if none
  // is left.
  if (sizes_[b] == 0 && bucket == lowest_) {
    while (lowest_ < kBuckets && sizes_[static_cast<std::size_t>(lowest_)] == 0) ++lowest_;
  }
}

void RowStore::Remove(RankedRow* row) { Unlink(row, BucketOf(*row)); }

bool RowStore::FullStoreInsert(RankedRow* row) {
  const int lowest = lowest_;
  const int target = BucketOf(*row);
  if (lowest == kBuckets || lowest > target) return false;
  // With lowest bucket 40, a row of 72 evicts the last row of 40, a row of 40 joins without an
  // eviction, so the total grows by one, and a row of 39 was refused above.
  if (lowest < target) {
    RankedRow* weakest = tails_[static_cast<std::size_t>(lowest)];
    Unlink(weakest, lowest);
    Free(weakest);
  }
  OrderedInsert(row);
  return true;
}

int RowStore::BestOfInsert(RankedRow* row, const std::function<bool(const RankedRow&)>& equal) {
  for (int b = 0; b < kBuckets; ++b) {
    for (RankedRow* kept = heads_[static_cast<std::size_t>(b)]; kept != nullptr;
         kept = kept->next) {
      if (!equal(*kept)) continue;
      // The comparison is strict, so on a tie the row kept earlier stays.
      if (row->rank > kept->rank) {
        Unlink(kept, b);
        // Free overwrites the links of kept, so the walk cannot go on from it and the method
        // returns after the insert.
        Free(kept);
        OrderedInsert(row);
        return 0;
      }
      return -1;
    }
  }
  OrderedInsert(row);
  return 1;
}

std::size_t RowStore::totalRows() const {
  std::size_t total = 0;
  for (std::size_t size : sizes_) total += size;
  return total;
}

RankedRow* RowStore::At(std::size_t n) const {
  std::size_t before = 0;
  // Whole buckets are skipped by size before any list is walked. With 2 rows in bucket 100 and 5
  // in bucket 72, n = 4 passes the first 2 and takes two steps from the head of bucket 72.
  for (int b = kBuckets - 1; b >= 0; --b) {
    const std::size_t size = sizes_[static_cast<std::size_t>(b)];
    if (n < before + size) {
      RankedRow* row = heads_[static_cast<std::size_t>(b)];
      for (std::size_t i = before; i < n; ++i) row = row->next;
      return row;
    }
    before += size;
  }
  return nullptr;
}

}  // namespace zelto
