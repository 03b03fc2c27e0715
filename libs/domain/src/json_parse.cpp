#include <algorithm>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "json_direct_read.hpp"
#include "norvane/domain/json/parse.hpp"

namespace norvane_domain::json {
// Named, not anonymous: the document builder, which the value types befriend, derives from HandlerBase.
namespace parse_internal {

using boost::json::error_code;
using boost::json::string_view;

// A handler failure of our own: the parser is stopped with some error code and our text wins.
void fail(error_code& ec, std::string& message, const char* text) {
  message = text;
  ec = boost::json::error::syntax;
}

// State shared by both handlers: the depth check, the number rules and the pieces of a string or key
// that arrive in parts.
struct HandlerBase {
  constexpr static std::size_t max_object_size = std::numeric_limits<std::uint32_t>::max();
  constexpr static std::size_t max_array_size = std::numeric_limits<std::uint32_t>::max();
  constexpr static std::size_t max_key_size = std::numeric_limits<std::uint32_t>::max();
  constexpr static std::size_t max_string_size = std::numeric_limits<std::uint32_t>::max();

  std::size_t max_depth = default_depth;
  std::size_t depth = 0;
  std::string message;
  // The leading pieces of a string or key split by escapes; zeroed when released, like the document's text.
  std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> part;

  bool enter(error_code& ec) {
    if (++depth > max_depth) {
      fail(ec, message, "nesting too deep");
      return false;
    }
    return true;
  }

  // The text of a string or key: `tail` alone when it arrived whole, else the collected parts.
  std::string_view whole(string_view tail) {
    if (part.empty()) return {tail.data(), tail.size()};
    part.append(tail.data(), tail.size());
    return part;
  }

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  std::string number_part;  // the leading pieces of a number literal split across input buffers

  bool on_number_part(string_view s, error_code&) {
    number_part.append(s.data(), s.size());
    return true;
  }

  // Boost 1.81 converts decimal text to double without correct rounding (up to 1 ulp off), so the
  // shortest text our writer produces would not read back as the same double. Convert the literal again.
  // A literal below the smallest subnormal reads as zero with its sign; one beyond the largest double is
  // refused (the value model holds finite doubles only).
  bool to_double(string_view tail, double& d, error_code& ec) {
    const double boost_value = d;
    std::string_view literal(tail.data(), tail.size());
    if (!number_part.empty()) {
      number_part.append(tail.data(), tail.size());
      literal = number_part;
    }
    auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), d);
    number_part.clear();
    bool underflow = error == std::errc::result_out_of_range && std::fabs(boost_value) < 1;
    if (underflow) d = std::copysign(0.0, boost_value);
    if ((error != std::errc{} && !underflow) || end != literal.data() + literal.size() || !std::isfinite(d)) {
      fail(ec, message, "number out of range");
      return false;
    }
    return true;
  }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }
  bool on_string_part(string_view s, std::size_t, error_code&) {
    part.append(s.data(), s.size());
    return true;
  }
  bool on_key_part(string_view s, std::size_t, error_code&) {
    part.append(s.data(), s.size());
    return true;
  }
};

// A number literal without fraction or exponent that Boost reports as int64: non-negative values are the
// unsigned kind, and "-0" is the double negative zero.
template <class Emit>
bool integer(std::int64_t value, string_view literal, Emit&& emit) {
  if (value >= 0) {
    if (value == 0 && !literal.empty() && literal.front() == '-') return emit(-0.0);
    return emit(static_cast<std::uint64_t>(value));
  }
  return emit(value);
}

// The values of the containers being read, innermost last: above each open container its elements, or its
// names and values in turn, until it ends and takes them. The first values live in a buffer of the stack's
// own, so that a small text's parse allocates only its values; values move by their bytes, as the strict
// parser's own stack moves them. Scalars are made in place here rather than through library calls; names
// and containers are made through Boost's access to its private constructors (detail::access,
// unchecked_array, unchecked_object), which its own value stack uses.
class ValueStack {
 public:
  using value = boost::json::value;

