#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "json_digits.hpp"
#include "norvane/domain/json/write.hpp"

namespace norvane_domain::json {

namespace {

// The shortest digits of a double are found by Giulietti's Schubfach method: the double's rounding interval
// is scaled by a power of ten so that it holds one or two candidates of the length sought, and the
// scaling is one 64 × 126-bit product per bound. It picks the same digits as std::to_chars (the shortest
// that read back as the same double, the closest of those, an even last digit on a tie) in a fraction of
// the time; the text of a record is mostly numbers, so this is most of what writing one costs.

__extension__ using Unsigned128 = unsigned __int128;

struct PowerOfTen {
  std::uint64_t high;  // bits 63 to 125
  std::uint64_t low;   // bits 0 to 62
};

constexpr int smallest_power_of_ten = -324;
constexpr PowerOfTen powers_of_ten[] = {
#include "json_double_powers.inc"
};

constexpr int significand_bits = 52;
constexpr std::uint64_t hidden_bit = std::uint64_t{1} << significand_bits;
constexpr int smallest_binary_exponent = -1074;

// floor(e · log10(2)), floor(e · log10(2) + log10(3/4)) and floor(e · log2(10)), exact over the exponents of
// a double.
int floor_log10_pow2(int e) { return static_cast<int>((e * 661971961083LL) >> 41); }
int floor_log10_three_quarters_pow2(int e) {
  return static_cast<int>((e * 661971961083LL - 274743187321LL) >> 41);
}
int floor_log2_pow10(int e) { return static_cast<int>((e * 913124641741LL) >> 38); }

// g · cp / 2^127 rounded to odd: the lowest bit is set when anything below it was cut off.
std::uint64_t round_to_odd(const PowerOfTen& g, std::uint64_t cp) {
  constexpr std::uint64_t low_63 = (std::uint64_t{1} << 63) - 1;
  const auto x1 = static_cast<std::uint64_t>(static_cast<Unsigned128>(g.low) * cp >> 64);
  const Unsigned128 y = static_cast<Unsigned128>(g.high) * cp;
  const std::uint64_t z = (static_cast<std::uint64_t>(y) >> 1) + x1;
  const std::uint64_t integral = static_cast<std::uint64_t>(y >> 64) + (z >> 63);
  return integral | (((z & low_63) + low_63) >> 63);
}

// A positive double as digits · 10^exponent (the digits may end in zeros).
struct Decimal {
  std::uint64_t digits;
  int exponent;
};

// The shortest decimal of the normal double c · 2^q, c in [2^52, 2^53), that is not an integer below 2^53
// (its own shortest form, written before this is asked).
Decimal shortest_decimal(std::uint64_t c, int q) {
  // The bounds of the rounding interval, four times c; they belong to it when c is even.
  const std::uint64_t open = c & 1;
  const std::uint64_t middle = c << 2;
  const std::uint64_t upper = middle + 2;
  std::uint64_t lower = middle - 2;
  int k = floor_log10_pow2(q);
  // At a power of two the next double down is half as far as the next one up.
  if (c == hidden_bit && q != smallest_binary_exponent) {
    lower = middle - 1;
    k = floor_log10_three_quarters_pow2(q);
  }
  const int shift = q + floor_log2_pow10(-k) + 2;
  const PowerOfTen& g = powers_of_ten[k - smallest_power_of_ten];
  const std::uint64_t scaled = round_to_odd(g, middle << shift);
  const std::uint64_t scaled_lower = round_to_odd(g, lower << shift) + open;
  const std::uint64_t scaled_upper = round_to_odd(g, upper << shift) - open;

  // A normal double scales to at least sixteen digits: first try one fewer.
  const std::uint64_t s = scaled >> 2;
  const std::uint64_t shorter_down = s / 10 * 10;
  const std::uint64_t shorter_up = shorter_down + 10;
  const bool down_in = scaled_lower <= shorter_down << 2;
  const bool up_in = shorter_up << 2 <= scaled_upper;
  if (down_in != up_in) return {down_in ? shorter_down : shorter_up, k};

  const std::uint64_t t = s + 1;
  const bool s_in = scaled_lower <= s << 2;
  const bool t_in = t << 2 <= scaled_upper;
  if (s_in != t_in) return {s_in ? s : t, k};
  // Both in: the closer, the even one on a tie.
  const auto above_midpoint = static_cast<std::int64_t>(scaled - ((s + t) << 1));
  return {above_midpoint < 0 || (above_midpoint == 0 && (s & 1) == 0) ? s : t, k};
}

// Takes the zeros off the end of `digits` (not zero) and returns how many there were: a shortest decimal
// found above may end in up to sixteen, taken eight, four, two and one at a time.
int strip_trailing_zeros(std::uint64_t& digits) {
  // Most digits found by the general method are sixteen or seventeen that end in anything but a zero.
  if (digits % 10 != 0) [[likely]]
    return 0;
  int removed = 0;
  while (digits % 100000000 == 0) {
    digits /= 100000000;
    removed += 8;
  }
  for (auto [power, count] : {std::pair{10000u, 4}, std::pair{100u, 2}, std::pair{10u, 1}}) {
    if (digits % power != 0) continue;
    digits /= power;
    removed += count;
  }
  return removed;
}

// The sixteen digits of `value` (below 10^16, with leading zeros) in sixteen bytes, the first digit in the
// lowest: the way digits::eight_digits finds eight in one word, for both halves at once in the lanes of one
// register. The two halves of eight digits are split into four of four (dividing by 10^4 is multiplying by
// 0xd1b71759 / 2^45), those into pairs and the pairs into digits with the multipliers eight_digits uses,
// shifted to fit a multiply that keeps the high sixteen bits (10486 / 2^20 and 6554 / 2^16).
__m128i sixteen_digits(std::uint64_t value) {
  const auto high = static_cast<std::uint32_t>(value / 100000000);
  const auto low = static_cast<std::uint32_t>(value % 100000000);
  const __m128i halves = _mm_set_epi64x(low, high);
  const __m128i above = _mm_srli_epi64(_mm_mul_epu32(halves, _mm_set1_epi64x(0xd1b71759)), 45);
  const __m128i below = _mm_sub_epi32(halves, _mm_mul_epu32(above, _mm_set1_epi64x(10000)));
  const __m128i fours = _mm_or_si128(above, _mm_slli_epi64(below, 32));
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi32(10486)), 4);
  const __m128i pairs = _mm_or_si128(
      hundreds, _mm_slli_epi32(_mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100))), 16));
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  return _mm_or_si128(_mm_or_si128(tens, _mm_slli_epi16(ones, 8)), _mm_set1_epi8('0'));
}

