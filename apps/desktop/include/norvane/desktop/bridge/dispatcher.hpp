#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "norvane/desktop/bootstrap/frame_buffer.hpp"
#include "norvane/desktop/bridge/refusals.hpp"
#include "norvane/desktop/bridge/shell_constants.hpp"
#include "norvane/domain/json/parse.hpp"

// The page reaches the program through named commands. The table below is the whole command surface: a
// name's argument keys, how its failures travel and where it runs. Bodies live with their subsystems and
// are bound by name; a name without a body is not handled, so the shell answers it as a missing command
// rather than anyone inventing a result.
namespace norvane_desktop::bridge {

// How a failing command answers: the failure record's JSON object (tagged by "source"), or the bare
// failure code as a JSON string.
enum class FailureForm { desktop_failure, failure_code };

// Two update commands answer inside the dispatcher; every other command runs as a task of its own.
enum class Execution { task, inline_on_dispatcher };

struct CommandSpec {
  std::string_view name;
  std::array<std::string_view, 4> argument_keys{};
  FailureForm failure_form = FailureForm::desktop_failure;
  Execution execution = Execution::task;
  // The argument keys a call may leave out: the body runs without them and reads them as absent.
  std::array<std::string_view, 4> optional_keys{};

  std::size_t argument_count() const;
  bool is_optional(std::string_view key) const;
};

// How many commands the table holds.
inline constexpr std::size_t command_count = 123;
inline constexpr std::size_t shortest_command_name = 12;
inline constexpr std::size_t longest_command_name = 36;

std::span<const CommandSpec> command_table();

// Exact, case-sensitive match; names outside 12..36 bytes are refused before any comparison.
const CommandSpec* find_command(std::string_view name);

// The most bytes of arguments a command takes from the page: a few KiB for most, the larger records' own
// bound for those that carry one (`small_body_limit`, from shell_constants.hpp, for the others). A longer
// body is refused with the argument failure and never parsed.
std::size_t body_limit(const CommandSpec& spec);
// The longest body any command takes; the page's bridge refuses longer arguments before sending them.
std::size_t largest_body_limit();

// A command's answer written as JSON text already, kept with a closing NUL after it (a string as the web view
// takes it) and wiped once its last holder lets it go. `known_utf8` says the text is UTF-8 by the way it was
// made (written from text a strict reader took), so that nobody looks at its bytes again to find out.
class WrittenAnswer {
 public:
  explicit WrittenAnswer(std::string text, bool known_utf8 = false);
  WrittenAnswer(const WrittenAnswer&) = delete;
  WrittenAnswer& operator=(const WrittenAnswer&) = delete;
  ~WrittenAnswer();

  std::string_view text() const { return std::string_view(held_.data(), held_.size() - 1); }
  // The text and its closing NUL.
  std::string_view with_nul() const { return held_; }
  bool known_utf8() const { return known_utf8_; }

 private:
  std::string held_;
  bool known_utf8_;
};

// One answer per invocation: the success value, or the failure value in the command's failure form. A body
// that is a long text handed on unchanged travels as its text alone (`written`, the body then null).
struct Answer {
  bool succeeded = false;
  boost::json::value body;
  std::shared_ptr<const WrittenAnswer> written = nullptr;
};

// The answer's JSON text as the page receives it: the written text, or the body's compact text.
std::string answer_text(const Answer& answer);

struct Invocation {
  std::string command;
  boost::json::object arguments;
  // The label of the calling window; bodies check it themselves.
  std::string window_label;
  // Called exactly once, from whichever thread the command finishes on.
  std::function<void(Answer)> answer;
  // The arguments as the page sent them, every member occurrence kept, so that a record argument can refuse
  // a repeated member; none for calls made in the program itself.
  std::shared_ptr<const norvane_domain::json::Document> document = nullptr;
  // The request body as the page sent it. When there is one, the command's own task reads `arguments` and
  // `document` from it (off the main loop, within the command's body limit); the buffer wipes itself.
  std::shared_ptr<const bootstrap::FrameBuffer> body = nullptr;
};

// The arguments of a call read from the request body: the object every body looks keys up in, and the
// document they were read from. An empty body is no arguments; anything but a JSON object is refused, and so
// is a body longer than `limit`, unread and with its own text. Both wipe what they held of the body when they
// are released.
struct ReadArguments {
  boost::json::object arguments;
  std::shared_ptr<const norvane_domain::json::Document> document;
};
std::expected<ReadArguments, std::string> read_arguments(std::string_view body,
                                                         std::size_t limit = static_cast<std::size_t>(-1));
// The refusals of arguments that are not a JSON object (`arguments_refused_text`) and of arguments longer
// than the command takes (`arguments_too_large_text`) come from shell_constants.hpp, which the page's
// bridge shares.

struct CommandCall {
  const CommandSpec& spec;
  const boost::json::object& arguments;
  std::string_view window_label;
  const norvane_domain::json::Document* document = nullptr;
};

using CommandBody = std::function<Answer(const CommandCall&)>;
using TaskRunner = std::function<void(std::function<void()>)>;

class Dispatcher {
 public:
  // `run_task` starts one task; the dispatcher never waits for it.
  explicit Dispatcher(TaskRunner run_task);

  // Binds a body to a name of the table; false when the name is not in it.
  bool bind(std::string_view name, CommandBody body);
  bool is_bound(std::string_view name) const;

  // True when the invocation was taken: its answer comes later (or, for inline commands, has come).
  // False leaves the invocation unanswered for the shell, as a call of a command that does not exist.
  bool dispatch(Invocation& invocation) const;

 private:
  TaskRunner run_task_;
  std::array<CommandBody, command_count> bodies_;
};

}  // namespace norvane_desktop::bridge
