#include "norvane/desktop/bridge/context.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <string>

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "norvane/desktop/bridge/dispatcher.hpp"

namespace norvane_desktop::bridge {
namespace {

// The page fetches nothing: its commands go as messages to the shell's handler (below), so no connection
// of any kind is allowed.
constexpr std::string_view policy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'none'; object-src 'none'; base-uri 'none'; frame-src 'none'; "
    "form-action 'none'";

// The page's half of the command bridge. The script message handler lives in the shell's own script world,
// where the page's scripts cannot reach it; a command goes to the bridge's half there as one string in the
// detail of a request event on the window: an id, a newline, the command's name, a newline and its JSON
// arguments. That half accepts it (it cancels the event) and the answer comes back as the detail of an answer
// event: the id, a newline, "1" (answered) or "0" (failed) and the answer's JSON text, or another mark and the
// text of a command that never reached the shell. A failed command's text is its failure value, so the page
// sees it as a rejected promise. Arguments longer than any command takes are refused here, with the shell's
// own refusal, before they are sent; the bridge's opening lines name that bound and the refusal. A UTF-8 body
// is at least as long as its UTF-16 text and at most three times as long, so the bytes are only counted in
// between.
constexpr std::string_view bridge_script_body = R"JS(
  const dispatch = window.dispatchEvent.bind(window);
  const waiting = new Map();
  let last = 0;
  window.addEventListener(answerEvent, (event) => {
    const answer = event.detail;
    if (typeof answer !== 'string') return;
    const newline = answer.indexOf('\n');
    const id = answer.slice(0, Math.max(newline, 0));
    const settle = waiting.get(id);
    if (newline <= 0 || settle === undefined) return;
    waiting.delete(id);
    const mark = answer[newline + 1];
    const text = answer.slice(newline + 2);
    if (mark === '1' || mark === '0') settle.resolve({ ok: mark === '1', text });
    else settle.reject(new Error(text));
  });
  const tooLong = (body) =>
    body.length > bodyLimit || (body.length * 3 > bodyLimit && new TextEncoder().encode(body).length > bodyLimit);
  const post = (command, body) => new Promise((resolve, reject) => {
    last += 1;
    const id = String(last);
    waiting.set(id, { resolve, reject });
    const detail = id + '\n' + String(command) + '\n' + (body ?? '');
    if (dispatch(new CustomEvent(requestEvent, { detail, cancelable: true }))) {
      waiting.delete(id);
      reject(new Error(bridgeMissing));
    }
  });
  const invoke = async (command, args = {}) => {
    const body = JSON.stringify(args);
    if (typeof body === 'string' && tooLong(body)) throw argumentsTooLong;
    const { ok, text } = await post(command, body);
    const answer = text.length === 0 ? null : JSON.parse(text);
    if (ok) return answer;
    throw answer;
  };
  // The same road for a page that writes and reads the JSON text itself, so that numbers beyond a double's
  // exact range pass unchanged: the arguments go as given, the answer comes back as its raw text.
  const invokeText = async (command, argumentsText = '{}') => {
    if (tooLong(argumentsText)) return { ok: false, text: JSON.stringify(argumentsTooLong) };
    return post(command, argumentsText);
  };
  const emit = (event, payload) => {
    window.dispatchEvent(new CustomEvent(event, { detail: payload }));
  };
  Object.defineProperty(window, '__NORVANE__', { value: Object.freeze({ invoke, invokeText, emit }) });
})();
)JS";

