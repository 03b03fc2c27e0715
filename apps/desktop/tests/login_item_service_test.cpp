/*
 * Drives the login item service against a pretend installation on disk, once through
 * NativeAuthority and once directly. An Installation lays out the files, host() hands their paths
 * to the service, and the tests compare the reported outcome with the autostart file really found
 * there. The folder goes away with the Installation, so the next test in the same process starts
 * from a clean layout.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "norvane/application_api/agent_settings/login_item.hpp"
#include "norvane/desktop/bootstrap/login_item_service.hpp"

namespace norvane_desktop::bootstrap::authority {
namespace {

namespace fs = std::filesystem;
using norvane_application_api::agent_settings::AgentLoginItemStatusV2;

// An installed copy under a prefix of its own, and a config home, both in a fresh temporary folder.
struct Installation {
  Installation() {
    // The process id keeps test programs running side by side apart. Two Installations alive in
    // one process would share this folder, and the second would wipe the first one's files.
    root = fs::temp_directory_path() / ("norvane-login-item-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "prefix/share/applications");
    fs::create_directories(root / "config");
    std::ofstream(root / "prefix/bin/norvane-desktop") << "#!/bin/sh\n";
    std::ofstream(root / "prefix/share/applications/ai.norvane.desktop.desktop") << "[Desktop Entry]\n";
  }
  ~Installation() { fs::remove_all(root); }
  norvane_desktop_host_effects::login_item::Host host() const {
    return {root / "prefix/bin/norvane-desktop", root / "config"};
  }
  fs::path root;
};

TEST(HostLoginItemService, TheAuthorityRemovesAndRestoresTheAutostartEntry) {
  Installation installation;
  auto service = std::make_shared<HostLoginItemService>(installation.host());
  NativeAuthority native(Resident{}, service);

  auto absent = native.remove_resident_login_item();
  ASSERT_TRUE(absent) << absent.error();
  EXPECT_EQ(absent->before, AgentLoginItemStatusV2::not_registered);

  // Compensating after a removal that found nothing still writes the entry, which the second
  // removal needs in order to report enabled before it.
  auto restored = native.compensate_resident_login_item_removal();
  EXPECT_FALSE(restored.failed);
  EXPECT_EQ(restored.status, std::optional<std::uint8_t>(1));
  EXPECT_TRUE(fs::exists(installation.host().autostart_entry()));

  auto removed = native.remove_resident_login_item();
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(removed->before, AgentLoginItemStatusV2::enabled);
  EXPECT_EQ(removed->after, AgentLoginItemStatusV2::not_registered);
  EXPECT_FALSE(fs::exists(installation.host().autostart_entry()));
}

TEST(HostLoginItemService, ABuildTreeHasNoLoginItemToRestore) {
  Installation installation;
  // The executable stays in place, so the missing desktop file alone makes the registration fail.
  fs::remove(installation.root / "prefix/share/applications/ai.norvane.desktop.desktop");
  HostLoginItemService service(installation.host());
  auto restored = service.register_again();
  EXPECT_TRUE(restored.failed);
}

}  // namespace
}  // namespace norvane_desktop::bootstrap::authority
