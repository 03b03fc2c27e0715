/*
 * Replaces the running process with a fresh start of its own image and carries state across the
 * exec. The pid stays the same, so children survive as children of the new image; their pids, the
 * window's size and the log records travel in environment variables, the records as the number of
 * a sealed memory file. reexecution builds the closure that writes these notes, and
 * reap_inherited_children reads and removes them in the new image. The keep functions fill what
 * the next exec passes on, while the inherited ones hand out what this image was given.
 */
#include "norvane/desktop/lifecycle/restart.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "norvane/desktop/run.hpp"
#include "norvane/host_effects/child_process.hpp"

namespace norvane_desktop::lifecycle::restart {

namespace {

// The image this process runs, even when its file has been replaced or removed since.
constexpr char own_executable[] = "/proc/self/exe";

// A negative count means that the list ends at its null pointer, as an environment does. A null
// list gives an empty copy.
std::vector<std::string> copied(const char* const* list, int count) {
  std::vector<std::string> copy;
  for (int index = 0; list != nullptr && (count < 0 || index < count) && list[index] != nullptr; ++index) {
    copy.emplace_back(list[index]);
  }
  return copy;
}

// The pointers borrow from texts, which must neither change nor go away while the list is in use.
// The closing null is what execve needs to find the end.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// The fields of /proc/PID/stat after the name, which may hold spaces and parentheses: read from its last ')'.
std::optional<std::istringstream> stat_fields(pid_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // For a line such as "42 (a) b) S 1" the last parenthesis is the one before S, so the fields
  // begin with the state.
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  return std::istringstream(stat.substr(name_end + 1));
}

std::optional<pid_t> parsed_pid(std::string_view text) {
  pid_t process = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), process);
  // The whole text must be a positive number: "12x", "0", "-3" and the empty text are refused.
  // children_of relies on this to skip entries of /proc that are not processes.
  if (failure != std::errc{} || end != text.data() + text.size() || process <= 0) return std::nullopt;
  return process;
}

bool listed(const std::vector<pid_t>& list, pid_t process) {
  return std::ranges::find(list, process) != list.end();
}

// The window note to pass on at the exec, and the one this image was started with.
std::mutex window_notes_mutex;
// Both notes are guarded by window_notes_mutex.
std::optional<WindowNote> kept_window_note;
std::optional<WindowNote> started_window_note;

std::optional<int> parsed_side(std::string_view text) {
  int side = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), side);
  // A side of 0 or above 65535 makes the whole window note invalid.
  if (failure != std::errc{} || end != text.data() + text.size() || side < 1 || side > 65535) return std::nullopt;
  return side;
}

// The log records to pass on at the exec, and those this image was started with.
std::mutex log_notes_mutex;
// Both texts are guarded by log_notes_mutex.
std::string kept_log_records;
std::string started_log_records;

// Every seal: the file can change no more, and neither can its seals.
constexpr int log_note_seals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

}  // namespace

