/*
 * Reads the main group of a desktop entry file into a map and handles the quoting of its Exec
 * value in both directions. read takes the text from read_bounded, walks it line by line and
 * stores the first value of a key with its string escapes resolved. split_exec expects such a
 * resolved value and breaks it into arguments, while quote_exec_argument goes the other way and
 * adds both layers of escaping. The functions share no state, and a failure comes back as an empty
 * optional.
 */
#include "desktop_entry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "norvane/platform/file_descriptor.hpp"

namespace norvane_desktop_host_effects::desktop_entry {
namespace {

std::optional<std::string> read_bounded(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG test
  // then turns it away.
  norvane_platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return std::nullopt;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (status.st_size > static_cast<off_t>(file_limit)) return std::nullopt;
  std::string text;
  char buffer[4096];
  // The size is bounded again while reading because the file may grow after fstat. A file of
  // exactly 65536 bytes passes: the loop runs once more and read returns 0.
  while (text.size() <= file_limit) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string unescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it stands.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    char next = value[++i];
    switch (next) {
      case 's': out.push_back(' '); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      default:
        out.push_back('\\');
        out.push_back(next);
    }
  }
  return out;
}

}  // namespace

std::optional<std::map<std::string, std::string>> read(const std::filesystem::path& path) {
  auto text = read_bounded(path);
  if (!text) return std::nullopt;
  std::map<std::string, std::string> keys;
  bool in_main = false;
  bool seen_main = false;
  std::string_view rest(*text);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Another group header, such as [Desktop Action new], switches collecting off, so an Exec
      // key there does not reach the map.
      in_main = line == "[Desktop Entry]";
      seen_main = seen_main || in_main;
      continue;
    }
    if (!in_main) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string key(trim(line.substr(0, equals)));
    // Only the first occurrence of a key counts, as in the common readers.
    keys.try_emplace(std::move(key), unescape(trim(line.substr(equals + 1))));
  }
  if (!seen_main) return std::nullopt;
  return keys;
}

std::optional<std::vector<std::string>> split_exec(std::string_view exec) {
  std::vector<std::string> arguments;
  std::string current;
  bool have = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (c == ' ' || c == '\t') {
      if (have) arguments.push_back(std::move(current));
      current.clear();
      have = false;
      continue;
    }
    // A quote sets this too, so "" yields an empty argument, and a"b c"d joins into the one
    // argument ab cd.
    have = true;
    if (c != '"') {
      current.push_back(c);
      continue;
    }
    bool closed = false;
    for (++i; i < exec.size(); ++i) {
      if (exec[i] == '"') {
        closed = true;
        break;
      }
      if (exec[i] == '\\' && i + 1 < exec.size()) {
        char next = exec[i + 1];
        if (next == '"' || next == '`' || next == '$' || next == '\\') {
          current.push_back(next);
          ++i;
          continue;
        }
      }
      current.push_back(exec[i]);
    }
    if (!closed) return std::nullopt;
  }
  if (have) arguments.push_back(std::move(current));
  return arguments;
}

std::optional<std::string> quote_exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    // Compared as unsigned: where char is signed, UTF-8 bytes from 0x80 up are negative and would
    // count as control characters.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    // A literal percent sign is doubled: field codes start with one.
    if (c == '%') quoted.push_back('%');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  std::string written;
  // Doubles each backslash for the string-escape layer that read undoes: the argument a"b is first
  // quoted as "a\"b" and then written as "a\\"b".
  for (char c : quoted) {
    if (c == '\\') written.push_back('\\');
    written.push_back(c);
  }
  return written;
}

}  // namespace norvane_desktop_host_effects::desktop_entry
