// Search nodes of the planner, the pool that hands them out and the hash set
// of nodes keyed by grid cell (the planner's closed set).
#pragma once
#include <cstddef>
#include <cstdint>

struct Node {
  Node* parent;
  int32_t x, y;
  float f;  // order key of the open list
  float g;  // cost of the best known path from the start
  Node* hashNext;
};

// A fixed pool: nodes are handed out in order and given back by rewinding.
class NodeFactory {
 public:
  size_t count = 0;
  Node** nodes = nullptr;
  size_t nextFree = 0;  // nodes below it are in use

  NodeFactory() = default;
  NodeFactory(const NodeFactory&) = delete;
  NodeFactory& operator=(const NodeFactory&) = delete;
  virtual ~NodeFactory() { Destroy(); }

  // 0 for a count of 0 (the old pool stays) and when the storage cannot be
  // had (the pool is then empty).
  int Init(size_t newCount);
  Node* Allocate() {
    if (nodes == nullptr || nextFree >= count) return nullptr;
    return nodes[nextFree++];
  }
  // Gives back one node, whichever: only a full rewind is meaningful.
  void Release() {
    if (nextFree > 0) --nextFree;
  }

 private:
  void Destroy();
};

class NodeHashTable;

// Position in a NodeHashTable: the current node and the pointer that points
// at it (a bucket slot or the previous node's hashNext).
struct NodeHashIterator {
  NodeHashTable* table;
  int32_t bucket = 0;
  Node* node = nullptr;
  Node** link = nullptr;

  explicit NodeHashIterator(NodeHashTable* t) : table(t) {}

  Node* First();
  Node* Next();
  // Takes the current node out of its chain and moves on as Next does.
  Node* Remove();

 private:
  Node* FromBucket(int32_t start);
};

// Chained hash set of nodes; the bucket index puts the low bits of the column
// and of the row side by side.
class NodeHashTable {
 public:
  Node** buckets;
  uint8_t bits = 0;  // even, at most 24

  NodeHashTable() : buckets(&oneBucket) {}
  NodeHashTable(const NodeHashTable& other);
  NodeHashTable& operator=(const NodeHashTable& other);
  virtual ~NodeHashTable() { FreeBuckets(); }

  size_t BucketCount() const { return size_t{1} << bits; }
  // Bits above 24 become 24, odd bits lose their lowest bit, below 0 become
  // 0. Nodes in the old chains are left as they are. False when the storage
  // cannot be had; the table is then as before.
  bool Resize(int newBits);
  // Back to one empty bucket.
  void ReleaseBuckets() { Resize(0); }

  uint32_t BucketIndex(int32_t x, int32_t y) const {
    const uint32_t h = bits / 2u;
    const uint32_t m = (1u << h) - 1u;
    return (static_cast<uint32_t>(x) & m) | ((static_cast<uint32_t>(y) & m) << h);
  }

  // 0 for no node and for a node already in its bucket's chain.
  int Insert(Node* node);
  Node* Find(NodeHashIterator& it, int32_t x, int32_t y) const;
  Node* Unlink(NodeHashIterator& it);
  size_t Count() const;
  void Clear();
  // One NodeFactory::Release per node in the table, then Clear.
  void ReleaseAll(NodeFactory& factory);

 private:
  Node* oneBucket = nullptr;  // the bucket array while bits is 0

  void FreeBuckets() {
    if (buckets != &oneBucket) delete[] buckets;
    buckets = &oneBucket;
  }
  // A bucket array of 2^b entries copied from src (none: all empty).
  Node** MakeBuckets(uint8_t b, Node* const* src);
};
