#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "json_digits.hpp"
#include "json_utf8.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace norvane_domain::json {

namespace {

// The compact and canonical writers put the text into a buffer of their own and hand it to the target in
// large pieces. The write position is passed from function to function and returned, so that it stays in a
// register (a position kept in an object is read back from memory after every byte stored through a char
// pointer). Whatever writes asks first for room for all it may write next, the worst case of a string or
// of any scalar, and a buffer without that room goes to the target first.
template <class Target>
class Out {
 public:
  // Room for any scalar but a string, with a separator and a closing bracket: a double takes at most 24
  // bytes, an integer 20.
  static constexpr std::size_t scalar_room = 40;
  // Strings are escaped in pieces of at most this many bytes, whose worst case (every byte a six-byte
  // escape) always fits in the buffer.
  static constexpr std::size_t string_piece = 1024;

  explicit Out(Target& target) : target_(target) {}
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  char* begin() { return buffer_; }
  void finish(char* p) { flush(p); }

  // `p`, or the start of the emptied buffer, with at least `size` bytes free after it (at most the buffer).
  [[gnu::always_inline]] char* room(char* p, std::size_t size) {
    if (static_cast<std::size_t>(buffer_ + sizeof buffer_ - p) < size) [[unlikely]]
      return flush(p);
    return p;
  }

 private:
  [[gnu::noinline]] char* flush(char* p) {
    if (p != buffer_) target_.append(buffer_, static_cast<std::size_t>(p - buffer_));
    return buffer_;
  }

  Target& target_;
  char buffer_[8192];
};

// The positions, among sixteen bytes, of those that a string writes as an escape: below U+0020, the double
// quote and the backslash (a byte of 0x80 or above, UTF-8, never counts).
[[gnu::always_inline]] inline unsigned escapes_in(__m128i bytes) {
  const __m128i highest_control = _mm_set1_epi8(0x1f);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, highest_control), highest_control);
  const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}

[[gnu::always_inline]] inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

[[gnu::always_inline]] inline std::uint32_t load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Sixteen bytes from `at`, of which only the first few may belong to the text read: the caller makes sure
// that all sixteen lie in one page, so that the load cannot fault. The load is an instruction of its own,
// which the address sanitizer does not see: the bytes past the text are read but never used.
[[gnu::always_inline]] inline __m128i load16_in_page(const char* at) {
  __m128i bytes;
  asm("movdqu %1, %0" : "=x"(bytes) : "m"(*reinterpret_cast<const char(*)[16]>(at)));
  return bytes;
}

// The same for eight bytes, as a word.
[[gnu::always_inline]] inline std::uint64_t load8_in_page(const char* at) {
  std::uint64_t word;
  asm("movq %1, %0" : "=r"(word) : "m"(*reinterpret_cast<const char(*)[8]>(at)));
  return word;
}

[[gnu::always_inline]] inline bool eight_in_page(const char* at) {
  return (reinterpret_cast<std::uintptr_t>(at) & 4095) <= 4096 - 8;
}

// Whether the sixteen bytes from `at` lie in one page.
[[gnu::always_inline]] inline bool sixteen_in_page(const char* at) {
  return (reinterpret_cast<std::uintptr_t>(at) & 4095) <= 4096 - 16;
}

// Byte by byte, for what the runs below leave.
[[gnu::noinline]] char* escape_bytes(const char* q, const char* end, char* p) {
  for (; q != end; ++q) {
    const auto byte = static_cast<unsigned char>(*q);
    if (!detail::needs_escape[byte]) [[likely]] {
      *p++ = *q;
      continue;
    }
    p += detail::write_escape(byte, p);
  }
  return p;
}

