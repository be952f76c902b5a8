#include <quorin/engine/node_budget.hpp>

#include <utility>

#include <quorin/error.hpp>

namespace quorin::engine {

namespace {

thread_local NodeBudget* innermost = nullptr;

}  // namespace

NodeBudget::NodeBudget(std::size_t most, std::string message)
    : most_(most), message_(std::move(message)), outer_(innermost) {
  innermost = this;
}

NodeBudget::~NodeBudget() { innermost = outer_; }

void NodeBudget::count() {
  // Checked first, so that a refused node counts against none of them.
  for (NodeBudget* b = innermost; b; b = b->outer_)
    if (b->made_ >= b->most_) {
      b->passed_ = true;
      throw Error(b->message_);
    }
  for (NodeBudget* b = innermost; b; b = b->outer_) ++b->made_;
}

}  // namespace quorin::engine
