/*
 * Checks that the settings for drawing in software are chosen only when none of the listed render
 * nodes opens, and that applying them leaves a variable already set alone. Both tests hand the
 * code a made-up Probe, so the outcome does not hang on the devices of the machine. The second
 * test changes the process environment, which ScopedVariable restores at the end of each block.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "norvane/desktop/lifecycle/render_node.hpp"

namespace norvane_desktop::lifecycle::render_node {
namespace {

Probe fixed(std::vector<std::string> nodes, std::set<std::string> opening) {
  // Both lambdas hold copies, so the Probe outlives the arguments. A path in nodes but not in
  // opening plays a node that is there and fails to open.
  return Probe{.nodes = [nodes] { return nodes; },
               .opens = [opening](const std::string& path) { return opening.contains(path); }};
}

struct Case {
  const char* name;
  std::vector<std::string> nodes;
  std::set<std::string> opening;
  bool usable;
};

TEST(RenderNode, AMachineDrawsInSoftwareOnlyWhenNoRenderNodeOpens) {
  const std::vector<Case> cases = {
      {"no render node", {}, {}, false},
      {"one that opens", {"/dev/dri/renderD128"}, {"/dev/dri/renderD128"}, true},
      {"one that does not open", {"/dev/dri/renderD128"}, {}, false},
      {"the second of two opens", {"/dev/dri/renderD128", "/dev/dri/renderD129"}, {"/dev/dri/renderD129"}, true},
      {"none of two opens", {"/dev/dri/renderD128", "/dev/dri/renderD129"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool found = usable(fixed(c.nodes, c.opening));
    EXPECT_EQ(found, c.usable);
    const std::vector<Setting> chosen = settings(found);
    if (c.usable) {
      EXPECT_TRUE(chosen.empty());
    } else {
      // Stops the test on a wrong count, since the indexing below would otherwise read past the
      // end.
      ASSERT_EQ(chosen.size(), 2U);
      EXPECT_EQ(chosen[0].name, "GDK_GL");
      EXPECT_EQ(chosen[0].value, "disable");
      EXPECT_EQ(chosen[1].name, "WEBKIT_WEB_RENDER_DEVICE_FILE");
      EXPECT_EQ(chosen[1].value, "/dev/null");
    }
  }
}

// Sets or clears a variable for one test and puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied at once, because a later setenv or unsetenv may invalidate the pointer getenv gave. A
    // variable set to empty text still fills old_, so it comes back empty rather than unset.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(RenderNode, ApplyingKeepsWhatTheUserSetAndSetsNothingWhereANodeOpens) {
  {
    const ScopedVariable gl("GDK_GL", nullptr);
    const ScopedVariable device("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD129");
    // With no node both settings are due, but only the unset GDK_GL is written; the device keeps
    // renderD129 instead of becoming /dev/null.
    apply(fixed({}, {}));
    EXPECT_STREQ(std::getenv("GDK_GL"), "disable");
    EXPECT_STREQ(std::getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), "/dev/dri/renderD129");
  }
  {
    const ScopedVariable gl("GDK_GL", nullptr);
    const ScopedVariable device("WEBKIT_WEB_RENDER_DEVICE_FILE", nullptr);
    apply(fixed({"/dev/dri/renderD128"}, {"/dev/dri/renderD128"}));
    EXPECT_EQ(std::getenv("GDK_GL"), nullptr);
    EXPECT_EQ(std::getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), nullptr);
  }
}

}  // namespace
}  // namespace norvane_desktop::lifecycle::render_node