// The text of [q, end) with its escapes, at `p`, which has room for six bytes for each byte and sixteen
// more. A text shorter than sixteen bytes (most names) is read as two words that overlap, or its first,
// middle and last bytes, and copied whole when clean, without a loop. In a longer one, runs without a byte
// to escape are copied whole: sixteen bytes are checked at a time, stored before the check, so that a clean
// run costs a load, a store and a test, and an escape ends the run in place; the last one to fifteen bytes
// are read as the sixteen that end the text.
[[gnu::always_inline]] inline char* escape(const char* q, const char* const end, char* p) {
  const auto size = static_cast<std::size_t>(end - q);
  if (size < 16) [[likely]] {
    if (sixteen_in_page(q)) [[likely]] {
      const __m128i bytes = load16_in_page(q);
      if ((escapes_in(bytes) & ((1u << size) - 1)) == 0) [[likely]] {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
        return p + size;
      }
      return escape_bytes(q, end, p);
    }
    if (size >= 8) {
      const std::uint64_t head = load8(q);
      const std::uint64_t tail = load8(end - 8);
      const __m128i bytes = _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head));
      if (escapes_in(bytes) == 0) [[likely]] {
        std::memcpy(p, &head, 8);
        std::memcpy(p + size - 8, &tail, 8);
        return p + size;
      }
    } else if (size >= 4) {
      const std::uint32_t head = load4(q);
      const std::uint32_t tail = load4(end - 4);
      // The upper eight bytes of the register are zeros, which would count as control characters.
      const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(std::uint64_t{tail} << 32 | head));
      if ((escapes_in(bytes) & 0xff) == 0) [[likely]] {
        std::memcpy(p, &head, 4);
        std::memcpy(p + size - 4, &tail, 4);
        return p + size;
      }
    } else if (size != 0) {
      // One to three bytes: the first, the middle and the last cover them all.
      const auto a = static_cast<unsigned char>(q[0]);
      const auto b = static_cast<unsigned char>(q[size / 2]);
      const auto c = static_cast<unsigned char>(q[size - 1]);
      if (!(detail::needs_escape[a] | detail::needs_escape[b] | detail::needs_escape[c])) [[likely]] {
        p[0] = static_cast<char>(a);
        p[size / 2] = static_cast<char>(b);
        p[size - 1] = static_cast<char>(c);
        return p + size;
      }
    } else {
      return p;
    }
    return escape_bytes(q, end, p);
  }
  while (end - q >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
    const unsigned escapes = escapes_in(bytes);
    if (escapes == 0) [[likely]] {
      q += 16;
      p += 16;
      continue;
    }
    // The clean bytes before the first escape are in place already.
    const int clean = std::countr_zero(escapes);
    q += clean;
    p += clean;
    p += detail::write_escape(static_cast<unsigned char>(*q++), p);
  }
  const auto rest = static_cast<std::size_t>(end - q);
  if (rest == 0) return p;
  // When the sixteen bytes that end the text are all clean, those of them before `q` were clean too and so
  // were copied as they are: storing them again changes nothing.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
  if (escapes_in(bytes) == 0) [[likely]] {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + rest - 16), bytes);
    return p + rest;
  }
  return escape_bytes(q, end, p);
}

// A string in double quotes, with a comma before it when `comma` is set and a colon after it when it is a
// member's name. It asks for its own room: its worst case, and `after` bytes more for what follows it (a
// name asks for room for a scalar value).
template <bool name, class Target>
[[gnu::always_inline]] inline char* put_string(Out<Target>& out, std::string_view text, char* p, bool comma,
                                               std::size_t after) {
  constexpr std::size_t closing = name ? 2 : 1;
  if (text.size() <= Out<Target>::string_piece) [[likely]] {
    p = out.room(p, 2 + text.size() * 6 + 16 + closing + after);
    *p = ',';
    p += comma ? 1 : 0;
    *p = '"';
    p = escape(text.data(), text.data() + text.size(), p + 1);
  } else {
    p = out.room(p, 2);
    *p = ',';
    p += comma ? 1 : 0;
    *p++ = '"';
    for (std::size_t at = 0; at < text.size(); at += Out<Target>::string_piece) {
      const std::size_t size = std::min(Out<Target>::string_piece, text.size() - at);
      p = out.room(p, size * 6 + 16);
      p = escape(text.data() + at, text.data() + at + size, p);
    }
    p = out.room(p, closing + after);
  }
  if constexpr (name) {
    std::memcpy(p, "\":", 2);
  } else {
    *p = '"';
  }
  return p + closing;
}

template <bool canonical, class Target>
char* write_container(Out<Target>& out, const Value& value, char* p);

