// The tree writer over simdjson's On-Demand front end, included by each
// source that builds it for one set of instructions, inside an unnamed
// namespace of quorin::tables::detail, after <simdjson.h> and with `od`
// naming the ondemand namespace. It calls no template of the standard
// library, so that no code built for other instructions is shared.

/// The text is not one the pass takes.
struct Reject {};

/// A buffer grown by realloc (a large block moves by remapping its pages,
/// not by copying) and handed over cut to its size. It keeps kSpare
/// elements of room past its end, for writes of a whole word.
template <class T>
class Grown {
 public:
  static constexpr std::size_t kSpare = 16;

  Grown() = default;
  Grown(const Grown&) = delete;
  Grown& operator=(const Grown&) = delete;
  ~Grown() { std::free(data_); }

  void reserve(std::size_t n) {
    if (n + kSpare > capacity_) resize(n + kSpare);
  }
  /// Room for n more elements at the end; returns where they start.
  T* extend(std::size_t n) {
    if (size_ + n + kSpare > capacity_) [[unlikely]]
      grow(n);
    T* at = data_ + size_;
    size_ += n;
    return at;
  }
  T* data() noexcept { return data_; }
  void shrink(std::size_t size) noexcept { size_ = size; }
  std::size_t size() const noexcept { return size_; }

