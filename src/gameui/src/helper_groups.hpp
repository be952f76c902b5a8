#pragma once
// The files of helpers, in table order. A file that lists its helpers with
// QUORIN_HELPERS(<group>, ...) is named here once; the build reads this list
// for the sources (src/<group>.cpp).
// clang-format off
#define QUORIN_HELPER_GROUPS(X) \
  X(loaders)                    \
  X(paths)                      \
  X(routing)                    \
  X(markup)                     \
  X(rich_text)                  \
  X(rewards)                    \
  X(formatting)                 \
  X(portraits)                  \
  X(backgrounds)                \
  X(head_boxes)                 \
  X(titles)                     \
  X(capital_view)               \
  X(animations)                 \
  X(effects)                    \
  X(touch)
// clang-format on