// A value at `p`, which has room for any scalar (Out::scalar_room). Scalars are written where they are
// met; only arrays and objects take a call.
template <bool canonical, class Target>
[[gnu::always_inline]] inline char* write_value(Out<Target>& out, const Value& value, char* p) {
  switch (value.kind()) {
    case boost::json::kind::null:
      std::memcpy(p, "null", 4);
      return p + 4;
    case boost::json::kind::bool_:
      if (value.get_bool()) {
        std::memcpy(p, "true", 4);
        return p + 4;
      }
      std::memcpy(p, "false", 5);
      return p + 5;
    case boost::json::kind::uint64:
      return digits::write(value.get_uint64(), p);
    case boost::json::kind::int64: {
      const std::int64_t number = value.get_int64();
      *p = '-';
      p += number < 0 ? 1 : 0;
      return digits::write(number < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(number)
                                      : static_cast<std::uint64_t>(number),
                           p);
    }
    case boost::json::kind::double_:
      return p + format_double(value.get_double(), p);
    case boost::json::kind::string:
      return put_string<false>(out, value.get_string(), p, false, 0);
    case boost::json::kind::array:
    case boost::json::kind::object:
      break;
  }
  return write_container<canonical>(out, value, p);
}

// A member after a comma unless it is the first: its name asks for room for a scalar value too.
template <bool canonical, class Target>
[[gnu::always_inline]] inline char* write_member(Out<Target>& out, const boost::json::key_value_pair& member,
                                                 char* p, bool first) {
  p = put_string<true>(out, member.key(), p, !first, Out<Target>::scalar_room);
  return write_value<canonical>(out, member.value(), p);
}

// An object's members in canonical order, as numbers that each hold a member's index. Up to 256 members, a
// member's number holds the first seven bytes of its name, big-endian with zeros past the end, above its
// index in the lowest byte, so that the numbers compare as the names do unless those bytes are the same:
// ordering the members is sorting numbers, and only names that share their first seven bytes are compared
// whole. A larger object is ordered by its names.
//
// Objects of the same layout, the same names in the same places, recur all the time (every record of one
// type has one), so each thread remembers the numbers of a few layouts of up to 32 members beside their
// sorted numbers, each found by the object's count and its first and last numbers. An object whose numbers
// are all those remembered takes the sorted numbers as they are once the names among them that share their
// first seven bytes check out whole: numbers that differ above the index byte compare as the names do
// whatever the rest of the names, so only those ties can differ from the object the order was found for.
// Any other object is sorted (one already in canonical order, written by a canonical writer or read from
// canonical text, is recognised by one pass over its numbers) and remembered in its place.
class MemberOrder {
 public:
  static constexpr std::size_t small = 32;

  MemberOrder(const boost::json::key_value_pair* members, std::size_t count) {
    if (count > small) {
      order_large(members, count);
      return;
    }
    // The numbers, and whether any differs from the one remembered in its place (count is at least two).
    const std::uint64_t first = number(members[0].key(), 0);
    const std::uint64_t last = number(members[count - 1].key(), count - 1);
    Remembered& remembered = remembered_orders[slot(count, first, last)];
    small_[0] = first;
    small_[count - 1] = last;
    std::uint64_t differs =
        (remembered.count ^ count) | (remembered.numbers[0] ^ first) | (remembered.numbers[count - 1] ^ last);
    for (std::size_t i = 1; i + 1 < count; ++i) {
      const std::uint64_t next = small_[i] = number(members[i].key(), i);
      differs |= next ^ remembered.numbers[i];
    }
    if (differs == 0 && ties_in_order(members, remembered.sorted, remembered.ties)) [[likely]] {
      // The whole array, whatever the count: a copy of fixed size is a few moves, and the remembered order
      // may be replaced while the members are written (by an object inside one of them).
      std::memcpy(arranged_, remembered.sorted, sizeof arranged_);
      numbers_ = arranged_;
      return;
    }
    remembered.count = count;
    std::copy_n(small_, count, remembered.numbers);
    if (!in_order(members, count, [&](std::size_t i) { return small_[i]; })) sort(members, small_, count);
    std::copy_n(small_, count, remembered.sorted);
    std::uint32_t ties = 0;
    for (std::size_t i = 1; i < count; ++i) {
      if ((small_[i - 1] ^ small_[i]) >> 8 == 0) ties |= std::uint32_t{1} << i;
    }
    remembered.ties = ties;
  }
  MemberOrder(const MemberOrder&) = delete;
  MemberOrder& operator=(const MemberOrder&) = delete;

  // The numbers in canonical order, and the mask that takes a member's index out of one. The writer keeps
  // both in locals: a byte stored through a char pointer may alias any member, so reading them through the
  // object would load them again for every member written.
  const std::uint64_t* numbers() const { return numbers_; }
  std::uint64_t index_mask() const { return index_mask_; }