// The `count` digits of `value`, ending before `end`, which has room for sixteen bytes from where the digits
// start: nine to sixteen digits are followed by '0' up to there. The long significands of most doubles are
// written as sixteen digits found all at once, rather than pair after pair: up to sixteen digits as two
// words moved on past the leading zeros, seventeen as one digit and sixteen.
void put_digits(std::uint64_t value, int count, char* end) {
  if (count <= 8) {
    digits::write_backwards(value, end);
    return;
  }
  const auto store = [](char* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    std::memcpy(at, &word, 8);
  };
  if (count <= 16) {
    const __m128i digits = sixteen_digits(value);
    const auto first = static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits));
    const auto second = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)));
    // The words as one of 128 bits, moved down past the 16 - count leading zeros (up to seven bytes), with
    // as many '0' after the last digit: the plain layout of a large integral number takes them as its own.
    const int zeros = 8 * (16 - count);
    const auto moved_in = [zeros](std::uint64_t word) { return (word << 1) << (63 - zeros); };
    store(end - count, first >> zeros | moved_in(second));
    store(end - count + 8, second >> zeros | moved_in(0x3030303030303030u));
    return;
  }
  end[-17] = static_cast<char>('0' + value / 10000000000000000u);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), sixteen_digits(value % 10000000000000000u));
}

