#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"

// Record writers emit through one of these: straight into compact text, or into a value tree. Both see the
// same calls, so a record's text and its tree always hold the same members in the same order.
namespace norvane_domain::json::codec {

template <class Out>
class TextWriter {
 public:
  explicit TextWriter(Out& out) : out_(&out) {}

  void null() { scalar("null", 4); }
  void boolean(bool value) { value ? scalar("true", 4) : scalar("false", 5); }
  void unsigned_integer(std::uint64_t value) {
    separate();
    write_unsigned(*out_, value);
  }
  void integer(std::int64_t value) {
    separate();
    write_integer(*out_, value);
  }
  void floating(double value) {
    separate();
    write_double(*out_, value);
  }
  void string(std::string_view text) {
    separate();
    write_string(*out_, text);
  }
  void value(const Value& value);

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name) {
    if (comma_) out_->push_back(',');
    write_string(*out_, name);
    out_->push_back(':');
    comma_ = false;
  }

 private:
  void separate() {
    if (comma_) out_->push_back(',');
    comma_ = true;
  }
  void scalar(const char* text, std::size_t size) {
    separate();
    out_->append(text, size);
  }
  void open(char bracket) {
    separate();
    out_->push_back(bracket);
    comma_ = false;
  }
  void close(char bracket) {
    out_->push_back(bracket);
    comma_ = true;
  }

  Out* out_;
  bool comma_ = false;
};

// Writes any JSON value tree through a TextWriter, members in stored order.
template <class Out>
void TextWriter<Out>::value(const Value& value) {
  switch (value.kind()) {
    case boost::json::kind::null:
      return null();
    case boost::json::kind::bool_:
      return boolean(value.get_bool());
    case boost::json::kind::uint64:
      return unsigned_integer(value.get_uint64());
    case boost::json::kind::int64:
      return integer(value.get_int64());
    case boost::json::kind::double_:
      return floating(value.get_double());
    case boost::json::kind::string:
      return string(value.get_string());
    case boost::json::kind::array:
      begin_array();
      for (const auto& element : value.get_array()) this->value(element);
      return end_array();
    case boost::json::kind::object:
      begin_object();
      for (const auto& member : value.get_object()) {
        key(member.key());
        this->value(member.value());
      }
      return end_object();
  }
}

class ValueWriter {
 public:
  void null() { put(nullptr); }
  void boolean(bool value) { put(value); }
  void unsigned_integer(std::uint64_t value) { put(value); }
  void integer(std::int64_t value) {
    if (value >= 0) {
      put(static_cast<std::uint64_t>(value));
    } else {
      put(value);
    }
  }
  void floating(double value);
  void string(std::string_view text) { put(boost::json::string_view(text)); }
  void value(const Value& value) { put(value); }

  void begin_object() { open_.push_back(&put(Object())); }
  void end_object() { open_.pop_back(); }
  void begin_array() { open_.push_back(&put(Array())); }
  void end_array() { open_.pop_back(); }
  void key(std::string_view name) { key_.assign(name); }

  Value take() { return std::move(result_); }

 private:
  Value& put(Value value);

  Value result_;
  std::vector<Value*> open_;
  std::string key_;
};

}  // namespace norvane_domain::json::codec