  /// Gives up the elements, with `zeros` zeroed elements after them, in a
  /// block of exactly that size.
  std::unique_ptr<T[], FreeBlock> release(std::size_t zeros) {
    resize(size_ + zeros);
    std::memset(data_ + size_, 0, zeros * sizeof(T));
    std::unique_ptr<T[], FreeBlock> out(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    return out;
  }

 private:
  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t more = capacity_ + capacity_ / 2 + 64;
    const std::size_t need = size_ + n + kSpare;
    resize(need > more ? need : more);
  }
  void resize(std::size_t capacity) {
    void* grown = std::realloc(data_, (capacity == 0 ? 1 : capacity) * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

constexpr std::uint64_t typeBits(char type) { return static_cast<std::uint64_t>(type) << 56; }

inline std::uint64_t loadWord(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

static_assert(std::endian::native == std::endian::little, "words are read little-end first");

/// The first '"' or '\\' at or after p, read a word at a time (the text
/// is padded, and a string always ends before its end).
inline const char* quoteOrEscape(const char* p) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (;; p += 8) {
    const std::uint64_t w = loadWord(p);
    const std::uint64_t quote = w ^ (kOnes * '"'), escape = w ^ (kOnes * '\\');
    // The lowest set bit marks the first byte equal to either.
    const std::uint64_t hit = (((quote - kOnes) & ~quote) | ((escape - kOnes) & ~escape)) & kHighs;
    if (hit != 0) return p + (__builtin_ctzll(hit) >> 3);
  }
}

/// The bytes of a string written without escapes, from just past its
/// opening quote; false when it has an escape.
inline bool plainString(const char* start, std::string_view& out) noexcept {
  const char* end = quoteOrEscape(start);
  if (*end != '"') return false;
  out = std::string_view(start, static_cast<std::size_t>(end - start));
  return true;
}

inline bool indexSheetName(std::string_view name) noexcept {
  constexpr std::string_view kSuffix = "_index";
  return name.size() >= kSuffix.size() && std::memcmp(name.data() + name.size() - kSuffix.size(),
                                                      kSuffix.data(), kSuffix.size()) == 0;
}

// The length and the first and last eight bytes (all of a key of up to 16
// bytes). Reads eight bytes from the start of the name, which must be
// readable.
std::uint64_t keyHash(std::string_view name) noexcept {
  std::uint64_t h = loadWord(name.data());
  if (name.size() < 8) {
    h &= (std::uint64_t{1} << (8 * name.size())) - 1;
  } else if (name.size() > 8) {
    const std::uint64_t last = loadWord(name.data() + name.size() - 8);
    h ^= last << 1 | last >> 63;
  }
  return (h ^ name.size()) * 0x9E3779B97F4A7C15ull;
}

class TreeWriter {
 public:
  explicit TreeWriter(std::size_t textSize) {
    // About what the shipped tables need; the buffers grow when not enough.
    words_.reserve(textSize / 4 + 16);
    text_.reserve(textSize / 2 + 64);
  }

  void write(od::document& doc, TableData& table) {
    od::object top;
    if (doc.get_object().get(top)) throw Reject{};
    *words_.extend(1) = 0;  // the root, set below
    writeObject(top, 1, false);
    const char* trailing;
    if (doc.current_location().get(trailing) == simdjson::SUCCESS) throw Reject{};
    const std::size_t last = words_.size();
    *words_.extend(1) = typeBits('r');
    words_.data()[0] = typeBits('r') | (last + 1);
    if (words_.size() >= UINT32_MAX) throw Reject{};
    table.words = words_.release(0);
    table.strings = text_.release(kTextSlack);
    table.tape = Tape{table.words.get(), table.strings.get()};
  }

 private:
  // The keys of one record: a filter of their hashes while there are at
  // most kSmall, then their hashes in hashes_, from `hashesFrom` on.
  static constexpr std::size_t kSmall = 16;
  struct Keys {
    std::uint64_t filter[4] = {};
    std::size_t hashesFrom = SIZE_MAX;
  };

  Tape tape() noexcept { return Tape{words_.data(), text_.data()}; }

  /// Writes a text; returns its bytes in the tree, after which at least
  /// eight bytes are readable.
  std::string_view writeText(std::string_view s) {
    const std::size_t offset = text_.size();
    const auto length = static_cast<std::uint32_t>(s.size());
    std::uint8_t* at = text_.extend(sizeof length + s.size() + 1);
    std::memcpy(at, &length, sizeof length);
    char* bytes = reinterpret_cast<char*>(at + sizeof length);
    if (s.size() <= 16) {
      // Whole words: the input, the parser's text buffer and this one have
      // room past the end (what lands past the text is overwritten or cut
      // off).
      std::memcpy(bytes, s.data(), 16);
    } else {
      std::memcpy(bytes, s.data(), s.size());
    }
    bytes[s.size()] = 0;
    *words_.extend(1) = typeBits('"') | offset;
    return {bytes, s.size()};
  }

  void open(char type) { *words_.extend(1) = typeBits(type); }

  void close(std::size_t opening, char type, std::size_t count) {
    const std::size_t closing = words_.size();
    *words_.extend(1) = typeBits(type) | opening;
    const std::uint64_t saturated = count < kCountSaturated ? count : kCountSaturated;
    words_.data()[opening] |= (saturated << 32) | (closing + 1);
  }

  void checkKey(std::string_view key, std::size_t opening, std::size_t count, Keys& keys) {
    const std::uint64_t h = keyHash(key);
    const Tape t = tape();
    if (count < kSmall) {
      const std::size_t bit = h >> 56;  // the best-mixed bits
      const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
      if ((keys.filter[bit >> 6] & mask) != 0) {
        for (std::size_t k = opening + 1, i = 0; i < count; k = after(t, k + 1), ++i) {
          const std::string_view name = textAt(t, k);
          if (name.size() == key.size() && std::memcmp(name.data(), key.data(), key.size()) == 0) {
            throw Reject{};
          }
        }
      }
      keys.filter[bit >> 6] |= mask;
      return;
    }
    if (count == kSmall) {
      keys.hashesFrom = hashes_.size();
      for (std::size_t k = opening + 1, i = 0; i < count; k = after(t, k + 1), ++i) {
        *hashes_.extend(1) = keyHash(textAt(t, k));
      }
    }
    *hashes_.extend(1) = h;
  }

  // A record of more than kSmall keys.
  void checkManyKeys(std::size_t opening, Keys& keys) {
    if (repeatedKey(tape(), opening, hashes_.data() + keys.hashesFrom,
                    hashes_.size() - keys.hashesFrom)) {
      throw Reject{};
    }
    hashes_.shrink(keys.hashesFrom);
  }

  void writeObject(od::object object, std::size_t depth, bool checkKeys) {
    if (depth > kMaxDepth) throw Reject{};
    const std::size_t opening = words_.size();
    open('{');
    std::size_t count = 0;
    Keys keys;
    for (auto member : object) {
      od::field field;
      std::string_view key;
      if (std::move(member).get(field)) throw Reject{};
      // A key without escapes is copied from the text, else unescaped.
      if (!plainString(field.key().raw(), key) && field.unescaped_key().get(key)) {
        throw Reject{};
      }
      const std::string_view written = writeText(key);
      if (checkKeys) checkKey(written, opening, count, keys);
      // The keys of an index sheet are checked as the index is built.
      writeValue(field.value(), depth + 1, depth > 1 || !indexSheetName(key));
      ++count;
    }
    close(opening, '}', count);
    if (keys.hashesFrom != SIZE_MAX) checkManyKeys(opening, keys);
  }

  void writeArray(od::array array, std::size_t depth) {
    if (depth > kMaxDepth) throw Reject{};
    const std::size_t opening = words_.size();
    open('[');
    std::size_t count = 0;
    for (auto element : array) {
      od::value value;
      if (std::move(element).get(value)) throw Reject{};
      writeValue(value, depth + 1, true);
      ++count;
    }
    close(opening, ']', count);
  }

  void writeNumber(od::value& value) {
    od::number number;
    if (value.get_number().get(number)) throw Reject{};
    std::uint64_t* at = words_.extend(2);
    switch (number.get_number_type()) {
      case od::number_type::signed_integer: {
        const std::int64_t i = number.get_int64();
        at[0] = typeBits('l');
        std::memcpy(&at[1], &i, sizeof i);
        break;
      }
      case od::number_type::unsigned_integer:
        at[0] = typeBits('u');
        at[1] = number.get_uint64();
        break;
      default: {
        const double d = number.get_double();
        at[0] = typeBits('d');
        std::memcpy(&at[1], &d, sizeof d);
      }
    }
  }

  void writeValue(od::value& value, std::size_t depth, bool checkKeys) {
    od::json_type type;
    if (value.type().get(type)) throw Reject{};
    switch (type) {
      case od::json_type::object: {
        od::object object;
        if (value.get_object().get(object)) throw Reject{};
        writeObject(object, depth, checkKeys);
        break;
      }
      case od::json_type::array: {
        od::array array;
        if (value.get_array().get(array)) throw Reject{};
        writeArray(array, depth);
        break;
      }
      case od::json_type::number:
        writeNumber(value);
        break;
      case od::json_type::string: {
        // A text without escapes is copied from the input, else unescaped.
        std::string_view text;
        if (plainString(value.raw_json_token().data() + 1, text)) {
          od::raw_json_string raw;
          if (value.get_raw_json_string().get(raw)) throw Reject{};
        } else if (value.get_string().get(text)) {
          throw Reject{};
        }
        writeText(text);
        break;
      }
      default:  // true, false and null are no value of a table
        throw Reject{};
    }
  }

  Grown<std::uint64_t> words_;
  Grown<std::uint8_t> text_;
  Grown<std::uint64_t> hashes_;
};

/// Writes the tree; see writeTree.
bool writeWith(const char* data, std::size_t size, std::size_t capacity, TableData& table) {
  od::parser parser;
  // Deeper text than a table may have is refused by the writer, which names
  // no limit of its own.
  if (parser.allocate(size, kMaxDepth + 2) != simdjson::SUCCESS) return false;
  od::document doc;
  if (parser.iterate(data, size, capacity).get(doc)) return false;
  try {
    TreeWriter(size).write(doc, table);
  } catch (const Reject&) {
    return false;
  }
  return true;
}