 private:
  // The name's first eight bytes are read as one word where they lie in one page (the bytes past its end
  // are cleared after), and otherwise as the name's own bytes, zeros past its end.
  static std::uint64_t number(std::string_view name, std::size_t index) {
    const char* const bytes = name.data();
    const std::size_t size = name.size();
    std::uint64_t word = 0;
    if (eight_in_page(bytes)) [[likely]] {
      word = load8_in_page(bytes);
    } else if (size >= 8) {
      word = load8(bytes);
    } else if (size >= 4) {
      // Two words of four that overlap, the bytes they share the same in both.
      word = load4(bytes) | std::uint64_t{load4(bytes + size - 4)} << (8 * (size - 4));
    } else if (size != 0) {
      word = std::uint64_t{static_cast<unsigned char>(bytes[0])} |
             std::uint64_t{static_cast<unsigned char>(bytes[size / 2])} << (8 * (size / 2)) |
             std::uint64_t{static_cast<unsigned char>(bytes[size - 1])} << (8 * (size - 1));
    }
    if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
    // The first seven bytes, with those past the end cleared, above the index.
    const std::size_t kept = std::min<std::size_t>(size, 7);
    return (word & ~(~std::uint64_t{0} >> (8 * kept))) | index;
  }

  // Zeros at first: no object has the count zero.
  struct Remembered {
    std::size_t count;
    // Bit i is set where the names in places i - 1 and i of the order share their first seven bytes.
    std::uint32_t ties;
    std::uint64_t numbers[small];
    std::uint64_t sorted[small];
  };
  static constexpr int remembered_bits = 4;
  static thread_local inline Remembered remembered_orders[std::size_t{1} << remembered_bits];

  static std::size_t slot(std::size_t count, std::uint64_t first, std::uint64_t last) {
    const std::uint64_t hash = (first ^ std::rotl(last, 29) ^ count) * 0x9e3779b97f4a7c15u;
    return static_cast<std::size_t>(hash >> (64 - remembered_bits));
  }

  // Whether the names in the places `ties` marks are each above the one before, or the same with a higher
  // index.
  static bool ties_in_order(const boost::json::key_value_pair* members, const std::uint64_t* sorted,
                            std::uint32_t ties) {
    for (; ties != 0; ties &= ties - 1) {
      const int i = std::countr_zero(ties);
      const std::uint64_t before = sorted[i - 1];
      const std::uint64_t after = sorted[i];
      const int compared = members[before & 0xff].key().compare(members[after & 0xff].key());
      if (compared > 0 || (compared == 0 && before > after)) return false;
    }
    return true;
  }

  // More than 32 members: their numbers in order, sorted unless they are in canonical order already; more
  // than 256, their indices sorted by their names.
  void order_large(const boost::json::key_value_pair* members, std::size_t count) {
    large_.resize(count);
    numbers_ = large_.data();
    if (count > 0x100) [[unlikely]] {
      index_mask_ = ~std::uint64_t{0};
      for (std::size_t i = 0; i < count; ++i) numbers_[i] = i;
      std::stable_sort(numbers_, numbers_ + count,
                       [&](std::uint64_t a, std::uint64_t b) { return members[a].key() < members[b].key(); });
      return;
    }
    for (std::size_t i = 0; i < count; ++i) numbers_[i] = number(members[i].key(), i);
    if (!in_order(members, count, [&](std::size_t i) { return numbers_[i]; })) sort(members, numbers_, count);
  }

  // Whether the members the numbers stand for are in canonical order: each number above the one before it,
  // or, where the two share their first seven bytes, each name above the one before it, or the same name
  // with a higher index (the object's order is kept among members of the same name).
  template <class Number>
  [[gnu::always_inline]] static bool in_order(const boost::json::key_value_pair* members, std::size_t count,
                                              Number number_at) {
    bool ordered = true;
    std::uint64_t before = number_at(0);
    for (std::size_t i = 1; i < count; ++i) {
      const std::uint64_t after = number_at(i);
      if ((before ^ after) >> 8 == 0) [[unlikely]] {
        const int compared = members[before & 0xff].key().compare(members[after & 0xff].key());
        if (compared > 0 || (compared == 0 && before > after)) return false;
      } else {
        ordered &= before < after;
      }
      before = after;
    }
    return ordered;
  }

