// The ranked row store: the rows one search keeps, in 101 rank buckets (one per integer rank
// 0..100, unranked rows in bucket 0), each bucket ordered by exact rank with equal ranks in fetch
// order. Each bucket is a linked list for walking plus an ordered index for finding where a row
// goes, so that an insert costs the logarithm of the bucket's size however many rows tie in it.
// Rows come from per-search pools that grow in blocks of 1000 entries and are freed as a
// whole; a row that is dropped or evicted goes to a free list and is the next row taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zelto {

// One kept (or candidate) row.
struct RankedRow {
  std::int16_t integerRank = -1;  // 0..100, -1 unranked
  std::uint32_t fetchNumber = 0;  // 1 for the first fetched row
  double rank = 0.0;
  double* scores = nullptr;          // one per result column; -1.0 marks a NULL cell
  unsigned char* buffer = nullptr;   // copy of the bound row
  std::string* longTexts = nullptr;  // the row's copies of long texts, one per long-text column
  RankedRow* prev = nullptr;         // bucket links
  RankedRow* next = nullptr;
  std::uint64_t sequence = 0;  // order of insertion into the store (ties keep it)
};

// Fixed-size entries handed out from blocks of kBlockEntries; all freed together.
class BlockPool {
 public:
  static constexpr std::size_t kBlockEntries = 1000;
  void Reset(std::size_t entrySize);  // frees every block and sets the entry size
  void* Take();                       // never null; zero-filled entry
  void Release();                     // frees every block
  std::size_t blockCount() const { return blocks_.size(); }

 private:
  std::size_t entrySize_ = 0;
  std::size_t used_ = kBlockEntries;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

class RowStore {
  // Rank order within a bucket: higher exact rank first, then the row inserted first.
  struct BucketOrder {
    bool operator()(const RankedRow* a, const RankedRow* b) const {
      if (a->rank != b->rank) return a->rank > b->rank;
      return a->sequence < b->sequence;
    }
  };

 public:
  static constexpr int kBuckets = 101;

  RowStore() = default;
  ~RowStore();
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;

  // Empties every bucket, frees the pools of the previous search and sets up new ones for rows of
  // `scoreCount` scores, `rowSize` buffer bytes and `longTextCount` long-text copies.
  void Begin(std::size_t scoreCount, std::size_t rowSize, std::size_t longTextCount);
  // Empties every bucket and frees all per-search storage.
  void Release();

  // A row from the free list, else new from the pools. Its long-text copies keep their capacity.
  RankedRow* Take();
  // Gives a row that is in no bucket back for reuse.
  void Free(RankedRow* row);

  // Ordered insert into the bucket of the row's integer rank: before the first row whose rank is
  // strictly smaller, else at the end.
  void OrderedInsert(RankedRow* row);
  // Appends an unranked row to bucket 0.
  void AppendUnranked(RankedRow* row);
  // Takes a row out of its bucket (it is not freed).
  void Remove(RankedRow* row);

  // Full-store insert of a ranked row: evicts the last row of the lowest non-empty bucket when
  // that bucket is below the row's integer rank, keeps the row beside the rows of an equal lowest
  // bucket, drops it otherwise. Returns whether the row was kept (a dropped row is not freed).
  bool FullStoreInsert(RankedRow* row);

  // Best-of insert of a ranked row. `equal` tells whether a kept row has the same best-of value;
  // rows are compared bucket 0 to 100, in bucket order. At the first equal row: a better row
  // replaces it (the replaced row is freed) and 0 is returned; otherwise the row is dropped (not
  // freed) and -1 is returned. Without an equal row the row is inserted and 1 is returned.
  int BestOfInsert(RankedRow* row, const std::function<bool(const RankedRow&)>& equal);

  std::size_t bucketSize(int bucket) const { return sizes_[static_cast<std::size_t>(bucket)]; }
  RankedRow* bucketFirst(int bucket) const { return heads_[static_cast<std::size_t>(bucket)]; }
  std::size_t totalRows() const;
  bool empty() const { return lowest_ == kBuckets; }

  // The row at position n in rank order (buckets 100 down to 0), or null.
  RankedRow* At(std::size_t n) const;

  // Pool blocks in use (for tests of the block rule).
  std::size_t recordBlocks() const { return records_.blockCount(); }

 private:
  void Unlink(RankedRow* row, int bucket);

  std::array<RankedRow*, kBuckets> heads_{};
  std::array<RankedRow*, kBuckets> tails_{};
  std::array<std::size_t, kBuckets> sizes_{};
  std::array<std::set<RankedRow*, BucketOrder>, kBuckets> order_;  // the rows of each bucket
  std::uint64_t sequence_ = 0;
  int lowest_ = kBuckets;  // the lowest non-empty bucket; kBuckets when every bucket is empty
  RankedRow* freeList_ = nullptr;
  std::size_t scoreCount_ = 0;
  std::size_t rowSize_ = 0;
  std::size_t longTextCount_ = 0;
  BlockPool records_;
  BlockPool scores_;
  BlockPool buffers_;
  BlockPool longTexts_;  // arrays of std::string, constructed in place, destroyed on Release
  std::vector<std::string*> longTextArrays_;
};

// The bucket of a row: its integer rank, 0 for unranked rows.
inline int BucketOf(const RankedRow& row) { return row.integerRank < 0 ? 0 : row.integerRank; }

}  // namespace zelto
