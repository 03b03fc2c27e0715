// The title-bar double click, external links and quitting: none of them touches the daemon or the slot.

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>

#include "norvane/desktop/lifecycle/blocking.hpp"
#include "host_commands_internal.hpp"
#include "norvane/desktop/bridge/window_behavior.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/domain/url/url.hpp"
#include "norvane/host_effects/open_tool.hpp"

namespace norvane_desktop::host_commands {
namespace {

using bridge::Answer;
using bridge::CommandCall;
using bridge::window_behavior::TitlebarDoubleClickAction;
using commands::failure_answer;
using commands::refuse_other_windows;
using commands::success_answer;

constexpr std::size_t longest_external_url = 2048;
constexpr char window_action_failed[] = "WINDOW_ACTION_FAILED";
constexpr char external_url_invalid[] = "EXTERNAL_URL_INVALID";
constexpr char external_url_scheme_denied[] = "EXTERNAL_URL_SCHEME_DENIED";
constexpr char external_url_open_failed[] = "EXTERNAL_URL_OPEN_FAILED";

bool control_or_space(unsigned char byte) { return byte <= 32 || byte == 127; }

// A page that opens links without pause would start one browser after another: at most `opens_per_period`
// links go to the opener within any `open_period`; the rest fail as an opener that could not start.
constexpr std::size_t opens_per_period = 8;
constexpr std::chrono::seconds open_period{10};

bool take_open_slot() {
  static std::mutex mutex;
  static std::deque<std::chrono::steady_clock::time_point> taken;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex);
  while (!taken.empty() && now - taken.front() >= open_period) taken.pop_front();
  if (taken.size() >= opens_per_period) return false;
  taken.push_back(now);
  return true;
}

}  // namespace

std::expected<std::string_view, std::string_view> validated_external_http_url(std::string_view text) {
  if (text.empty() || text.size() > longest_external_url) return std::unexpected(external_url_invalid);
  for (char c : text) {
    if (control_or_space(static_cast<unsigned char>(c))) return std::unexpected(external_url_invalid);
  }
  std::string_view rest;
  if (text.starts_with("https://")) {
    rest = text.substr(8);
  } else if (text.starts_with("http://")) {
    rest = text.substr(7);
  } else {
    return std::unexpected(external_url_scheme_denied);
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) {
    return std::unexpected(external_url_invalid);
  }
  // The host goes to the browser as written, so it must be written as the URL parser gives it: ASCII (an
  // international name in its punycode form), without escapes, where a look-alike or an invisible character
  // cannot hide; and the link must parse, with a port of 1 to 65535 when it names one.
  const bool plain_ascii = std::ranges::none_of(authority, [](char c) {
    return static_cast<unsigned char>(c) >= 128 || c == '%' || c == '\\';
  });
  const auto parsed = norvane_domain::url::parse(text);
  if (!plain_ascii || !parsed || parsed->host.empty() || parsed->port == 0) {
    return std::unexpected(external_url_invalid);
  }
  return text;
}

Answer perform_titlebar_double_click(const HostServices& services, const CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return *refused;
  // A setting that cannot be read is the empty text, which zooms.
  const std::string setting = bridge::window_behavior::read_titlebar_double_click_setting();
  bool done = true;
  switch (bridge::window_behavior::titlebar_double_click_action(setting)) {
    case TitlebarDoubleClickAction::do_nothing: break;
    case TitlebarDoubleClickAction::minimize: done = services.window->minimize(call.window_label); break;
    case TitlebarDoubleClickAction::zoom: done = services.window->zoom(call.window_label); break;
  }
  if (!done) return failure_answer(call, window_action_failed);
  return success_answer(nullptr);
}

Answer open_external_url(const HostServices& services, const CommandCall& call) {
  auto url = commands::argument<std::string>(call, "url");
  if (!url) return url.error();
  if (auto refused = refuse_other_windows(call)) return *refused;
  auto accepted = validated_external_http_url(*url);
  if (!accepted) return failure_answer(call, accepted.error());
  if (!take_open_slot()) return failure_answer(call, external_url_open_failed);
  // The link goes to the opener as one argument; the opener's own exit status is not ours to judge.
  auto started = lifecycle::on_blocking_pool(services.blocking,
                                  [link = *url] { return norvane_desktop_host_effects::open_tool::start(link); });
  if (!started || !*started) return failure_answer(call, external_url_open_failed);
  return success_answer(nullptr);
}

Answer quit_desktop(const HostServices& services, const CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return *refused;
  services.window->request_exit(0);
  return success_answer(nullptr);
}

// The way back after the daemon stopped for good: the program runs again and starts a daemon of its own.
// Nothing is written first, so a full disk cannot refuse it. A working restart never answers the page.
Answer restart_desktop(const HostServices& services, const CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return *refused;
  services.window->request_restart();
  return success_answer(nullptr);
}

}  // namespace norvane_desktop::host_commands
