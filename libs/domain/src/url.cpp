// The basic URL parser of the URL Standard, for absolute URLs of the special network schemes and without a
// base URL. It follows the standard's states; validation errors that do not end the parse are not reported.
#include "norvane/domain/url/url.hpp"

#include <idn2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/domain/text/hex.hpp"
#include "text_rules.hpp"

namespace norvane_domain::url {
namespace {

using text_rules::ascii_lower;
using text_rules::is_ascii_digit;

using text::hex_digit_value;
using text::is_hex_digit;

// Returns at least one part, even for empty text, so callers may use back() directly. Separators
// side by side give empty parts: "a..b" yields "a", "" and "b". The parts are views into the text.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// "%XY" with two hex digits becomes the byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text) {
  // A single pass: a decoded byte is not examined again, so "%2541" becomes "%41" and not "A".
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex_digit(text[i + 1]) && is_hex_digit(text[i + 2])) {
      out.push_back(static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// An IPv4 part: decimal, "0x" hexadecimal or "0" octal. Values past 2^32 are kept saturated: they only
// have to fail later.
std::optional<std::uint64_t> ipv4_number(std::string_view input) {
  // An empty part is no number, while a bare "0x" is zero, as the check after the prefix shows.
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // A leading zero makes the part octal: "010" is 8, and "08" is refused for its digit.
    input.remove_prefix(1);
    radix = 8;
  }
  if (input.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : input) {
    int digit = -1;
    if (radix == 16 && is_hex_digit(c)) digit = hex_digit_value(c);
    if (radix == 10 && is_ascii_digit(c)) digit = c - '0';
    if (radix == 8 && c >= '0' && c <= '7') digit = c - '0';
    if (digit < 0) return std::nullopt;
    // Once past 2^40 the value stops growing, which keeps it well inside 64 bits, but the
    // remaining digits are still checked.
    if (value <= (std::uint64_t{1} << 40)) value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
  }
  return value;
}

// Decides whether a host must be read as IPv4. One trailing dot is ignored, so the part before it
// counts as the last.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split(domain, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // Digits alone are enough, even where ipv4_number() would refuse them: a last part of "09" makes
  // the host a failed IPv4 address instead of an ordinary name.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split(domain, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all the bytes that the earlier ones leave. With two parts its limit is
  // 2^24, so the parts 1 and 2 produce the bytes 1, 0, 0, 2; with four parts the limit is 256.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!text.empty()) text.push_back('.');
    text += std::to_string((address >> shift) & 0xff);
  }
  return text;
}