  // The numbers sorted, then names that share their first seven bytes ordered by the whole name, in the
  // object's order when the same, by an insertion sort over the few numbers that tie.
  static void sort(const boost::json::key_value_pair* members, std::uint64_t* numbers, std::size_t count) {
    sort(numbers, numbers + count);
    for (std::size_t i = 1; i < count; ++i) {
      if ((numbers[i - 1] ^ numbers[i]) >> 8 != 0) [[likely]]
        continue;
      const std::size_t first = i - 1;
      std::size_t end = i + 1;
      while (end < count && (numbers[first] ^ numbers[end]) >> 8 == 0) ++end;
      for (std::size_t j = i; j < end; ++j) {
        const std::uint64_t moved = numbers[j];
        const std::string_view name = members[moved & 0xff].key();
        std::size_t k = j;
        for (; k != first && name < members[numbers[k - 1] & 0xff].key(); --k) numbers[k] = numbers[k - 1];
        numbers[k] = moved;
      }
      i = end - 1;
    }
  }

  // The few members of most objects take an insertion sort, faster for them than a general sort.
  static void sort(std::uint64_t* first, std::uint64_t* last) {
    if (last - first > 24) {
      std::sort(first, last);
      return;
    }
    for (std::uint64_t* i = first + 1; i < last; ++i) {
      const std::uint64_t number = *i;
      std::uint64_t* j = i;
      for (; j != first && j[-1] > number; --j) *j = j[-1];
      *j = number;
    }
  }

  std::uint64_t small_[small];
  std::uint64_t arranged_[small];
  std::vector<std::uint64_t> large_;
  std::uint64_t* numbers_ = small_;
  std::uint64_t index_mask_ = 0xff;
};

template <bool canonical, class Target>
[[gnu::noinline]] char* write_container(Out<Target>& out, const Value& value, char* p) {
  constexpr std::size_t room = Out<Target>::scalar_room;
  if (value.is_array()) {
    *p++ = '[';
    bool first = true;
    for (const auto& element : value.get_array()) {
      p = out.room(p, room + 1);
      *p = ',';
      p += first ? 0 : 1;
      first = false;
      p = write_value<canonical>(out, element, p);
    }
    p = out.room(p, 1);
    *p++ = ']';
    return p;
  }
  const auto& object = value.get_object();
  const boost::json::key_value_pair* const members = object.begin();
  const std::size_t count = object.size();
  *p++ = '{';
  if (canonical && count > 1) {
    const MemberOrder order(members, count);
    const std::uint64_t* const numbers = order.numbers();
    const std::uint64_t mask = order.index_mask();
    for (const std::uint64_t* at = numbers; at != numbers + count; ++at) {
      p = write_member<canonical>(out, members[*at & mask], p, at == numbers);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) p = write_member<canonical>(out, members[i], p, i == 0);
  }
  p = out.room(p, 1);
  *p++ = '}';
  return p;
}

// A parsed subtree in compact text, written as write_value writes the collapsed tree Document::to_value
// would build of it: a repeated member once, at its first place, with its last value.
template <class Target>
char* write_parsed_container(Out<Target>& out, const Document& document, std::uint32_t index, char* p);

template <class Target>
[[gnu::always_inline]] inline char* write_parsed(Out<Target>& out, const Document& document,
                                                 std::uint32_t index, char* p) {
  const Document::Node& node = document.node(index);
  switch (node.kind) {
    case Kind::null:
      std::memcpy(p, "null", 4);
      return p + 4;
    case Kind::boolean:
      if (node.boolean) {
        std::memcpy(p, "true", 4);
        return p + 4;
      }
      std::memcpy(p, "false", 5);
      return p + 5;
    case Kind::unsigned_integer:
      return digits::write(node.unsigned_integer, p);
    case Kind::negative_integer: {
      // As a tree holds it, an int64 that write_value writes with its sign only below zero.
      const std::int64_t number = node.negative_integer;
      *p = '-';
      p += number < 0 ? 1 : 0;
      return digits::write(number < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(number)
                                      : static_cast<std::uint64_t>(number),
                           p);
    }
    case Kind::floating:
      return p + format_double(node.floating, p);
    case Kind::string:
      return put_string<false>(out, document.string(node), p, false, 0);
    case Kind::array:
    case Kind::object:
      break;
  }
  return write_parsed_container(out, document, index, p);
}

