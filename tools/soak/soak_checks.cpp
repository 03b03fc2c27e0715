/*
 * Plans the calls of a soak run and judges what the run leaves behind. Mix draws a command and an
 * argument form from one random engine, then turns the form into argument text, with samples
 * supplying arguments that a command can act on. The checks on answers and log text are pure
 * functions of what they are given. Process figures are read from the allocator and /proc; a
 * series of them goes through a shared line fit, whose slope is held against fixed limits.
 */
#include "soak_checks.hpp"

#include <dirent.h>
#include <malloc.h>

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "norvane/diagnostics/record.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's run time: the bytes its allocator has handed out and not had back.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace norvane_soak {
namespace {

using norvane_desktop::bridge::CommandSpec;
using norvane_desktop::bridge::FailureForm;

constexpr std::string_view secret_mark = "%SECRET%";

// Arguments each of these commands reads and acts on; `%SECRET%` stands for the run's secret.
struct Sample {
  std::string_view command;
  std::string_view arguments;
};

// A command may have several rows, and a valid call draws one of them. A command that takes keys
// but has no row here is sent well-keyed arguments in place of valid ones.
constexpr Sample samples[] = {
    {"refresh_route_references", R"({"language":"en"})"},
    {"refresh_route_references", R"({"language":"zh-CN"})"},
    {"set_diagnostic_level", R"({"input":{"expected_revision":0,"level":"debug"}})"},
    {"register_protected_model_input", R"({"secret":"%SECRET%"})"},
    {"register_protected_model_input", R"({"secret":"%SECRET%","sourceId":"source-soak"})"},
    {"worker_settings_set", R"({"input":{"schema":"norvane.worker-settings/v1","max_concurrent":2}})"},
    {"worker_task_list", R"({"input":{"limit":5}})"},
    {"agent_snapshot", R"({})"},
    {"compute_subscriptions", R"({})"},
    {"compute_connection_options", R"({"includeRequestModelIds":true})"},
    {"get_compute_save_result", R"({})"},
    {"model_feed_remove_preview", R"({})"},
    {"preview_rename", R"({"input":{"plan_id":"plan-a","display_name":"Fast lane","language":"en"}})"},
    {"preview_restore_name", R"({"input":{"plan_id":"plan-a","language":"en"}})"},
    {"resolve_web_confirmation",
     R"({"input":{"confirmation_id":"confirmation/0000000000000000000000000000000000000000000000000000000000000000","accepted":true}})"},
    {"observation_capacity_set", R"({"input":{"max_bytes":1048576}})"},
};

bool has_sample(std::string_view command) {
  return std::ranges::any_of(samples, [&](const Sample& sample) { return sample.command == command; });
}

constexpr std::string_view kept_out[] = {
    // They end the application or open other programs and dialogs.
    "quit_desktop", "restart_desktop", "open_external_url", "open_diagnostic_directory", "open_startup_recovery_directory",
    "save_classifier_openapi", "launch_codex_desktop", "perform_titlebar_double_click",
    // They reach the network or change the installation.
    "update_install", "update_download", "update_check", "cli_entry_install", "cli_entry_remove",
    "gateway_listener_apply", "gateway_listener_recover", "subscription_proxy_apply", "check_subscription",
    "manage_subscription_login", "submit_subscription_login_callback", "compute_scan",
    // The fault schedule and the confirmation lane drive these.
    "recover_native_connection", "check_agent_live", "preview_agent_settings"};

// The search goes on behind the inserted secret, so a secret that contains the mark itself cannot
// loop forever. The secret goes in unescaped between the sample's quotes, so it must be text that
// a JSON string can hold as it stands.
std::string replaced(std::string_view text, std::string_view secret) {
  std::string out(text);
  for (auto at = out.find(secret_mark); at != std::string::npos;
       at = out.find(secret_mark, at + secret.size())) {
    out.replace(at, secret_mark.size(), secret);
  }
  return out;
}

std::string quoted(std::string_view text) {
  return boost::json::serialize(boost::json::value(text));
}

// Every key of the command, each given `value`.
std::string every_key(const CommandSpec& spec, std::string_view value) {
  std::string out = "{";
  for (std::string_view key : spec.argument_keys) {
    // Empty names in the key list are passed over. The comma test relies on the opening brace
    // being one character: anything longer means that a key is already there. Keys `a` and `b`
    // with value 7 give {"a":7,"b":7}.
    if (key.empty()) continue;
    if (out.size() > 1) out += ",";
    out += quoted(key) + ":" + std::string(value);
  }
  return out + "}";
}

}  // namespace

