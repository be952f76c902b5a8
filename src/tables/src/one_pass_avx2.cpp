// The tree writer built for AVX2 (with BMI, PCLMUL and LZCNT), where
// simdjson's On-Demand front end is its AVX2 implementation. This source is
// compiled with those instructions enabled and is run only on machines that
// have them (see writeTree).

#include <simdjson.h>

#include <bit>
#include <cstring>
#include <new>
#include <string_view>

#include "one_pass.hpp"
#include "tape.hpp"
#include "text_scan.hpp"

#if !SIMDJSON_CAN_ALWAYS_RUN_HASWELL
#error "one_pass_avx2.cpp needs -mavx2 -mbmi -mpclmul -mlzcnt"
#endif

namespace quorin::tables::detail {

namespace {
namespace od = simdjson::haswell::ondemand;
#include "tree_writer.inl"
}  // namespace

bool writeWithAvx2(const char* data, std::size_t size, std::size_t capacity, TableData& table) {
  return writeWith(data, size, capacity, table);
}

}  // namespace quorin::tables::detail