template <class Target>
[[gnu::noinline]] char* write_parsed_container(Out<Target>& out, const Document& document,
                                               std::uint32_t index, char* p) {
  constexpr std::size_t room = Out<Target>::scalar_room;
  const Document::Node& container = document.node(index);
  if (container.kind == Kind::array) {
    *p++ = '[';
    for (std::uint32_t child = index + 1; child < container.end; child = document.node(child).end) {
      p = out.room(p, room + 1);
      *p = ',';
      p += child == index + 1 ? 0 : 1;
      p = write_parsed(out, document, child, p);
    }
    p = out.room(p, 1);
    *p++ = ']';
    return p;
  }
  *p++ = '{';
  const auto member = [&](std::uint32_t child, bool first) {
    p = put_string<true>(out, document.key(document.node(child)), p, !first, room);
    p = write_parsed(out, document, child, p);
  };
  if (container.repeats) [[unlikely]] {
    const std::vector<std::uint32_t> members = document.collapsed_members(index);
    for (std::size_t i = 0; i < members.size(); ++i) member(members[i], i == 0);
  } else {
    for (std::uint32_t child = index + 1; child < container.end; child = document.node(child).end) {
      member(child, child == index + 1);
    }
  }
  p = out.room(p, 1);
  *p++ = '}';
  return p;
}

template <bool canonical, class Target>
void write_text(Target& target, const Value& value) {
  Out<Target> out(target);
  out.finish(write_value<canonical>(out, value, out.begin()));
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
  write_text<false>(out, value);
}

std::string to_compact(const Value& value) {
  std::string out;
  out.reserve(128);
  write_compact(out, value);
  return out;
}

void write_compact(std::string& out, const Document& document, std::uint32_t index) {
  Out<std::string> writer(out);
  writer.finish(write_parsed(writer, document, index, writer.begin()));
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Past the string whose opening quote is before `p`, whatever its escapes; nullptr at an unclosed one.
const char* past_string(const char* p, const char* end) {
  while (p != end) {
    if (*p == '"') return p + 1;
    if (*p == '\\' && ++p == end) return nullptr;
    ++p;
  }
  return nullptr;
}

// An escape the compact writer gives a control character that has no short form: \u00 and two lower-case
// hexadecimal digits below 20.
bool written_unit(const char* p) {
  const auto lower_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (p[0] != '0' || p[1] != '0' || (p[2] != '0' && p[2] != '1') || !lower_hex(p[3])) return false;
  const int code = (p[2] - '0') * 16 + (p[3] <= '9' ? p[3] - '0' : p[3] - 'a' + 10);
  return code != '\b' && code != '\t' && code != '\n' && code != '\f' && code != '\r';
}

// The length of the escape at `p` (its backslash) when it is one the compact writer writes, else 0.
std::size_t written_escape(const char* p, const char* end) {
  if (end - p < 2) return 0;
  switch (p[1]) {
    case '"':
    case '\\':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return 2;
    case 'u':
      return end - p >= 6 && written_unit(p + 2) ? 6 : 0;
    default:
      return 0;
  }
}

// Past the string whose opening quote is before `p` when its every escape is one the compact writer writes;
// nullptr otherwise. Its other bytes are as the writer writes them: the parser took no control character
// unescaped, and the writer leaves every other byte as it is.
const char* past_written_string(const char* p, const char* end) {
  for (; p != end; ++p) {
    if (*p == '"') return p + 1;
    if (*p == '\\') {
      const std::size_t length = written_escape(p, end);
      if (length == 0) return nullptr;
      p += length - 1;
    }
  }
  return nullptr;
}

// Among sixteen bytes, those the walk of a compact container stops at: quotes, backslashes, brackets and
// braces, and bytes up to the space (white space, outside a string).
[[gnu::always_inline]] inline unsigned structural_in(__m128i bytes) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(bytes, space), space);
  const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  // '[' and ']' are '{' and '}' without the bit 0x20.
  const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i brackets =
      _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, quote), _mm_or_si128(backslash, brackets))));
}

