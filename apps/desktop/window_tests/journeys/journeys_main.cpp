// The journeys: one walk per area of the page in the real window under Xvfb, against the stand-in daemon
// the desktop starts beside itself. Each area's walk lives in a file of its own beside this one.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>

#include "window_test_support.hpp"

namespace norvane_desktop::bridge {

// What the tests wait for does happen: a loaded two-core machine running the sanitized desktop, its web
// engine and its daemon beside other tests can take tens of seconds for it.
const std::chrono::seconds window_test::default_wait{60};

}  // namespace norvane_desktop::bridge

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init(&argc, &argv);
  return RUN_ALL_TESTS();
}
