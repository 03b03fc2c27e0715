#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The application's restart: once the shutdown has stopped the daemon and flushed the log, the process
// runs its own executable again, with the arguments and the environment it was started with. Every
// descriptor above standard error is marked close-on-exec first (the host lock above all, and whatever the
// libraries opened), so the new image takes the lock, reads the host stores and starts a daemon of its own.
namespace norvane_desktop::lifecycle::restart {

// A child's identity across the exec: its pid and its start time in clock ticks since boot, so that a pid
// used again by a later process is not taken for the one first seen.
struct ChildIdentity {
  pid_t pid = 0;
  unsigned long long started = 0;
  friend bool operator==(const ChildIdentity&, const ChildIdentity&) = default;
};
std::optional<ChildIdentity> identity_of(pid_t child);

// The restart's note to the image it starts: the old image's own children at the exec (its web engine's
// processes, which end once the exec has closed their sockets), as decimal pids separated by commas. Only a
// restart sets it, and the new image takes it out of its environment before anything else reads it, so no
// process it starts inherits it and its own restart captures an environment without it.
inline constexpr std::string_view restart_children_variable = "NORVANE_RESTART_CHILDREN";

// The pids a note lists; an entry that is not a positive decimal number is skipped.
std::vector<pid_t> listed_children(std::string_view note);
std::string note_of(const std::vector<pid_t>& children);

// The restart's other note: the size the user gave the main window, "WIDTHxHEIGHT" with ",maximized" after
// it when the window was, so that the new image opens its window as the old one left it. Set and taken as
// the note of children is.
inline constexpr std::string_view restart_window_variable = "NORVANE_RESTART_WINDOW";
struct WindowNote {
  int width = 0;
  int height = 0;
  bool maximized = false;
  friend bool operator==(const WindowNote&, const WindowNote&) = default;
};
std::string window_note_text(const WindowNote& note);
// None for anything but that form, or a size outside 1 to 65535 pixels a side.
std::optional<WindowNote> parsed_window_note(std::string_view text);
// The main window as it is when the restart is about to run; the restart passes it on.
void keep_window_note(const WindowNote& note);
// The note this image was started with, taken out of its environment by `reap_inherited_children`.
std::optional<WindowNote> inherited_window_note();

// The restart's third note: the log records the old image could not write (its disk was full), in a sealed
// memory file whose descriptor alone crosses the exec, named by its number. The new image's log writes them
// first, so that a restart on a full disk loses none of them. Set and taken as the other notes are.
inline constexpr std::string_view restart_log_variable = "NORVANE_RESTART_LOG";
// The most a note's file may hold: what one image's log hands over, with its closing records.
inline constexpr std::size_t log_note_max_bytes = 2 * 1'048'576 + 65'536;
// The records to pass on; the restart writes them into the note's file just before the exec.
void keep_log_records(std::string records);
// The records this image was started with (nothing after the first call): read by
// `reap_inherited_children` from a sealed memory file alone, never from any other descriptor.
std::string take_inherited_log_records();
// The sealed memory file holding `records`, or -1; and what such a file holds, none for any other
// descriptor or one larger than a note may be. Both leave the descriptor open.
int sealed_log_note(std::string_view records);
std::optional<std::string> read_log_note(int descriptor);

// Captures the arguments and the environment now (call it first thing in main, after
// `reap_inherited_children`); the function it returns replaces the process image and returns only when that
// failed. It names to the new image every child of this process but the `unrelated` ones this start
// inherited from whoever started it.
std::function<void()> reexecution(int argc, const char* const* argv, const char* const* environment,
                                  std::vector<ChildIdentity> unrelated = {});

// The processes whose parent is `parent`, running or ended and not yet waited for.
std::vector<pid_t> children_of(pid_t parent);

// The children of the calling thread, as `children_of` finds them for a process of one thread.
std::vector<pid_t> own_children();

// Waits up to `patience` for each of `children` to end, collecting each that does; returns those still
// running then.
std::vector<pid_t> wait_for_children(std::vector<pid_t> children, std::chrono::milliseconds patience);

// The children a process finds at its start. After a restart, those the old image named in its note are its
// web engine's helpers, which end once the exec has closed their sockets, writing the page's storage out as
// they go. The new image waits a few seconds for them first, so that its page reads what the old one kept
// (the area to open again, a language just chosen) and not what was on disk before. Any other child (one a
// shell started before it ran the desktop in its place) is not waited for: a start that is no restart, or
// one whose note does not name it, goes on at once.
struct InheritedChildren {
  std::vector<pid_t> engine;                // named in the note and still running after the patience
  std::vector<ChildIdentity> unrelated;     // not named in the note, running or ended
};
InheritedChildren wait_for_inherited_children(std::optional<std::string_view> note,
                                              std::chrono::milliseconds patience);

// Takes the note out of the environment, waits as above, and has the main loop wait for each child still
// there when it ends, so that none stays a zombie. Call it first thing in main, before anything is started;
// it returns the unrelated children, for `reexecution`.
inline constexpr std::chrono::seconds inherited_children_patience{5};
std::vector<ChildIdentity> reap_inherited_children();

}  // namespace norvane_desktop::lifecycle::restart

namespace norvane_desktop {
class Application;
}

namespace norvane_desktop::lifecycle::restart {

// For the tests of a whole running program, which only test builds honour: "--restart-trigger=PATH" makes
// the application, once its session has started, look for that file every 50 ms, and when it is there,
// remove it and request one restart.
inline constexpr std::string_view restart_trigger_switch = "--restart-trigger=";
void watch_restart_switch(Application& application, int argc, const char* const* argv);

}  // namespace norvane_desktop::lifecycle::restart
