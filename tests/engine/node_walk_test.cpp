// Trees of any shape: deep chains are built, run, detached, copied and
// destroyed without nesting as deep as the tree, and every node is entered
// and left once, in the order of the tree.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/action.hpp>
#include <quorin/engine/clipping_node.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/engine/node_budget.hpp>
#include <quorin/error.hpp>

#include "../support/sanitizer.hpp"

namespace quorin::engine {
namespace {

// Deep shapes are this many times smaller under the address sanitizer.
#ifdef QUORIN_ASAN
constexpr std::size_t kSanitized = 20;
#else
constexpr std::size_t kSanitized = 1;
#endif

// Counts what happens to nodes of this kind.
struct Tally {
  std::size_t entered = 0;
  std::size_t exited = 0;      // left a running tree
  std::size_t exitedIdle = 0;  // told to leave while not running: its parent died
  std::size_t destroyed = 0;
  std::vector<std::string> log;  // hooks and freed work, in order
};

// A node of kind Base that records its hooks; with a tally log, it also
// logs them by name.
template <class Base>
class CountedAs : public Base {
 public:
  template <class... A>
  CountedAs(Tally& tally, bool logged, A&&... args)
      : Base(std::forward<A>(args)...), tally_(tally), logged_(logged) {}
  ~CountedAs() override { ++tally_.destroyed; }
  using Base::isRunning;
  using Base::name;

 protected:
  void onEnter(Context& ctx) override {
    ++tally_.entered;
    if (logged_) tally_.log.push_back("enter " + name() + (isRunning() ? " running" : ""));
    Base::onEnter(ctx);
  }
  void onExit(bool cleanup) override {
    ++(isRunning() ? tally_.exited : tally_.exitedIdle);
    if (logged_) tally_.log.push_back("exit " + name() + (cleanup ? " cleanup" : ""));
    Base::onExit(cleanup);
  }

