// quorin table SET TABLE [SHEET (ID | --at N)]

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>
#include <quorin/tables/table_store.hpp>
#include <string>

#include "commands.hpp"

#ifndef QUORIN_DEFAULT_SKIN_DIR
#define QUORIN_DEFAULT_SKIN_DIR "skin"
#endif

namespace quorin::tools {

namespace {

using tables::Kind;
using tables::Value;

nlohmann::ordered_json toJson(const Value& v) {
  switch (v.kind()) {
    case Kind::Whole:
      return *v.whole();
    case Kind::Real:
      return *v.real();
    case Kind::Text:
      return std::string(*v.text());
    case Kind::List: {
      auto out = nlohmann::ordered_json::array();
      for (Value e : v.elements()) out.push_back(toJson(e));
      return out;
    }
    case Kind::Record: {
      auto out = nlohmann::ordered_json::object();
      for (tables::Member m : v.members()) out[std::string(m.name)] = toJson(m.value);
      return out;
    }
    case Kind::Empty:
      break;
  }
  return nlohmann::ordered_json::object();
}

template <class T>
bool parseNumber(const std::string& s, T& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

constexpr const char* kUsage =
    "usage: quorin table SET TABLE\n"
    "       quorin table SET TABLE SHEET ID\n"
    "       quorin table SET TABLE SHEET --at N\n";

}  // namespace

int runTable(Args args, std::ostream& out, std::ostream& err) {
  const bool byPosition = args.size() == 5 && args[3] == "--at";
  if (args.size() != 2 && !(args.size() == 4 && args[3] != "--at") && !byPosition) {
    err << kUsage;
    return 2;
  }
  const char* env = std::getenv("QUORIN_SKIN_DIR");
  tables::TableStore store(env != nullptr && *env != '\0' ? env : QUORIN_DEFAULT_SKIN_DIR);
  const std::string& set = args[0];
  const std::string& name = args[1];
  auto table = store.load(set, name);
  if (!table) {
    err << "quorin table: the set '" << set << "' has no table '" << name << "'\n";
    return 1;
  }
  if (args.size() == 2) {
    for (const tables::Sheet& sheet : table->sheets()) {
      out << sheet.name() << ": " << sheet.size() << (sheet.isIndex() ? " keys" : " rows") << "\n";
    }
    return 0;
  }

  const std::string& sheet = args[2];
  const std::string& number = args[byPosition ? 4 : 3];
  std::optional<tables::Row> row;
  std::int64_t whole;
  double real;
  if (byPosition) {
    if (!parseNumber(number, whole)) {
      err << "quorin table: '" << number << "' is not a position\n";
      return 2;
    }
    if (auto s = table->sheet(sheet)) row = s->at(whole);
  } else if (parseNumber(number, whole)) {
    row = table->rowById(sheet, whole);
  } else if (parseNumber(number, real)) {
    row = table->rowById(sheet, real);
  } else {
    err << "quorin table: '" << number << "' is not an id\n";
    return 2;
  }
  if (!row) {
    err << "quorin table: no row " << (byPosition ? "at position " : "with id ") << number
        << " in sheet '" << sheet << "' of " << set << "/" << name << "\n";
    return 1;
  }
  out << toJson(row->value()).dump(2) << "\n";
  return 0;
}

}  // namespace quorin::tools
