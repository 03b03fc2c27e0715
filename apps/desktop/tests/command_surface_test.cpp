/*
 * Checks the path of a page's call through the shell, in process and without a window. The body is
 * read into arguments, the name is looked up in the command table, the caller's window is checked
 * against the grants, and the dispatcher runs the bound body as a task or inline. A collecting
 * task runner keeps dispatch and execution apart, so tests can look at the state between the two.
 * The table's totals, optional keys and failure forms are pinned exactly, so adding or changing a
 * command means updating the numbers and sets here too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/json/serialize.hpp>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/bridge/permissions.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/product_session/authority.hpp"

namespace norvane_desktop::bridge {
namespace {

// The request body of a call: an object (or nothing) is its arguments; anything else is refused before a
// command is looked at. A repeated key keeps its last value in the arguments and every occurrence in the
// document the records read from.
TEST(ReadArguments, AnObjectOrNothingIsArgumentsAndAnythingElseIsRefused) {
  struct Case {
    const char* body;
    const char* arguments;  // serialised, or none when refused
  };
  // The refused bodies are two values that are not objects, an unfinished object, a number too
  // large for a double and a second value after the first. The long decimal must come back with
  // every digit, though the serialiser writes it in exponent form.
  for (const Case& c : std::vector<Case>{{"", "{}"},
                                         {"{}", "{}"},
                                         {R"({"url":"a","n":2})", R"({"url":"a","n":2})"},
                                         {R"({"n":1,"n":2})", R"({"n":2})"},
                                         {R"({"x":15752.099730082271})", R"({"x":1.5752099730082271E4})"},
                                         {"[]", nullptr},
                                         {"1", nullptr},
                                         {"{", nullptr},
                                         {R"({"n":1e400})", nullptr},
                                         {"{} {}", nullptr}}) {
    auto read = read_arguments(c.body);
    if (c.arguments == nullptr) {
      ASSERT_FALSE(read) << c.body;
      EXPECT_EQ(read.error(), arguments_refused_text);
      continue;
    }
    ASSERT_TRUE(read) << c.body;
    EXPECT_EQ(boost::json::serialize(read->arguments), c.arguments) << c.body;
    // Only the empty body comes without a document; "{}" has no arguments either but was still
    // parsed.
    EXPECT_EQ(read->document != nullptr, *c.body != '\0') << c.body;
  }
  auto repeated = read_arguments(R"({"n":1,"n":2})");
  ASSERT_TRUE(repeated && repeated->document);
  EXPECT_EQ(repeated->document->size(), 3u);
}

// Duplicates collapse in the set, so the final count fails for a repeated name as well as for an
// added or removed one.
TEST(CommandTable, HoldsOneHundredTwentyThreeDistinctWellFormedNames) {
  std::set<std::string_view> names;
  for (const CommandSpec& spec : command_table()) {
    names.insert(spec.name);
    // A new name must have 12 to 36 bytes but not exactly 32, and use only lower-case letters,
    // digits and underscores.
    EXPECT_GE(spec.name.size(), 12u) << spec.name;
    EXPECT_LE(spec.name.size(), 36u) << spec.name;
    EXPECT_NE(spec.name.size(), 32u) << spec.name;
    for (char c : spec.name) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << spec.name;
    }
    // Compares addresses: the lookup must return the table's own entry. This works only because
    // the loop takes each entry by reference.
    EXPECT_EQ(find_command(spec.name), &spec);
  }
  EXPECT_EQ(names.size(), 123u);
}

// Every command falls into exactly one group, so the four totals add up to the whole table: 50 + 8
// + 41 + 24 = 123. A command with "request" and a second key counts as other, not as request.
TEST(CommandTable, ArgumentKeysFollowTheirGroups) {
  std::size_t input = 0, request = 0, none = 0, other = 0;
  for (const CommandSpec& spec : command_table()) {
    const std::size_t count = spec.argument_count();
    if (count == 0) {
      ++none;
    } else if (count == 1 && spec.argument_keys[0] == "input") {
      ++input;
    } else if (count == 1 && spec.argument_keys[0] == "request") {
      ++request;
    } else {
      ++other;
    }
  }
  EXPECT_EQ(input, 50u);
  EXPECT_EQ(request, 8u);
  EXPECT_EQ(none, 41u);
  EXPECT_EQ(other, 24u);

  struct Case {
    std::string_view name;
    std::vector<std::string_view> keys;
  };
  // The order of the keys is compared too, not just their presence.
  for (const Case& c : std::vector<Case>{
           {"preview_compute_key_budgets", {"change", "defaultPreferences", "networkEdit", "keyBudgetEdits"}},
           {"compute_subscriptions", {"sourceId", "expectedSourceRevision", "nativeOnly"}},
           {"apply_native_source_network", {"request", "language"}},
           {"register_protected_model_input", {"secret", "sourceId"}},
           {"observation_read", {"request"}},
           {"worker_task_list", {"input"}},
           {"desktop_snapshot", {}}}) {
    const CommandSpec* spec = find_command(c.name);
    ASSERT_NE(spec, nullptr) << c.name;
    // Only the first argument_count() slots hold keys, so the comparison stops there and leaves
    // out the unused rest.
    EXPECT_EQ(std::vector<std::string_view>(spec->argument_keys.begin(),
                                            spec->argument_keys.begin() + static_cast<long>(spec->argument_count())),
              c.keys)
        << c.name;
  }
}

// The keys a call may leave out, each marked on its own.
TEST(CommandTable, OptionalKeysAreMarkedOneByOne) {
  std::set<std::pair<std::string_view, std::string_view>> optional;
  for (const CommandSpec& spec : command_table()) {
    // This walks every slot, including unused ones with an empty key. It works because an empty
    // key is never optional, which the last check of this test confirms for one command.
    for (std::string_view key : spec.argument_keys) {
      if (spec.is_optional(key)) optional.emplace(spec.name, key);
    }
  }
  // An exact set: making a key optional, or required again, has to be matched here. Within one
  // command the marks can differ, as with "register_protected_model_input", where "sourceId" may
  // be left out but "secret" may not.
  EXPECT_EQ(optional, (std::set<std::pair<std::string_view, std::string_view>>{
                          {"register_protected_model_input", "sourceId"},
                          {"get_compute_save_result", "operation"},
                          {"get_compute_save_result", "idempotencyKey"},
                          {"model_feed_remove_preview", "input"},
                          {"compute_scan", "nativeTarget"},
                          {"compute_connection_options", "includeRequestModelIds"},
                          {"compute_subscriptions", "sourceId"},
                          {"compute_subscriptions", "expectedSourceRevision"},
                          {"compute_subscriptions", "nativeOnly"},
                          {"preview_compute_save_v3", "apiLink"},
                          {"preview_compute_key_budgets", "networkEdit"},
                          {"agent_snapshot", "nativeTargets"},
                          {"agent_snapshot", "contextId"},
                      }));
  EXPECT_FALSE(find_command("register_protected_model_input")->is_optional(""));
}

// The two properties are independent: both inline commands also answer bare codes, while the other
// six bare-code commands run as tasks.
TEST(CommandTable, EightCommandsAnswerBareCodesAndTwoRunInline) {
  std::set<std::string_view> bare;
  std::set<std::string_view> inline_commands;
  for (const CommandSpec& spec : command_table()) {
    if (spec.failure_form == FailureForm::failure_code) bare.insert(spec.name);
    if (spec.execution == Execution::inline_on_dispatcher) inline_commands.insert(spec.name);
  }
  EXPECT_EQ(bare, (std::set<std::string_view>{"stop_observing", "update_cancel", "update_install", "update_download",
                                               "update_check", "update_status", "startup_status",
                                               "open_startup_recovery_directory"}));
  EXPECT_EQ(inline_commands, (std::set<std::string_view>{"update_status", "update_cancel"}));
  EXPECT_EQ(find_command("desktop_snapshot")->failure_form, FailureForm::desktop_failure);
}

TEST(CommandTable, NamesMatchExactlyAndOnlyWithinTheirLengths) {
  // A change of case at either end or a trailing space is enough to miss; nothing is trimmed or
  // folded. "eleven_char" is one byte shorter than the shortest name allowed.
  for (std::string_view name : {"Desktop_snapshot", "desktop_snapshot ", "desktop_snapshoT", "eleven_char",
                                "a_name_that_is_thirty_seven_bytes_xx", "x", ""}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
}

// Collects tasks instead of running them, so a test can see what was started and run it.
struct Tasks {
  std::vector<std::function<void()>> started;
  TaskRunner runner() {
    // The runner keeps a pointer to this object, so each test declares its Tasks before the
    // dispatcher that uses it. Nothing runs until the test calls the stored task itself.
    return [this](std::function<void()> task) { started.push_back(std::move(task)); };
  }
};

// Builds a call from the "main" window with its arguments already read. The answer callback holds
// a reference to `answers`, so that vector must outlive every task started for the call.
Invocation invocation(std::string command, boost::json::object arguments, std::vector<Answer>& answers) {
  return Invocation{std::move(command), std::move(arguments), "main",
                    [&answers](Answer answer) { answers.push_back(std::move(answer)); }};
}

// The first name is in the table but has no body bound, the second is not in the table. Both are
// turned down the same way: dispatch returns false and the answer callback stays silent, so it
// falls to the caller to send the not-found text.
TEST(Dispatcher, AnUnboundNameIsNotHandledAndNothingAnswers) {
  Tasks tasks;
  Dispatcher dispatcher(tasks.runner());
  std::vector<Answer> answers;
  auto call = invocation("startup_status", {}, answers);
  EXPECT_FALSE(dispatcher.dispatch(call));
  auto unknown = invocation("no_such_command_here", {}, answers);
  EXPECT_FALSE(dispatcher.dispatch(unknown));
  EXPECT_TRUE(tasks.started.empty());
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(command_not_found_text("startup_status"), "command startup_status not found");
}

TEST(Dispatcher, ABoundCommandRunsAsItsOwnTaskPerInvocation) {
  Tasks tasks;
  Dispatcher dispatcher(tasks.runner());
  // Binding checks the name against the table, so a misspelt command is reported by the return
  // value at once.
  EXPECT_FALSE(dispatcher.bind("not_a_table_name", [](const CommandCall&) { return Answer{}; }));
  std::atomic<int> runs = 0;
  ASSERT_TRUE(dispatcher.bind("compute_scan", [&runs](const CommandCall& call) {
    ++runs;
    return Answer{true, call.arguments.at("nativeTarget")};
  }));
  std::vector<Answer> answers;
  auto first = invocation("compute_scan", {{"nativeTarget", "a"}}, answers);
  auto second = invocation("compute_scan", {{"nativeTarget", "b"}}, answers);
  EXPECT_TRUE(dispatcher.dispatch(first));
  EXPECT_TRUE(dispatcher.dispatch(second));
  // Still zero after both dispatches: the body waits for its task. Each task then sees the
  // arguments of its own call, so the answers are "a" and "b".
  EXPECT_EQ(runs, 0);
  ASSERT_EQ(tasks.started.size(), 2u);
  for (auto& task : tasks.started) task();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].body, "a");
  EXPECT_EQ(answers[1].body, "b");
}

TEST(Dispatcher, AMissingArgumentAnswersTheArgumentErrorWithoutRunningTheBody) {
  Tasks tasks;
  Dispatcher dispatcher(tasks.runner());
  bool ran = false;
  dispatcher.bind("check_subscription", [&ran](const CommandCall&) {
    ran = true;
    return Answer{true, nullptr};
  });
  std::vector<Answer> answers;
  // "candidate" is given and "language" is not. The call still counts as handled, since the
  // command is bound: dispatch returns true, and the failure arrives as an ordinary answer.
  auto call = invocation("check_subscription", {{"candidate", 1}}, answers);
  ASSERT_TRUE(dispatcher.dispatch(call));
  tasks.started.at(0)();
  EXPECT_FALSE(ran);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].succeeded);
  EXPECT_EQ(answers[0].body, boost::json::value(missing_argument_text("check_subscription", "language")));
}

// A call without an optional key runs its body; one without a required key gets the shell's text.
TEST(Dispatcher, OnlyARequiredKeyMustBePresent) {
  struct Case {
    std::string command;
    boost::json::object arguments;
    std::string missing;  // the required key missing, or empty when the body runs
  };
  // The last two pairs show that the rule belongs to each command: "input" may be missing for the
  // preview but not for the apply, and "apply_compute_save" with only "request" is refused for
  // "language".
  for (const Case& c : std::vector<Case>{{"get_compute_save_result", {}, ""},
                                         {"get_compute_save_result", {{"operation", 1}}, ""},
                                         {"register_protected_model_input", {{"secret", "s"}}, ""},
                                         {"register_protected_model_input", {{"sourceId", "s"}}, "secret"},
                                         {"apply_compute_save", {{"request", 1}}, "language"},
                                         {"model_feed_remove_preview", {}, ""},
                                         {"model_feed_remove_apply", {}, "input"}}) {
    Tasks tasks;
    Dispatcher dispatcher(tasks.runner());
    bool ran = false;
    dispatcher.bind(c.command, [&ran](const CommandCall&) {
      ran = true;
      return Answer{true, nullptr};
    });
    std::vector<Answer> answers;
    auto call = invocation(c.command, c.arguments, answers);
    ASSERT_TRUE(dispatcher.dispatch(call));
    tasks.started.at(0)();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(ran, c.missing.empty()) << c.command;
    if (!c.missing.empty()) {
      EXPECT_EQ(answers[0].body, boost::json::value(missing_argument_text(c.command, c.missing)));
    }
  }
}

// The body as the shell collects it, piece by piece.
std::shared_ptr<const bootstrap::FrameBuffer> page_body(std::string_view text) {
  auto body = std::make_shared<bootstrap::FrameBuffer>();
  // Pieces of 100 bytes make a long body outgrow its buffer several times, as the test of the
  // freed blocks needs. An empty text gives an empty buffer, not a null one.
  for (std::size_t at = 0; at < text.size(); at += 100) {
    const std::string_view piece = text.substr(at, 100);
    body->append(piece.data(), piece.size());
  }
  return body;
}

Invocation page_invocation(std::string command, std::string_view body, std::vector<Answer>& answers) {
  // The arguments stay empty and the raw bytes travel in the last member, so the task has to read
  // them before the body can see any argument.
  return Invocation{std::move(command), {}, "main", [&answers](Answer answer) { answers.push_back(std::move(answer)); },
                    nullptr, page_body(body)};
}

// What the page sent reaches the command's task as bytes and is read there, within the command's limit: a
// longer body is refused as too long, even when it is a well-formed object; one that is no object is the
// argument failure; either way the body does not run.
TEST(Dispatcher, APageBodyIsReadInTheTaskWithinTheCommandsLimit) {
  const std::string prefix = R"({"checkId":")";
  // The 12-byte prefix, the filler and the closing quote and brace add up to exactly the limit.
  // The text for `too_long` has one filler byte more, so it is one byte over.
  const std::string longest = prefix + std::string(small_body_limit - prefix.size() - 2, 'x') + "\"}";
  ASSERT_EQ(longest.size(), small_body_limit);
  const std::string too_long = prefix + std::string(small_body_limit - prefix.size() - 1, 'x') + "\"}";
  struct Case {
    std::string body;
    bool runs;
    std::string_view refusal = arguments_refused_text;
  };
  // The blank after the longest body is harmless JSON but still counts, so the limit applies to
  // the bytes sent and not to the parsed value.
  for (const Case& c : std::vector<Case>{{R"({"checkId":"a"})", true},
                                         {longest, true},
                                         {longest + " ", false, arguments_too_large_text},
                                         {too_long, false, arguments_too_large_text},
                                         {"[]", false},
                                         {"", false}}) {
    Tasks tasks;
    Dispatcher dispatcher(tasks.runner());
    std::vector<std::string> targets;
    dispatcher.bind("cancel_model_connection_check", [&targets](const CommandCall& call) {
      EXPECT_NE(call.document, nullptr);
      targets.emplace_back(call.arguments.at("checkId").as_string());
      return Answer{true, nullptr};
    });
    std::vector<Answer> answers;
    auto call = page_invocation("cancel_model_connection_check", c.body, answers);
    ASSERT_TRUE(dispatcher.dispatch(call));
    // A task is started for refused bodies too, because the body is judged inside the task and not
    // during dispatch.
    ASSERT_EQ(tasks.started.size(), 1u);
    tasks.started[0]();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].succeeded, c.runs) << c.body.size();
    EXPECT_EQ(targets.size(), c.runs ? 1u : 0u);
    if (c.runs) continue;
    // An empty body is no arguments: the missing key's failure; anything else is the shell's refusal.
    EXPECT_EQ(answers[0].body, c.body.empty()
                                   ? boost::json::value(
                                         missing_argument_text("cancel_model_connection_check", "checkId"))
                                   : boost::json::value(c.refusal));
  }
}

// A secret at its own bound fits its command's body even with every byte escaped.
TEST(Dispatcher, ASecretAtItsBoundFitsItsCommandsBody) {
  std::string body = R"({"sourceId":"s","secret":")";
  // Each secret byte is written as a six-character escape, the longest form JSON has for one byte.
  // The body is therefore six times the secret limit plus 28 bytes of keys and punctuation, and
  // raising that limit can push it past the command's body limit.
  for (std::size_t index = 0; index < norvane_product_session::authority::secret_limit; ++index) body += "\\u0001";
  body += "\"}";
  EXPECT_LE(body.size(), body_limit(*find_command("register_protected_model_input")));
  EXPECT_TRUE(read_arguments(body, body_limit(*find_command("register_protected_model_input"))));
  // An ordinary command keeps the small limit; the room for escaped secrets is granted per
  // command.
  EXPECT_EQ(body_limit(*find_command("desktop_snapshot")), small_body_limit);
}

// Every block that held a command body, while it grew and when it was dropped, was wiped before it was
// freed: for a bound command whose task read it and for an unbound one whose body was never read.
TEST(Dispatcher, NoFreedBlockKeepsTheBytesOfACommandBody) {
  std::atomic<int> released{0};
  std::atomic<bool> dirty{false};
  // The observer sees each block as it is released and notes any byte that is not zero. It covers
  // only blocks of the frame buffer, not the test's own string or the answer.
  bootstrap::FrameBuffer::set_release_observer_for_testing([&](std::span<const char> block) {
    ++released;
    for (char byte : block) dirty = dirty || byte != 0;
  });
  {
    // The inner scope matters: the calls, the tasks and the dispatcher are destroyed at its end,
    // so every buffer has been released before the count is checked.
    Tasks tasks;
    Dispatcher dispatcher(tasks.runner());
    dispatcher.bind("compute_scan", [](const CommandCall& call) { return Answer{true, call.arguments.at("nativeTarget")}; });
    std::vector<Answer> answers;
    // 17 bytes before the filler, 3000 of filler and 2 after make 3019. That is too much for 2048,
    // so the buffer doubles up to 4096.
    const std::string body = R"({"nativeTarget":")" + std::string(3000, 'S') + "\"}";
    auto bound = page_invocation("compute_scan", body, answers);
    auto unbound = page_invocation("startup_status", body, answers);
    ASSERT_TRUE(dispatcher.dispatch(bound));
    // Turned down without the body being read, yet its buffer must be wiped like the other one.
    EXPECT_FALSE(dispatcher.dispatch(unbound));
    for (auto& task : tasks.started) task();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body.as_string().size(), 3000u);
  }
  // The observer refers to the two local atomics, so it has to be removed before they go out of
  // scope.
  bootstrap::FrameBuffer::set_release_observer_for_testing(nullptr);
  // Each body grew from 128 bytes to 4096: six blocks each.
  EXPECT_EQ(released.load(), 12);
  EXPECT_FALSE(dirty.load());
}

// The counterpart of the collected tasks: no task is started and the answer is there as soon as
// dispatch returns. A body bound to such a command holds up the caller for as long as it runs.
TEST(Dispatcher, InlineCommandsAnswerBeforeDispatchReturns) {
  Tasks tasks;
  Dispatcher dispatcher(tasks.runner());
  dispatcher.bind("update_status", [](const CommandCall&) { return Answer{false, "WINDOW_DENIED"}; });
  std::vector<Answer> answers;
  auto call = invocation("update_status", {}, answers);
  EXPECT_TRUE(dispatcher.dispatch(call));
  EXPECT_TRUE(tasks.started.empty());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].body, "WINDOW_DENIED");
}

TEST(Permissions, GrantsTheCommandSurfaceAndThreePluginCommandsToMainOnly) {
  const auto keys = permission_keys();
  // The 123 commands of the table and the three plugin commands listed below. Since each of those
  // is checked to be granted, the total leaves no room for a further key.
  EXPECT_EQ(keys.size(), 126u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  for (const CommandSpec& spec : command_table()) {
    EXPECT_TRUE(check_permission({spec.name, "main", "main", true, "norvane://localhost/"})) << spec.name;
  }
  for (std::string_view key :
       {"plugin:clipboard-manager|write_text", "plugin:window|set_theme", "plugin:window|start_dragging"}) {
    EXPECT_TRUE(check_permission({key, "main", "main", true, "norvane://localhost/"})) << key;
    const auto grants = grants_for(key);
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].window_patterns, std::vector<std::string>{"main"});
    // With no webview pattern the grant rests on the window label alone, and the context limits it
    // to local pages.
    EXPECT_TRUE(grants[0].webview_patterns.empty());
    EXPECT_EQ(grants[0].context, ExecutionContext::local);
  }
}

// Every refusal of the shell is its form from the constants the page shares, filled here by the test's own
// hand: the page reads the command, the key and the kind of refusal back by the same forms, so a text
// reworded on this side alone would leave the page unable to say what was turned down and why.
TEST(Refusals, EachIsTheFormThePageReadsItBy) {
  // Replaces the first occurrence of each hole, and leaves the form alone when a hole is absent. A
  // renamed hole therefore stays in the text and makes the comparison fail.
  const auto fill = [](std::string form, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
      const std::string hole = "{" + name + "}";
      if (const auto at = form.find(hole); at != std::string::npos) form.replace(at, hole.size(), value);
    }
    return form;
  };
  Tasks tasks;
  Dispatcher dispatcher(tasks.runner());
  dispatcher.bind("check_subscription", [](const CommandCall&) { return Answer{true, nullptr}; });
  std::vector<Answer> answers;
  auto missing = invocation("check_subscription", {{"candidate", 1}}, answers);
  ASSERT_TRUE(dispatcher.dispatch(missing));
  tasks.started.at(0)();
  ASSERT_EQ(answers.size(), 1u);
  // The key is present but holds a number where a string is asked for, so the failure comes from
  // reading the value and not from a missing key.
  const boost::json::object unreadable{{"url", 5}};
  const auto read = commands::argument<std::string>(CommandCall{*find_command("open_external_url"), unreadable, "main"}, "url");
  ASSERT_FALSE(read);
  ASSERT_TRUE(read.error().body.is_string());
  const std::string unread(read.error().body.as_string());

  EXPECT_EQ(command_not_found_text("startup_status"), fill(std::string(command_not_found_form), {{"command", "startup_status"}}));
  EXPECT_EQ(check_permission({"startup_status", "second", "main", true, "norvane://localhost/"}).error(),
            fill(std::string(command_not_allowed_form), {{"command", "startup_status"}}));
  // For a missing key the reason is a sentence of its own that repeats the command and the key, so
  // both names appear twice in the text.
  EXPECT_EQ(answers[0].body, boost::json::value(fill(std::string(argument_failure_form),
                                                     {{"key", "language"},
                                                      {"command", "check_subscription"},
                                                      {"reason", "command check_subscription missing required key language"}})));
  // The reader's own reason follows.
  const std::string before_reason =
      fill(std::string(argument_failure_form), {{"key", "url"}, {"command", "open_external_url"}, {"reason", ""}});
  // Only the start is fixed, because the rest comes from the value reader; it must not be empty,
  // though. Filling the reason with nothing gives a usable prefix only while that hole stands last
  // in the form.
  EXPECT_TRUE(unread.starts_with(before_reason) && unread.size() > before_reason.size()) << unread;
}

TEST(Permissions, RefusalsCarryTheKeyInTheRejectionText) {
  struct Case {
    PermissionRequest request;
    std::string text;
  };
  // Each case departs from a granted request in one respect: another window, a page that is not
  // local, a name one letter too long, plugin commands that are not granted, and a label that only
  // begins with "main". All get the same wording, so the text does not tell which check failed.
  for (const Case& c : std::vector<Case>{
           {{"desktop_snapshot", "second", "main", true, "norvane://localhost/"},
            "Command desktop_snapshot not allowed by ACL"},
           {{"desktop_snapshot", "main", "main", false, "https://example.invalid/"},
            "Command desktop_snapshot not allowed by ACL"},
           {{"desktop_snapshots", "main", "main", true, "norvane://localhost/"},
            "Command desktop_snapshots not allowed by ACL"},
           {{"plugin:event|listen", "main", "main", true, "norvane://localhost/"},
            "Command plugin:event|listen not allowed by ACL"},
           {{"plugin:dialog|open", "main", "main", true, "norvane://localhost/"},
            "Command plugin:dialog|open not allowed by ACL"},
           {{"startup_status", "mainx", "main", true, "norvane://localhost/"},
            "Command startup_status not allowed by ACL"}}) {
    const auto result = check_permission(c.request);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(), c.text);
  }
}

// A star also matches nothing, while a question mark stands for exactly one character, so "m?in"
// does not match "min". In the last case the second star must stretch over "ina" to reach the
// final "n"; a matcher that settled for the first "n" would fail.
TEST(Permissions, GlobPatterns) {
  EXPECT_TRUE(glob_matches("main", "main"));
  EXPECT_FALSE(glob_matches("main", "main2"));
  EXPECT_TRUE(glob_matches("ma*", "main"));
  EXPECT_TRUE(glob_matches("*", ""));
  EXPECT_TRUE(glob_matches("m?in", "main"));
  EXPECT_FALSE(glob_matches("m?in", "min"));
  EXPECT_TRUE(glob_matches("*a*n", "mainan"));
}

}  // namespace
}  // namespace norvane_desktop::bridge
