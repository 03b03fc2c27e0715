// The journeys: one walk per area of the page in the real window under Xvfb, against the stand-in daemon
// the desktop starts beside itself. Each area's walk lives in a file of its own beside this one.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>

#include "window_test_support.hpp"

namespace norvane_desktop::bridge {

// The page's start spawns the daemon, so its waits are longer than the shell's.
const std::chrono::seconds window_test::default_wait{30};

}  // namespace norvane_desktop::bridge

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init(&argc, &argv);
  return RUN_ALL_TESTS();
}
