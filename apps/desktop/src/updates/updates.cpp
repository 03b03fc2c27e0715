#include "norvane/desktop/updates/updates.hpp"

#include <cstdlib>
#include <utility>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/unicode.hpp"

namespace norvane_desktop::updates {

NORVANE_JSON_DEFINE(UpdatePhase);
NORVANE_JSON_DEFINE(UpdateRecovery);
NORVANE_JSON_DEFINE(UpdateView);

namespace fs = std::filesystem;
namespace host_tools = norvane_desktop_host_effects::host_tools;
namespace desktop_package = norvane_host_runtime::desktop_package;

namespace {

// The tool's output as text: invalid UTF-8 becomes U+FFFD, and white space at either end goes.
std::string version_text(std::string_view output) {
  namespace text = norvane_domain::text;
  std::string decoded;
  std::size_t kept = 0;
  for (std::size_t offset = 0; offset < output.size();) {
    const text::Decoded scalar = text::decode_at(output, offset);
    if (!scalar.valid) {
      decoded += "\xEF\xBF\xBD";
      kept = decoded.size();
    } else if (!text::is_white_space(scalar.scalar) || !decoded.empty()) {
      decoded.append(output.substr(offset, scalar.size));
      if (!text::is_white_space(scalar.scalar)) kept = decoded.size();
    }
    offset += scalar.size;
  }
  decoded.resize(kept);
  return decoded;
}

host_tools::Places places_of_this_user() {
  host_tools::Places places;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') places.home = home;
  return places;
}

}  // namespace

bool is_busy(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::checking:
    case UpdatePhase::downloading:
    case UpdatePhase::verifying:
    case UpdatePhase::waiting:
    case UpdatePhase::installing:
      return true;
    default:
      return false;
  }
}

Updates::Updates(UpdateView view, std::optional<fs::path> app_bundle, std::optional<fs::path> data_root)
    : inner_{std::move(view), std::nullopt}, app_bundle_(std::move(app_bundle)), data_root_(std::move(data_root)) {}

Result<UpdateView> Updates::begin(UpdatePhase phase) {
  auto begun = locked([&](UpdateInner& inner) -> Result<UpdateView> {
    if (is_busy(inner.view.phase)) return std::unexpected(busy);
    cancel_requested_ = false;
    inner.view.phase = phase;
    inner.view.error.reset();
    if (inner.view.recovery == UpdateRecovery::service_available) inner.view.recovery.reset();
    return inner.view;
  });
  if (!begun) return std::unexpected(begun.error());
  return std::move(*begun);
}

Result<UpdateView> Updates::view() {
  return locked([](UpdateInner& inner) { return inner.view; });
}

void Updates::fail(std::string_view code) {
  static_cast<void>(locked([&](UpdateInner& inner) {
    inner.view.phase = UpdatePhase::failed;
    inner.view.error = std::string(code);
  }));
}

Result<void> Updates::edit(const std::function<void(UpdateInner&)>& change) { return locked(change); }

void Updates::poison_for_testing() {
  std::lock_guard lock(mutex_);
  poisoned_ = true;
}

UpdateView Updates::view_ignoring_poison_for_testing() {
  std::lock_guard lock(mutex_);
  return inner_.view;
}

Result<void> PreparedUpdate::revalidate(desktop_package::VerificationHost host) const {
  // A "developer-id" package on macOS must carry the signing team this build was configured with.
  const auto team = host_tools::configured_signing_team();
  const auto current = desktop_package::verify_desktop_app(current_app, desktop_package::desktop_bundle_identifier,
                                                           std::nullopt, team, host);
  if (!current) return std::unexpected(current.error());
  if (*current != current_identity) return std::unexpected(package_changed);
  const auto staged = desktop_package::verify_desktop_app(staged_app, desktop_package::desktop_bundle_identifier,
                                                          release, team, host);
  if (!staged) return std::unexpected(staged.error());
  if (*staged != staged_identity) return std::unexpected(package_changed);
  return {};
}

UpdateState UpdateState::create(std::string_view built_in_version, std::optional<fs::path> data_root) {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) executable.clear();
  return start(built_in_version, std::move(data_root),
               {executable, host_tools::build_layout, host_tools::system_host_tools()});
}

UpdateState UpdateState::create_for_testing(std::string_view built_in_version, std::optional<fs::path> data_root,
                                            const RunningProgram& program) {
  return start(built_in_version, std::move(data_root), program);
}

UpdateState UpdateState::start(std::string_view built_in_version, std::optional<fs::path> data_root,
                               const RunningProgram& program) {
  std::optional<fs::path> bundle;
  if (!program.executable.empty()) bundle = program.layout.running_bundle(program.executable, places_of_this_user());
  UpdateView view;
  view.current_version = std::string(built_in_version);
  if (bundle) {
    if (const auto read = program.tools.read_property(*bundle, "CFBundleShortVersionString"))
      view.current_version = version_text(*read);
  }
  view.can_install = bundle.has_value();
  return UpdateState(std::make_shared<Updates>(std::move(view), std::move(bundle), std::move(data_root)));
}

}  // namespace norvane_desktop::updates