  ValueStack() = default;
  ValueStack(const ValueStack&) = delete;
  ValueStack& operator=(const ValueStack&) = delete;
  ~ValueStack() {
    for (value* at = base_; at != top_; ++at) at->~value();
    if (base_ != own()) ::operator delete(base_);
  }

  template <class... Args>
  void push(Args&&... args) {
    if (top_ == end_) [[unlikely]]
      grow();
    boost::json::detail::access::construct_value(top_, std::forward<Args>(args)..., storage_);
    ++top_;
  }

  void push_key(string_view key) {
    if (top_ == end_) [[unlikely]]
      grow();
    boost::json::detail::access::construct_value(top_, boost::json::detail::key_t{}, key, storage_);
    ++top_;
  }

  // The last `count` values become the elements of one array.
  void push_array(std::size_t count) {
    if (top_ == end_) [[unlikely]]
      grow();
    top_ -= count;
    exchange(boost::json::detail::unchecked_array(top_, count, storage_));
  }

  // The last `count` names and values become the members of one object; a repeated name keeps its first
  // position and takes the last value.
  void push_object(std::size_t count) {
    if (top_ == end_) [[unlikely]]
      grow();
    top_ -= 2 * count;
    exchange(boost::json::detail::unchecked_object(top_, count, storage_));
  }

  // The one value left when the text is read.
  value release() {
    value result(boost::json::pilfer(*base_));
    return result;
  }

 private:
  constexpr static std::size_t own_size = 4096 / sizeof(value);

  value* own() { return reinterpret_cast<value*>(own_buffer_); }

  // The container is made beside the stack, so that it does not overwrite the values it takes, then its
  // bytes are moved to where they were.
  template <class Unchecked>
  void exchange(Unchecked&& taken) {
    union Slot {
      value made;
      Slot() {}
      ~Slot() {}
    } slot;
    boost::json::detail::access::construct_value(&slot.made, std::move(taken));
    std::memcpy(static_cast<void*>(top_), static_cast<const void*>(&slot.made), sizeof(value));
    ++top_;
  }

  void grow() {
    const std::size_t size = static_cast<std::size_t>(top_ - base_);
    const std::size_t capacity = 2 * static_cast<std::size_t>(end_ - base_);
    auto* larger = static_cast<value*>(::operator new(capacity * sizeof(value)));
    std::memcpy(static_cast<void*>(larger), static_cast<const void*>(base_), size * sizeof(value));
    if (base_ != own()) ::operator delete(base_);
    base_ = larger;
    top_ = larger + size;
    end_ = larger + capacity;
  }

  alignas(value) unsigned char own_buffer_[own_size * sizeof(value)];
  value* base_ = own();
  value* top_ = own();
  value* end_ = own() + own_size;
  boost::json::storage_ptr storage_;
};

class ValueHandler : public HandlerBase {
 public:
  Value result() { return stack_.release(); }

  bool on_array_begin(error_code& ec) { return enter(ec); }
  bool on_object_begin(error_code& ec) { return enter(ec); }

  bool on_array_end(std::size_t n, error_code&) {
    --depth;
    stack_.push_array(n);
    return true;
  }

  bool on_object_end(std::size_t n, error_code&) {
    --depth;
    stack_.push_object(n);
    return true;
  }

  bool on_string(string_view s, std::size_t, error_code&) {
    const auto text = whole(s);
    stack_.push(string_view(text.data(), text.size()));
    part.clear();
    return true;
  }
  bool on_key(string_view s, std::size_t, error_code&) {
    const auto text = whole(s);
    stack_.push_key(string_view(text.data(), text.size()));
    part.clear();
    return true;
  }
  bool on_int64(std::int64_t i, string_view s, error_code&) {
    return integer(i, s, [this](auto v) { return push(v); });
  }
  bool on_uint64(std::uint64_t u, string_view, error_code&) { return push(u); }
  bool on_double(double d, string_view s, error_code& ec) { return to_double(s, d, ec) && push(d); }
  bool on_exact_double(double d) { return push(d); }
  bool on_bool(bool b, error_code&) { return push(b); }
  bool on_null(error_code&) {
    stack_.push(nullptr);
    return true;
  }

