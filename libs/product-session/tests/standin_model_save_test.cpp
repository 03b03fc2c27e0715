#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model_save_test_support.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/product_session/commands/model_connections.hpp"
#include "standin_desktop.hpp"

// The compute save against the stand-in resident as a real process: the masked keys read for the dialog, the
// apply recorded under its key, and the faults after which the key's lookup decides.
namespace norvane_product_session::commands {
namespace {

namespace json = norvane_domain::json;

const std::string new_input = "candidate/native/new";

struct StandinSave : testing::StandinChangeDesktop {
  explicit StandinSave(const std::string& state) : StandinChangeDesktop(state) {
    desktop->answers(true);
    // The key typed for the replace, registered as the page's command would before the save.
    (void)desktop->session->authority->register_input({new_input, 1}, authority::SecretText("sk-typed"));
    desktop->host->calls.clear();
  }
  std::expected<ModelSaveAccepted, failure::DesktopFailure> save(std::string_view desired_state) {
    return apply_compute_save(desktop->window(), desktop->scope(), 3,
                              testing::web_apply_request(desired_state), "en");
  }
  std::vector<std::string> lines_of(std::string_view operation) const {
    std::vector<std::string> lines;
    for (auto& line : request_lines()) {
      if (line.contains(R"("operation_id":")" + std::string(operation) + '"'))
        lines.push_back(std::move(line));
    }
    return lines;
  }
  bool released() const {
    return std::ranges::find(desktop->host->calls, "release:" + new_input) != desktop->host->calls.end();
  }
};

// The listing of the stand-in's fixture with the first source at another revision than its masks.
std::string moved_source_state() {
  std::ifstream file(std::string(NORVANE_STANDIN_FIXTURES) + "/ListComputeV3.json", std::ios::binary);
  auto listing =
      json::parse(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
  EXPECT_TRUE(listing);
  listing->get_object()["sources"].get_array()[0].get_object()["revision"] = 6;
  return R"({"data":{"ListComputeV3":)" + json::to_compact(*listing) + "}}";
}

// Each row: the resident's state and the dialog's key line; the save is applied once and ends succeeded.
TEST(StandinModelSave, AReplaceOnASavedSourceIsShownWithItsMaskAndAppliedOnce) {
  struct Case {
    const char* name;
    std::string state;
    std::string line;
    std::string masks_revision;
  };
  const Case cases[] = {
      {"the masks at the listed revision", "{}", "\nReplace: sk-…a1b2 · key-1", "5"},
      {"masks refused for a moved source", moved_source_state(), "\nReplace: ID key-1", "6"},
  };
  for (const auto& each : cases) {
    StandinSave standin(each.state);
    auto saved =
        standin.save(testing::change_document(testing::saved_subject, testing::replace_edit("key-1", 2)));
    ASSERT_TRUE(saved) << each.name << ": " << saved.error().to_compact();
    ASSERT_EQ(standin.desktop->shown.size(), 1U) << each.name;
    EXPECT_TRUE(standin.desktop->shown[0].message.ends_with(each.line)) << standin.desktop->shown[0].message;
    EXPECT_EQ(standin.lines_of("ListComputeV3").size(), 1U) << each.name;
    const auto masks = standin.lines_of("GetComputeKeyMasksV1");
    ASSERT_EQ(masks.size(), 1U) << each.name;
    EXPECT_TRUE(
        masks[0].contains(R"("source_id":"src-alpha","expected_source_revision":)" + each.masks_revision))
        << masks[0];
    EXPECT_EQ(standin.lines_of("ApplyComputeSave").size(), 1U) << each.name;
    EXPECT_EQ(saved->result.state, "succeeded") << each.name;
    EXPECT_EQ(saved->operation.operation_id, saved->result.operation_id) << each.name;
    EXPECT_EQ(standin.desktop->session->pending->operation_id, saved->operation.operation_id) << each.name;
    // Succeeded: the typed key is let go.
    EXPECT_TRUE(standin.released()) << each.name;
    EXPECT_FALSE(standin.desktop->session->pending_model_inputs.contains(testing::save_key)) << each.name;
  }
}

// Each row: a fault of the resident's apply. The apply is sent once whatever happens; the lookup by its key
// decides what a lost reply came to.
TEST(StandinModelSave, FaultsOfTheApply) {
  struct Case {
    const char* name;
    std::string fault;
    std::string expected;  // "accepted", "transport" or "backend"
    int lookups;
    bool inputs_pending;
    bool submission_kept;
  };
  const Case cases[] = {
      {"dropped after it was recorded", "drop", "accepted", 1, false, true},
      {"lost before it was recorded", "lose", "transport", 1, true, true},
      {"refused", "reject", "backend", 0, false, false},
  };
  for (const auto& each : cases) {
    StandinSave standin(R"({"change_faults":{"ApplyComputeSave":")" + each.fault + R"("}})");
    auto saved = standin.save(testing::change_document(testing::saved_subject, testing::add_edit(new_input)));
    std::string got = "accepted";
    if (!saved)
      got = std::holds_alternative<failure::BackendFailure>(saved.error()) ? "backend" : "transport";
    EXPECT_EQ(got, each.expected) << each.name << ": " << (saved ? "" : saved.error().to_compact());
    EXPECT_TRUE(standin.desktop->shown.empty()) << each.name;
    EXPECT_EQ(standin.lines_of("ApplyComputeSave").size(), 1U) << each.name;
    EXPECT_EQ(static_cast<int>(standin.lines_of("FindOperationByIdempotency").size()), each.lookups)
        << each.name;
    EXPECT_EQ(standin.desktop->session->pending_model_inputs.contains(testing::save_key), each.inputs_pending)
        << each.name;
    EXPECT_EQ(standin.desktop->session->pending.has_value(), each.submission_kept) << each.name;
    // A refusal drops the inputs unreleased; a save that went through releases them.
    EXPECT_EQ(standin.released(), each.expected == "accepted") << each.name;
    if (saved) {
      // Built from the found operation: its reference through the one conversion, the submitted digest.
      EXPECT_EQ(json::codec::to_compact(saved->operation),
                R"({"operation_id":")" + saved->operation.operation_id +
                    R"(","state":"succeeded","sequence":1,"cancellable":false})");
      EXPECT_TRUE(saved->operation.operation_id.starts_with("op-standin-")) << saved->operation.operation_id;
      EXPECT_EQ(json::codec::to_compact(saved->result),
                R"({"operation_id":")" + saved->operation.operation_id + R"(","accepted_digest":")" +
                    testing::save_digest + R"(","state":"succeeded"})");
    }
  }
}

}  // namespace
}  // namespace norvane_product_session::commands