// The end of the container whose opening bracket is at `start` when all of it is as the compact writer
// writes it (no white space between tokens, every escape in the writer's form), else nullptr. The text is
// one the parser took, so only the bytes `structural_in` finds need a look: sixteen at a time are passed
// over between them.
const char* past_written_container(const char* start, const char* end) {
  std::size_t depth = 1;
  bool in_string = false;
  const char* skip = start + 1;  // bytes before it are inside an escape already checked
  for (const char* p = start + 1; p != end; p += std::min<std::ptrdiff_t>(16, end - p)) {
    unsigned stops;
    if (end - p >= 16) {
      stops = structural_in(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    } else {
      alignas(16) char last[16] = {};
      std::memcpy(last, p, static_cast<std::size_t>(end - p));
      stops = structural_in(_mm_load_si128(reinterpret_cast<const __m128i*>(last))) &
              ((1u << (end - p)) - 1);
    }
    for (; stops != 0; stops &= stops - 1) {
      const char* const at = p + std::countr_zero(stops);
      if (at < skip) continue;
      const char c = *at;
      if (in_string) {
        if (c == '"') {
          in_string = false;
        } else if (c == '\\') {
          const std::size_t length = written_escape(at, end);
          if (length == 0) return nullptr;
          skip = at + length;
        }
        continue;
      }
      switch (c) {
        case '"':
          in_string = true;
          break;
        case '{':
        case '[':
          ++depth;
          break;
        case '}':
        case ']':
          if (--depth == 0) return at + 1;
          break;
        default:
          return nullptr;  // white space between tokens
      }
    }
  }
  return nullptr;
}

bool ends_scalar(char c) {
  return c == ',' || c == ':' || c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || is_space(c);
}

// Whether the first byte of a value's text fits the kind of node it was read as.
bool starts_as(char c, Kind kind) {
  switch (kind) {
    case Kind::object:
      return c == '{';
    case Kind::array:
      return c == '[';
    case Kind::string:
      return c == '"';
    case Kind::boolean:
      return c == 't' || c == 'f';
    case Kind::null:
      return c == 'n';
    case Kind::unsigned_integer:
    case Kind::negative_integer:
      return c == '-' || (c >= '0' && c <= '9');
    case Kind::floating:
      return false;
  }
  return false;
}

// A walk over a text that takes it only when all of it is as the compact writer writes it (see
// compact_member): it builds nothing, and stops at the first byte it does not take.
class CompactWalk {
 public:
  CompactWalk(std::string_view text, std::size_t max_depth)
      : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {}

  // The top-level object and its member `name`, which must end the text.
  std::optional<CompactMember> member_of_object(std::string_view name) {
    if (p_ == end_ || *p_ != '{') return std::nullopt;
    std::optional<CompactMember> found;
    const bool taken = object(1, [&](std::string_view key, const char* value, std::uint32_t nodes_before) {
      if (key != name) return;
      found = CompactMember{std::string_view(value, static_cast<std::size_t>(p_ - value)), nodes_ - nodes_before};
    });
    if (!taken || p_ != end_ || !found) return std::nullopt;
    return found;
  }

 private:
  // The value at p_, nested `depth` levels deep when it is a container.
  bool value(std::size_t depth) {
    if (p_ == end_) return false;
    ++nodes_;
    switch (*p_) {
      case '{':
        return object(depth, [](std::string_view, const char*, std::uint32_t) {});
      case '[':
        return array(depth);
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return integer();
    }
  }

  template <class OnMember>
  bool object(std::size_t depth, OnMember&& on_member) {
    if (depth > max_depth_) return false;
    ++p_;
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    const std::size_t first = keys_.size();
    for (;;) {
      if (p_ == end_ || *p_ != '"') return false;
      const char* const key = p_ + 1;
      if (!string()) return false;
      keys_.emplace_back(key, static_cast<std::size_t>(p_ - 1 - key));
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      const char* const start = p_;
      const std::uint32_t before = nodes_;
      if (!value(depth + 1)) return false;
      on_member(keys_.back(), start, before);
      if (p_ == end_) return false;
      if (*p_ == '}') break;
      if (*p_ != ',') return false;
      ++p_;
    }
    ++p_;
    const bool repeats = repeated(first);
    keys_.resize(first);
    return !repeats;
  }

  bool array(std::size_t depth) {
    if (depth > max_depth_) return false;
    ++p_;
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      if (!value(depth + 1) || p_ == end_) return false;
      if (*p_ == ']') break;
      if (*p_ != ',') return false;
      ++p_;
    }
    ++p_;
    return true;
  }

  // Whether two of the names from `first` on are the same. The names are compared as written: each escape
  // in them is in the writer's one form, so equal names are equal texts.
  bool repeated(std::size_t first) {
    const std::size_t count = keys_.size() - first;
    const std::string_view* keys = keys_.data() + first;
    if (count <= 24) {
      for (std::size_t i = 1; i < count; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (keys[i] == keys[j]) return true;
        }
      }
      return false;
    }
    sorted_.assign(keys, keys + count);
    std::sort(sorted_.begin(), sorted_.end());
    return std::adjacent_find(sorted_.begin(), sorted_.end()) != sorted_.end();
  }

  // A string from its opening quote: well-formed UTF-8, no control character unescaped, each escape in the
  // writer's form.
  bool string() {
    const char* p = p_ + 1;
    for (;;) {
      while (end_ - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A signed comparison below the space also catches every byte of 0x80 and above.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
            _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (mask != 0) {
          p += std::countr_zero(mask);
          break;
        }
        p += 16;
      }
      if (p == end_) return false;
      const auto byte = static_cast<unsigned char>(*p);
      if (byte == '"') {
        p_ = p + 1;
        return true;
      }
      if (byte == '\\') {
        const std::size_t length = written_escape(p, end_);
        if (length == 0) return false;
        p += length;
      } else if (byte >= 0x80) {
        const std::size_t length = sequence(p);
        if (length == 0) return false;
        p += length;
      } else if (byte < 0x20) {
        return false;
      } else {
        ++p;
      }
    }
  }

  // The length of the well-formed UTF-8 sequence at p (its first byte 0x80 or above), or 0.
  std::size_t sequence(const char* p) const { return utf8::sequence(p, end_); }

  // An integer the writer writes: no fraction, no exponent, no leading zero, not "-0", and few enough
  // digits that it is read as an integer of either sign.
  bool integer() {
    const char* p = p_;
    if (*p == '-') ++p;
    const char* const digits = p;
    while (p != end_ && *p >= '0' && *p <= '9') ++p;
    const auto count = static_cast<std::size_t>(p - digits);
    if (count == 0 || count > 18 || (*digits == '0' && (count > 1 || digits != p_))) return false;
    if (p != end_ && (*p == '.' || *p == 'e' || *p == 'E')) return false;
    p_ = p;
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  const char* p_;
  const char* const end_;
  const std::size_t max_depth_;
  std::uint32_t nodes_ = 0;
  std::vector<std::string_view> keys_;  // the names of the objects being walked, innermost last
  std::vector<std::string_view> sorted_;
};

}  // namespace

