// Keeping the followed state between starts of the stand-in (see following.hpp).
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>

#include "client_access_handlers.hpp"
#include "following.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/platform/durable.hpp"

namespace norvane_standin {

namespace {

constexpr std::string_view kept_prefix = "standin-followed-";

struct Kept {
  std::mutex mutex;
  std::filesystem::path file;
  std::string written;  // the text last written
  bool kept = false;
};

Kept& kept() {
  static Kept instance;
  return instance;
}

// A digest of the state the stand-in was started with (FNV-1a, 64 bits), the same in every build: a kept
// state is resumed only by a start from the same beginning.
std::string beginning_digest(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char hex[17] = {};
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(hex, 16);
}

}  // namespace

std::filesystem::path followed_state_file(const std::filesystem::path& folder, std::string_view beginning) {
  return folder / (std::string(kept_prefix) + beginning_digest(beginning) + ".json");
}

std::expected<bool, std::string> resume_followed_state(const std::filesystem::path& folder, std::string_view beginning,
                                                       ProductState& state) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path file = followed_state_file(folder, beginning);
  {
    std::lock_guard lock(kept().mutex);
    kept().file = file;
  }
  if (!std::filesystem::exists(file, ignored)) return false;
  if (auto loaded = load_state(file, state); !loaded) return std::unexpected(loaded.error());
  return true;
}

void keep_followed_state(ProductState& state, bool only_read) {
  Kept& keeping = kept();
  std::lock_guard keep_lock(keeping.mutex);
  if (keeping.file.empty() || !following(state) || (only_read && keeping.kept)) return;
  std::string text;
  {
    // Written straight from the state: a copy of a state of thousands of sessions would cost a read of them
    // far more than writing them out does.
    std::lock_guard lock(state.mutex);
    text.reserve(keeping.written.size());
    text.push_back('{');
    for (const auto& entry : state.values) {
      if (text.size() > 1) text.push_back(',');
      json::write_string(text, entry.key());
      text.push_back(':');
      json::write_compact(text, entry.value());
    }
    text.push_back('}');
  }
  if (keeping.kept && text == keeping.written) return;
  keeping.kept = norvane_platform::durable::write_private_atomic(keeping.file, text).has_value();
  if (keeping.kept) keeping.written = std::move(text);
}

}  // namespace norvane_standin