// The system's layout of significand · 10^exponent, the significand without trailing zeros: plain between
// 1e-5 and 1e16 (always with a point), otherwise d[.ddd]e±X. The digits go straight to their place; `p`
// has room for 31 bytes, some of which may be written past the returned end.
char* lay_out(std::uint64_t significand, int exponent, char* p) {
  const int count = digits::count(significand);
  const int leading = exponent + count - 1;  // the decimal exponent of the first digit
  if (leading >= -5 && leading < 0) {
    std::memcpy(p, "0.00000", 8);
    p += 1 - leading;
    put_digits(significand, count, p + count);
    return p + count;
  }
  if (leading >= 0 && leading < count - 1) {
    // Written in one piece, then the fraction's digits (at most sixteen) moved on to make room for the point,
    // as one or two words read before either is stored.
    put_digits(significand, count, p + count);
    char* const fraction = p + leading + 1;
    if (count - 1 - leading <= 8) {
      std::uint64_t word;
      std::memcpy(&word, fraction, 8);
      std::memcpy(fraction + 1, &word, 8);
    } else {
      char words[16];
      std::memcpy(words, fraction, 16);
      std::memcpy(fraction + 1, words, 16);
    }
    *fraction = '.';
    return p + 1 + count;
  }
  if (leading >= count - 1 && leading <= 15) {
    std::memset(p, '0', 16);
    put_digits(significand, count, p + count);
    std::memcpy(p + leading + 1, ".0", 2);
    return p + leading + 3;
  }
  put_digits(significand, count, p + 1 + count);
  p[0] = p[1];
  if (count > 1) {
    p[1] = '.';
    p += count + 1;
  } else {
    p += 1;
  }
  *p++ = 'e';
  *p++ = leading > 0 ? '+' : '-';
  return digits::write(static_cast<std::uint64_t>(leading < 0 ? -leading : leading), p);
}

// A subnormal double (below 2.2e-308, rare) through std::to_chars: its few significant bits fall outside
// what the scaling above is arranged for.
char* lay_out_subnormal(double value, char* p) {
  // The shortest round-trip digits, in scientific form: d[.ddd]e-XXX.
  char scientific[32];
  const char* const end =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
  std::uint64_t significand = 0;
  int count = 0;
  const char* q = scientific;
  for (; *q != 'e'; ++q) {
    if (*q == '.') continue;
    significand = significand * 10 + static_cast<std::uint64_t>(*q - '0');
    ++count;
  }
  const bool negative_exponent = q[1] == '-';
  int exponent = 0;
  for (q += 2; q != end; ++q) exponent = exponent * 10 + (*q - '0');
  if (negative_exponent) exponent = -exponent;
  exponent -= count - 1;
  exponent += strip_trailing_zeros(significand);
  return lay_out(significand, exponent, p);
}

