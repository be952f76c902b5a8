#pragma once
// A bound on the nodes one piece of work makes, whoever makes them.
//
// While a budget is open on a thread, every node made on that thread
// (created, copied, loaded from a layout) counts against it and against any
// budget open around it. The node past the bound is not made: the factory
// throws quorin::Error with the budget's message, and so does every later
// one while the budget stays open, so that work that catches the error and
// goes on stops making nodes too.
//
//   engine::NodeBudget budget(100'000, "the call made more than 100000 nodes");
//   runTheCall();                  // may throw the budget's error
//   if (budget.passed()) ...       // even when the error was caught inside

#include <cstddef>
#include <string>

namespace quorin::engine {

class NodeBudget {
 public:
  /// Opens a budget of `most` nodes on this thread; `message` is the text of
  /// the error a node past it raises.
  NodeBudget(std::size_t most, std::string message);
  ~NodeBudget();
  NodeBudget(const NodeBudget&) = delete;
  NodeBudget& operator=(const NodeBudget&) = delete;

  std::size_t most() const { return most_; }
  /// The nodes counted so far, the refused ones aside.
  std::size_t made() const { return made_; }
  /// Whether a node was refused.
  bool passed() const { return passed_; }
  const std::string& message() const { return message_; }

  /// Counts one node against the open budgets of this thread; throws
  /// quorin::Error, with the message of the innermost budget it passes,
  /// when that would pass one. No-op when none is open.
  static void count();

 private:
  std::size_t most_;
  std::size_t made_ = 0;
  bool passed_ = false;
  std::string message_;
  NodeBudget* outer_;
};

}  // namespace quorin::engine
