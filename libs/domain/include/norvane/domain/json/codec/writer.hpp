#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/bounded_buffer.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"

// Record writers emit through a Writer: straight into compact text, or into a value tree. Both see the
// same calls, so a record's text and its tree always hold the same members in the same order. The record
// writers are compiled once against this interface.
namespace norvane_domain::json::codec {

class Writer {
 public:
  virtual void null() = 0;
  virtual void boolean(bool value) = 0;
  virtual void unsigned_integer(std::uint64_t value) = 0;
  virtual void integer(std::int64_t value) = 0;
  virtual void floating(double value) = 0;
  virtual void string(std::string_view text) = 0;
  virtual void value(const Value& value) = 0;
  virtual void begin_object() = 0;
  virtual void end_object() = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  virtual void key(std::string_view name) = 0;

 protected:
  Writer() = default;
  Writer(const Writer&) = default;
  Writer& operator=(const Writer&) = default;
  ~Writer() = default;
};

template <class Out>
class TextWriter final : public Writer {
 public:
  explicit TextWriter(Out& out) : out_(&out) {}

  void null() override { scalar("null", 4); }
  void boolean(bool value) override { value ? scalar("true", 4) : scalar("false", 5); }
  void unsigned_integer(std::uint64_t value) override {
    separate();
    write_unsigned(*out_, value);
  }
  void integer(std::int64_t value) override {
    separate();
    write_integer(*out_, value);
  }
  void floating(double value) override {
    separate();
    write_double(*out_, value);
  }
  void string(std::string_view text) override {
    separate();
    write_string(*out_, text);
  }
  void value(const Value& value) override;

  void begin_object() override { open('{'); }
  void end_object() override { close('}'); }
  void begin_array() override { open('['); }
  void end_array() override { close(']'); }
  void key(std::string_view name) override {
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

// The two text sinks of the program are compiled once, in the codec's own source.
extern template class TextWriter<std::string>;
extern template class TextWriter<BoundedBuffer>;

class ValueWriter final : public Writer {
 public:
  void null() override { put(nullptr); }
  void boolean(bool value) override { put(value); }
  void unsigned_integer(std::uint64_t value) override { put(value); }
  void integer(std::int64_t value) override {
    if (value >= 0) {
      put(static_cast<std::uint64_t>(value));
    } else {
      put(value);
    }
  }
  void floating(double value) override;
  void string(std::string_view text) override { put(boost::json::string_view(text)); }
  void value(const Value& value) override { put(value); }

  void begin_object() override { open_.push_back(&put(Object())); }
  void end_object() override { open_.pop_back(); }
  void begin_array() override { open_.push_back(&put(Array())); }
  void end_array() override { open_.pop_back(); }
  void key(std::string_view name) override { key_.assign(name); }

  Value take() { return std::move(result_); }

 private:
  Value& put(Value value);

  Value result_;
  std::vector<Value*> open_;
  std::string key_;
};

}  // namespace norvane_domain::json::codec
