#include <deque>
#include <random>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "planner/FixedDeque.h"
#include "planner/PlannerNodes.h"

namespace {

// ---- NodeFactory ----

TEST(NodeFactory, HandsOutInOrderAndRewinds) {
  NodeFactory pool;
  EXPECT_EQ(pool.Allocate(), nullptr);  // before Init
  ASSERT_EQ(pool.Init(3), 1);
  Node* a = pool.Allocate();
  Node* b = pool.Allocate();
  Node* c = pool.Allocate();
  EXPECT_EQ(a, pool.nodes[0]);
  EXPECT_EQ(b, pool.nodes[1]);
  EXPECT_EQ(c, pool.nodes[2]);
  EXPECT_EQ(pool.Allocate(), nullptr);  // exhausted
  for (int i = 0; i < 5; ++i) pool.Release();
  EXPECT_EQ(pool.nextFree, 0u);  // never below 0
  EXPECT_EQ(pool.Allocate(), a);

  EXPECT_EQ(pool.Init(0), 0);  // keeps the old pool
  EXPECT_EQ(pool.count, 3u);
  EXPECT_EQ(pool.nodes[0], a);
  EXPECT_EQ(pool.nextFree, 1u);

  ASSERT_EQ(pool.Init(2), 1);
  EXPECT_EQ(pool.count, 2u);
  EXPECT_EQ(pool.nextFree, 0u);
}

// ---- NodeHashTable ----

Node MakeNode(int32_t x, int32_t y) { return Node{nullptr, x, y, 0.0f, 0.0f, nullptr}; }

TEST(NodeHashTable, ResizeKeepsBitsEvenAndAtMost24) {
  const struct { int asked, bits; } cases[] = {{25, 24}, {24, 24}, {7, 6}, {8, 8}, {1, 0}, {0, 0}, {-3, 0}};
  for (const auto& c : cases) {
    NodeHashTable t;
    ASSERT_TRUE(t.Resize(c.asked));
    EXPECT_EQ(t.bits, c.bits) << c.asked;
    EXPECT_EQ(t.BucketCount(), size_t{1} << c.bits);
    // Every bucket exists and is empty.
    EXPECT_EQ(t.Count(), 0u);
    EXPECT_EQ(t.buckets[t.BucketCount() - 1], nullptr);
  }
}

TEST(NodeHashTable, BucketPutsLowColumnAndRowBitsSideBySide) {
  NodeHashTable t;
  ASSERT_TRUE(t.Resize(8));
  EXPECT_EQ(t.BucketIndex(17, 3), 49u);
  EXPECT_EQ(t.BucketIndex(1, 19), 49u);
  EXPECT_EQ(t.BucketIndex(15, 15), 255u);
  EXPECT_EQ(t.BucketIndex(-1, 0), 15u);
  // A 16 x 16 block fills the 256 buckets once.
  std::set<uint32_t> seen;
  for (int y = 32; y < 48; ++y)
    for (int x = 48; x < 64; ++x) seen.insert(t.BucketIndex(x, y));
  EXPECT_EQ(seen.size(), 256u);

  ASSERT_TRUE(t.Resize(6));
  EXPECT_EQ(t.BucketIndex(13, 6), (13u & 7u) | ((6u & 7u) << 3));
  ASSERT_TRUE(t.Resize(0));
  EXPECT_EQ(t.BucketIndex(1234, 77), 0u);  // one chain for all
}

TEST(NodeHashTable, InsertRefusesTheSameNodeAndFindUnlinksFromAnyChainPosition) {
  for (int bits : {0, 8}) {
    NodeHashTable t;
    ASSERT_TRUE(t.Resize(bits));
    // Three nodes in bucket 49 (with 8 bits), one elsewhere.
    Node a = MakeNode(17, 3), b = MakeNode(1, 19), c = MakeNode(1, 3), d = MakeNode(2, 2);
    EXPECT_EQ(t.Insert(nullptr), 0);
    for (Node* n : {&a, &b, &c, &d}) EXPECT_EQ(t.Insert(n), 1);
    EXPECT_EQ(t.Insert(&b), 0);
    EXPECT_EQ(t.Count(), 4u);

    NodeHashIterator it(&t);
    EXPECT_EQ(t.Find(it, 5, 5), nullptr);
    EXPECT_EQ(t.Unlink(it), nullptr);
    EXPECT_EQ(t.Count(), 4u);

    EXPECT_EQ(t.Find(it, 1, 19), &b);  // in the middle of its chain
    EXPECT_EQ(t.Unlink(it), &b);
    EXPECT_EQ(t.Count(), 3u);
    EXPECT_EQ(t.Find(it, 1, 19), nullptr);
    for (Node* n : {&a, &c, &d}) EXPECT_EQ(t.Find(it, n->x, n->y), n);

    NodeHashIterator none(nullptr);
    EXPECT_EQ(t.Find(none, 17, 3), nullptr);

    NodeFactory pool;
    ASSERT_EQ(pool.Init(5), 1);
    for (int i = 0; i < 5; ++i) pool.Allocate();
    t.ReleaseAll(pool);
    EXPECT_EQ(pool.nextFree, 2u);
    EXPECT_EQ(t.Count(), 0u);
  }
}

TEST(NodeHashTable, IteratorVisitsAndRemovesEveryNode) {
  NodeHashTable t;
  ASSERT_TRUE(t.Resize(2));  // 4 buckets: chains of several nodes
  std::vector<Node> nodes;
  for (int i = 0; i < 9; ++i) nodes.push_back(MakeNode(i, i / 3));
  for (Node& n : nodes) ASSERT_EQ(t.Insert(&n), 1);

  NodeHashIterator it(&t);
  std::set<Node*> visited;
  for (Node* n = it.First(); n != nullptr; n = it.Next()) visited.insert(n);
  EXPECT_EQ(visited.size(), nodes.size());

  // Copies share the nodes.
  NodeHashTable copy(t);
  NodeHashTable assigned;
  assigned = t;
  NodeHashIterator ci(&copy);
  EXPECT_EQ(copy.Find(ci, 4, 1), &nodes[4]);
  EXPECT_EQ(assigned.Count(), nodes.size());

  // Remove every other node while walking; the rest stay reachable.
  std::set<Node*> kept;
  bool drop = true;
  for (Node* n = it.First(); n != nullptr; drop = !drop) {
    if (drop) {
      n = it.Remove();
    } else {
      kept.insert(n);
      n = it.Next();
    }
  }
  EXPECT_EQ(t.Count(), kept.size());
  for (Node* n : kept) {
    NodeHashIterator f(&t);
    EXPECT_EQ(t.Find(f, n->x, n->y), n);
  }
}

// ---- FixedDeque ----

std::vector<int> Contents(const FixedDeque<int>& d) {
  std::vector<int> v;
  for (size_t i = 0; i < d.Count(); ++i) v.push_back(d.At(i));
  return v;
}

// Random operations against std::deque, at every capacity up to 7: insert and
// erase at every index (in range or not), push, pop, on wrapped, full and
// empty rings.
TEST(FixedDeque, MatchesReferenceModelUnderRandomOperations) {
  std::mt19937 rng(12345);
  for (size_t cap = 1; cap <= 7; ++cap) {
    FixedDeque<int> d;
    ASSERT_TRUE(d.Resize(cap));
    std::deque<int> ref;
    int next = 1, fulls = 0, wraps = 0;
    for (int step = 0; step < 4000; ++step) {
      const int op = static_cast<int>(rng() % 4);
      const size_t i = rng() % (ref.size() + 3);
      if (op == 0) {
        const int ok = d.InsertAt(i, next);
        const bool fits = i <= ref.size() && ref.size() < cap;
        ASSERT_EQ(ok, fits ? 1 : 0) << "insert " << i << " cap " << cap;
        if (fits) ref.insert(ref.begin() + static_cast<long>(i), next);
        const bool middle = fits && i != 0 && i != ref.size() - 1;
        if (middle) {
          ASSERT_EQ(d.head, 0u);
        }
        ++next;
      } else if (op == 1) {
        const int ok = d.EraseAt(i);
        ASSERT_EQ(ok, i < ref.size() ? 1 : 0) << "erase " << i;
        if (i < ref.size()) {
          const bool middle = i != 0 && i != ref.size() - 1;
          ref.erase(ref.begin() + static_cast<long>(i));
          if (middle) {
            ASSERT_EQ(d.head, 0u);
          }
        }
      } else if (op == 2) {
        d.PushBack(next);
        if (ref.size() < cap) ref.push_back(next);
        ++next;
      } else if (!ref.empty()) {
        ASSERT_EQ(d.PopBack(), ref.back());
        ref.pop_back();
      }
      ASSERT_EQ(d.Count(), ref.size());
      ASSERT_EQ(Contents(d), std::vector<int>(ref.begin(), ref.end()));
      ASSERT_EQ(d.Full(), ref.size() == cap);
      ASSERT_EQ(d.empty != 0, ref.empty());
      fulls += ref.size() == cap;
      wraps += d.head + ref.size() > cap;
    }
    EXPECT_GT(fulls, 0);
    if (cap > 1) {
      EXPECT_GT(wraps, 0);
    }
  }
}

// Ring with head 2, tail 1 in a capacity of 4: logical [10 11 12] at physical 2, 3, 0.
void MakeWrapped(FixedDeque<int>& d) {
  d.Resize(4);
  d.PushBack(0);
  d.PushBack(0);
  d.PushBack(10);
  d.PushBack(11);
  d.EraseAt(0);
  d.EraseAt(0);
  d.PushBack(12);
}

TEST(FixedDeque, EdgesOfTheRing) {
  {  // Insert at 0 of an empty deque appends.
    FixedDeque<int> d;
    ASSERT_TRUE(d.Resize(3));
    ASSERT_EQ(d.InsertAt(0, 7), 1);
    EXPECT_EQ(d.head, 0u);
    EXPECT_EQ(d.tail, 1u);
  }
  {  // A middle insertion that fills the ring leaves tail 0; then all is refused.
    FixedDeque<int> d;
    MakeWrapped(d);
    ASSERT_EQ(d.head, 2u);
    ASSERT_EQ(d.tail, 1u);
    ASSERT_EQ(d.InsertAt(1, 99), 1);
    EXPECT_EQ(Contents(d), (std::vector<int>{10, 99, 11, 12}));
    EXPECT_EQ(d.head, 0u);
    EXPECT_EQ(d.tail, 0u);
    EXPECT_TRUE(d.Full());
    for (size_t i = 0; i <= 5; ++i) EXPECT_EQ(d.InsertAt(i, 1), 0) << i;
    d.PushBack(1);
    EXPECT_EQ(Contents(d), (std::vector<int>{10, 99, 11, 12}));
  }
  {  // Erasing the back of a ring whose tail is 0 leaves tail at capacity - 1.
    FixedDeque<int> d;
    ASSERT_TRUE(d.Resize(4));
    for (int v : {1, 2, 3, 4}) d.PushBack(v);
    d.EraseAt(0);
    ASSERT_EQ(d.tail, 0u);
    ASSERT_EQ(d.EraseAt(2), 1);
    EXPECT_EQ(d.tail, 3u);
    EXPECT_EQ(Contents(d), (std::vector<int>{2, 3}));
  }
  {  // A middle element at physical capacity - 1 goes, and no other.
    FixedDeque<int> d;
    MakeWrapped(d);
    d.InsertAt(0, 9);  // [9 10 11 12] at physical 1, 2, 3, 0
    ASSERT_EQ(d.Physical(2), 3u);
    ASSERT_EQ(d.EraseAt(2), 1);
    EXPECT_EQ(Contents(d), (std::vector<int>{9, 10, 12}));
    EXPECT_EQ(d.head, 0u);
  }
  {  // Out-of-range indices that land on the head or tail slot are refused.
    FixedDeque<int> d;
    MakeWrapped(d);  // head 2, tail 1, count 3
    for (size_t i : {size_t{4}, size_t{6}, size_t{7}, size_t{8}}) {
      EXPECT_EQ(d.InsertAt(i, 5), 0) << i;
      EXPECT_EQ(d.EraseAt(i), 0) << i;
    }
    EXPECT_EQ(d.EraseAt(3), 0);
    EXPECT_EQ(Contents(d), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(d.head, 2u);
  }
  {  // Without capacity nothing goes in.
    FixedDeque<int> d;
    EXPECT_EQ(d.InsertAt(0, 1), 0);
    d.PushBack(1);
    EXPECT_EQ(d.Count(), 0u);
  }
}

TEST(FixedDeque, FindFromBackGivesTheLogicalIndexNearestTheBack) {
  FixedDeque<int> d;
  MakeWrapped(d);
  d.InsertAt(0, 11);  // [11 10 11 12], wrapped
  EXPECT_EQ(d.FindFromBack([](int v) { return v == 11; }), 2u);
  EXPECT_EQ(d.FindFromBack([](int v) { return v == 12; }), 3u);
  EXPECT_EQ(d.FindFromBack([](int v) { return v == 10; }), 1u);
  EXPECT_EQ(d.FindFromBack([](int v) { return v == 5; }), 4u);
}

}  // namespace