 private:
  template <class Scalar>
  bool push(Scalar scalar) {
    stack_.push(scalar);
    return true;
  }

  ValueStack stack_;
};

}  // namespace parse_internal

namespace {

// A member name reduced to a word for the repeat check: texts that are equal always give the same word,
// so only names with equal words need comparing.
std::uint64_t key_word(std::string_view key) {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  const std::size_t size = key.size();
  if (size >= 8) {
    std::memcpy(&head, key.data(), 8);
    std::memcpy(&tail, key.data() + size - 8, 8);
  } else if (size >= 4) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, key.data(), 4);
    std::memcpy(&last, key.data() + size - 4, 4);
    head = first;
    tail = last;
  } else {
    for (char c : key) head = (head << 8) | static_cast<unsigned char>(c);
  }
  std::uint64_t word = (head ^ (tail * 0x9e3779b97f4a7c15ULL) ^ (size << 56)) * 0xff51afd7ed558ccdULL;
  return word ^ (word >> 32);
}

}  // namespace

class DocumentBuilder : public parse_internal::HandlerBase {
  using error_code = boost::json::error_code;
  using string_view = boost::json::string_view;

 public:
  Document document;

  // Room for a text of `size` bytes, so that a large reply is not copied as it grows: its strings never take
  // more than the text, and a reply's records hold about one node for every twenty bytes.
  void reserve(std::size_t size) {
    document.strings_.reserve(size);
    document.nodes_.reserve(size / 16 + 1);
  }

  bool on_array_begin(error_code& ec) { return open(Kind::array, ec); }
  bool on_object_begin(error_code& ec) { return open(Kind::object, ec); }
  bool on_array_end(std::size_t n, error_code&) { return close(n); }
  bool on_object_end(std::size_t n, error_code&) {
    const std::uint32_t index = open_.back().node;
    const std::size_t first = open_.back().first_key;
    if (n > 1 && has_equal_words(first) && repeats(index)) {
      document.nodes_[index].repeats = true;
      document.floating_or_repeats_ = true;
    }
    key_words_.resize(first);
    return close(n);
  }

  bool on_string(string_view s, std::size_t, error_code&) {
    auto text = whole(s);
    auto& node = add(Kind::string);
    node.string.begin = static_cast<std::uint32_t>(document.strings_.size());
    node.string.size = static_cast<std::uint32_t>(text.size());
    document.strings_.insert(document.strings_.end(), text.begin(), text.end());
    part.clear();
    return true;
  }
  bool on_key(string_view s, std::size_t, error_code&) {
    auto text = whole(s);
    key_begin_ = static_cast<std::uint32_t>(document.strings_.size());
    key_size_ = static_cast<std::uint32_t>(text.size());
    document.strings_.insert(document.strings_.end(), text.begin(), text.end());
    key_words_.push_back(key_word(text));
    part.clear();
    return true;
  }
  bool on_int64(std::int64_t i, string_view s, error_code&) {
    return parse_internal::integer(i, s, [this](auto v) { return number(v); });
  }
  bool on_uint64(std::uint64_t u, string_view, error_code&) { return number(u); }
  bool on_double(double d, string_view s, error_code& ec) { return to_double(s, d, ec) && number(d); }
  bool on_exact_double(double d) { return number(d); }
  bool on_bool(bool b, error_code&) {
    add(Kind::boolean).boolean = b;
    return true;
  }
  bool on_null(error_code&) {
    add(Kind::null);
    return true;
  }

 private:
  struct Open {
    std::uint32_t node;
    std::uint32_t first_key;  // where the object's member words start
  };

  Document::Node& add(Kind kind) {
    auto& node = document.nodes_.emplace_back();
    node.kind = kind;
    node.key_begin = key_begin_;
    node.key_size = key_size_;
    node.end = static_cast<std::uint32_t>(document.nodes_.size());
    key_begin_ = key_size_ = 0;
    return node;
  }

