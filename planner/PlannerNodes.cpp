/*
 * Implements the node pool and the chained hash set of nodes. The pool creates all its nodes up
 * front and hands them out by index. The hash table links nodes through their own hashNext field
 * and owns no node memory. An iterator keeps the pointer that points at its current node, so Find
 * followed by Unlink, or Remove, can splice a node out without walking the chain again.
 */
#include "planner/PlannerNodes.h"

#include <algorithm>
#include <new>

int NodeFactory::Init(size_t newCount) {
  if (newCount == 0) return 0;
  // The old pool goes before the new one is made, so a failed Init leaves the pool empty.
  Destroy();
  nextFree = 0;
  // The pointers start as null and count is set before the loop, so Destroy after a failure
  // deletes only the nodes made so far.
  nodes = new (std::nothrow) Node*[newCount]();
  if (nodes == nullptr) return 0;
  count = newCount;
  for (size_t i = 0; i < newCount; ++i) {
    nodes[i] = new (std::nothrow) Node;
    if (nodes[i] == nullptr) {
      Destroy();
      return 0;
    }
  }
  return 1;
}

void NodeFactory::Destroy() {
  if (nodes != nullptr) {
    for (size_t i = count; i-- > 0;) delete nodes[i];
    delete[] nodes;
  }
  nodes = nullptr;
  count = 0;
}

// Scans from bucket start for the first non-empty chain; the iterator's link becomes that bucket
// slot.
Node* NodeHashIterator::FromBucket(int32_t start) {
  const int32_t n = static_cast<int32_t>(table->BucketCount());
  for (bucket = start; bucket < n; ++bucket) {
    if (table->buckets[bucket] != nullptr) {
      link = &table->buckets[bucket];
      return node = *link;
    }
  }
  link = nullptr;
  return node = nullptr;
}

Node* NodeHashIterator::First() {
  if (table == nullptr) return node = nullptr;
  return FromBucket(0);
}

Node* NodeHashIterator::Next() {
  if (table == nullptr || node == nullptr) return nullptr;
  if (node->hashNext != nullptr) {
    link = &node->hashNext;
    return node = node->hashNext;
  }
  return FromBucket(bucket + 1);
}

Node* NodeHashIterator::Remove() {
  if (table == nullptr || node == nullptr || link == nullptr) return nullptr;
  *link = node->hashNext;
  // The link now points at the follower in the same chain, if there is one.
  if (*link != nullptr) return node = *link;
  // The removed node was last in its chain, so the walk goes on at the next bucket. The removed
  // node keeps its hashNext.
  return FromBucket(bucket + 1);
}

Node** NodeHashTable::MakeBuckets(uint8_t b, Node* const* src) {
  // With zero bits the table uses its embedded single slot and needs no allocation.
  Node** fresh = b == 0 ? &oneBucket : new (std::nothrow) Node*[size_t{1} << b];
  if (fresh == nullptr) return nullptr;
  const size_t n = size_t{1} << b;
  if (src != nullptr) {
    std::copy(src, src + n, fresh);
  } else {
    std::fill(fresh, fresh + n, nullptr);
  }
  return fresh;
}

bool NodeHashTable::Resize(int newBits) {
  // Clamps, then clears the lowest bit so BucketIndex can split the bits evenly between column and
  // row: 15 becomes 14, 25 becomes 24, and -3 becomes 0.
  const uint8_t b = static_cast<uint8_t>(std::min(std::max(newBits, 0), 24) & ~1);
  if (b == 0) {
    FreeBuckets();
    oneBucket = nullptr;
    bits = 0;
    return true;
  }
  // The new array is made before the old one is freed, so a failure leaves the table unchanged.
  Node** fresh = MakeBuckets(b, nullptr);
  if (fresh == nullptr) return false;
  FreeBuckets();
  buckets = fresh;
  bits = b;
  return true;
}

// Starting at the single slot means a failed copy leaves nothing for the destructor to delete. The
// copied slots point at the same nodes as other's, so both tables share the chains.
NodeHashTable::NodeHashTable(const NodeHashTable& other) : buckets(&oneBucket) {
  Node** fresh = MakeBuckets(other.bits, other.buckets);
  if (fresh == nullptr) return;  // left with one empty bucket
  buckets = fresh;
  bits = other.bits;
}

NodeHashTable& NodeHashTable::operator=(const NodeHashTable& other) {
  if (this == &other) return *this;
  FreeBuckets();
  oneBucket = nullptr;
  bits = 0;
  Node** fresh = MakeBuckets(other.bits, other.buckets);
  if (fresh != nullptr) {
    buckets = fresh;
    bits = other.bits;
  }
  return *this;
}

int NodeHashTable::Insert(Node* node) {
  if (node == nullptr) return 0;
  // With 14 bits, h is 7 and m is 127. Cell (130, 3) goes to bucket 2 | 384 = 386.
  Node** slot = &buckets[BucketIndex(node->x, node->y)];
  // Duplicates are found by node pointer, not by cell.
  for (Node* n = *slot; n != nullptr; n = n->hashNext) {
    if (n == node) return 0;
  }
  node->hashNext = *slot;
  *slot = node;
  return 1;
}

Node* NodeHashTable::Find(NodeHashIterator& it, int32_t x, int32_t y) const {
  if (it.table == nullptr) return nullptr;
  it.bucket = static_cast<int32_t>(BucketIndex(x, y));
  // it.link ends at the slot holding the match, or at the null that ends the chain.
  Node** link = &buckets[it.bucket];
  while (*link != nullptr && ((*link)->x != x || (*link)->y != y)) link = &(*link)->hashNext;
  it.link = link;
  return it.node = *link;
}

Node* NodeHashTable::Unlink(NodeHashIterator& it) {
  // Relies on a preceding Find with no change to the chain in between.
  if (it.node == nullptr) return nullptr;
  *it.link = it.node->hashNext;
  return it.node;
}

size_t NodeHashTable::Count() const {
  size_t n = 0;
  for (size_t b = 0; b < BucketCount(); ++b) {
    for (Node* node = buckets[b]; node != nullptr; node = node->hashNext) ++n;
  }
  return n;
}

void NodeHashTable::Clear() { std::fill(buckets, buckets + BucketCount(), nullptr); }

void NodeHashTable::ReleaseAll(NodeFactory& factory) {
  // Nodes are counted before Clear drops the chains. Each release rewinds the pool by one, so only
  // the count matters.
  for (size_t n = Count(); n > 0; --n) factory.Release();
  Clear();
}