std::string_view form_name(ArgumentForm form) {
  switch (form) {
    case ArgumentForm::valid:
      return "valid";
    case ArgumentForm::well_keyed:
      return "well_keyed";
    case ArgumentForm::wrong_types:
      return "wrong_types";
    case ArgumentForm::missing_keys:
      return "missing_keys";
    case ArgumentForm::oversized:
      return "oversized";
    case ArgumentForm::not_an_object:
      return "not_an_object";
    case ArgumentForm::unknown_name:
      return "unknown_name";
  }
  return "unknown";
}

bool body_is_kept_out(std::string_view command) {
  return std::ranges::find(kept_out, command) != std::end(kept_out);
}

Mix::Mix(std::uint64_t seed, std::string secret) : random_(seed), secret_(std::move(secret)) {}

// The distribution includes both of its ends, hence the minus one. `bound` must be at least 1,
// because 0 would wrap round to the largest size. Each draw moves the engine on, so adding,
// dropping or reordering draws changes every later call of a seed.
std::size_t Mix::below(std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
}

PlannedCall Mix::next() {
  const auto table = norvane_desktop::bridge::command_table();
  const std::size_t roll = below(100);
  // Rolls 0 to 2, three in a hundred, go to names outside the table.
  if (roll < 3) {
    // A name that is no command: made up, or a known one in the wrong case.
    const CommandSpec& near = table[below(table.size())];
    std::string name =
        below(2) == 0 ? "soak_no_such_command_" + std::to_string(below(1000)) : std::string(near.name);
    // A name taken from the table has its underscores turned into hyphens, as in worker-task-list.
    // A made-up name is left alone.
    if (name == near.name)
      std::ranges::transform(name, name.begin(), [](char c) { return c == '_' ? '-' : c; });
    return PlannedCall{name, "{}", ArgumentForm::unknown_name, nullptr};
  }
  const CommandSpec& spec = table[below(table.size())];
  // Tested before the form is chosen, so a kept-out command cannot be given arguments its body
  // would act on. The roll is 3 to 99 here, which splits the two forms almost evenly.
  if (body_is_kept_out(spec.name)) {
    return with_form(spec, roll < 50 ? ArgumentForm::not_an_object : ArgumentForm::oversized);
  }
  // Mostly calls that reach the body; commands without keys take any object.
  ArgumentForm form = ArgumentForm::valid;
  // Later tests override earlier ones, so their order matters: a roll of 98 passes four of them
  // and ends as oversized. For a command with keys, 3 to 49 is valid, 50 to 54 missing keys, 55 to
  // 79 well keyed, 80 to 91 wrong types, 92 to 96 not an object and 97 up oversized. Without keys,
  // everything below 92 stays valid.
  if (roll >= 55) {
    form = spec.argument_count() == 0 ? ArgumentForm::valid : ArgumentForm::well_keyed;
  }
  if (roll >= 50 && roll < 55 && spec.argument_count() > 0) form = ArgumentForm::missing_keys;
  if (roll >= 80) form = spec.argument_count() == 0 ? ArgumentForm::valid : ArgumentForm::wrong_types;
  if (roll >= 92) form = ArgumentForm::not_an_object;
  if (roll >= 97) form = ArgumentForm::oversized;
  // Without this step, a command that has keys but no sample would go out as valid with a bare {},
  // which is really the missing-keys form.
  if (form == ArgumentForm::valid && spec.argument_count() > 0 && !has_sample(spec.name)) {
    form = ArgumentForm::well_keyed;
  }
  return with_form(spec, form);
}

PlannedCall Mix::with_form(const CommandSpec& spec, ArgumentForm form) {
  // The call keeps the address of `spec`, so the spec has to outlive the call. The {} set here
  // stays for a valid call without samples.
  PlannedCall call{std::string(spec.name), "{}", form, &spec};
  switch (form) {
    case ArgumentForm::valid: {
      std::vector<const Sample*> found;
      for (const Sample& sample : samples) {
        if (sample.command == spec.name) found.push_back(&sample);
      }
      if (!found.empty()) call.arguments = replaced(found[below(found.size())]->arguments, secret_);
      break;
    }
    case ArgumentForm::well_keyed:
      call.arguments = every_key(spec, "{}");
      break;
    case ArgumentForm::wrong_types: {
      constexpr std::string_view wrong[] = {"7", "\"text\"", "[1,2]", "true", "null", "-1.5e300"};
      // One wrong value is drawn per call and given to all keys alike.
      call.arguments = every_key(spec, wrong[below(std::size(wrong))]);
      break;
    }
    case ArgumentForm::missing_keys:
      call.arguments = "{}";
      break;
    case ArgumentForm::oversized: {
      const std::size_t limit = norvane_desktop::bridge::body_limit(spec);
      // A script expression, not JSON: the page builds the long string itself, so the planned text
      // stays short. The padding alone is 1 to 64 characters over the limit; with a limit of 1024
      // and a draw of 10 it is 1035 long.
      call.arguments = "{\"padding\": 'x'.repeat(" + std::to_string(limit + 1 + below(64)) + ")}";
      break;
    }
    case ArgumentForm::not_an_object: {
      constexpr std::string_view bodies[] = {"[1]", "null", "\"text\"", "42"};
      call.arguments = bodies[below(std::size(bodies))];
      break;
    }
    case ArgumentForm::unknown_name:
      break;
  }
  return call;
}