 private:
  Tally& tally_;
  bool logged_;
};

Node::Ptr counted(Tally& tally, std::string name = {}, bool logged = false) {
  Node::Ptr n = makeNode<CountedAs<Node>>(tally, logged, NodeKind::Node);
  n->setName(std::move(name));
  return n;
}

ClippingNode::Ptr countedClip(Tally& tally, std::string name = {}, bool logged = false) {
  ClippingNode::Ptr n = makeNode<CountedAs<ClippingNode>>(tally, logged, nullptr);
  n->setName(std::move(name));
  return n;
}

// Logs its name when freed: stands for a node's work being dropped.
struct Token {
  Token(Tally& t, std::string w) : tally(&t), what(std::move(w)) {}
  Token(const Token&) = delete;
  Token& operator=(const Token&) = delete;
  Tally* tally;
  std::string what;
  ~Token() { tally->log.push_back(what); }
};

// A chain of n counted nodes built top-down (each added under the last).
Node::Ptr chain(Tally& tally, std::size_t n) {
  Node::Ptr root = counted(tally, "0");
  Node* last = root.get();
  for (std::size_t i = 1; i < n; ++i) {
    Node::Ptr next = counted(tally);
    Node* raw = next.get();
    last->addChild(std::move(next));
    last = raw;
  }
  last->setName("last");
  return root;
}

TEST(NodeWalk, DeepChainRunsDetachesAndDiesOnceEach) {
  constexpr std::size_t kNodes = 100'000;
  Tally tally;
  {
    Context ctx;
    Node::Ptr root = chain(tally, kNodes);
    EXPECT_EQ(root->subtreeSize(), kNodes);
    ctx.scene()->addChild(root);
    EXPECT_EQ(tally.entered, kNodes);
    Node::Ptr last = root->findByName("last");
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isRunning());
    root->removeFromParent();
    EXPECT_EQ(tally.exited, kNodes);
    EXPECT_FALSE(last->isRunning());
    last.reset();
    root.reset();
    EXPECT_EQ(tally.destroyed, kNodes);
    EXPECT_EQ(tally.exitedIdle, kNodes - 1);  // the root's death detaches the rest once
  }
  EXPECT_EQ(tally.entered, kNodes);
  EXPECT_EQ(tally.exited, kNodes);
}

TEST(NodeWalk, DeepChainDiesWhileRunning) {
  // The context's scene leaves and is freed with the chain in it.
  constexpr std::size_t kNodes = 100'000;
  Tally tally;
  {
    Context ctx;
    ctx.scene()->addChild(chain(tally, kNodes));
  }
  EXPECT_EQ(tally.entered, kNodes);
  EXPECT_EQ(tally.exited, kNodes);
  EXPECT_EQ(tally.exitedIdle, kNodes);  // then the scene dies: once more each
  EXPECT_EQ(tally.destroyed, kNodes);
}

TEST(NodeWalk, MillionChainBuiltAndDestroyed) {
  constexpr std::size_t kNodes = 1'000'000;
  Tally tally;
  Node::Ptr root = chain(tally, kNodes);
  EXPECT_EQ(root->subtreeSize(), kNodes);
  root.reset();
  EXPECT_EQ(tally.destroyed, kNodes);
  EXPECT_EQ(tally.exitedIdle, kNodes - 1);  // every node below the root, once
  EXPECT_EQ(tally.exited, 0u);
}

TEST(NodeWalk, DeepChainWalksCopiesAndChecksCycles) {
  constexpr std::size_t kNodes = 100'000;
  Tally tally;
  Node::Ptr root = chain(tally, kNodes);
  Node::Ptr last = root->findByName("last");
  ASSERT_NE(last, nullptr);
  root->setCascadeOpacityEnabled(true);
  root->setOpacity(0);
  EXPECT_EQ(last->displayedOpacity(), 255);  // only the root's children see its opacity

  int deepest = 0;
  std::size_t visits = 0;
  root->visitPreOrder([&](Node&, int depth) {
    ++visits;
    deepest = std::max(deepest, depth);
  });
  EXPECT_EQ(visits, kNodes);
  EXPECT_EQ(deepest, static_cast<int>(kNodes - 1));

  // The root is an ancestor of the last node, from either end of the walk.
  EXPECT_THROW(last->addChild(root), Error);
  Node::Ptr mid = root->children()[0]->children()[0];
  EXPECT_THROW(last->addChild(mid), Error);
  // A chain below a fresh node is no cycle.
  Node::Ptr fresh = counted(tally);
  EXPECT_NO_THROW(fresh->addChild(chain(tally, 1000)));

  last->setValue("root", root);
  Node::Ptr copy = root->clone();
  EXPECT_EQ(copy->subtreeSize(), kNodes);
  Node::Ptr copiedLast = copy->findByName("last");
  ASSERT_NE(copiedLast, nullptr);
  EXPECT_EQ(copiedLast->nodeValue("root"), copy);  // redirected to the copy
}

TEST(NodeWalk, CascadedColorMultipliesDownTheChain) {
  auto a = Node::create(), b = Node::create(), c = Node::create();
  a->addChild(b);
  b->addChild(c);
  a->setCascadeColorEnabled(true);
  b->setCascadeColorEnabled(true);
  a->setColor({128, 255, 0});
  b->setColor({128, 128, 255});
  c->setColor({255, 255, 255});
  // 128 * 128 / 255 = 64, then 255 * 64 / 255.
  EXPECT_EQ(c->displayedColor(), (Color3{64, 128, 0}));
  b->setCascadeColorEnabled(false);
  EXPECT_EQ(c->displayedColor(), (Color3{255, 255, 255}));
  EXPECT_EQ(b->displayedColor(), (Color3{64, 128, 0}));
}

// r ─┬─ a ─┬─ a1
//    │     └─ a2
//    └─ b          each with a delayed call and an update that log when freed.
class SmallTree : public ::testing::Test {
 protected:
  SmallTree() {
    root = make("r");
    a = make("a");
    b = make("b");
    root->addChild(a);
    root->addChild(b);
    a->addChild(make("a1"));
    a->addChild(make("a2"));
  }
  Node::Ptr make(const std::string& name) {
    Node::Ptr n = counted(tally, name, /*logged=*/true);
    auto t = std::make_shared<Token>(tally, "free " + name + " call");
    n->scheduleOnce([t] {}, 100);
    auto u = std::make_shared<Token>(tally, "free " + name + " update");
    n->scheduleUpdate([u](double) {});
    return n;
  }
  Tally tally;
  Node::Ptr root, a, b;
};

// Children leave before their parent's work stops; each hook comes before
// its node's children leave. Running, the work is dropped as it goes and
// freed on the next frame, updates first.
const std::vector<std::string> kExitOrder = {
    "exit r cleanup", "exit a cleanup", "exit a1 cleanup", "exit a2 cleanup", "exit b cleanup",
    "free a1 update", "free a2 update", "free a update",   "free b update",   "free r update",
    "free a1 call",   "free a2 call",   "free a call",     "free b call",     "free r call",
};

TEST_F(SmallTree, DetachedTreeDiesInTreeOrder) {
  // The root's own work goes with its members, after its subtree.
  a.reset();
  b.reset();
  root.reset();
  const std::vector<std::string> expected = {
      "exit a cleanup", "exit a1 cleanup", "free a1 update", "free a1 call",  "exit a2 cleanup",
      "free a2 update", "free a2 call",    "free a update",  "free a call",   "exit b cleanup",
      "free b update",  "free b call",     "free r call",    "free r update",
  };
  EXPECT_EQ(tally.log, expected);
  EXPECT_EQ(tally.destroyed, 5u);
  EXPECT_EQ(tally.exitedIdle, 4u);
}

TEST_F(SmallTree, RunningTreeEntersAndLeavesInTreeOrder) {
  Context ctx;
  ctx.scene()->addChild(root);
  const std::vector<std::string> entered = {"enter r running", "enter a running",
                                            "enter a1 running", "enter a2 running",
                                            "enter b running"};
  EXPECT_EQ(tally.log, entered);
  tally.log.clear();

  root->removeFromParent(/*cleanup=*/false);  // paused, nothing freed
  const std::vector<std::string> paused = {"exit r", "exit a", "exit a1", "exit a2", "exit b"};
  EXPECT_EQ(tally.log, paused);
  tally.log.clear();

  ctx.scene()->addChild(root);
  EXPECT_EQ(tally.log, entered);
  tally.log.clear();

  root->removeFromParent();
  ctx.clock().stepFrames(1);  // frees the dropped work, in the order it was dropped
  EXPECT_EQ(tally.log, kExitOrder);
  tally.log.clear();

  a.reset();
  b.reset();
  root.reset();
  // The root's death tells its subtree to leave once more; nothing is left to free.
  const std::vector<std::string> died = {"exit a cleanup", "exit a1 cleanup", "exit a2 cleanup",
                                         "exit b cleanup"};
  EXPECT_EQ(tally.log, died);
  EXPECT_EQ(tally.destroyed, 5u);
  EXPECT_EQ(tally.exited, 10u);
  EXPECT_EQ(tally.exitedIdle, 4u);
  EXPECT_EQ(tally.entered, 10u);
}

TEST_F(SmallTree, StencilEntersBeforeTheChildrenAndLeavesBeforeThem) {
  Context ctx;
  auto clip = ClippingNode::create(make("s"));
  clip->addChild(root);
  tally.log.clear();
  ctx.scene()->addChild(clip);
  const std::vector<std::string> entered = {"enter s running",  "enter r running",
                                            "enter a running",  "enter a1 running",
                                            "enter a2 running", "enter b running"};
  EXPECT_EQ(tally.log, entered);
  tally.log.clear();
  clip->removeFromParent(/*cleanup=*/false);
  const std::vector<std::string> left = {"exit s",  "exit r",  "exit a",
                                         "exit a1", "exit a2", "exit b"};
  EXPECT_EQ(tally.log, left);
}

TEST(NodeWalk, ChildHeldElsewhereOutlivesItsParentDetached) {
  Tally tally;
  Context ctx;
  Node::Ptr root = chain(tally, 1000);
  Node::Ptr mid = root;
  for (int i = 0; i < 500; ++i) mid = mid->children()[0];
  ctx.scene()->addChild(root);
  root.reset();
  ctx.scene()->removeAllChildren();
  EXPECT_EQ(tally.destroyed, 500u);  // the nodes above the held one
  EXPECT_EQ(mid->parent(), nullptr);
  EXPECT_FALSE(mid->isRunning());
  EXPECT_EQ(mid->subtreeSize(), 500u);
  ctx.scene()->addChild(mid);  // runs again
  EXPECT_TRUE(mid->findByName("last")->isRunning());
  EXPECT_EQ(tally.entered, 1500u);
  EXPECT_EQ(tally.exited, 1000u);
  EXPECT_EQ(tally.exitedIdle, 999u);  // the scene's children, then each dying parent's
}

// The node one level below n in a chain: its stencil, else its first child.
Node* nextInChain(const Node& n) {
  if (const auto* clip = dynamic_cast<const ClippingNode*>(&n); clip && clip->stencil())
    return clip->stencil().get();
  return n.children().empty() ? nullptr : n.children()[0].get();
}

TEST(NodeWalk, MillionDeepStencilChainsRunCopyLeaveAndDie) {
  // Each level is the stencil of the one above, or by turns a child.
  const struct {
    const char* name;
    bool childrenByTurns;
    std::size_t nodes;
  } shapes[] = {{"every level a stencil", false, 1'000'000 / kSanitized},
                {"stencils and children by turns", true, 200'000 / kSanitized}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::size_t kNodes = shape.nodes;
    Tally tally;
    Context ctx;
    ClippingNode::Ptr root = countedClip(tally, "0");
    ClippingNode* at = root.get();
    for (std::size_t i = 1; i < kNodes; ++i) {
      ClippingNode::Ptr next = countedClip(tally, i + 1 == kNodes ? "last" : "");
      ClippingNode* raw = next.get();
      if (shape.childrenByTurns && i % 2 == 0)
        at->addChild(std::move(next));
      else
        at->setStencil(std::move(next));
      at = raw;
    }
    ClippingNode* last = at;
    EXPECT_THROW(last->setStencil(root), Error);  // a cycle, through stencils
    EXPECT_THROW(last->addChild(root), Error);

    ctx.scene()->addChild(root);
    EXPECT_EQ(tally.entered, kNodes);
    EXPECT_TRUE(last->isRunning());

    Node::Ptr copy = root->clone();
    EXPECT_FALSE(copy->isRunning());
    std::size_t depth = 1;
    const Node* copied = copy.get();
    for (const Node* n = nextInChain(*copied); n; n = nextInChain(*n), ++depth) copied = n;
    EXPECT_EQ(depth, kNodes);
    EXPECT_EQ(copied->name(), "last");
    EXPECT_NE(copied, last);
    EXPECT_EQ(tally.entered, kNodes);  // the copies are plain clipping nodes: not counted
    {
      NodeBudget budget(kNodes / 2, "too many nodes");
      EXPECT_THROW(root->clone(), Error);  // the half-made copy is let go of
      EXPECT_EQ(budget.made(), kNodes / 2);
    }

    ctx.scene()->addChild(copy);
    EXPECT_TRUE(copied->isRunning());
    ctx.scene()->removeAllChildren();
    EXPECT_EQ(tally.exited, kNodes);
    EXPECT_FALSE(last->isRunning());
    EXPECT_FALSE(copied->isRunning());

    copy.reset();
    root.reset();
    EXPECT_EQ(tally.destroyed, kNodes);
    EXPECT_EQ(tally.exitedIdle, kNodes - 1);  // the root's death detaches the rest once
  }
}

TEST(NodeWalk, NestedStencilsEnterLeaveAndDieInTreeOrder) {
  // c ─┬─ stencil s ─┬─ stencil t
  //    │             └─ s1
  //    └─ k
  Tally tally;
  ClippingNode::Ptr c = countedClip(tally, "c", /*logged=*/true);
  ClippingNode::Ptr s = countedClip(tally, "s", /*logged=*/true);
  s->setStencil(counted(tally, "t", /*logged=*/true));
  s->addChild(counted(tally, "s1", /*logged=*/true));
  c->setStencil(s);
  c->addChild(counted(tally, "k", /*logged=*/true));
  s.reset();
  {
    Context ctx;
    ctx.scene()->addChild(c);
    const std::vector<std::string> entered = {"enter c running", "enter s running",
                                              "enter t running", "enter s1 running",
                                              "enter k running"};
    EXPECT_EQ(tally.log, entered);
    tally.log.clear();
    c->removeFromParent();
    const std::vector<std::string> left = {"exit c cleanup", "exit s cleanup", "exit t cleanup",
                                           "exit s1 cleanup", "exit k cleanup"};
    EXPECT_EQ(tally.log, left);
    tally.log.clear();
  }
  c.reset();
  // Once more each below the dying root, the stencil's tree first.
  const std::vector<std::string> died = {"exit s cleanup", "exit t cleanup", "exit s1 cleanup",
                                         "exit k cleanup"};
  EXPECT_EQ(tally.log, died);
  EXPECT_EQ(tally.destroyed, 5u);

  // A clipping scene dies with its context: its stencil leaves once, then dies.
  tally = {};
  {
    Context ctx;
    ClippingNode::Ptr scene = countedClip(tally, "scene");
    scene->setStencil(counted(tally, "mask"));
    ctx.runWithScene(std::move(scene));
  }
  EXPECT_EQ(tally.entered, 2u);
  EXPECT_EQ(tally.exited, 2u);
  EXPECT_EQ(tally.destroyed, 2u);
}

TEST(NodeWalk, StencilHeldElsewhereOutlivesItsHolderDetached) {
  // As a child held elsewhere: the paused work of its tree goes with the holder.
  Tally tally;
  Context ctx;
  ClippingNode::Ptr clip = countedClip(tally, "clip");
  Node::Ptr s = counted(tally, "s", /*logged=*/true);
  s->addChild(counted(tally, "s1", /*logged=*/true));
  s->scheduleOnce([t = std::make_shared<Token>(tally, "free s call")] {}, 100);
  clip->setStencil(s);
  ctx.scene()->addChild(clip);
  clip->removeFromParent(/*cleanup=*/false);
  EXPECT_EQ(s->pendingDelayedCalls(), 1u);
  tally.log.clear();
  clip.reset();
  const std::vector<std::string> died = {"exit s cleanup", "exit s1 cleanup", "free s call"};
  EXPECT_EQ(tally.log, died);
  EXPECT_EQ(tally.destroyed, 1u);
  EXPECT_EQ(s->pendingDelayedCalls(), 0u);
  ASSERT_NO_THROW(ctx.scene()->addChild(s));  // free: neither held nor placed
  EXPECT_TRUE(s->children()[0]->isRunning());
}

TEST(NodeWalk, CopiedValuesNameCopiesAcrossStencils) {
  // clip ─┬─ stencil s ─┬─ stencil t
  //       │             └─ s1
  //       └─ c ── c1            and `out`, outside the copied tree.
  struct Tree {
    ClippingNode::Ptr clip = ClippingNode::create();
    ClippingNode::Ptr s = ClippingNode::create();
    Node::Ptr t = Node::create(), s1 = Node::create(), c = Node::create(), c1 = Node::create();
    Node::Ptr out = Node::create();
    Tree() {
      for (auto [n, name] : {std::pair<Node*, const char*>{clip.get(), "clip"},
                             {s.get(), "s"},
                             {t.get(), "t"},
                             {s1.get(), "s1"},
                             {c.get(), "c"},
                             {c1.get(), "c1"},
                             {out.get(), "out"}})
        n->setName(name);
      s->setStencil(t);
      s->addChild(s1);
      clip->setStencil(s);
      clip->addChild(c);
      c->addChild(c1);
    }
    Node::Ptr get(const char* name) const {
      for (const Node::Ptr& n : {Node::Ptr(clip), Node::Ptr(s), t, s1, c, c1, out})
        if (n->name() == name) return n;
      return nullptr;
    }
  };
  // Finds a node of the copy by name, stencils included.
  const auto inCopy = [](const Node::Ptr& root, const std::string& name) -> Node::Ptr {
    std::vector<Node::Ptr> todo{root};
    while (!todo.empty()) {
      Node::Ptr n = todo.back();
      todo.pop_back();
      if (n->name() == name) return n;
      for (const Node::Ptr& child : n->children()) todo.push_back(child);
      if (auto clip = std::dynamic_pointer_cast<ClippingNode>(n); clip && clip->stencil())
        todo.push_back(clip->stencil());
    }
    return nullptr;
  };
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"c", "s"},     // a child names the stencil
      {"s", "c"},     // the stencil names a child: only the stencil's tree has values
      {"s1", "t"},    // inside the stencil's tree, across its own stencil
      {"t", "clip"},  // a stencil's stencil names the root
      {"c1", "t"},    // a grandchild names a stencil's stencil
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.from) + " names " + k.to);
    Tree tree;
    tree.get(k.from)->setValue("v", tree.get(k.to));
    tree.get(k.from)->setValue("away", tree.out);
    Node::Ptr copy = tree.clip->clone();
    Node::Ptr from = inCopy(copy, k.from), to = inCopy(copy, k.to);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    EXPECT_NE(from.get(), tree.get(k.from).get());
    EXPECT_EQ(from->nodeValue("v").get(), to.get());
    EXPECT_EQ(from->nodeValue("away").get(), tree.out.get());  // outside the copied tree: kept
    EXPECT_EQ(tree.get(k.from)->nodeValue("v").get(),
              tree.get(k.to).get());  // the original is untouched
  }
}

}  // namespace
}  // namespace quorin::engine
