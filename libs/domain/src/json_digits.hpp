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

// Writes the digits of `value` at `out` (room for twenty) and returns the end.
inline char* write(std::uint64_t value, char* out) {
  char* const end = out + count(value);
  write_backwards(value, end);
  return end;
}

}  // namespace norvane_domain::json::digits