bool is_desktop_failure(const boost::json::value& value) {
  const auto* object = value.if_object();
  // Exactly two members, the source and the one that belongs to it, so an object with anything
  // extra is no DesktopFailure.
  if (object == nullptr || object->size() != 2) return false;
  const auto* source = object->if_contains("source");
  if (source == nullptr || !source->is_string()) return false;
  const std::string_view name = source->get_string();
  if (name == "native") {
    const auto* code = object->if_contains("code");
    return code != nullptr && code->is_string() && !code->get_string().empty();
  }
  // Only the member's presence is asked for here; its type is left open, unlike the code and the
  // envelope.
  if (name == "transport") return object->contains("failure");
  if (name == "backend") {
    const auto* envelope = object->if_contains("envelope");
    return envelope != nullptr && envelope->is_object();
  }
  return false;
}

bool failure_has_command_form(const CommandSpec* spec, const boost::json::value& failure) {
  // A name that is no command is refused by the shell, with a text.
  if (spec == nullptr) return failure.is_string();
  if (is_desktop_failure(failure)) return true;
  if (!failure.is_string()) return false;
  const std::string_view text = failure.get_string();
  if (text == norvane_desktop::bridge::arguments_refused_text) return true;
  if (text == norvane_desktop::bridge::arguments_too_large_text) return true;
  // A command of the table that has no body yet.
  if (text == norvane_desktop::bridge::command_not_found_text(spec->name)) return true;
  // Both the opening words and this command's own name must be there, so a refusal that names
  // another command does not pass.
  if (text.starts_with("invalid args `") &&
      text.find("` for command `" + std::string(spec->name) + "`") != std::string_view::npos) {
    return true;
  }
  // A command that answers codes answers an upper-case code.
  return spec->failure_form == FailureForm::failure_code && !text.empty() &&
         std::ranges::all_of(
             text, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::size_t lines_holding(std::string_view text, std::string_view secret) {
  // An empty secret would be found in every line, so it is answered with 0 up front.
  if (secret.empty()) return 0;
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // A line that holds the secret twice counts once. The last line is searched even without a
    // newline, as a leak in a half-written line is still a leak.
    if (text.substr(start, end - start).find(secret) != std::string_view::npos) ++count;
    start = end + 1;
  }
  return count;
}

std::size_t invalid_record_lines(std::string_view text) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(start, end - start + 1);
    // The size limit is held against the line with its newline, while the decoder gets it without.
    // Too long a line counts as invalid without being decoded.
    if (line.size() > norvane_diagnostics::record::max_line_bytes ||
        !norvane_diagnostics::record::decode_jsonl(line.substr(0, line.size() - 1))) {
      ++count;
    }
    start = end + 1;
  }
  return count;
}

std::vector<std::filesystem::path> files_under(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  if (std::filesystem::is_regular_file(folder, error)) return {folder};
  // Errors are collected instead of thrown. A folder that is missing or cannot be opened gives an
  // empty list, and a failing step ends the walk with what was found so far. The order is the
  // directory's own, not sorted.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) found.push_back(it->path());
  }
  return found;
}

std::string read_file(const std::filesystem::path& file) {
  // A file that cannot be opened reads as empty text, so a caller cannot tell it from an empty
  // file.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Resources sample_resources() {
  // Memory freed but still held by the allocator is handed back first: only memory in use counts.
  ::malloc_trim(0);
  Resources resources;
#if defined(__SANITIZE_ADDRESS__)
  resources.allocated_kb = __sanitizer_get_current_allocated_bytes() / 1024;
#else
  const struct mallinfo2 allocator = ::mallinfo2();
  // Small blocks come from the arenas, large ones are mapped one by one: both are held through malloc.
  resources.allocated_kb = (allocator.uordblks + allocator.hblkhd) / 1024;
#endif
  std::ifstream rollup("/proc/self/smaps_rollup");
  std::string line;
  // A line such as `Anonymous: 5120 kB` adds 5120. The name has to match in full, which keeps
  // AnonHugePages out. If the file cannot be opened, the figure stays 0.
  while (std::getline(rollup, line)) {
    std::istringstream fields(line);
    std::string name;
    std::uint64_t kb = 0;
    fields >> name >> kb;
    if (name == "Anonymous:") resources.anonymous_kb += kb;
  }
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(folder)) {
      if (entry->d_name[0] != '.') ++resources.descriptors;
    }
    ::closedir(folder);
    // The listing's own descriptor.
    if (resources.descriptors > 0) --resources.descriptors;
  }
  return resources;
}