  bool open(Kind kind, error_code& ec) {
    if (!enter(ec)) return false;
    open_.push_back(
        {static_cast<std::uint32_t>(document.nodes_.size()), static_cast<std::uint32_t>(key_words_.size())});
    add(kind);
    return true;
  }

  bool close(std::size_t n) {
    --depth;
    auto& node = document.nodes_[open_.back().node];
    open_.pop_back();
    node.count = static_cast<std::uint32_t>(n);
    node.end = static_cast<std::uint32_t>(document.nodes_.size());
    return true;
  }

  // Whether two members of the object whose words start at `first` have equal words. A small object
  // compares every pair; a large one sorts a copy.
  bool has_equal_words(std::size_t first) {
    const std::uint64_t* words = key_words_.data() + first;
    const std::size_t count = key_words_.size() - first;
    if (count <= 32) {
      for (std::size_t i = 1; i < count; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (words[i] == words[j]) return true;
        }
      }
      return false;
    }
    sorted_.assign(words, words + count);
    std::sort(sorted_.begin(), sorted_.end());
    return std::adjacent_find(sorted_.begin(), sorted_.end()) != sorted_.end();
  }

  // Whether a member name of the object at `index` occurs twice, comparing the names themselves.
  bool repeats(std::uint32_t index) {
    const auto& nodes = document.nodes_;
    const std::uint32_t end = static_cast<std::uint32_t>(nodes.size());
    names_.clear();
    for (std::uint32_t child = index + 1; child < end; child = nodes[child].end) {
      names_.push_back(document.key(nodes[child]));
    }
    std::sort(names_.begin(), names_.end());
    return std::adjacent_find(names_.begin(), names_.end()) != names_.end();
  }

  bool number(std::uint64_t u) {
    add(Kind::unsigned_integer).unsigned_integer = u;
    return true;
  }
  bool number(std::int64_t i) {
    add(Kind::negative_integer).negative_integer = i;
    return true;
  }
  bool number(double d) {
    add(Kind::floating).floating = d;
    document.floating_or_repeats_ = true;
    return true;
  }

  std::vector<Open> open_;
  std::vector<std::uint64_t> key_words_;
  std::vector<std::uint64_t> sorted_;
  std::vector<std::string_view> names_;
  std::uint32_t key_begin_ = 0;
  std::uint32_t key_size_ = 0;
};

namespace {

using boost::json::error_code;

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* describe(const error_code& ec) {
  using boost::json::error;
  if (ec == error::incomplete) return "unexpected end of input";
  if (ec == error::extra_data) return "trailing characters";
  if (ec == error::too_deep) return "nesting too deep";
  if (ec == error::exponent_overflow) return "number out of range";
  if (ec == error::expected_hex_digit) return "invalid escape";
  if (ec == error::illegal_leading_surrogate || ec == error::illegal_trailing_surrogate ||
      ec == error::expected_utf16_escape) {
    return "lone surrogate";
  }
  return "syntax error";
}

template <class Handler, class Finish>
auto parse_with(std::string_view text, const ParseOptions& options, Finish finish)
    -> std::expected<decltype(finish(std::declval<Handler&>())), JsonError> {
  auto at = [&](std::size_t offset, std::string message) {
    return std::unexpected(JsonError{std::move(message), position_of(text, offset), {}});
  };
  if (text.size() > options.max_bytes) return at(text.size(), "input too large");

  // Most texts are read in one pass; one that pass refuses is read again by Boost's parser, whose account
  // of the fault (its text and position) is the one given.
  {
    Handler handler;
    handler.max_depth = options.max_depth;
    if constexpr (requires { handler.reserve(text.size()); }) handler.reserve(text.size());
    if (direct_read::Reader<Handler>(text, handler).read()) return finish(handler);
  }

  boost::json::parse_options boost_options;
  // Our handler enforces the depth limit; Boost's own check stays out of its way.
  boost_options.max_depth = options.max_depth + 1;
  boost_options.allow_comments = false;
  boost_options.allow_trailing_commas = false;
  boost_options.allow_invalid_utf8 = false;

  boost::json::basic_parser<Handler> parser(boost_options);
  parser.handler().max_depth = options.max_depth;
  if constexpr (requires { parser.handler().reserve(text.size()); }) parser.handler().reserve(text.size());
  error_code ec;
  std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  if (ec == boost::json::error::extra_data) ec = {};
  if (ec) {
    auto& message = parser.handler().message;
    if (!message.empty()) return at(used, std::move(message));
    if (ec == boost::json::error::incomplete && std::all_of(text.begin(), text.end(), is_white_space)) {
      return at(text.size(), "unexpected end of input");
    }
    return at(used, describe(ec));
  }
  for (std::size_t i = used; i < text.size(); ++i) {
    if (!is_white_space(text[i])) return at(i, "trailing characters");
  }
  return finish(parser.handler());
}

}  // namespace