std::optional<std::string_view> compact_source(std::string_view text, const Document& document,
                                               std::uint32_t index) {
  if (index >= document.size()) return std::nullopt;
  if (document.holds_floating_or_repeats()) {
    const std::uint32_t last = document.node(index).end;
    for (std::uint32_t at = index; at < last; ++at) {
      const Document::Node& node = document.node(at);
      if (node.kind == Kind::floating || node.repeats) return std::nullopt;
    }
  }
  // The nodes are in the order their values start in the text: a container's at its opening bracket, a
  // scalar's at its first byte; a member's name is none.
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint32_t passed = 0;
  for (;;) {
    while (p != end && is_space(*p)) ++p;
    if (p == end) return std::nullopt;
    const char c = *p;
    if (c == ',' || c == ':' || c == '}' || c == ']') {
      ++p;
      continue;
    }
    const char* after = p + 1;
    if (c == '"') {
      after = past_string(p + 1, end);
      if (after == nullptr) return std::nullopt;
      const char* next = after;
      while (next != end && is_space(*next)) ++next;
      if (next != end && *next == ':') {
        p = next + 1;
        continue;
      }
    } else if (c != '{' && c != '[') {
      while (after != end && !ends_scalar(*after)) ++after;
    }
    if (passed == index) break;
    ++passed;
    // A container's members are nodes of their own: go on inside it.
    p = c == '{' || c == '[' ? p + 1 : after;
  }
  if (!starts_as(*p, document.node(index).kind)) return std::nullopt;
  const char* const start = p;
  if (*p == '{' || *p == '[') {
    p = past_written_container(p, end);
  } else if (*p == '"') {
    p = past_written_string(p + 1, end);
  } else {
    for (++p; p != end && !ends_scalar(*p);) ++p;
  }
  if (p == nullptr) return std::nullopt;
  return std::string_view(start, static_cast<std::size_t>(p - start));
}

std::optional<CompactMember> compact_member(std::string_view text, std::string_view name, std::size_t max_depth) {
  return CompactWalk(text, max_depth).member_of_object(name);
}

void write_canonical(std::string& out, const Value& value) {
  write_text<true>(out, value);
}

void write_canonical(const Value& value, PieceSink sink) {
  write_text<true>(sink, value);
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
