#include "norvane/desktop/bootstrap/resident_session.hpp"

#include <optional>
#include <utility>

#include "norvane/client_core/client.hpp"
#include "norvane/desktop/bootstrap/authority.hpp"
#include "norvane/desktop/bootstrap/login_item_service.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/native_diagnostics.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_desktop::bootstrap::resident_session {
namespace {

class ProductSessionHolder final : public lifecycle::startup::Session {
 public:
  ProductSessionHolder(norvane_product_session::session::ProductSession session,
                       std::shared_ptr<bootstrap::authority::NativeAuthority> native)
      : session_(std::move(session)), native_(std::move(native)) {}

  // Commands still waiting on the daemon hold the session's authority, and with it the resident, until they
  // end. The session ends now: once it has let go of what it held, the daemon is stopped, and those commands'
  // calls end with it.
  ~ProductSessionHolder() override {
    session_.reset();
    native_->stop_resident();
  }

  void on_window_closed() override {
    session_->invalidate_confirmation();
    // A check the user can no longer see is let go; how that went matters to no one any more.
    static_cast<void>(session_->close_subscription_check());
  }

  norvane_product_session::session::ProductSession* product_session() override { return &*session_; }

 private:
  std::optional<norvane_product_session::session::ProductSession> session_;
  std::shared_ptr<bootstrap::authority::NativeAuthority> native_;
};

}  // namespace

std::unique_ptr<lifecycle::startup::Session> session_from_resident(bootstrap::Resident resident) {
  // The session keeps its own copy of the client; the resident's goes with it into the authority.
  norvane_client_core::Client client = *resident.control;
  auto authority = std::make_shared<bootstrap::authority::NativeAuthority>(
      std::move(resident), std::make_shared<bootstrap::authority::HostLoginItemService>(
                               norvane_desktop_host_effects::login_item::Host::current()));
  return std::make_unique<ProductSessionHolder>(norvane_product_session::session::ProductSession(client, authority),
                                                authority);
}

lifecycle::startup::StartResult start_beside_self(lifecycle::startup::StartArguments& arguments) {
  const auto daemon = bootstrap::daemon_executable_beside_self();
  if (!daemon) return std::unexpected(bootstrap::StartFailure(bootstrap::StartFailureKind::daemon_binary_unavailable));
  return start_with_daemon(arguments, *daemon);
}

lifecycle::startup::StartResult start_with_daemon(lifecycle::startup::StartArguments& arguments, const std::filesystem::path& daemon) {
  std::optional<norvane_platform::FileDescriptor> host_lock;
  if (auto held = std::static_pointer_cast<norvane_platform::FileDescriptor>(arguments.host_lock); held && held->valid()) {
    host_lock = std::move(*held);
  }
  auto cancel = arguments.exit_requested ? arguments.exit_requested : std::make_shared<std::atomic<bool>>(false);
  auto resident =
      bootstrap::open_resident(*arguments.root, daemon, cancel, arguments.diagnostics, std::move(host_lock));
  if (!resident) return std::unexpected(std::move(resident).error());
  return session_from_resident(std::move(*resident));
}

}  // namespace norvane_desktop::bootstrap::resident_session
