#include <quorin/engine/node_budget.hpp>

#include <gtest/gtest.h>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {
namespace {

// The message of the error `fn` raises, or "" when it raises none.
template <class F>
std::string errorOf(F&& fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

TEST(NodeBudget, CountsEveryNodeMadeAndRefusesThePastOne) {
  NodeBudget budget(5, "too many nodes");
  auto root = Node::create();
  root->addChild(ImageView::create());
  root->addChild(Node::create());
  EXPECT_EQ(budget.made(), 3u);
  EXPECT_FALSE(budget.passed());
  EXPECT_EQ(errorOf([&] { root->clone(); }), "too many nodes");  // a copy of 3 makes 2, then fails
  EXPECT_EQ(budget.made(), 5u);
  EXPECT_TRUE(budget.passed());
  // Still refused: work that caught the error makes nothing more.
  EXPECT_EQ(errorOf([] { Node::create(); }), "too many nodes");
  EXPECT_EQ(budget.made(), 5u);
}

TEST(NodeBudget, NestedBudgetsCountAgainstEveryOpenOne) {
  NodeBudget outer(3, "outer");
  Node::create();
  {
    NodeBudget inner(10, "inner");
    Node::create();
    Node::create();
    EXPECT_EQ(inner.made(), 2u);
    EXPECT_EQ(outer.made(), 3u);
    EXPECT_EQ(errorOf([] { Node::create(); }), "outer");  // the outer one is spent
    EXPECT_FALSE(inner.passed());
    EXPECT_TRUE(outer.passed());
  }
  {
    NodeBudget inner(0, "inner");
    EXPECT_EQ(errorOf([] { Node::create(); }), "inner");  // the innermost spent one names it
  }
}

TEST(NodeBudget, ClosedBudgetCountsNoMore) {
  std::size_t made = 0;
  {
    NodeBudget budget(1, "one");
    Node::create();
    made = budget.made();
  }
  EXPECT_EQ(made, 1u);
  EXPECT_EQ(errorOf([] {
              for (int i = 0; i < 10; ++i) Node::create();
            }),
            "");
}

}  // namespace
}  // namespace quorin::engine
