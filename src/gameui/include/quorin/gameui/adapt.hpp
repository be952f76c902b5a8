#pragma once
// The adapters between script-layer values and the helpers' C++ functions,
// and the macros by which a file of helpers lists them for the helper table.
//
// A helper is a plain function in quorin::gameui. Its adapter reads the call's
// arguments in order (a missing trailing argument is nil), converts each to
// the parameter's type and the result back to values:
//
//   parameter type                 accepts                              listed as
//   zero::Value (by value or ref)  anything, as it is                   value
//   std::string, std::string_view  a text, or a number in its text form text
//   double, std::int64_t, int      a number, or a text that is one      number
//   bool                           any value: nil and false are false   boolean
//   std::shared_ptr<N>, N a node   nil (a null pointer) or a node of    node
//                                  kind N
//   zero::FunctionRef              nil or a function                    callback
//   std::optional<T>               nil (nullopt) or what T accepts      optional + T's
//
//   result type                    gives
//   void                           no result
//   Results                        those results, in order
//   anything above                 one value (a null node gives nil)
//
// A file may add parameter types of its own with an Arg specialisation in
// adapt_detail (a `kind` to list it by and a `from` that converts).
//
// Any other argument makes the call fail with a quorin::Error that names the
// helper and the argument. An id that callers give as a number or a text is a
// `const zero::Value&` parameter, so C++ callers write getIconUrl(5),
// getIconUrl("5") or getIconUrl(nullptr) (nil) alike.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <quorin/engine/node.hpp>
#include <quorin/zero/table.hpp>

namespace quorin::gameui {

using zero::Value;
/// The results of a call.
using Results = std::vector<Value>;
/// A helper's adapter: the call's arguments to its results; `name` is the
/// name the helper is called by, for the errors.
using Adapter = Results (*)(std::string_view name, std::span<const Value> args);

/// One parameter as the adapter reads it: its kind ("value", "text",
/// "number", "boolean", "node", "callback", or a kind of a file's own such as
/// "table"), and whether nil may stand for it.
struct ParamInfo {
  std::string_view kind;
  bool optional;
};

/// One entry of the helper table.
struct HelperDef {
  std::string_view name;
  /// Called in method form: the first argument is the table, and is skipped.
  bool method;
  Adapter adapter;
  /// The parameters after the table, in order.
  std::span<const ParamInfo> params;
  /// The header that declares the helper ("quorin/gameui/paths.hpp").
  std::string_view header;

  Results call(std::span<const Value> args) const { return adapter(name, args); }
};

namespace adapt_detail {

/// Throws quorin::Error naming the helper, the argument and what it wanted.
[[noreturn]] void badArgument(std::string_view helper, std::size_t index, std::string_view wanted,
                              const Value& got);

/// A text, or a number in the script layer's text form (zero::numberText).
using zero::textOf;
std::optional<double> numberOf(const Value& v);

template <class T>
struct Arg;

template <>
struct Arg<Value> {
  static constexpr std::string_view kind = "value";
  static Value from(const Value& v, std::string_view, std::size_t) { return v; }
};
template <>
struct Arg<std::string> {
  static constexpr std::string_view kind = "text";
  static std::string from(const Value& v, std::string_view h, std::size_t i) {
    if (auto t = textOf(v)) return *t;
    badArgument(h, i, "a text", v);
  }
};
template <>
struct Arg<std::string_view> : Arg<std::string> {};

// How a converted argument is kept until the call returns.
template <class T>
struct Stored {
  using type = T;
};
template <>
struct Stored<std::string_view> {
  using type = std::string;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <>
struct Arg<double> {
  static constexpr std::string_view kind = "number";
  static double from(const Value& v, std::string_view h, std::size_t i) {
    if (auto n = numberOf(v)) return *n;
    badArgument(h, i, "a number", v);
  }
};
template <>
struct Arg<std::int64_t> {
  static constexpr std::string_view kind = "number";
  static std::int64_t from(const Value& v, std::string_view h, std::size_t i) {
    const double d = Arg<double>::from(v, h, i);
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) ||
        static_cast<double>(static_cast<std::int64_t>(d)) != d)
      badArgument(h, i, "a whole number", v);
    return static_cast<std::int64_t>(d);
  }
};
template <>
struct Arg<int> {
  static constexpr std::string_view kind = "number";
  static int from(const Value& v, std::string_view h, std::size_t i) {
    const std::int64_t n = Arg<std::int64_t>::from(v, h, i);
    if (n < INT32_MIN || n > INT32_MAX) badArgument(h, i, "a whole number in the int range", v);
    return static_cast<int>(n);
  }
};
template <>
struct Arg<bool> {
  static constexpr std::string_view kind = "boolean";
  static bool from(const Value& v, std::string_view, std::size_t) {
    return !v.isNil() && v.asBool() != std::optional<bool>(false);
  }
};
template <>
struct Arg<zero::FunctionRef> {
  static constexpr std::string_view kind = "callback";
  static zero::FunctionRef from(const Value& v, std::string_view h, std::size_t i) {
    if (v.isNil()) return nullptr;
    if (zero::Function* f = v.asFunction()) return zero::FunctionRef(f);
    badArgument(h, i, "a function", v);
  }
};
template <std::derived_from<engine::Node> N>
struct Arg<std::shared_ptr<N>> {
  static constexpr std::string_view kind = "node";
  static std::shared_ptr<N> from(const Value& v, std::string_view h, std::size_t i) {
    if (v.isNil()) return nullptr;
    if (auto n = v.asObjectOf<N>()) return n;
    badArgument(h, i, "a node of the right kind", v);
  }
};
template <class T>
struct Arg<std::optional<T>> {
  static constexpr std::string_view kind = Arg<T>::kind;
  static std::optional<T> from(const Value& v, std::string_view h, std::size_t i) {
    if (v.isNil()) return std::nullopt;
    return Arg<T>::from(v, h, i);
  }
};

template <class R>
Results result(R&& r) {
  using T = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<T, Results>) {
    return std::forward<R>(r);
  } else if constexpr (std::is_same_v<T, std::string_view>) {
    return {Value(r)};
  } else if constexpr (IsOptional<T>::value) {
    return r ? result(*r) : Results{Value()};
  } else {
    return {Value(std::forward<R>(r))};
  }
}

