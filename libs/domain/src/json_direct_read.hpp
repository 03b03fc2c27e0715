#pragma once

#include <boost/json/error.hpp>
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string.h>
#include <string>
#include <string_view>
#include <iterator>

#include "json_utf8.hpp"
#include "norvane/domain/json/secret_memory.hpp"

// A single-pass reader of a whole JSON text held in memory, internal to the domain library. It scans each
// string once, checking its UTF-8 as it copies clean runs, and reads each number once into its value. It
// accepts only what the strict parser accepts and answers nothing about a text it refuses: the caller
// reads a refused text again with the strict parser, which says what is wrong and where.
//
// The handler takes the strict parser's calls (on_string, on_key, on_int64, on_uint64, on_bool, on_null,
// on_array_begin/end, on_object_begin/end) and on_exact_double for a double already correctly rounded.
namespace norvane_domain::json::direct_read {

inline constexpr auto white_space = [] {
  struct Table {
    bool is[256] = {};
  } table;
  table.is[static_cast<unsigned char>(' ')] = table.is[static_cast<unsigned char>('\t')] = true;
  table.is[static_cast<unsigned char>('\n')] = table.is[static_cast<unsigned char>('\r')] = true;
  return table;
}();

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The exact powers of ten a double holds.
inline constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

template <class Handler>
class Reader {
 public:
  Reader(std::string_view text, Handler& handler)
      : p_(text.data()),
        end_(text.data() + text.size()),
        handler_(handler),
        ends_in_other_than_digit_(!text.empty() && !digit(text.back())) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() {
    if (scratch_ != own_scratch_) wipe_and_delete(scratch_, scratch_capacity_);
    if (scratch_used_ != 0) explicit_bzero(own_scratch_, std::min(scratch_used_, sizeof own_scratch_));
  }

  // Whether the whole text is one JSON value with only white space around it, every part of it handed
  // to the handler.
  bool read() {
    const char* p = skip(p_);
    // The containers entered and not yet closed, innermost last. A text nested deeper than this holds is
    // left to the strict parser.
    Open open[64];
    std::size_t depth = 0;
    for (;;) {
      // A value starts at p, or white space before it.
      if (p == end_) return false;
      switch (*p) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
          while (++p != end_ && white_space.is[static_cast<unsigned char>(*p)]) {
          }
          continue;
        case '{':
          if (!handler_.on_object_begin(ec_)) return false;
          p = skip(p + 1);
          if (p != end_ && *p == '}') {
            if (!handler_.on_object_end(0, ec_)) return false;
            ++p;
            break;
          }
          if (depth == std::size(open)) return false;
          open[depth++] = {true, 0};
          p = member(p);
          if (p == nullptr) return false;
          continue;
        case '[':
          if (!handler_.on_array_begin(ec_)) return false;
          p = skip(p + 1);
          if (p != end_ && *p == ']') {
            if (!handler_.on_array_end(0, ec_)) return false;
            ++p;
            break;
          }
          if (depth == std::size(open)) return false;
          open[depth++] = {false, 0};
          continue;
        case '"':
          p = string<false>(p + 1);
          break;
        case 't':
          p = literal(p, "true", 4);
          if (p != nullptr && !handler_.on_bool(true, ec_)) return false;
          break;
        case 'f':
          p = literal(p, "false", 5);
          if (p != nullptr && !handler_.on_bool(false, ec_)) return false;
          break;
        case 'n':
          p = literal(p, "null", 4);
          if (p != nullptr && !handler_.on_null(ec_)) return false;
          break;
        default:
          p = number(p);
          break;
      }
      if (p == nullptr) return false;
      // After a value: the next member or element, or the ends of the containers that close here.
      // Compact text puts them right after the value; white space before them is passed over when met.
      for (;;) {
        if (depth == 0) return skip(p) == end_;
        if (p == end_) return false;
        Open& innermost = open[depth - 1];
        if (*p == ',') {
          ++innermost.count;
          ++p;
          if (innermost.object) p = member(skip(p));
          break;
        }
        if (white_space.is[static_cast<unsigned char>(*p)]) {
          p = skip(p);
          continue;
        }
        ++innermost.count;
        if (*p != (innermost.object ? '}' : ']')) return false;
        const std::size_t count = innermost.count;
        const bool object = innermost.object;
        --depth;
        if (!(object ? handler_.on_object_end(count, ec_) : handler_.on_array_end(count, ec_))) return false;
        ++p;
      }
      if (p == nullptr) return false;
    }
  }