// Reads pieces from left to right and notes in compress where "::" stood; the gap is opened only
// at the end, when the number of pieces is known. An empty result means the text is malformed.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Gives -1 past the end, so the code can look ahead without testing the length each time.
  auto at = [&](std::size_t index) -> int {
    return index < input.size() ? static_cast<unsigned char>(input[index]) : -1;
  };
  // A leading colon is valid only as part of "::".
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    ++piece;
    compress = piece;
  }
  while (at(pointer) != -1) {
    if (piece == 8) return std::nullopt;
    // The colon that ends a piece was consumed with that piece, so another one here completes
    // "::". Only one is allowed, since two gaps would have no definite lengths.
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      ++piece;
      compress = piece;
      continue;
    }
    // Takes four hex digits at most. A fifth is neither a colon nor the end, and is refused below.
    unsigned value = 0;
    int length = 0;
    while (length < 4 && at(pointer) != -1 && is_hex_digit(static_cast<char>(at(pointer)))) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(static_cast<char>(at(pointer))));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) return std::nullopt;
      // The digits were read as hexadecimal but belong to a dotted IPv4 tail, so they are read
      // again as decimal.
      pointer -= static_cast<std::size_t>(length);
      // The tail fills two pieces, so at least two must be free.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (at(pointer) == -1 || !is_ascii_digit(static_cast<char>(at(pointer)))) return std::nullopt;
        while (at(pointer) != -1 && is_ascii_digit(static_cast<char>(at(pointer)))) {
          unsigned number = static_cast<unsigned>(at(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two decimal numbers share one piece: 1 and then 2 give 0x0102. The piece index therefore
        // moves on after the second and the fourth number.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      // The tail must end the address, and leaving here skips storing the hexadecimal reading
      // below.
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single colon at the end is an error. In "1::" another colon follows, so that form gets
      // through.
      if (at(pointer) == -1) return std::nullopt;
    } else if (at(pointer) != -1) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // Moves the pieces after the gap to the end, last one first. In "1::2" the 2 sits at index 2
  // with compress at 2, so one swap takes it to index 7 and zeros fill the middle. Without a gap,
  // all eight pieces must be given.
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> compress;
  // Starting at one keeps a lone zero piece from being compressed, and the strict comparison
  // further down keeps the first of two equally long runs.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best) {
      best = end - i;
      compress = i;
    }
    i = end;
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress && *compress == i) {
      // Past index 0 the previous piece has already written a colon, so one more completes "::".
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string piece;
    std::uint16_t value = address[i];
    // Runs at least once, so that a zero piece is written as "0".
    do {
      piece.insert(piece.begin(), hex[value & 0xf]);
      value = static_cast<std::uint16_t>(value >> 4);
    } while (value != 0);
    out += piece;
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// Applied to the host after decoding and conversion. A "%" still present at that point was not a
// valid escape or came from a decoded one, and either way the host is refused.
bool forbidden_domain_byte(unsigned char c) {
  if (c <= 0x20 || c == 0x7f) return true;
  switch (c) {
    case '#': case '%': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Such labels are ASCII already but carry encoded Unicode, so they must go through libidn2 and
// cannot take the shortcut for plain ASCII.
bool has_xn_label(std::string_view domain) {
  for (std::string_view label : split(domain, '.')) {
    if (label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' &&
        label[3] == '-') {
      return true;
    }
  }
  return false;
}

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  // libidn2 reads a C string: a NUL (from "%00") would cut the domain short and let its tail pass unseen.
  if (domain.find('\0') != std::string::npos) return std::nullopt;
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // Plain ASCII names need lower-casing only and never reach the library.
  if (ascii && !has_xn_label(domain)) {
    std::string lower = domain;
    for (char& c : lower) c = ascii_lower(c);
    return lower;
  }
  char* output = nullptr;
  if (idn2_to_ascii_8z(domain.c_str(), &output, IDN2_NONTRANSITIONAL) != IDN2_OK) return std::nullopt;
  // Copies the result, because the buffer was allocated by libidn2 and has to be released with its
  // own function.
  std::string result(output);
  idn2_free(output);
  return result;
}

}  // namespace

// The order matters: escapes are decoded first, then the name is converted to ASCII, and only then
// are forbidden bytes and numbers looked for. An encoded slash or a digit that appears through
// conversion is thus judged in its final form. Bracketed input is IPv6 or nothing.
std::optional<std::string> parse_host(std::string_view input) {
  if (input.empty()) return std::nullopt;
  if (input.starts_with('[')) {
    if (!input.ends_with(']') || input.size() < 2) return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  std::string domain = percent_decode(input);
  auto ascii = domain_to_ascii(domain);
  if (!ascii || ascii->empty()) return std::nullopt;
  for (char c : *ascii) {
    if (forbidden_domain_byte(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // There is no way back from here to an ordinary name: a host whose last part is a number is
  // valid IPv4 or refused.
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}


namespace {

bool single_dot(std::string_view segment) {
  return segment == "." || (segment.size() == 3 && segment[0] == '%' && segment[1] == '2' && ascii_lower(segment[2]) == 'e');
}

// Accepts "..", ".%2e", "%2e." and "%2e%2e", in either letter case. For "%2e." the first three
// characters are one dot and the rest is the other.
bool double_dot(std::string_view segment) {
  if (segment.size() < 2) return false;
  if (segment.starts_with('.')) return single_dot(segment.substr(1));
  if (segment.size() >= 3 && single_dot(segment.substr(0, 3))) return single_dot(segment.substr(3));
  return false;
}

// The percent-encode sets, byte by byte: every byte of a character outside ASCII is encoded in each set.
bool c0_control_set(unsigned char c) { return c < 0x20 || c > 0x7E; }
bool fragment_set(unsigned char c) {
  return c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool query_set(unsigned char c) {
  return c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
// The schemes accepted by this parser are all special ones, so parse() uses this set for queries.
bool special_query_set(unsigned char c) { return query_set(c) || c == '\''; }
bool path_set(unsigned char c) {
  return query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}
// Also covers the characters that delimit credentials, so one inside a name or password cannot be
// taken for a delimiter when the URL is written out.
bool userinfo_set(unsigned char c) {
  return path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
         c == ']' || c == '|';
}

// None of the sets contains "%", so escapes already in the input are kept and not encoded twice. A
// space becomes "%20".
void append_encoded(std::string& out, char byte, bool (*in_set)(unsigned char)) {
  auto c = static_cast<unsigned char>(byte);
  if (!in_set(c)) {
    out.push_back(byte);
    return;
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(hex[c >> 4]);
  out.push_back(hex[c & 0xF]);
}

// Doubles as the list of accepted schemes: parse() refuses a scheme without an entry. The scheme
// must already be in lower case.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool separator(int c) { return c == '/' || c == '\\'; }

// Leading and trailing C0 controls and spaces go; tabs and line breaks go wherever they stand.
std::string preprocessed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  // A line break inside a word vanishes too, so "ht", a line break and "tp" read as "http".
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

enum class State {
  scheme_start,
  scheme,
  authority_slashes,
  ignore_slashes,
  authority,
  host,
  port,
  path_start,
  path,
  query,
  fragment,
};

}  // namespace

// A state machine in which each turn hands one byte, or the end mark, to the current state. All
// states share one buffer, so a state must empty it before the next one starts. A failure in any
// state discards the whole result.
std::optional<Url> parse(std::string_view text) {
  // The states work on bytes and encode those outside ASCII one by one, so the encoding of the
  // text is verified once, up front.
  if (!text_rules::for_each_scalar(text, [](char32_t) {})) return std::nullopt;
  const std::string input = preprocessed(text);
  const auto size = static_cast<std::ptrdiff_t>(input.size());
  constexpr int eof = -1;

  Url url;
  std::uint16_t scheme_port = 0;
  std::vector<std::string> segments;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  bool port_given = false;
  State state = State::scheme_start;

  // The standard's pointer: a state may step it back one place (or, in the authority, to the start of what
  // it buffered) so that the next state sees the same character again.
  for (std::ptrdiff_t pointer = 0;; ++pointer) {
    const int c = pointer < size ? static_cast<unsigned char>(input[static_cast<std::size_t>(pointer)]) : eof;
    // Backslash counts as a slash, as the special schemes require. The authority, host and port
    // states all stop on this same condition.
    const bool ends_authority = c == eof || separator(c) || c == '?' || c == '#';
    switch (state) {
      case State::scheme_start:
        if (c == eof || !text_rules::is_ascii_letter(static_cast<char>(c))) return std::nullopt;
        buffer.push_back(ascii_lower(static_cast<char>(c)));
        state = State::scheme;
        break;
      case State::scheme:
        if (c != eof && (text_rules::is_ascii_alphanumeric(static_cast<char>(c)) || c == '+' || c == '-' || c == '.')) {
          buffer.push_back(ascii_lower(static_cast<char>(c)));
        } else if (c == ':') {
          auto port = default_port(buffer);
          if (!port) return std::nullopt;
          scheme_port = *port;
          url.scheme = std::exchange(buffer, {});
          state = State::authority_slashes;
        } else {
          return std::nullopt;
        }
        break;
      case State::authority_slashes:
        state = State::ignore_slashes;
        if (c == '/' && pointer + 1 < size && input[static_cast<std::size_t>(pointer + 1)] == '/') {
          ++pointer;
        } else {
          --pointer;
        }
        break;
      case State::ignore_slashes:
        if (!separator(c)) {
          state = State::authority;
          --pointer;
        }
        break;
      case State::authority:
        if (c == '@') {
          // A further "@" shows that the earlier one belonged to the credentials, so it is put
          // back in encoded form. In "a@b@h" the user name grows from "a" to "a%40b".
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char byte : buffer) {
            // Only the first colon separates name from password. The flag outlives this loop, so
            // later colons are encoded into the password.
            if (byte == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password : url.username, byte, userinfo_set);
          }
          buffer.clear();
        } else if (ends_authority) {
          // Credentials with no host after them are refused.
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          // What was buffered since the last "@" is the host and port, and the host state has to
          // read it from its start. With 4 bytes buffered from index 8 the pointer is at 12; it
          // drops to 7, and the loop's increment makes it 8.
          pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;
      case State::host:
        // Inside brackets a colon is part of an IPv6 address and does not start a port.
        if ((c == ':' && !inside_brackets) || ends_authority) {
          auto host = parse_host(buffer);
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          if (c == ':') {
            state = State::port;
          } else {
            state = State::path_start;
            --pointer;
          }
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;
      case State::port:
        if (c != eof && is_ascii_digit(static_cast<char>(c))) {
          // Leading zeros count for nothing; more than five significant digits are out of range.
          port_given = true;
          // "0080" is buffered as "80". "000" leaves the buffer empty, and port_given then tells
          // this port zero from a missing one.
          if (!buffer.empty() || c != '0') buffer.push_back(static_cast<char>(c));
          // Also keeps the number short enough for std::stoul to convert without overflow.
          if (buffer.size() > 5) return std::nullopt;
        } else if (ends_authority) {
          if (port_given) {
            const unsigned long value = buffer.empty() ? 0 : std::stoul(buffer);
            if (value > 65535) return std::nullopt;
            // The scheme's default port is left unset, so a URL that spells it out equals one that
            // omits it.
            if (value != scheme_port) url.port = static_cast<std::uint16_t>(value);
          }
          buffer.clear();
          state = State::path_start;
          --pointer;
        } else {
          return std::nullopt;
        }
        break;
      case State::path_start:
        state = State::path;
        // Only a slash is consumed here; a "?", a "#" or the end is seen again by the path state,
        // which then adds an empty segment, so the path becomes "/".
        if (!separator(c)) --pointer;
        break;
      case State::path:
        if (c == eof || separator(c) || c == '?' || c == '#') {
          if (double_dot(buffer)) {
            // At the root there is nothing to remove, so surplus ".." segments have no effect.
            if (!segments.empty()) segments.pop_back();
            // A dot segment at the end of the path leaves an empty segment, which keeps the final
            // slash: "/a/b/.." becomes "/a/".
            if (!separator(c)) segments.emplace_back();
          } else if (single_dot(buffer)) {
            if (!separator(c)) segments.emplace_back();
          } else {
            segments.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            // Created while still empty, so that a bare "?" differs from no query at all and
            // href() writes it back.
            url.query.emplace();
            state = State::query;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::fragment;
          }
        } else {
          append_encoded(buffer, static_cast<char>(c), path_set);
        }
        break;
      case State::query:
        if (c == eof || c == '#') {
          for (char byte : buffer) append_encoded(*url.query, byte, special_query_set);
          buffer.clear();
          if (c == '#') {
            url.fragment.emplace();
            state = State::fragment;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;
      case State::fragment:
        if (c != eof) append_encoded(*url.fragment, static_cast<char>(c), fragment_set);
        break;
    }
    // A state that steps back at the end puts the pointer below size, so the loop goes on until
    // some state has consumed the end mark.
    if (pointer >= size) break;
  }
  // Each way out of the path state leaves at least one segment, so the path of a parsed URL starts
  // with a slash and is never empty.
  for (const auto& segment : segments) url.path += "/" + segment;
  return url;
}

std::uint16_t Url::effective_port() const {
  if (port) return *port;
  // Zero results only when the scheme has no default port, which cannot happen for a URL returned
  // by parse().
  return default_port(scheme).value_or(0);
}

// Joins parts that parse() has already encoded and adds no encoding of its own. An empty password
// loses its colon, while a password without a user name is written as ":" and the password before
// the "@".
std::string Url::href() const {
  std::string out = scheme + "://";
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) out += ":" + password;
    out += "@";
  }
  out += host;
  if (port) out += ":" + std::to_string(*port);
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

}  // namespace norvane_domain::url
