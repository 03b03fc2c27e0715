/*
 * Parses version text into three numbers with optional pre-release and build identifier lists, and
 * defines a total order over the result. Parsing cuts the build list off at the first '+', then
 * the pre-release list at the first '-' of what is left, and splits the remaining numbers at the
 * dots. Comparison weighs the numbers first, then pre-release, then build, so two versions that
 * differ in build metadata alone are ordered and not equal. The comparison helpers validate
 * nothing; they rely on parse having passed both lists through valid_identifiers.
 */
#include "norvane/host_runtime/update/semantic_version.hpp"

#include <algorithm>
#include <charconv>

namespace norvane_host_runtime::releases {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Also true for an empty text, so a caller that needs at least one digit has to test for emptiness
// itself.
bool is_numeric(std::string_view identifier) {
  return std::ranges::all_of(identifier, is_digit);
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::optional<std::uint64_t> version_number(std::string_view text) {
  // "0" passes, while "" and "01" do not.
  if (text.empty() || !is_numeric(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number past the 64-bit range, such as 18446744073709551616, is reported by from_chars as an
  // error and refused instead of wrapping.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Calls visit(identifier) for each dot-separated piece of `text`, stopping at the first false.
template <class Visit>
bool each_identifier(std::string_view text, Visit&& visit) {
  while (true) {
    std::size_t dot = text.find('.');
    // Without a dot the substring runs to the end. An empty text therefore yields one empty
    // identifier, and "a." yields "a" and then an empty one, which both validators refuse.
    if (!visit(text.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

bool valid_identifiers(std::string_view text, bool leading_zeros_allowed) {
  return each_identifier(text, [&](std::string_view identifier) {
    if (identifier.empty() || !std::ranges::all_of(identifier, is_identifier_char)) return false;
    // With leading zeros forbidden, "01" fails but "0" and "01a" pass, since the latter is not
    // numeric.
    return leading_zeros_allowed || !is_numeric(identifier) || identifier.size() == 1 ||
           identifier.front() != '0';
  });
}

// Two numeric identifiers by value, whatever their length; at equal value the one with fewer leading zeros
// first (only build metadata may carry any).
std::strong_ordering compare_numbers(std::string_view left, std::string_view right) {
  auto significant = [](std::string_view digits) {
    std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
  };
  std::string_view left_value = significant(left);
  std::string_view right_value = significant(right);
  // Once the zeros are stripped, more digits means a larger value: "10" beats "9" by length.
  // Nothing is converted, so digits beyond 64 bits still compare correctly.
  if (auto by_length = left_value.size() <=> right_value.size(); by_length != 0) return by_length;
  if (auto by_digits = left_value.compare(right_value) <=> 0; by_digits != 0) return by_digits;
  return left.size() <=> right.size();
}

std::strong_ordering compare_identifier(std::string_view left, std::string_view right) {
  bool left_numeric = is_numeric(left);
  bool right_numeric = is_numeric(right);
  if (left_numeric && right_numeric) return compare_numbers(left, right);
  if (left_numeric != right_numeric)
    return left_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return left.compare(right) <=> 0;
}

// Identifier by identifier from the left; when one list is a prefix of the other, the longer ranks higher.
std::strong_ordering compare_identifiers(std::string_view left, std::string_view right) {
  while (true) {
    std::size_t left_dot = left.find('.');
    std::size_t right_dot = right.find('.');
    if (auto order = compare_identifier(left.substr(0, left_dot), right.substr(0, right_dot)); order != 0) {
      return order;
    }
    bool left_more = left_dot != std::string_view::npos;
    bool right_more = right_dot != std::string_view::npos;
    // False orders before true, so "alpha" ranks below "alpha.1"; when both lists end together the
    // result is equal.
    if (!left_more || !right_more) return left_more <=> right_more;
    left.remove_prefix(left_dot + 1);
    right.remove_prefix(right_dot + 1);
  }
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  SemanticVersion version;
  // The build list goes first because it may itself contain '-': in "1.0.0+a-b" the dash must not
  // start a pre-release.
  if (std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    if (!valid_identifiers(build, true)) return std::nullopt;
    version.build_ = build;
    text = text.substr(0, plus);
  }
  if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    std::string_view pre_release = text.substr(dash + 1);
    if (!valid_identifiers(pre_release, false)) return std::nullopt;
    version.pre_release_ = pre_release;
    text = text.substr(0, dash);
  }
  std::uint64_t* numbers[] = {&version.major_, &version.minor_, &version.patch_};
  std::size_t count = 0;
  bool valid = each_identifier(text, [&](std::string_view piece) {
    auto number = version_number(piece);
    if (!number || count == std::size(numbers)) return false;
    *numbers[count++] = *number;
    return true;
  });
  if (!valid || count != std::size(numbers)) return std::nullopt;
  return version;
}

std::strong_ordering operator<=>(const SemanticVersion& left, const SemanticVersion& right) {
  if (auto order = left.major_ <=> right.major_; order != 0) return order;
  if (auto order = left.minor_ <=> right.minor_; order != 0) return order;
  if (auto order = left.patch_ <=> right.patch_; order != 0) return order;
  // A version with a pre-release comes before the same numbers without one: 1.0.0-rc.1 < 1.0.0.
  if (left.pre_release_.empty() != right.pre_release_.empty()) {
    return left.pre_release_.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (!left.pre_release_.empty()) {
    if (auto order = compare_identifiers(left.pre_release_, right.pre_release_); order != 0) return order;
  }
  // With build metadata on one side at most, the side without it ranks lower: 1.0.0 < 1.0.0+1.
  // Both empty is equal.
  if (left.build_.empty() || right.build_.empty()) return !left.build_.empty() <=> !right.build_.empty();
  return compare_identifiers(left.build_, right.build_);
}

}  // namespace norvane_host_runtime::releases
