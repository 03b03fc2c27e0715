#include <algorithm>
#include <bit>
#include <cstring>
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

SortedMember sorted_member(Member member) {
  const std::string_view name = member->key();
  std::uint64_t prefix = 0;
  if (name.size() >= 8) {
    std::memcpy(&prefix, name.data(), 8);
    if constexpr (std::endian::native == std::endian::little) prefix = std::byteswap(prefix);
    return {prefix, member};
  }
  // Built in a register: bytes stored one by one and read back as one word would stall the read.
  for (std::size_t i = 0; i < 8; ++i)
    prefix = prefix << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  return {prefix, member};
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
      // Small objects sort on the stack; only large ones allocate.
      SortedMember small[32];
      std::vector<SortedMember> large;
      SortedMember* sorted = small;
      if (object.size() > std::size(small)) {
        large.resize(object.size());
        sorted = large.data();
      }
      std::size_t count = 0;
      for (const auto& pair : object) sorted[count++] = sorted_member(&pair);
      std::sort(sorted, sorted + count,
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