template <class F>
struct Signature;
template <class R, class... P>
struct Signature<R (*)(P...)> {
  using Return = R;
  using Params = std::tuple<std::remove_cvref_t<P>...>;
};

template <class Params>
struct ParamsOf;
template <class... P>
struct ParamsOf<std::tuple<P...>> {
  static constexpr std::array<ParamInfo, sizeof...(P)> value{
      ParamInfo{Arg<P>::kind, IsOptional<P>::value}...};
};

template <auto F, std::size_t Skip, std::size_t... I>
Results invoke([[maybe_unused]] std::string_view name, [[maybe_unused]] std::span<const Value> args,
               std::index_sequence<I...>) {
  using Sig = Signature<decltype(F)>;
  static const Value nil;
  [[maybe_unused]] auto at = [&](std::size_t i) -> const Value& {
    return i < args.size() ? args[i] : nil;
  };
  // Converted arguments live until the call returns.
  std::tuple<typename Stored<std::tuple_element_t<I, typename Sig::Params>>::type...> converted{
      Arg<std::tuple_element_t<I, typename Sig::Params>>::from(at(I + Skip), name, I + 1)...};
  if constexpr (std::is_void_v<typename Sig::Return>) {
    F(std::get<I>(converted)...);
    return {};
  } else {
    return result(F(std::get<I>(converted)...));
  }
}

}  // namespace adapt_detail

/// The adapter of the helper F; with `Method`, the first argument (the
/// table) is skipped.
template <auto F, bool Method>
struct Adapt {
  using Params = typename adapt_detail::Signature<decltype(F)>::Params;
  static Results call(std::string_view name, std::span<const Value> args) {
    return adapt_detail::invoke < F,
           Method ? 1 : 0 > (name, args, std::make_index_sequence<std::tuple_size_v<Params>>{});
  }
  static constexpr const auto& params = adapt_detail::ParamsOf<Params>::value;
};

/// The table entry `name` for the helper F.
template <auto F, bool Method>
constexpr HelperDef makeHelperDef(std::string_view name) {
  return {name, Method, &Adapt<F, Method>::call, Adapt<F, Method>::params, {}};
}

/// A table entry for the helper function `fn`, called as a free function.
#define QUORIN_HELPER(fn) ::quorin::gameui::makeHelperDef<&fn, false>(#fn)
/// A table entry for the helper `fn` called in method form.
#define QUORIN_METHOD(fn) ::quorin::gameui::makeHelperDef<&fn, true>(#fn)
/// A table entry called `name` for the function `fn` (a wrapper whose
/// parameters and results are not those of the C++ helper `name`).
#define QUORIN_HELPER_AS(fn, name) ::quorin::gameui::makeHelperDef<&fn, false>(#name)

/// Entries of a helper file's list: one entry, or a run of entries made
/// elsewhere (rows of a table of builders).
class HelperEntries {
 public:
  HelperEntries(const HelperDef& d) : defs_{d} {}  // NOLINT(google-explicit-constructor)
  HelperEntries(std::span<const HelperDef> defs)   // NOLINT(google-explicit-constructor)
      : defs_(defs.begin(), defs.end()) {}
  std::span<const HelperDef> defs() const { return defs_; }

 private:
  std::vector<HelperDef> defs_;
};

/// The entries of one file of helpers, each marked as declared in `header`.
std::vector<HelperDef> helperGroup(std::string_view header,
                                   std::initializer_list<HelperEntries> entries);

/// Defines the list of entries of one file of helpers, read by the helper
/// table; `group` names the file (src/<group>.cpp, declared in
/// <quorin/gameui/<group>.hpp>) and is named once in helper_groups.hpp.
#define QUORIN_HELPERS(group, ...)                                                    \
  std::span<const ::quorin::gameui::HelperDef> helpers_##group() {                    \
    static const std::vector<::quorin::gameui::HelperDef> defs =                      \
        ::quorin::gameui::helperGroup("quorin/gameui/" #group ".hpp", {__VA_ARGS__}); \
    return defs;                                                                      \
  }

}  // namespace quorin::gameui