// Returns a descriptor that the caller must close, or -1. Records above log_note_max_bytes are
// refused whole rather than cut.
int sealed_log_note(std::string_view records) {
  const int file = ::memfd_create("norvane-restart-log", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file < 0) return -1;
  bool written = records.size() <= log_note_max_bytes;
  for (std::string_view rest = records; written && !rest.empty();) {
    const ssize_t put = ::write(file, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    // A write may take only part of the bytes; the loop goes on with the rest, and a write that
    // makes no progress counts as a failure.
    written = put > 0;
    if (written) rest.remove_prefix(static_cast<std::size_t>(put));
  }
  // The seals come after the last write, since F_SEAL_WRITE forbids writing from then on.
  if (!written || ::fcntl(file, F_ADD_SEALS, log_note_seals) != 0) {
    ::close(file);
    return -1;
  }
  return file;
}

// Leaves the descriptor open in every case; closing it is up to the caller.
std::optional<std::string> read_log_note(int descriptor) {
  // Only a memory file sealed as a note is read: its read cannot wait on anyone, and it holds no one else's
  // bytes.
  struct stat status{};
  if (::fcntl(descriptor, F_GET_SEALS) != log_note_seals || ::fstat(descriptor, &status) != 0 ||
      !S_ISREG(status.st_mode) || status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > log_note_max_bytes) {
    return std::nullopt;
  }
  std::string records(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t read = 0;
  while (read < records.size()) {
    // The offset is shared with the descriptor that wrote the note and stands at the end of the
    // file, so a plain read would find nothing. pread starts from 0 without moving it.
    const ssize_t got = ::pread(descriptor, records.data() + read, records.size() - read, static_cast<off_t>(read));
    if (got < 0 && errno == EINTR) continue;
    // An end before the announced size drops the note, so partial records are not returned.
    if (got <= 0) return std::nullopt;
    read += static_cast<std::size_t>(got);
  }
  return records;
}

void keep_log_records(std::string records) {
  const std::lock_guard lock(log_notes_mutex);
  kept_log_records = std::move(records);
}

std::string take_inherited_log_records() {
  const std::lock_guard lock(log_notes_mutex);
  // Hands the records out once; a second call gets an empty string.
  return std::exchange(started_log_records, {});
}

// Gives, for example, "1280x800" or "1280x800,maximized"; parsed_window_note reads the same form
// back.
std::string window_note_text(const WindowNote& note) {
  return std::to_string(note.width) + "x" + std::to_string(note.height) + (note.maximized ? ",maximized" : "");
}

std::optional<WindowNote> parsed_window_note(std::string_view text) {
  WindowNote note;
  // The suffix is cut first, because parsed_side accepts digits only and would refuse
  // "800,maximized" as a height.
  if (text.ends_with(",maximized")) {
    note.maximized = true;
    text.remove_suffix(std::string_view(",maximized").size());
  }
  const auto cross = text.find('x');
  if (cross == std::string_view::npos) return std::nullopt;
  // The text is split at the first x, so "10x20x30" fails on its height, "20x30".
  const auto width = parsed_side(text.substr(0, cross));
  const auto height = parsed_side(text.substr(cross + 1));
  if (!width || !height) return std::nullopt;
  note.width = *width;
  note.height = *height;
  return note;
}

void keep_window_note(const WindowNote& note) {
  const std::lock_guard lock(window_notes_mutex);
  kept_window_note = note;
}

std::optional<WindowNote> inherited_window_note() {
  const std::lock_guard lock(window_notes_mutex);
  // A copy is returned and the note stays, so unlike the log records it can be asked for again.
  return started_window_note;
}

// Pairs the pid with the process's start time. A pid can be given to a new process after the old
// one ended, and the start time then tells the two apart.
std::optional<ChildIdentity> identity_of(pid_t child) {
  auto fields = stat_fields(child);
  if (!fields) return std::nullopt;
  // The start time is the 22nd field of the line; the name, the 2nd, was cut off with what came before it.
  std::string field;
  // Skips fields 3 to 21, nineteen in all, so that the next read yields the 22nd.
  for (int index = 3; index < 22; ++index) {
    if (!(*fields >> field)) return std::nullopt;
  }
  unsigned long long started = 0;
  if (!(*fields >> started)) return std::nullopt;
  return ChildIdentity{child, started};
}

// Entries that are not pids are passed over: "12,abc,34" gives 12 and 34, and a trailing comma
// adds nothing.
std::vector<pid_t> listed_children(std::string_view note) {
  std::vector<pid_t> children;
  while (!note.empty()) {
    const auto comma = note.find(',');
    if (const auto child = parsed_pid(note.substr(0, comma))) children.push_back(*child);
    if (comma == std::string_view::npos) break;
    note.remove_prefix(comma + 1);
  }
  return children;
}

std::string note_of(const std::vector<pid_t>& children) {
  std::string note;
  for (const pid_t child : children) {
    if (!note.empty()) note += ',';
    note += std::to_string(child);
  }
  return note;
}

// Copies the arguments and the environment now, so the returned closure does not depend on the
// caller's arrays. If the exec succeeds the closure does not return; if it fails, it returns and
// the process goes on running.
std::function<void()> reexecution(int argc, const char* const* argv, const char* const* environment,
                                  std::vector<ChildIdentity> unrelated) {
  auto arguments = std::make_shared<std::vector<std::string>>(copied(argv, argc));
  auto variables = std::make_shared<std::vector<std::string>>(copied(environment, -1));
  // A note this image was given is not passed on: the next one gets its own.
  const std::string prefix = std::string(restart_children_variable) + "=";
  const std::string window_prefix = std::string(restart_window_variable) + "=";
  const std::string log_prefix = std::string(restart_log_variable) + "=";
  std::erase_if(*variables, [&](const std::string& variable) {
    return variable.starts_with(prefix) || variable.starts_with(window_prefix) || variable.starts_with(log_prefix);
  });
  auto others = std::make_shared<std::vector<ChildIdentity>>(std::move(unrelated));
  return [arguments, variables, others, prefix, window_prefix, log_prefix] {
    std::vector<pid_t> own;
    // Children are looked up at the call, not when the closure is made. Those known as unrelated
    // are left out; one whose identity cannot be read is kept in the note.
    for (const pid_t child : children_of(::getpid())) {
      const auto identity = identity_of(child);
      if (!identity || std::ranges::find(*others, *identity) == others->end()) own.push_back(child);
    }
    // A fresh copy for each call, so the notes of a failed attempt do not pile up in the next.
    std::vector<std::string> passed = *variables;
    if (!own.empty()) passed.push_back(prefix + note_of(own));
    {
      const std::lock_guard lock(window_notes_mutex);
      if (kept_window_note) passed.push_back(window_prefix + window_note_text(*kept_window_note));
    }
    int log_note = -1;
    {
      const std::lock_guard lock(log_notes_mutex);
      if (!kept_log_records.empty()) log_note = sealed_log_note(kept_log_records);
    }
    if (log_note >= 0) passed.push_back(log_prefix + std::to_string(log_note));
    std::vector<char*> argument_list = pointers(*arguments);
    // Taken only after the last push_back, since a growing vector moves its strings and would
    // leave these pointers dangling.
    std::vector<char*> variable_list = pointers(passed);
    // The libraries open files of their own without close-on-exec (the random source, the control group's
    // and the memory's files under /proc and /sys); the new image opens them again, so none may pass.
    norvane_desktop_host_effects::child_process::close_descriptors_in_child(3, true);
    // The note's file was created close-on-exec. The flag is cleared only after the sweep above,
    // so that this descriptor alone is let through to the new image.
    if (log_note >= 0) ::fcntl(log_note, F_SETFD, 0);
    ::execve(own_executable, argument_list.data(), variable_list.data());
    // Reached only when execve failed; the note is closed so that a later attempt makes its own.
    if (log_note >= 0) ::close(log_note);
  };
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto process = parsed_pid(entry.path().filename().string());
    if (!process) continue;
    auto rest = stat_fields(*process);
    // A process can end between the listing and the read, and is then skipped.
    if (!rest) continue;
    char state = 0;
    pid_t parent_of_entry = 0;
    // The state and the parent's pid are the first two fields after the name.
    if ((*rest >> state >> parent_of_entry) && parent_of_entry == parent) children.push_back(*process);
  }
  return children;
}

// The file lists the children of the calling thread, whereas the fallback finds those of the whole
// process.
std::vector<pid_t> own_children() {
  // The kernel keeps each thread's list of children: one small read instead of a walk over every process.
  std::ifstream listed("/proc/self/task/" + std::to_string(::gettid()) + "/children");
  if (!listed) return children_of(::getpid());
  std::vector<pid_t> children;
  for (pid_t child = 0; listed >> child;) children.push_back(child);
  return children;
}

// Returns the children still running when the patience runs out. They are checked at least once,
// even with zero patience, and those that have ended by then are collected.
std::vector<pid_t> wait_for_children(std::vector<pid_t> children, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    // A child that ended is collected here; one that is not ours (any more) is not waited for either.
    std::erase_if(children, [](pid_t child) { return ::waitpid(child, nullptr, WNOHANG) != 0; });
    if (children.empty() || std::chrono::steady_clock::now() >= deadline) return children;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Sorts this process's children by the note: with "12,34" and the actual children 34 and 56, the
// wait is for 34 alone, 56 is recorded as unrelated, and 12 is ignored.
InheritedChildren wait_for_inherited_children(std::optional<std::string_view> note,
                                              std::chrono::milliseconds patience) {
  const std::vector<pid_t> named = note ? listed_children(*note) : std::vector<pid_t>{};
  std::vector<pid_t> engine;
  InheritedChildren found;
  for (const pid_t child : own_children()) {
    if (listed(named, child)) {
      engine.push_back(child);
    } else if (const auto identity = identity_of(child)) {
      found.unrelated.push_back(*identity);
    }
  }
  // From here on engine holds only the children that outlasted the wait.
  if (!engine.empty()) found.engine = wait_for_children(std::move(engine), patience);
  return found;
}

// Takes each note out of the environment once it is read, so processes started later do not
// inherit it. The environment is shared by all threads, so this belongs before others start.
std::vector<ChildIdentity> reap_inherited_children() {
  std::optional<std::string> note;
  if (const char* value = std::getenv(restart_children_variable.data()); value != nullptr) {
    note = value;
    ::unsetenv(restart_children_variable.data());
  }
  if (const char* value = std::getenv(restart_window_variable.data()); value != nullptr) {
    const auto window = parsed_window_note(value);
    ::unsetenv(restart_window_variable.data());
    const std::lock_guard lock(window_notes_mutex);
    // A malformed note leaves no window note at all.
    started_window_note = window;
  }
  if (const char* value = std::getenv(restart_log_variable.data()); value != nullptr) {
    // A descriptor's number is a positive decimal, as a pid is.
    const auto descriptor = parsed_pid(value);
    ::unsetenv(restart_log_variable.data());
    // Numbers 0 to 2 are the standard streams and are not taken for a note.
    if (descriptor && *descriptor > 2) {
      // The descriptor is closed only once it has proved to be a sealed note; otherwise the number
      // may belong to something else and is left alone.
      if (auto records = read_log_note(*descriptor)) {
        ::close(*descriptor);
        const std::lock_guard lock(log_notes_mutex);
        started_log_records = std::move(*records);
      }
    }
  }
  // The wait comes before the watches, because a child can be collected only once and waitpid must
  // not compete with GLib for it.
  InheritedChildren found = wait_for_inherited_children(note, inherited_children_patience);
  const auto watch = [](pid_t child) {
    g_child_watch_add(child, [](GPid process, gint, gpointer) { g_spawn_close_pid(process); }, nullptr);
  };
  // Children still running are left to the main loop, which collects each when it ends, so none
  // stays behind as a zombie.
  for (const pid_t child : found.engine) watch(child);
  for (const ChildIdentity& child : found.unrelated) watch(child.pid);
  return std::move(found.unrelated);
}

// Polls for a trigger file named on the command line and restarts the application when it appears.
// The timer keeps a plain pointer, so the application must outlive it.
void watch_restart_switch(Application& application, int argc, const char* const* argv) {
  std::filesystem::path trigger;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    // If the switch is given more than once, the last one counts; with an empty value no watch is
    // set up.
    if (argument.starts_with(restart_trigger_switch))
      trigger = argument.substr(restart_trigger_switch.size());
  }
  if (trigger.empty()) return;
  struct Watch {
    Application* application;
    std::filesystem::path trigger;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 50,
      [](gpointer data) -> gboolean {
        auto* watch = static_cast<Watch*>(data);
        startup::DesktopState& state = watch->application->state();
        {
          // The lock is only tried, so the main loop does not block on a busy session. Until a
          // session exists the trigger stays in place for the next tick, and the lock is released
          // before the restart is requested.
          const auto lock = startup::SlotLock::try_take(*state.session);
          if (!lock || state.session->session == nullptr) return G_SOURCE_CONTINUE;
        }
        std::error_code error;
        // remove gives true only when it deleted the file, so an absent trigger keeps the timer
        // going and a present one is used up by a single restart.
        if (!std::filesystem::remove(watch->trigger, error)) return G_SOURCE_CONTINUE;
        watch->application->request_restart();
        return G_SOURCE_REMOVE;
      },
      new Watch{&application, std::move(trigger)}, [](gpointer data) { delete static_cast<Watch*>(data); });
}

}  // namespace norvane_desktop::lifecycle::restart