std::expected<Value, JsonError> parse(std::string_view text, const ParseOptions& options) {
  return parse_with<parse_internal::ValueHandler>(
      text, options, [](parse_internal::ValueHandler& handler) { return handler.result(); });
}

std::expected<Document, JsonError> parse_document(std::string_view text, const ParseOptions& options) {
  return parse_with<DocumentBuilder>(text, options,
                                     [](DocumentBuilder& builder) { return std::move(builder.document); });
}

// One walk in document order, the way the parser feeds its own tree: a container's members go on the stack
// as they come and are gathered when its subtree ends, a repeated name keeping its first position and its
// last value. The stack's own memory comes from `storage` too, so that a wiping resource sees every copy.
Value Document::to_value(std::uint32_t index, const boost::json::storage_ptr& storage) const {
  boost::json::value_stack stack(storage);
  stack.reset(storage);
  std::vector<std::uint32_t> open;  // the containers entered and not yet gathered, innermost last
  const std::uint32_t last = nodes_[index].end;
  for (std::uint32_t at = index; at < last; ++at) {
    const Node& node = nodes_[at];
    if (!open.empty() && nodes_[open.back()].kind == Kind::object) {
      stack.push_key(boost::json::string_view(key(node)));
    }
    switch (node.kind) {
      case Kind::null:
        stack.push_null();
        break;
      case Kind::boolean:
        stack.push_bool(node.boolean);
        break;
      case Kind::unsigned_integer:
        stack.push_uint64(node.unsigned_integer);
        break;
      case Kind::negative_integer:
        stack.push_int64(node.negative_integer);
        break;
      case Kind::floating:
        stack.push_double(node.floating);
        break;
      case Kind::string:
        stack.push_string(boost::json::string_view(string(node)));
        break;
      case Kind::array:
      case Kind::object:
        open.push_back(at);
        break;
    }
    // Every container whose subtree ends here is complete.
    while (!open.empty() && nodes_[open.back()].end == at + 1) {
      const Node& container = nodes_[open.back()];
      open.pop_back();
      if (container.kind == Kind::object) {
        stack.push_object(container.count);
      } else {
        stack.push_array(container.count);
      }
    }
  }
  return stack.release();
}

std::vector<std::uint32_t> Document::collapsed_members(std::uint32_t index) const {
  const Node& object = nodes_[index];
  std::vector<std::uint32_t> members;
  members.reserve(object.count);
  for (std::uint32_t child = index + 1; child < object.end; child = nodes_[child].end)
    members.push_back(child);
  if (!object.repeats) return members;
  // Each name once: the first occurrence's place, the last occurrence's node.
  std::vector<std::uint32_t> collapsed;
  std::unordered_map<std::string_view, std::size_t> place;  // a name's position in `collapsed`
  for (std::uint32_t member : members) {
    auto [at, first] = place.try_emplace(key(nodes_[member]), collapsed.size());
    if (first) {
      collapsed.push_back(member);
    } else {
      collapsed[at->second] = member;
    }
  }
  return collapsed;
}

}  // namespace norvane_domain::json