// Only growth is judged; any shrinking passes. At a tolerance of 0.10, 100000 KiB may become
// 110000, and 20 descriptors may become 26, since 4 are added on top of the ten percent. The
// allocator's figure plays no part here.
bool stays_flat(const Resources& start, const Resources& end, double tolerance) {
  const auto within = [tolerance](double from, double to, double slack) {
    return to <= from * (1.0 + tolerance) + slack;
  };
  return within(static_cast<double>(start.anonymous_kb), static_cast<double>(end.anonymous_kb), 0.0) &&
         within(static_cast<double>(start.descriptors), static_cast<double>(end.descriptors), 4.0);
}

namespace {

// The slope of the least-squares line of `y` against `x` over the samples; none without two distinct `x`.
std::optional<double> slope(const std::vector<MemorySample>& samples, double (*x)(const MemorySample&),
                            double (*y)(const MemorySample&)) {
  if (samples.size() < 2) return std::nullopt;
  double mean_x = 0;
  double mean_y = 0;
  for (const MemorySample& sample : samples) {
    mean_x += x(sample);
    mean_y += y(sample);
  }
  mean_x /= static_cast<double>(samples.size());
  mean_y /= static_cast<double>(samples.size());
  // The slope is the covariance over the variance of x. The points (0,10), (1,20) and (2,60) have
  // means 1 and 30, so the sums are 50 and 2 and the slope is 25.
  double covariance = 0;
  double variance = 0;
  for (const MemorySample& sample : samples) {
    covariance += (x(sample) - mean_x) * (y(sample) - mean_y);
    variance += (x(sample) - mean_x) * (x(sample) - mean_x);
  }
  // All x being equal leaves a variance of 0, and no line can be fitted without dividing by it.
  if (variance <= 0) return std::nullopt;
  return covariance / variance;
}

double rebuilds_kb(const MemorySample& sample) {
  // `restarts` is a running total, so a sample taken after three restarts is relieved of 72 KiB.
  // Working in double lets the corrected figure go below zero without wrapping.
  return rebuild_allowance_kb * static_cast<double>(sample.restarts);
}

}  // namespace

std::optional<double> growth_kb_per_minute(const std::vector<MemorySample>& samples) {
  return slope(
      samples, [](const MemorySample& sample) { return sample.minutes; },
      [](const MemorySample& sample) { return static_cast<double>(sample.anonymous_kb) - rebuilds_kb(sample); });
}

std::optional<double> allocated_bytes_per_command(const std::vector<MemorySample>& samples) {
  const auto per_command = slope(
      samples, [](const MemorySample& sample) { return static_cast<double>(sample.commands); },
      [](const MemorySample& sample) { return static_cast<double>(sample.allocated_kb) - rebuilds_kb(sample); });
  if (!per_command) return std::nullopt;
  // From KiB to bytes: a slope of 0.05 KiB a command is 51.2 bytes, which is under the limit.
  return *per_command * 1024;
}

bool allocation_keeps_level(const std::vector<MemorySample>& samples) {
  // The counts are unsigned, so the samples must be in the order they were taken, or the
  // difference wraps. A span of 999 commands passes unjudged; from 1000 on the slope decides.
  if (samples.empty() || samples.back().commands - samples.front().commands < allocation_judged_after_commands) {
    return true;
  }
  const auto growth = allocated_bytes_per_command(samples);
  return !growth || *growth <= allocated_limit_bytes_per_command;
}

bool grows_slowly(const std::vector<MemorySample>& samples) {
  // Under five minutes, or with no samples, the answer is true without a slope being fitted. From
  // then on, growth of exactly the limit still passes, and so does a series that yields no slope.
  if (samples.empty() || samples.back().minutes - samples.front().minutes < growth_judged_after_minutes) return true;
  const auto growth = growth_kb_per_minute(samples);
  return !growth || *growth <= growth_limit_kb_per_minute;
}

}  // namespace norvane_soak
