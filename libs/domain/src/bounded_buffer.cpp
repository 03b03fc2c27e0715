#include "norvane/domain/json/bounded_buffer.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace norvane_domain::json {

BoundedBuffer::BoundedBuffer(std::size_t bound, std::size_t initial_capacity)
    : data_(new char[std::max<std::size_t>(1, std::min(bound, initial_capacity))]),
      capacity_(std::max<std::size_t>(1, std::min(bound, initial_capacity))),
      bound_(bound) {}

BoundedBuffer::~BoundedBuffer() { release(); }

BoundedBuffer::BoundedBuffer(BoundedBuffer&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      bound_(other.bound_),
      overflowed_(other.overflowed_) {}

BoundedBuffer& BoundedBuffer::operator=(BoundedBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    bound_ = other.bound_;
    overflowed_ = other.overflowed_;
  }
  return *this;
}

void BoundedBuffer::release() {
  if (data_) OPENSSL_cleanse(data_.get(), capacity_);
  data_.reset();
  size_ = capacity_ = 0;
}

void BoundedBuffer::append(const char* bytes, std::size_t count) {
  if (overflowed_ || count > bound_ - size_) {
    overflowed_ = true;
    return;
  }
  if (count > capacity_ - size_) {
    std::size_t capacity = std::min(bound_, std::max(capacity_ * 2, size_ + count));
    std::unique_ptr<char[]> grown(new char[capacity]);
    std::memcpy(grown.get(), data_.get(), size_);
    OPENSSL_cleanse(data_.get(), capacity_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  std::memcpy(data_.get() + size_, bytes, count);
  size_ += count;
}

void BoundedBuffer::clear() {
  if (data_) OPENSSL_cleanse(data_.get(), capacity_);
  size_ = 0;
  overflowed_ = false;
}

}  // namespace norvane_domain::json