 private:
  struct Open {
    bool object;
    std::size_t count;
  };

  // Past any white space from p. Compact text has none: a byte above the space is the common answer.
  [[gnu::always_inline]] const char* skip(const char* p) const {
    if (p != end_ && static_cast<unsigned char>(*p) > ' ') [[likely]]
      return p;
    while (p != end_ && white_space.is[static_cast<unsigned char>(*p)]) ++p;
    return p;
  }

  const char* literal(const char* p, const char* word, std::size_t size) const {
    if (static_cast<std::size_t>(end_ - p) < size || std::memcmp(p, word, size) != 0) return nullptr;
    return p + size;
  }

  // A member's name and colon from p; returns the position after the colon, where white space or the
  // member's value follows.
  [[gnu::always_inline]] const char* member(const char* p) {
    if (p == end_ || *p != '"') return nullptr;
    p = string<true>(p + 1);
    if (p == nullptr) return nullptr;
    if (p != end_ && *p == ':') return p + 1;
    p = skip(p);
    if (p == end_ || *p != ':') return nullptr;
    return p + 1;
  }

  // The end of a clean run from p: the first byte that is a quote, a backslash, a control character or
  // part of a UTF-8 sequence, or the end of the text. Sixteen bytes are checked at a time: a signed
  // comparison below U+0020 also catches every byte of 0x80 and above.
  [[gnu::always_inline]] const char* run_end(const char* p) const {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end_ - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                           _mm_cmplt_epi8(bytes, space));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
      if (mask != 0) return p + std::countr_zero(mask);
      p += 16;
    }
    while (p != end_) {
      const auto byte = static_cast<unsigned char>(*p);
      if (byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x80) break;
      ++p;
    }
    return p;
  }

  // The mask of the bytes among sixteen that end a clean run.
  [[gnu::always_inline]] static unsigned special_bytes(__m128i bytes) {
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                     _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
  }

  // The clean run from p appended to the scratch buffer after its first `size` bytes, which grows by the
  // run; returns the run's end as run_end does. Sixteen bytes are stored whole while sixteen are left,
  // those past the run to be written over next.
  [[gnu::always_inline]] const char* copy_run(const char* p, std::size_t& size) {
    while (end_ - p >= 16) {
      room(size, 16);
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch_ + size), bytes);
      const unsigned mask = special_bytes(bytes);
      if (mask != 0) {
        const int length = std::countr_zero(mask);
        size += static_cast<std::size_t>(length);
        return p + length;
      }
      p += 16;
      size += 16;
    }
    const char* const run = p;
    p = run_end(p);
    const auto length = static_cast<std::size_t>(p - run);
    room(size, length);
    std::memcpy(scratch_ + size, run, length);
    size += length;
    return p;
  }

  // The length of the well-formed UTF-8 sequence at p (its first byte 0x80 or above), or 0.
  std::size_t sequence(const char* p) const { return utf8::sequence(p, end_); }

  // A string or member name after its opening quote; returns the position after its closing quote.
  template <bool key>
  [[gnu::always_inline]] const char* string(const char* p) {
    const char* const start = p;
    // Most strings end within their first sixteen bytes with nothing special before the quote.
    if (end_ - p >= 16) [[likely]] {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const unsigned special = special_bytes(bytes);
      const auto quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))));
      if ((special & (0u - special) & quotes) != 0) {
        const int length = std::countr_zero(special);
        return emit<key>(std::string_view(start, static_cast<std::size_t>(length))) ? p + length + 1 : nullptr;
      }
    }
    for (;;) {
      p = run_end(p);
      if (p == end_) return nullptr;
      const auto byte = static_cast<unsigned char>(*p);
      if (byte == '"') {
        return emit<key>(std::string_view(start, static_cast<std::size_t>(p - start))) ? p + 1 : nullptr;
      }
      if (byte != '\\' && byte < 0x80) return nullptr;
      if (byte == '\\') return escaped<key>(start, p);
      const std::size_t length = sequence(p);
      if (length == 0) return nullptr;
      p += length;
    }
  }

  // Room in the scratch buffer for `more` bytes after its first `size`, which are kept.
  [[gnu::always_inline]] void room(std::size_t size, std::size_t more) {
    if (size + more > scratch_capacity_) [[unlikely]]
      grow(size, size + more);
    scratch_used_ = std::max(scratch_used_, size + more);
  }

  void grow(std::size_t size, std::size_t needed) {
    const std::size_t capacity = std::max(needed, 2 * scratch_capacity_);
    char* const larger = static_cast<char*>(::operator new(capacity));
    std::memcpy(larger, scratch_, size);
    if (scratch_ != own_scratch_) wipe_and_delete(scratch_, scratch_capacity_);
    scratch_ = larger;
    scratch_capacity_ = capacity;
  }

  // The rest of a string from its first escape at p, decoded into the scratch buffer: the clean runs copied
  // sixteen bytes at a time as they are checked, each escape written as its bytes.
  template <bool key>
  const char* escaped(const char* start, const char* p) {
    std::size_t size = static_cast<std::size_t>(p - start);
    room(0, size);
    std::memcpy(scratch_, start, size);
    for (;;) {
      const auto byte = static_cast<unsigned char>(*p);
      if (byte == '"') break;
      if (byte == '\\') {
        room(size, 4);
        p = escape(p + 1, scratch_ + size, size);
        if (p == nullptr) return nullptr;
      } else if (byte >= 0x80) {
        const std::size_t length = sequence(p);
        if (length == 0) return nullptr;
        room(size, length);
        std::memcpy(scratch_ + size, p, length);
        size += length;
        p += length;
      } else {
        return nullptr;  // a control character
      }
      p = copy_run(p, size);
      if (p == end_) return nullptr;
    }
    return emit<key>(std::string_view(scratch_, size)) ? p + 1 : nullptr;
  }

  // One escape after its backslash, written at `out` (room for four bytes); `size` counts what is written.
  const char* escape(const char* p, char* out, std::size_t& size) {
    if (p == end_) return nullptr;
    char simple = 0;
    switch (*p) {
      case '"': simple = '"'; break;
      case '\\': simple = '\\'; break;
      case '/': simple = '/'; break;
      case 'b': simple = '\b'; break;
      case 'f': simple = '\f'; break;
      case 'n': simple = '\n'; break;
      case 'r': simple = '\r'; break;
      case 't': simple = '\t'; break;
      case 'u': break;
      default: return nullptr;
    }
    if (simple != 0) {
      *out = simple;
      ++size;
      return p + 1;
    }
    std::uint32_t code = 0;
    p = unit(p + 1, code);
    if (p == nullptr || (code >= 0xdc00 && code <= 0xdfff)) return nullptr;
    if (code >= 0xd800 && code <= 0xdbff) {
      std::uint32_t low = 0;
      if (end_ - p < 2 || p[0] != '\\' || p[1] != 'u') return nullptr;
      p = unit(p + 2, low);
      if (p == nullptr || low < 0xdc00 || low > 0xdfff) return nullptr;
      code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
    }
    if (code < 0x80) {
      out[0] = static_cast<char>(code);
      size += 1;
    } else if (code < 0x800) {
      out[0] = static_cast<char>(0xc0 | code >> 6);
      out[1] = static_cast<char>(0x80 | (code & 0x3f));
      size += 2;
    } else if (code < 0x10000) {
      out[0] = static_cast<char>(0xe0 | code >> 12);
      out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out[2] = static_cast<char>(0x80 | (code & 0x3f));
      size += 3;
    } else {
      out[0] = static_cast<char>(0xf0 | code >> 18);
      out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
      out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out[3] = static_cast<char>(0x80 | (code & 0x3f));
      size += 4;
    }
    return p;
  }

  // Four hexadecimal digits from p.
  const char* unit(const char* p, std::uint32_t& code) const {
    if (end_ - p < 4) return nullptr;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(p[i]);
      if (digit < 0) return nullptr;
      code = code << 4 | static_cast<std::uint32_t>(digit);
    }
    return p + 4;
  }

  template <bool key>
  bool emit(std::string_view text) {
    const boost::json::string_view view(text.data(), text.size());
    if constexpr (key) {
      return handler_.on_key(view, text.size(), ec_);
    } else {
      return handler_.on_string(view, text.size(), ec_);
    }
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // The run of digits from p appended to `digits` (which wraps past nineteen digits); returns its end.
  // A text that does not end in a digit ends every run that starts inside it before its end, so such a
  // run needs no other bound.
  [[gnu::always_inline]] const char* run_of_digits(const char* p, std::uint64_t& digits) const {
    if (ends_in_other_than_digit_ && p != end_) [[likely]] {
      for (; digit(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    } else {
      for (; p != end_ && digit(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    return p;
  }

  // A number from p. Its digits are gathered as they are checked; an integer that fits and a double whose
  // digits and power of ten a double holds exactly are complete then, and only a longer double's text is
  // converted as a whole.
  [[gnu::always_inline]] const char* number(const char* p) {
    const char* const start = p;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (p == end_ || !digit(*p)) return nullptr;
    const char* const first = p;
    // Nineteen digits always fit in 64 bits; past them `digits` is not used.
    std::uint64_t digits = 0;
    if (*p == '0') {
      ++p;
    } else {
      p = run_of_digits(p, digits);
    }
    auto count = p - first;
    int exponent = 0;  // the power of ten `digits` is scaled by
    bool integer = true;
    if (p != end_ && *p == '.') {
      integer = false;
      const char* const fraction = ++p;
      p = run_of_digits(p, digits);
      if (p == fraction) return nullptr;
      count += p - fraction;
      exponent = -static_cast<int>(std::min<std::ptrdiff_t>(p - fraction, 1000));
    }
    if (p != end_ && (*p == 'e' || *p == 'E')) {
      integer = false;
      ++p;
      bool below = false;
      if (p != end_ && (*p == '+' || *p == '-')) below = *p++ == '-';
      if (p == end_ || !digit(*p)) return nullptr;
      int written = 0;
      int places = 0;
      for (; p != end_ && digit(*p); ++p) {
        // A long exponent is left to the strict parser, which has its own rule for one out of range.
        if (++places > 4) return nullptr;
        written = written * 10 + (*p - '0');
      }
      exponent += below ? -written : written;
    }
    const boost::json::string_view text(start, static_cast<std::size_t>(p - start));
    if (integer) {
      if (count > 19 && !negative) {
        // Twenty digits or more: the unsigned kind while they fit, else a double.
        auto [end, error] = std::from_chars(first, p, digits);
        if (error == std::errc{}) return handler_.on_uint64(digits, text, ec_) ? p : nullptr;
      } else if (!negative) {
        return handler_.on_uint64(digits, text, ec_) ? p : nullptr;
      } else if (count <= 19 && digits <= std::uint64_t{1} << 63) {
        return handler_.on_int64(static_cast<std::int64_t>(std::uint64_t{0} - digits), text, ec_) ? p : nullptr;
      }
    }
    double value = 0;
    if (count <= 19 && digits <= std::uint64_t{1} << 53 && exponent >= -22 && exponent <= 22) {
      // Both the digits and the power are exact, so one correctly rounded operation gives the nearest.
      value = static_cast<double>(digits);
      value = exponent < 0 ? value / exact_powers[-exponent] : value * exact_powers[exponent];
      if (negative) value = -value;
    } else {
      auto [end, error] = std::from_chars(start, p, value);
      if (error != std::errc{} || end != p || !std::isfinite(value)) return nullptr;
    }
    return handler_.on_exact_double(value) ? p : nullptr;
  }

  const char* p_;
  const char* const end_;
  Handler& handler_;
  const bool ends_in_other_than_digit_;
  boost::json::error_code ec_;
  // The decoded text of a string with escapes: a buffer of the reader's own, or a larger block for a long
  // string. Both are zeroed when the reader ends, as far as they were written, like the parsed text's.
  char own_scratch_[256];
  char* scratch_ = own_scratch_;
  std::size_t scratch_capacity_ = sizeof own_scratch_;
  std::size_t scratch_used_ = 0;
};

}  // namespace norvane_domain::json::direct_read