// The bridge's half in the shell's own world. It reads a request's detail and passes it on only when it is
// a string that starts with an id, names a command and holds no more arguments than that command takes
// (`limits`, counted in UTF-8 bytes, as the shell counts them); anything else (an object, an array, a huge
// text) stays in the web process, where the page made it, and a string the shell would refuse is answered
// with the shell's own refusal without being sent. The shell turns every message into UTF-8 text on its main
// loop, so only a few large ones are sent at a time: the others wait here, in order, until one of those is
// answered. The handler's answer goes back as text.
constexpr std::string_view bridge_world_script_body = R"JS(
  const channel = window.webkit.messageHandlers[handlerName];
  const dispatch = window.dispatchEvent.bind(window);
  const answer = (id, mark, text) => {
    dispatch(new CustomEvent(answerEvent, { detail: id + '\n' + mark + text }));
  };
  const limitOf = (name) => name.startsWith('plugin:') ? pluginLimit : (limits.get(name) ?? unknownLimit);
  // The UTF-8 length of `text` from `start` on, counted up to just past `bound`. A lone surrogate becomes
  // the three bytes of the replacement character.
  const utf8Longer = (text, start, bound) => {
    let bytes = 0;
    for (let i = start; i < text.length && bytes <= bound; i += 1) {
      const unit = text.charCodeAt(i);
      if (unit < 0x80) bytes += 1;
      else if (unit < 0x800) bytes += 2;
      else if (unit >= 0xd800 && unit < 0xdc00 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
        bytes += 4;
        i += 1;
      } else bytes += 3;
    }
    return bytes > bound;
  };
  // Every message goes with a ticket that names this run of the script and the message; the shell replies
  // at once, with the answer or with null, and hands a later answer over by the ticket. The page's id and
  // what ends the message's turn, by ticket.
  const run = Array.from(crypto.getRandomValues(new Uint32Array(2)), (part) => part.toString(16).padStart(8, '0'))
    .join('');
  let posted = 0;
  const waiting = new Map();
  const finish = (ticket, mark, text) => {
    const message = waiting.get(ticket);
    if (message === undefined) return;
    waiting.delete(ticket);
    message.settled();
    answer(message.id, mark, text);
  };
  Object.defineProperty(window, lateAnswer, {
    value: (ticket, ok, text) => finish(ticket, ok === true ? '1' : '0', String(text)),
  });
  const queued = [];
  let largeInFlight = 0;
  const send = (id, text) => {
    const large = text.length > largeMessage;
    if (large && largeInFlight >= largeInFlightLimit) {
      queued.push([id, text]);
      return;
    }
    if (large) largeInFlight += 1;
    const settled = () => {
      if (!large) return;
      largeInFlight -= 1;
      const next = queued.shift();
      if (next !== undefined) send(next[0], next[1]);
    };
    posted += 1;
    const ticket = run + '-' + posted;
    waiting.set(ticket, { id, settled });
    const failed = (failure) => finish(ticket, '-', String(failure?.message ?? failure));
    let sent;
    try {
      sent = channel.postMessage(ticket + '\n' + text);
    } catch (failure) {
      failed(failure);
      return;
    }
    Promise.resolve(sent).then(
      (reply) => {
        // Null: the answer comes later, by the ticket.
        if (reply === null) return;
        finish(ticket, typeof reply === 'object' && reply.ok === true ? '1' : '0', String(reply?.text ?? ''));
      },
      failed);
  };
  window.addEventListener(requestEvent, (event) => {
    const message = event.detail;
    if (typeof message !== 'string') return;
    const newline = message.slice(0, 17).indexOf('\n');
    const id = message.slice(0, Math.max(newline, 0));
    if (!/^[1-9][0-9]{0,15}$/.test(id)) return;
    event.preventDefault();
    const text = message.length - newline - 1 > messageLimit ? '' : message.slice(newline + 1);
    const nameEnd = text.slice(0, nameLimit + 1).indexOf('\n');
    if (nameEnd < 0) {
      answer(id, '0', refused);
      return;
    }
    const limit = limitOf(text.slice(0, nameEnd));
    const body = text.length - nameEnd - 1;
    if (body > limit || (body * 3 > limit && utf8Longer(text, nameEnd + 1, limit))) {
      answer(id, '0', tooLarge);
      return;
    }
    send(id, text);
  });
})();
)JS";

constexpr std::string_view plugin_script = R"JS((() => {
  const plugin = (name, command, args) =>
    window.__NORVANE__.invoke('plugin:' + name + '|' + command, args);
  Object.defineProperty(window, '__NORVANE_PLUGINS__', {
    value: Object.freeze({
      writeText: (text) => plugin('clipboard-manager', 'write_text', { text }),
      startDragging: () => plugin('window', 'start_dragging', {}),
      setTheme: (theme) => plugin('window', 'set_theme', { theme }),
    }),
  });
})();
)JS";

std::string json_text(std::string_view text) { return boost::json::serialize(boost::json::value(text)); }

// Each command's own bound on its arguments, by name, as a JSON object.
std::string command_limits_json() {
  boost::json::object limits;
  for (const CommandSpec& spec : command_table()) limits[spec.name] = body_limit(spec);
  return boost::json::serialize(limits);
}

const std::string& bridge_script() {
  static const std::string text =
      "(() => {\n  const requestEvent = " + json_text(bridge_request_event) + ";\n  const answerEvent = " +
      json_text(bridge_answer_event) + ";\n  const bodyLimit = " + std::to_string(largest_body_limit()) +
      ";\n  const argumentsTooLong = " + json_text(arguments_too_large_text) + ";\n  const bridgeMissing = " +
      json_text(bridge_missing_text) + ";" + std::string(bridge_script_body);
  return text;
}

