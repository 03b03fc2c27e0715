#pragma once

// What the update commands' tests share: the view a command answered, a failure's bare code, and the
// fixture of the commands on a dispatcher that runs each body at once, checking against a local HTTPS
// release host.

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "desktop_test_support.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/updates/updates.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/host_effects/testing/release_host.hpp"

namespace norvane_desktop::testing {

// A failure as the update commands answer it: the code alone, as a JSON string.
inline std::string bare_code(std::string_view code) {
  return "\"" + std::string(code) + "\"";
}

// The view a successful update command answered; a default one, with a test failure, when it failed.
inline updates::UpdateView answered_view(const bridge::Answer& answer, std::string_view command) {
  EXPECT_TRUE(answer.succeeded) << command << ": " << boost::json::serialize(answer.body);
  return norvane_domain::json::codec::from_value<updates::UpdateView>(answer.body)
      .value_or(updates::UpdateView{});
}

// The update commands on a dispatcher that runs each body before the dispatch returns, on an update state
// of version 0.5.3 without a data root, with a release host in the test's own folder.
class InlineUpdateCommandTest : public ::testing::Test {
 public:
  // Invokes a command without arguments from the window `label`.
  bridge::Answer call(std::string_view command, std::string_view label = "main") {
    std::optional<bridge::Answer> answered;
    bridge::Invocation invocation{std::string(command), {}, std::string(label), [&](bridge::Answer answer) {
                                    answered = std::move(answer);
                                  }};
    EXPECT_TRUE(dispatcher.dispatch(invocation)) << command;
    return answered.value_or(bridge::Answer{false, "unanswered"});
  }
  // The view a successful command answered.
  updates::UpdateView view_of(std::string_view command) { return answered_view(call(command), command); }

  TemporaryDirectory directory;
  norvane_desktop_host_effects::testing::ReleaseHost host{directory.path() / "host"};
  updates::UpdateState state = updates::UpdateState::create_for_testing(
      "0.5.3", std::nullopt,
      {std::filesystem::path(), norvane_desktop_host_effects::host_tools::linux_layout,
       norvane_desktop_host_effects::host_tools::system_host_tools()});
  bridge::Dispatcher dispatcher{[](std::function<void()> task) { task(); }};
};

}  // namespace norvane_desktop::testing