// A double from 0.00001 up to 2^23 that is a decimal of at most nine places, written straight from its
// number of billionths; nullptr for any other. For the double c · 2^q with 2^-q above 10^9, its rounding
// interval spans less than one billionth, so it holds at most one number of billionths m, the one nearest
// to the double; when it holds m, the shortest digits of the double are those of m without its trailing
// zeros (any shorter decimal in the interval would be a number of billionths too), and that is all the
// general method would find. The interval's bounds belong to it when c is even, and an exact power of two
// (whose interval is lopsided) is left to the general method. The text is always in the plain layout.
char* lay_out_short_decimal(std::uint64_t c, int q, char* p) {
  constexpr std::uint64_t billion = 1000000000;
  const int shift = -q;
  if (shift < 30 || shift > 80 || c == hidden_bit) return nullptr;
  // m / 10^9 lies within half a unit of c · 2^q: 2 · |m · 2^s - c · 10^9| <= 10^9, strictly when c is odd,
  // so with the part cut off c · 10^9 rounded to m · 2^s, which is half of 2^s more than c · 10^9 - m · 2^s,
  // |cut - half| <= 10^9 / 2, less a half when c is odd, which whole numbers make one less.
  const std::uint64_t limit = billion / 2 - (c & 1);
  std::uint64_t billionths;
  if (shift < 64) [[likely]] {
    // Up to 0.0005 or so, the part cut off fits in the product's low word, and m is its two words shifted.
    const Unsigned128 product = Unsigned128{c} * billion;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::uint64_t low = static_cast<std::uint64_t>(product) + half;
    const std::uint64_t high = static_cast<std::uint64_t>(product >> 64) + (low < half ? 1 : 0);
    const std::uint64_t cut = low & ((half << 1) - 1);
    if (cut + limit - half > 2 * limit) return nullptr;
    billionths = high << (64 - shift) | low >> shift;
  } else {
    const Unsigned128 half = Unsigned128{1} << (shift - 1);
    const Unsigned128 rounded = Unsigned128{c} * billion + half;
    const Unsigned128 cut = rounded & ((half << 1) - 1);
    if (cut + limit - half > 2 * Unsigned128{limit}) return nullptr;
    billionths = static_cast<std::uint64_t>(rounded >> shift);
  }

  // m is below 2^23 · 10^9: the integral part's one to seven digits and the first place are the eight
  // digits of m / 10^8, with leading zeros, and the other eight places those of what remains, each found as
  // one word. The first word goes in without its leading zeros but one before the point, its last digit
  // moves past the point, and the trailing zeros of the places are cut off: in the last word less '0' from
  // each byte, the zero bytes at its top (its last places) are those zeros.
  const auto store = [](char* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    std::memcpy(at, &word, 8);
  };
  constexpr std::uint64_t zeros = 0x3030303030303030u;
  const __m128i both = sixteen_digits(billionths);
  const auto head = static_cast<std::uint64_t>(_mm_cvtsi128_si64(both));
  const auto tail = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(both, both)));
  const int leading_zeros = std::min(std::countr_zero(head ^ zeros) / 8, 6);
  const int integral_digits = 7 - leading_zeros;
  store(p, head >> (8 * leading_zeros));
  p[integral_digits] = '.';
  p[integral_digits + 1] = static_cast<char>(head >> 56);
  store(p + integral_digits + 2, tail);
  // A fraction whose last eight places are zeros keeps its first, zero or not.
  const std::uint64_t places = tail ^ zeros;
  const int trailing_zeros = places == 0 ? 8 : std::countl_zero(places) / 8;
  return p + integral_digits + 10 - trailing_zeros;
}

}  // namespace

std::size_t format_double(double value, char* out) noexcept {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return 4;
  }
  char* p = out;
  if (std::signbit(value)) {
    *p++ = '-';
    value = -value;
  }
  if (value == 0) {
    std::memcpy(p, "0.0", 3);
    return static_cast<std::size_t>(p + 3 - out);
  }
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased_exponent = static_cast<int>(bits >> significand_bits);
  if (biased_exponent == 0) return static_cast<std::size_t>(lay_out_subnormal(value, p) - out);

  const std::uint64_t c = (bits & (hidden_bit - 1)) | hidden_bit;
  const int q = biased_exponent + smallest_binary_exponent - 1;
  // An integer below 2^53 is its own shortest form, in the plain layout.
  if (q < 0 && q > -significand_bits - 1 && (c >> -q) << -q == c) {
    p = digits::write(c >> -q, p);
    std::memcpy(p, ".0", 2);
    return static_cast<std::size_t>(p + 2 - out);
  }
  if (value >= 0.00001) {
    if (char* end = lay_out_short_decimal(c, q, p)) return static_cast<std::size_t>(end - out);
  }
  auto [significand, exponent] = shortest_decimal(c, q);
  exponent += strip_trailing_zeros(significand);
  return static_cast<std::size_t>(lay_out(significand, exponent, p) - out);
}

}  // namespace norvane_domain::json