bool ascii_equal_ignoring_case(std::string_view left, std::string_view right) {
  return std::ranges::equal(left, right, [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::string with_sources(std::string_view directive_text, std::span<const std::string> sources) {
  std::string out(directive_text);
  for (const std::string& source : sources) {
    out += ' ';
    out += source;
  }
  return out;
}

std::optional<std::string_view> absolute(std::optional<std::string_view> path) {
  if (!path || path->empty() || path->front() != '/') {
    return std::nullopt;
  }
  return path;
}

std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string_view(value);
}

}  // namespace

std::optional<SemanticVersion> parse_version(std::string_view text) {
  const std::size_t first = text.find('.');
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t second = text.find('.', first + 1);
  if (second == std::string_view::npos) {
    return std::nullopt;
  }
  const auto major = parse_number(text.substr(0, first));
  const auto minor = parse_number(text.substr(first + 1, second - first - 1));
  const auto patch = parse_number(text.substr(second + 1));
  if (!major || !minor || !patch) {
    return std::nullopt;
  }
  return SemanticVersion{*major, *minor, *patch};
}

TitleBarStyle title_bar_style_from_text(std::string_view text) {
  if (ascii_equal_ignoring_case(text, "transparent")) {
    return TitleBarStyle::transparent;
  }
  if (ascii_equal_ignoring_case(text, "overlay")) {
    return TitleBarStyle::overlay;
  }
  return TitleBarStyle::visible;
}

WindowConfig main_window_config() {
  WindowConfig config;
  config.label = std::string(main_window_label);
  config.url = "index.html";
  config.title = std::string(product_name);
  config.width = 1200;
  config.height = 813;
  config.min_width = 755;
  config.min_height = 600;
  config.visible = false;
  config.resizable = true;
  config.decorations = true;
  config.center = false;
  config.title_bar_style = title_bar_style_from_text("overlay");
  config.hidden_title = true;
  return config;
}

std::string_view content_security_policy() { return policy; }

std::span<const std::string_view> shell_scripts() {
  static const std::array<std::string_view, 2> scripts{bridge_script(), plugin_script};
  return scripts;
}

std::string_view bridge_world_script() {
  static const std::string text =
      "(() => {\n  const handlerName = " + json_text(message_handler_name) + ";\n  const requestEvent = " +
      json_text(bridge_request_event) + ";\n  const answerEvent = " + json_text(bridge_answer_event) +
      ";\n  const lateAnswer = " + json_text(bridge_late_answer) + ";\n  const messageLimit = " +
      std::to_string(message_limit() - ticket_limit - 1) + ";\n  const nameLimit = " +
      std::to_string(command_name_limit) + ";\n  const limits = new Map(Object.entries(" + command_limits_json() +
      "));\n  const pluginLimit = " + std::to_string(plugin_body_limit) + ";\n  const unknownLimit = " +
      std::to_string(small_body_limit) + ";\n  const largeMessage = " + std::to_string(large_message) +
      ";\n  const largeInFlightLimit = " + std::to_string(large_messages_in_flight) + ";\n  const refused = " +
      boost::json::serialize(boost::json::value(json_text(arguments_refused_text))) + ";\n  const tooLarge = " +
      boost::json::serialize(boost::json::value(json_text(arguments_too_large_text))) + ";" +
      std::string(bridge_world_script_body);
  return text;
}

std::size_t message_limit() {
  return ticket_limit + 1 + command_name_limit + 1 + std::max(largest_body_limit(), plugin_body_limit);
}

bool is_ticket(std::string_view ticket) {
  constexpr std::size_t run_digits = 16;
  if (ticket.size() < run_digits + 2 || ticket.size() > ticket_limit || ticket[run_digits] != '-') return false;
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  const std::string_view run = ticket.substr(0, run_digits);
  return std::ranges::all_of(run, hex) && parse_number(ticket.substr(run_digits + 1)).value_or(0) > 0;
}

std::string script_hash(std::string_view script) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest.data());
  std::array<unsigned char, 4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1> encoded{};
  const int length = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest.size()));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length)) +
         "'";
}

std::vector<std::string> global_script_hashes() {
  std::vector<std::string> hashes;
  for (std::string_view script : shell_scripts()) {
    hashes.push_back(script_hash(script));
  }
  return hashes;
}

std::string policy_with_sources(std::string_view text, std::span<const std::string> script_sources,
                                std::span<const std::string> style_sources) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("; ", start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view directive = text.substr(start, end - start);
    if (!out.empty()) {
      out += "; ";
    }
    const std::string_view name = directive.substr(0, directive.find(' '));
    if (name == "script-src") {
      out += with_sources(directive, script_sources);
    } else if (name == "style-src") {
      out += with_sources(directive, style_sources);
    } else {
      out += directive;
    }
    start = end + 2;
  }
  return out;
}

std::string page_content_security_policy() {
  const std::vector<std::string> hashes = global_script_hashes();
  return policy_with_sources(policy, hashes, {});
}

std::optional<std::filesystem::path> local_data_directory(std::optional<std::string_view> xdg_data_home,
                                                          std::optional<std::string_view> home) {
  if (const auto base = absolute(xdg_data_home)) {
    return std::filesystem::path(*base) / identifier;
  }
  if (const auto base = absolute(home)) {
    return std::filesystem::path(*base) / ".local" / "share" / identifier;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> local_data_directory_from_environment() {
  return local_data_directory(environment("XDG_DATA_HOME"), environment("HOME"));
}

}  // namespace norvane_desktop::bridge
