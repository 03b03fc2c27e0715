#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "json_digits.hpp"
#include "norvane/domain/json/write.hpp"

namespace norvane_domain::json {

namespace {

// Collects small pieces of text in a stack buffer and hands them to the target in large runs: writing a
// tree is mostly one- and two-byte appends, which a string pays a capacity check and a branch for each.
// The target is a string, or anything else with append(const char*, std::size_t).
template <class Target>
class ChunkedOut {
 public:
  explicit ChunkedOut(Target& out) : out_(out) {}
  ~ChunkedOut() { flush(); }
  ChunkedOut(const ChunkedOut&) = delete;
  ChunkedOut& operator=(const ChunkedOut&) = delete;

  [[gnu::always_inline]] void push_back(char c) {
    if (next_ == end_) [[unlikely]]
      flush();
    *next_++ = c;
  }
  [[gnu::always_inline]] void append(const char* bytes, std::size_t count) {
    if (count > static_cast<std::size_t>(end_ - next_)) [[unlikely]]
      return append_long(bytes, count);
    std::memcpy(next_, bytes, count);
    next_ += count;
  }
  void flush() {
    if (next_ != buffer_) out_.append(buffer_, static_cast<std::size_t>(next_ - buffer_));
    next_ = buffer_;
  }

  // Numbers are formatted straight into the buffer.
  void number(std::uint64_t value) { next_ = digits::write(value, room(20)); }
  void number(std::int64_t value) {
    char* p = room(21);
    if (value < 0) *p++ = '-';
    next_ = digits::write(
        value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value),
        p);
  }
  void number(double value) {
    char* p = room(32);
    next_ = p + format_double(value, p);
  }

  // A string written straight into the buffer in one pass when even its worst case (every byte a six-byte
  // escape) fits; longer strings take the general road. Eight bytes are checked at a time: a run without a
  // byte to escape is copied whole.
  void string(std::string_view text) {
    if (text.size() > (sizeof buffer_ - 2) / 6) return write_string(*this, text);
    char* p = room(text.size() * 6 + 2);
    *p++ = '"';
    const char* q = text.data();
    const char* const end = q + text.size();
    for (; end - q >= 8; q += 8) {
      std::uint64_t word;
      std::memcpy(&word, q, 8);
      if (!needs_escape_in(word)) [[likely]] {
        std::memcpy(p, q, 8);
        p += 8;
        continue;
      }
      p = copy_escaped(q, q + 8, p);
    }
    const auto rest = static_cast<std::size_t>(end - q);
    if (rest != 0 && text.size() >= 8) {
      // The last one to seven bytes: the word of eight that ends the text. When it is clean, the bytes it
      // shares with the word before were clean too and so were written as they are: writing them again
      // changes nothing.
      std::uint64_t word;
      std::memcpy(&word, end - 8, 8);
      if (!needs_escape_in(word)) [[likely]] {
        std::memcpy(p + rest - 8, end - 8, 8);
        p += rest;
        q = end;
      }
    } else if (rest >= 4) {
      // Four to seven bytes in all: two words of four that overlap in the middle, checked as one.
      std::uint32_t first;
      std::uint32_t last;
      std::memcpy(&first, q, 4);
      std::memcpy(&last, end - 4, 4);
      if (!needs_escape_in(std::uint64_t{first} | std::uint64_t{last} << 32)) [[likely]] {
        std::memcpy(p, q, 4);
        std::memcpy(p + rest - 4, end - 4, 4);
        p += rest;
        q = end;
      }
    }
    p = copy_escaped(q, end, p);
    *p++ = '"';
    next_ = p;
  }

 private:
  // The write position, with at least `size` bytes free after it.
  [[gnu::always_inline]] char* room(std::size_t size) {
    if (static_cast<std::size_t>(end_ - next_) < size) [[unlikely]]
      flush();
    return next_;
  }

  [[gnu::noinline]] void append_long(const char* bytes, std::size_t count) {
    flush();
    if (count > sizeof buffer_ / 2) {
      out_.append(bytes, count);
      return;
    }
    std::memcpy(next_, bytes, count);
    next_ += count;
  }

  // Whether any byte of the word is below U+0020, a double quote or a backslash. Exact: a byte of 0x80 or
  // above (UTF-8) never counts.
  template <class Word>
  static bool needs_escape_in(Word word) {
    constexpr Word ones = static_cast<Word>(~Word{0}) / 0xff;
    constexpr Word highs = ones * 0x80;
    const auto zero_byte = [](Word v) { return static_cast<Word>((v - ones) & ~v & highs); };
    return static_cast<Word>(((word - ones * 0x20) & ~word & highs) | zero_byte(word ^ (ones * '"')) |
                             zero_byte(word ^ (ones * '\\'))) != 0;
  }

