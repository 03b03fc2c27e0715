#include "norvane/desktop/updates/download.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "norvane/host_effects/host_tools.hpp"

namespace norvane_desktop::updates::download {

namespace releases = norvane_host_runtime::releases;
namespace host_tools = norvane_desktop_host_effects::host_tools;

ReleaseEndpoint built_in_endpoint() {
  return {host_tools::release_origin(), host_tools::release_ca_file()};
}

// The calls of libcurl the downloads make, from the library as it is loaded the first time a download needs
// it. Loaded with the program, it and the libraries it needs (TLS, LDAP, SSH and more) would cost every
// start some milliseconds before the program's first line, for a download few starts make.
struct Curl {
  CURLcode (*global_init)(long flags) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...) = nullptr;
  CURLcode (*easy_perform)(CURL* handle) = nullptr;
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
  void (*easy_cleanup)(CURL* handle) = nullptr;
};

namespace {

template <class Function>
bool take(void* library, const char* name, Function& function) {
  void* symbol = ::dlsym(library, name);
  if (symbol == nullptr) return false;
  std::memcpy(&function, &symbol, sizeof function);
  return true;
}

// The library, loaded and set up once and kept for the rest of the run; none when it cannot be loaded (the
// downloads then fail as without a network).
const Curl* curl() {
  static const std::optional<Curl> loaded = []() -> std::optional<Curl> {
    void* library = ::dlopen(NORVANE_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    Curl calls;
    const bool found = take(library, "curl_global_init", calls.global_init) &&
                       take(library, "curl_easy_init", calls.easy_init) &&
                       take(library, "curl_easy_setopt", calls.easy_setopt) &&
                       take(library, "curl_easy_perform", calls.easy_perform) &&
                       take(library, "curl_easy_getinfo", calls.easy_getinfo) &&
                       take(library, "curl_easy_cleanup", calls.easy_cleanup);
    if (!found || calls.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
    return calls;
  }();
  return loaded ? &*loaded : nullptr;
}

}  // namespace

struct Client::State {
  // The library's calls; set whenever a handle is.
  const Curl* curl = nullptr;
  CURL* handle = nullptr;
  std::string origin;
  // Per request: the callbacks, whether a final head arrived and whether the caller stopped.
  const std::function<Flow(const ResponseHead&)>* on_head = nullptr;
  const std::function<Flow(std::string_view)>* on_chunk = nullptr;
  bool head_arrived = false;
  bool stopped = false;
  // Asked by the progress callback, which curl calls while anything of a request is under way.
  StopCheck stop;
  bool cancelled = false;

  ~State() {
    if (handle != nullptr) curl->easy_cleanup(handle);
  }
};

namespace {

// Called for every header line; the empty line ends a head. Interim heads (1xx) are passed over.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<Client::State*>(user);
  const std::string_view line(data, size * count);
  if (line != "\r\n" && line != "\n") return size * count;
  long status = 0;
  state.curl->easy_getinfo(state.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return size * count;
  state.head_arrived = true;
  ResponseHead head{status, std::nullopt};
  curl_off_t length = -1;
  if (state.curl->easy_getinfo(state.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
      length >= 0)
    head.content_length = static_cast<std::uint64_t>(length);
  if ((*state.on_head)(head) == Flow::stop) {
    state.stopped = true;
    return 0;
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<Client::State*>(user);
  if ((*state.on_chunk)(std::string_view(data, size * count)) == Flow::stop) {
    state.stopped = true;
    return 0;
  }
  return size * count;
}

// Called often during a request, about once a second when nothing arrives: the stop check is seen
// whether or not a byte came, so neither a stalled nor a dripping host holds a cancel or the exit.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& state = *static_cast<Client::State*>(user);
  if (state.stop && state.stop()) {
    state.cancelled = true;
    return 1;
  }
  return 0;
}

template <class Value>
bool set(const Client::State& state, CURLoption option, Value value) {
  return state.curl->easy_setopt(state.handle, option, value) == CURLE_OK;
}

}  // namespace

Client::Client(std::unique_ptr<State> state) : state_(std::move(state)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

const std::string& Client::origin() const { return state_->origin; }

bool Client::limit_whole(std::chrono::milliseconds whole) {
  return set(*state_, CURLOPT_TIMEOUT_MS, static_cast<long>(whole.count()));
}

std::expected<Client, std::string_view> client(const ReleaseEndpoint& endpoint, const ClientLimits& limits,
                                               StopCheck stop) {
  const Curl* library = endpoint.origin.empty() ? nullptr : curl();
  if (library == nullptr) return std::unexpected(network_unavailable);
  auto state = std::make_unique<Client::State>();
  state->origin = endpoint.origin;
  state->stop = std::move(stop);
  state->curl = library;
  state->handle = library->easy_init();
  if (state->handle == nullptr) return std::unexpected(network_unavailable);
  const Client::State& request = *state;
  // The slowest acceptable reading is one byte in the read limit: curl's low-speed guard is its time-out
  // between two reads.
  const long read_seconds = static_cast<long>(std::chrono::ceil<std::chrono::seconds>(limits.read).count());
  const bool configured =
      set(request, CURLOPT_NOSIGNAL, 1L) && set(request, CURLOPT_PROTOCOLS_STR, "https") &&
      set(request, CURLOPT_FOLLOWLOCATION, 0L) && set(request, CURLOPT_HTTPGET, 1L) &&
      set(request, CURLOPT_USERAGENT, std::string(user_agent).c_str()) &&
      set(request, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count())) &&
      set(request, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole.count())) &&
      set(request, CURLOPT_LOW_SPEED_LIMIT, 1L) && set(request, CURLOPT_LOW_SPEED_TIME, read_seconds) &&
      set(request, CURLOPT_SSL_VERIFYPEER, 1L) && set(request, CURLOPT_SSL_VERIFYHOST, 2L) &&
      set(request, CURLOPT_HEADERFUNCTION, on_header_line) && set(request, CURLOPT_HEADERDATA, state.get()) &&
      set(request, CURLOPT_WRITEFUNCTION, on_body) && set(request, CURLOPT_WRITEDATA, state.get()) &&
      set(request, CURLOPT_XFERINFOFUNCTION, on_progress) && set(request, CURLOPT_XFERINFODATA, state.get()) &&
      set(request, CURLOPT_NOPROGRESS, 0L) &&
      (!endpoint.ca_file || set(request, CURLOPT_CAINFO, endpoint.ca_file->c_str()));
  if (!configured) return std::unexpected(network_unavailable);
  return Client(std::move(state));
}

Transfer Client::get(std::string_view path, const std::function<Flow(const ResponseHead&)>& on_head,
                     const std::function<Flow(std::string_view chunk)>& on_chunk) {
  State& state = *state_;
  state.on_head = &on_head;
  state.on_chunk = &on_chunk;
  state.head_arrived = false;
  state.stopped = false;
  state.cancelled = false;
  const std::string url = state.origin + std::string(path);
  const CURLcode result = set(state, CURLOPT_URL, url.c_str()) ? state.curl->easy_perform(state.handle)
                                                               : CURLE_URL_MALFORMAT;
  state.on_head = nullptr;
  state.on_chunk = nullptr;
  if (state.cancelled) return Transfer::cancelled;
  if (state.stopped) return Transfer::stopped;
  if (!state.head_arrived) return Transfer::no_response;
  return result == CURLE_OK ? Transfer::complete : Transfer::read_failed;
}

std::expected<std::string, std::string_view> fetch_small(Client& http, std::string_view path, std::uint64_t limit,
                                                        std::string_view refused, std::string_view oversized,
                                                        std::string_view failed) {
  std::string_view failure;
  std::string body;
  const Transfer transfer = http.get(
      path,
      [&](const ResponseHead& head) {
        if (head.status < 200 || head.status > 299 || (head.content_length && *head.content_length > limit)) {
          failure = refused;
          return Flow::stop;
        }
        return Flow::proceed;
      },
      [&](std::string_view chunk) {
        if (chunk.size() > limit - body.size()) {
          failure = oversized;
          return Flow::stop;
        }
        body.append(chunk);
        return Flow::proceed;
      });
  if (transfer == Transfer::stopped) return std::unexpected(failure);
  if (transfer == Transfer::cancelled) return std::unexpected(cancelled);
  if (transfer != Transfer::complete) return std::unexpected(failed);
  return body;
}

ClientLimits package_limits(const ClientLimits& limits, std::uint64_t size) {
  ClientLimits limited = limits;
  // At most a week more: a size no feed really names must not overflow the limit.
  constexpr std::uint64_t week = 7 * 24 * 3600;
  limited.whole += std::chrono::seconds(std::min(size / slowest_package_rate, week));
  return limited;
}

std::expected<std::optional<releases::DesktopRelease>, std::string_view> check(const ReleaseEndpoint& endpoint,
                                                                                std::string_view current_version,
                                                                                std::string_view architecture,
                                                                                const StopCheck& stop) {
  auto http = client(endpoint, {}, stop);
  if (!http) return std::unexpected(http.error());
  const auto body = fetch_small(*http, feed_path, feed_limit, catalog_unavailable, catalog_invalid, catalog_unavailable);
  if (!body) return std::unexpected(body.error());
  auto feed = releases::WebsiteReleasesV2::parse(*body);
  if (!feed) return std::unexpected(feed.error());
  return feed->desktop_update(current_version, architecture);
}

}  // namespace norvane_desktop::updates::download
