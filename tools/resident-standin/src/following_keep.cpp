// Keeping the followed state between starts of the stand-in (see following.hpp).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <functional>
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
  std::size_t written = 0;  // the hash of the text last written
};

Kept& kept() {
  static Kept instance;
  return instance;
}

// The process id a kept file is named after; none for any other name.
std::optional<pid_t> owner_of(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  if (!name.starts_with(kept_prefix) || !name.ends_with(".json")) return std::nullopt;
  const std::string_view digits(name.data() + kept_prefix.size(), name.size() - kept_prefix.size() - 5);
  pid_t owner = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), owner);
  if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || owner <= 0) return std::nullopt;
  return owner;
}

}  // namespace

std::expected<bool, std::string> resume_followed_state(const std::filesystem::path& folder, ProductState& state) {
  const pid_t desktop = ::getppid();
  // The files of desktops no longer running are of no further use.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const auto owner = owner_of(entry.path());
    if (owner && *owner != desktop && ::kill(*owner, 0) != 0 && errno == ESRCH)
      std::filesystem::remove(entry.path(), ignored);
  }
  const std::filesystem::path file = folder / (std::string(kept_prefix) + std::to_string(desktop) + ".json");
  {
    std::lock_guard lock(kept().mutex);
    kept().file = file;
  }
  if (!std::filesystem::exists(file, ignored)) return false;
  if (auto loaded = load_state(file, state); !loaded) return std::unexpected(loaded.error());
  return true;
}

void keep_followed_state(ProductState& state) {
  Kept& keeping = kept();
  std::lock_guard keep_lock(keeping.mutex);
  if (keeping.file.empty() || !following(state)) return;
  std::string text;
  {
    std::lock_guard lock(state.mutex);
    text = json::to_compact(json::Value(state.values));
  }
  const std::size_t hash = std::hash<std::string>{}(text);
  if (hash == keeping.written) return;
  if (norvane_platform::durable::write_private_atomic(keeping.file, text)) keeping.written = hash;
}

}  // namespace norvane_standin