  static char* copy_escaped(const char* from, const char* to, char* p) {
    for (; from != to; ++from) {
      auto byte = static_cast<unsigned char>(*from);
      if (!detail::needs_escape[byte]) [[likely]] {
        *p++ = *from;
        continue;
      }
      p += detail::write_escape(byte, p);
    }
    return p;
  }

  Target& out_;
  char buffer_[8192];
  char* next_ = buffer_;
  char* const end_ = buffer_ + sizeof buffer_;
};

using Member = const boost::json::key_value_pair*;

// A member and the first eight bytes of its name as a big-endian number (zeros past the end), so that most
// comparisons of two names are one comparison of two numbers.
struct SortedMember {
  std::uint64_t prefix;
  Member member;
};

// The first eight bytes of a name as a big-endian number, zeros past its end. A short name is read as
// two words of four that overlap, or as its first, middle and last bytes, never past its end.
std::uint64_t name_prefix(std::string_view name) {
  const std::size_t size = name.size();
  const char* bytes = name.data();
  if (size >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
    return word;
  }
  if (size >= 4) {
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, bytes, 4);
    std::memcpy(&last, bytes + size - 4, 4);
    if constexpr (std::endian::native == std::endian::little) {
      first = std::byteswap(first);
      last = std::byteswap(last);
    }
    return std::uint64_t{first} << 32 | std::uint64_t{last} << (64 - 8 * size);
  }
  if (size == 0) return 0;
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(bytes[i])} << (56 - 8 * i); };
  return byte(0) | byte(size / 2) | byte(size - 1);
}

SortedMember sorted_member(Member member) { return {name_prefix(member->key()), member}; }

// Room for the members of an object ordered by rank.
constexpr std::size_t ranked_members = 32;

// For each of `count` prefixes, how many of the others are below it. Equal prefixes take equal ranks.
// The prefixes are padded with all-ones words to a multiple of four.
[[gnu::target("avx2")]] void rank_prefixes_avx2(const std::uint64_t* prefixes, std::size_t count,
                                                 std::uint8_t* ranks) {
  // Unsigned order through the signed comparison: the top bit flipped on both sides.
  const __m256i flip = _mm256_set1_epi64x(std::numeric_limits<std::int64_t>::min());
  __m256i words[ranked_members / 4];
  const std::size_t vectors = (count + 3) / 4;
  for (std::size_t v = 0; v < vectors; ++v) {
    words[v] = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefixes + 4 * v)), flip);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const __m256i mine = _mm256_set1_epi64x(static_cast<std::int64_t>(prefixes[i] ^ (std::uint64_t{1} << 63)));
    __m256i below = _mm256_setzero_si256();
    for (std::size_t v = 0; v < vectors; ++v) below = _mm256_sub_epi64(below, _mm256_cmpgt_epi64(mine, words[v]));
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(below), _mm256_extracti128_si256(below, 1));
    ranks[i] = static_cast<std::uint8_t>(_mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))));
  }
}

void rank_prefixes_plain(const std::uint64_t* prefixes, std::size_t count, std::uint8_t* ranks) {
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t below = 0;
    for (std::size_t j = 0; j < count; ++j) below += prefixes[j] < prefixes[i];
    ranks[i] = static_cast<std::uint8_t>(below);
  }
}

void rank_prefixes(const std::uint64_t* prefixes, std::size_t count, std::uint8_t* ranks) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    rank_prefixes_avx2(prefixes, count, ranks);
  } else {
    rank_prefixes_plain(prefixes, count, ranks);
  }
}

// Names compare as unsigned bytes, a prefix first (std::string_view's comparison is memcmp). Equal numbers
// leave the names' later bytes, or a name with a NUL byte, to the full comparison.
bool by_name(const SortedMember& a, const SortedMember& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return std::string_view(a.member->key()) < std::string_view(b.member->key());
}

// A string through the output's own one-pass writer when it has one.
template <class Out>
void put_string(Out& out, std::string_view text) {
  if constexpr (requires { out.string(text); }) {
    out.string(text);
  } else {
    write_string(out, text);
  }
}

template <bool canonical, class Out>
void write_container(Out& out, const Value& value);

// A scalar is written where it is met; only arrays and objects take a call, so that the loops over their
// elements and members do not pay one for each number and string.
template <bool canonical, class Out>
[[gnu::always_inline]] inline void write_value(Out& out, const Value& value) {
  switch (value.kind()) {
    case boost::json::kind::null:
      out.append("null", 4);
      return;
    case boost::json::kind::bool_:
      if (value.get_bool()) {
        out.append("true", 4);
      } else {
        out.append("false", 5);
      }
      return;
    case boost::json::kind::uint64:
      out.number(value.get_uint64());
      return;
    case boost::json::kind::int64:
      out.number(value.get_int64());
      return;
    case boost::json::kind::double_:
      out.number(value.get_double());
      return;
    case boost::json::kind::string:
      put_string(out, value.get_string());
      return;
    case boost::json::kind::array:
    case boost::json::kind::object:
      write_container<canonical>(out, value);
      return;
  }
}

