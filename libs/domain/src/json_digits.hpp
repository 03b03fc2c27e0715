#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Decimal digits of unsigned integers, for the JSON writers. Internal to the domain library.
namespace norvane_domain::json::digits {

inline constexpr char pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void write_pair(std::uint32_t value, char* at) { std::memcpy(at, pairs + value * 2, 2); }

// How many decimal digits `value` has (one for zero).
inline int count(std::uint64_t value) {
  static constexpr std::uint64_t powers[] = {1,
                                             10,
                                             100,
                                             1000,
                                             10000,
                                             100000,
                                             1000000,
                                             10000000,
                                             100000000,
                                             1000000000,
                                             10000000000,
                                             100000000000,
                                             1000000000000,
                                             10000000000000,
                                             100000000000000,
                                             1000000000000000,
                                             10000000000000000,
                                             100000000000000000,
                                             1000000000000000000,
                                             10000000000000000000u};
  // floor(log10(2^bits)) is one below the count or the count itself.
  value |= 1;
  const int below = (std::bit_width(value) * 1233) >> 12;
  return below + (value >= powers[below] ? 1 : 0);
}

// Writes the digits of `value` backwards, ending before `end`, and returns where they start. Runs of
// eight digits split into independent halves, so that their divisions do not wait for one another.
inline char* write_backwards(std::uint64_t value, char* end) {
  while (value >= 100000000) {
    const auto eight = static_cast<std::uint32_t>(value % 100000000);
    value /= 100000000;
    const std::uint32_t high = eight / 10000;
    const std::uint32_t low = eight % 10000;
    end -= 8;
    write_pair(high / 100, end);
    write_pair(high % 100, end + 2);
    write_pair(low / 100, end + 4);
    write_pair(low % 100, end + 6);
  }
  auto rest = static_cast<std::uint32_t>(value);
  while (rest >= 100) {
    end -= 2;
    write_pair(rest % 100, end);
    rest /= 100;
  }
  if (rest >= 10) {
    end -= 2;
    write_pair(rest, end);
    return end;
  }
  *--end = static_cast<char>('0' + rest);
  return end;
}

// The eight digits of `value` (below 10^8, with leading zeros) as the bytes of one word, the first digit
// in its lowest byte: its two halves of four digits, each split into two pairs and each pair into two
// digits, all halves and all pairs at once in their own parts of the word (multiplying by 10486 / 2^20
// divides a number below 10^4 by 100, and by 103 / 2^10 one below 100 by 10, with nothing lost).
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint32_t value) {
  const std::uint64_t halves = std::uint64_t{value / 10000} | std::uint64_t{value % 10000} << 32;
  const std::uint64_t high_pairs = ((halves * 10486) >> 20) & (std::uint64_t{0x7f} << 32 | 0x7f);
  const std::uint64_t pairs = ((halves - 100 * high_pairs) << 16) + high_pairs;
  std::uint64_t tens = (pairs * 103) >> 10;
  tens &= std::uint64_t{0xf} << 48 | std::uint64_t{0xf} << 32 | std::uint64_t{0xf} << 16 | 0xf;
  tens += (pairs - 10 * tens) << 8;
  return tens | 0x3030303030303030u;
}

// Writes the digits of `value` at `out` (room for twenty) and returns the end. Always inlined: most numbers
// in records are short, and a call cost about as much as writing one. A number below 10^8 goes in as one
// word of its eight digits with the leading zeros shifted out, so the bytes after its end up to the eighth
// are overwritten too.
[[gnu::always_inline]] inline char* write(std::uint64_t value, char* out) {
  const int size = count(value);
  if (value < 100000000) [[likely]] {
    std::uint64_t word = eight_digits(static_cast<std::uint32_t>(value)) >> (8 * (8 - size));
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    std::memcpy(out, &word, 8);
    return out + size;
  }
  char* const end = out + size;
  write_backwards(value, end);
  return end;
}

}  // namespace norvane_domain::json::digits