template <bool canonical, class Out>
[[gnu::always_inline]] inline void write_member(Out& out, const boost::json::key_value_pair& pair,
                                                bool first) {
  if (!first) out.push_back(',');
  put_string(out, pair.key());
  out.push_back(':');
  write_value<canonical>(out, pair.value());
}

template <bool canonical, class Out>
[[gnu::noinline]] void write_container(Out& out, const Value& value) {
  if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : value.get_array()) {
      if (!first) out.push_back(',');
      first = false;
      write_value<canonical>(out, element);
    }
    out.push_back(']');
    return;
  }
  const auto& object = value.get_object();
  out.push_back('{');
  if constexpr (canonical) {
    if (object.size() > 1) {
      // A small object's members are placed by rank, each prefix counted against every other four at a
      // time without a branch, which costs less than a sort's mispredicted comparisons; two equal
      // prefixes, and large objects, take the sort by whole names.
      const std::size_t count = object.size();
      if (count <= ranked_members) {
        alignas(32) std::uint64_t prefixes[ranked_members];
        Member members[ranked_members];
        Member ordered[ranked_members] = {};
        std::uint8_t ranks[ranked_members];
        std::size_t at = 0;
        for (const auto& pair : object) {
          prefixes[at] = name_prefix(pair.key());
          members[at++] = &pair;
        }
        for (; at % 4 != 0; ++at) prefixes[at] = ~std::uint64_t{0};
        rank_prefixes(prefixes, count, ranks);
        for (std::size_t i = 0; i < count; ++i) ordered[ranks[i]] = members[i];
        // Equal prefixes share a rank and leave a place empty.
        bool whole = true;
        for (std::size_t i = 0; i < count; ++i) whole &= ordered[i] != nullptr;
        if (whole) {
          for (std::size_t i = 0; i < count; ++i) write_member<canonical>(out, *ordered[i], i == 0);
          out.push_back('}');
          return;
        }
      }
      std::vector<SortedMember> sorted;
      sorted.reserve(count);
      for (const auto& pair : object) sorted.push_back(sorted_member(&pair));
      std::sort(sorted.begin(), sorted.end(),
                [](const SortedMember& a, const SortedMember& b) { return by_name(a, b); });
      for (std::size_t i = 0; i < count; ++i) write_member<canonical>(out, *sorted[i].member, i == 0);
      out.push_back('}');
      return;
    }
  }
  bool first = true;
  for (const auto& pair : object) {
    write_member<canonical>(out, pair, first);
    first = false;
  }
  out.push_back('}');
}

void indent(std::string& out, int level) {
  out.push_back('\n');
  out.append(static_cast<std::size_t>(level) * 2, ' ');
}

void write_pretty(std::string& out, const Value& value, int level) {
  if (value.is_array() && !value.get_array().empty()) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : value.get_array()) {
      if (!first) out.push_back(',');
      first = false;
      indent(out, level + 1);
      write_pretty(out, element, level + 1);
    }
    indent(out, level);
    out.push_back(']');
    return;
  }
  if (value.is_object() && !value.get_object().empty()) {
    out.push_back('{');
    bool first = true;
    for (const auto& pair : value.get_object()) {
      if (!first) out.push_back(',');
      first = false;
      indent(out, level + 1);
      write_string(out, pair.key());
      out.append(": ", 2);
      write_pretty(out, pair.value(), level + 1);
    }
    indent(out, level);
    out.push_back('}');
    return;
  }
  write_compact(out, value);
}

}  // namespace

void write_compact(std::string& out, const Value& value) {
  ChunkedOut chunked(out);
  write_value<false>(chunked, value);
}

std::string to_compact(const Value& value) {
  std::string out;
  out.reserve(128);
  write_compact(out, value);
  return out;
}

void write_canonical(std::string& out, const Value& value) {
  ChunkedOut chunked(out);
  write_value<true>(chunked, value);
}

void write_canonical(const Value& value, PieceSink sink) {
  ChunkedOut chunked(sink);
  write_value<true>(chunked, value);
}

std::string to_canonical(const Value& value) {
  std::string out;
  out.reserve(128);
  write_canonical(out, value);
  return out;
}

std::string to_pretty(const Value& value) {
  std::string out;
  out.reserve(128);
  write_pretty(out, value, 0);
  return out;
}

}  // namespace norvane_domain::json
