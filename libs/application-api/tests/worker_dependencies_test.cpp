#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/worker/records.hpp"
#include "norvane/application_api/worker/select_request.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::worker {
namespace {

using namespace test_support;
using norvane_domain::delegation::WorkerHarnessV1;

// Dependency view.

constexpr std::string_view dependency_view_minimal =
    R"({"schema":"norvane.worker-dependencies-view/v1","selection_revisions":[{"harness":"pi","revision":2}],)"
    R"("candidates":[],"selected":[],"install_hints":[]})";

constexpr std::string_view dependency_candidate_written =
    R"({"harness":"pi","component":"node","path":"/usr/bin/node","source":"npx_cache","state":"missing"})";

TEST(WorkerDependenciesView, ReadsEveryFormAndWritesEveryList) {
  const std::string minimal(dependency_view_minimal);
  check_value_rows<WorkerDependenciesViewV1>({
      {minimal, minimal},
      {R"({"install_hints":[],"selected":[],"candidates":[],"selection_revisions":[["pi",2]],)"
       R"("schema":"norvane.worker-dependencies-view/v1"})",
       minimal},
      {R"(["norvane.worker-dependencies-view/v1",[{"revision":2,"harness":"pi"}],[],[],[]])", minimal},
      // No list has a default.
      {replaced(minimal, R"("selected":[],)", ""), "error: missing field `selected`"},
      {replaced(minimal, R"(,"install_hints":[])", ""), "error: missing field `install_hints`"},
      {replaced(minimal, R"("candidates":[])", R"("candidates":null)"),
       "error: invalid type: null, expected a sequence"},
      {R"(["norvane.worker-dependencies-view/v1",[],[],[]])",
       "error: invalid length 4, expected struct WorkerDependenciesViewV1 with 5 elements"},
      {replaced(minimal, R"("candidates":[],)", R"("candidates":[],"next_actions":[],)"),
       "error: unknown field `next_actions`, expected one of `schema`, `selection_revisions`, `candidates`, "
       "`selected`, `install_hints`"},
      {replaced(minimal, R"("revision":2)", R"("revision":-2)"),
       "error: invalid value: integer `-2`, expected u64"},
      {replaced(minimal, R"("revision":2)", R"("revision":2.5)"),
       "error: invalid type: floating point `2.5`, expected u64"},
      {replaced(minimal, R"("harness":"pi")", R"("harness":"node")"),
       "error: unknown variant `node`, expected one of `codex_cli`, `claude_code`, `qoder_cli`, `pi`, "
       "`deepseek_harness`, `opencode`"},
      {"[]", "error: invalid length 0, expected struct WorkerDependenciesViewV1 with 5 elements"},
      {R"("view")", R"(error: invalid type: string "view", expected struct WorkerDependenciesViewV1)"},
  });
}

TEST(WorkerDependenciesView, PartsReadTheirEnumerationsAndLeaveAbsentTextsOut) {
  const std::string candidate(dependency_candidate_written);
  check_value_rows<WorkerDependencyCandidateV1>({
      {candidate, candidate},
      {replaced(candidate, R"("state":"missing")", R"("state":"missing","reason_code":null)"), candidate},
      {R"(["pi",{"node":null},"/usr/bin/node","npx_cache",{"missing":null},"not_found"])",
       replaced(candidate, R"("missing")", R"("missing","reason_code":"not_found")")},
      {replaced(candidate, R"("node")", R"("runtime")"),
       "error: unknown variant `runtime`, expected one of `cli`, `adapter`, `node`"},
      {replaced(candidate, R"("npx_cache")", R"("Path")"),
       "error: unknown variant `Path`, expected one of `selected`, `path`, `common`, `npm_global`, "
       "`npx_cache`, "
       "`manual`"},
      {replaced(candidate, R"("missing")", R"("absent")"),
       "error: unknown variant `absent`, expected one of `found`, `missing`, `invalid`, `unavailable`"},
      {replaced(candidate, R"("path":"/usr/bin/node",)", ""), "error: missing field `path`"},
  });
  check_value_rows<WorkerDependencySelectionV1>({
      {R"({"node_path":null,"cli_path":"/c","adapter_path":null,"harness":"qoder_cli"})",
       R"({"harness":"qoder_cli","cli_path":"/c"})"},
      {R"(["codex_cli","/a","/c","/n"])",
       R"({"harness":"codex_cli","adapter_path":"/a","cli_path":"/c","node_path":"/n"})"},
      {R"(["codex_cli","/a","/c"])",
       "error: invalid length 3, expected struct WorkerDependencySelectionV1 with 4 elements"},
  });
  check_value_rows<WorkerDependencyInstallHintV1>({
      {R"({"reason_code":"r","command":null,"platform":"linux","component":"adapter","harness":"codex_cli"})",
       R"({"harness":"codex_cli","component":"adapter","platform":"linux","reason_code":"r"})"},
      {R"(["pi","cli","linux","npm i -g pi","r"])",
       R"({"harness":"pi","component":"cli","platform":"linux","command":"npm i -g pi","reason_code":"r"})"},
      {R"({"harness":"pi","component":"cli","platform":"linux"})", "error: missing field `reason_code`"},
  });
}

WorkerDependenciesViewV1 dependency_view_base() {
  return *codec::from_value<WorkerDependenciesViewV1>(parsed(dependency_view_minimal));
}

WorkerDependencyCandidateV1 dependency_candidate(std::string path, std::optional<std::string> reason = {}) {
  return {WorkerHarnessV1::pi,
          WorkerDependencyComponentV1::node,
          std::move(path),
          WorkerDependencyCandidateSourceV1::path,
          WorkerDependencyCandidateStateV1::found,
          std::move(reason)};
}

WorkerDependencyInstallHintV1 dependency_hint(std::string platform, std::optional<std::string> command,
                                              std::string reason) {
  return {WorkerHarnessV1::opencode, WorkerDependencyComponentV1::cli, std::move(platform),
          std::move(command), std::move(reason)};
}

struct DependencyViewCase {
  const char* name;
  std::function<void(WorkerDependenciesViewV1&)> change;
  bool valid;
};

TEST(WorkerDependenciesView, ValidHoldsEachRuleInTurn) {
  using View = WorkerDependenciesViewV1;
  const auto revisions = [](std::vector<WorkerHarnessV1> harnesses) {
    return [harnesses](View& view) {
      view.selection_revisions.clear();
      for (auto harness : harnesses) view.selection_revisions.push_back({harness, 7});
    };
  };
  const auto selected = [](WorkerDependencySelectionV1 selection) {
    return [selection](View& view) { view.selected.push_back(selection); };
  };
  const auto candidate = [](std::string path, std::optional<std::string> reason = {}) {
    return [path, reason](View& view) { view.candidates.push_back(dependency_candidate(path, reason)); };
  };
  const auto hint = [](std::string platform, std::optional<std::string> command, std::string reason) {
    return [=](View& view) { view.install_hints.push_back(dependency_hint(platform, command, reason)); };
  };
  const auto candidates = [](std::size_t count) {
    return [count](View& view) { view.candidates.assign(count, dependency_candidate("/usr/bin/node")); };
  };
  const auto hints = [](std::size_t count) {
    return [count](View& view) {
      view.install_hints.assign(count, dependency_hint("linux", "apt install x", "r"));
    };
  };
  const std::string long_path = "/" + std::string(4095, 'p');
  using H = WorkerHarnessV1;
  const std::vector<DependencyViewCase> cases = {
      {"one revision and empty lists", [](View&) {}, true},
      {"schema in upper case", [](View& view) { view.schema = "NORVANE.worker-dependencies-view/v1"; },
       false},
      {"schema with a trailing blank", [](View& view) { view.schema += " "; }, false},
      {"no revision", revisions({}), false},
      {"six harnesses",
       revisions({H::codex_cli, H::claude_code, H::qoder_cli, H::pi, H::deepseek_harness, H::opencode}),
       true},
      {"seven revisions",
       revisions(
           {H::codex_cli, H::claude_code, H::qoder_cli, H::pi, H::deepseek_harness, H::opencode, H::pi}),
       false},
      {"one harness twice with other numbers",
       [](View& view) {
         view.selection_revisions.push_back({H::pi, 3});
       },
       false},
      {"a selection of a harness without revision", selected({H::qoder_cli, {}, "/usr/bin/qodercli", {}}),
       true},
      {"two selections of one harness",
       [](View& view) {
         view.selected.push_back({H::qoder_cli, {}, "/a", {}});
         view.selected.push_back({H::qoder_cli, {}, "/b", {}});
       },
       false},
      {"pi with node", selected({H::pi, {}, "/bin/pi", "/bin/node"}), true},
      {"pi without node", selected({H::pi, {}, "/bin/pi", {}}), false},
      {"opencode with node", selected({H::opencode, {}, "/bin/opencode", "/bin/node"}), false},
      {"codex without adapter", selected({H::codex_cli, {}, "/bin/codex", {}}), false},
      {"codex with a relative adapter", selected({H::codex_cli, "bin/acp", "/bin/codex", {}}), false},
      {"384 candidates", candidates(384), true},
      {"385 candidates", candidates(385), false},
      {"path of 4096 bytes", candidate(long_path), true},
      {"path of 4097 bytes", candidate(long_path + "p"), false},
      {"relative path", candidate("usr/bin/node"), false},
      {"empty path", candidate(""), false},
      {"path holding a tab", candidate("/usr/bin/no\tde"), false},
      {"path holding U+0085", candidate("/usr/bin/no\u0085de"), false},
      {"path holding U+00A0", candidate("/usr/bin/no\u00a0de"), true},
      {"reason code of every allowed kind", candidate("/n", "Exec-1.not_found:path/x"), true},
      {"empty reason code", candidate("/n", ""), false},
      {"reason code beginning with a slash", candidate("/n", "/x"), false},
      {"reason code holding two dots", candidate("/n", "a..b"), false},
      {"reason code holding a blank", candidate("/n", "not found"), false},
      {"32 hints", hints(32), true},
      {"33 hints", hints(33), false},
      {"hint command with blanks, not a path", hint("linux-x86_64", "npm install -g opencode-ai", "missing"),
       true},
      {"hint without command", hint("linux", std::nullopt, "missing"), true},
      {"empty hint command", hint("linux", "", "missing"), false},
      {"hint command holding a newline", hint("linux", "a\nb", "missing"), false},
      {"hint platform with a blank", hint("linux x86", std::nullopt, "missing"), false},
      {"empty hint reason code", hint("linux", std::nullopt, ""), false},
  };
  for (const auto& test_case : cases) {
    View view = dependency_view_base();
    test_case.change(view);
    EXPECT_EQ(view.valid(), test_case.valid) << test_case.name;
  }
}

TEST(WorkerDependenciesView, StandinRepliesAreWellFormedAndValid) {
  expect_fixture_round_trip<WorkerDependenciesViewV1>("WorkerDependenciesDiscover.json");
  auto discovered =
      codec::from_value<WorkerDependenciesViewV1>(parsed(standin_fixture("WorkerDependenciesDiscover.json")));
  ASSERT_TRUE(discovered);
  EXPECT_TRUE(discovered->valid());

  // The selection's reply script: the view as data, with the operation that recorded it.
  const json::Value script = parsed(standin_fixture("SelectWorkerDependencies.json"));
  const std::string data = standin_member(script, "data");
  EXPECT_EQ(from_value_written<WorkerDependenciesViewV1>(data), data);
  auto envelope =
      protocol::read_envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":)" +
                              data + R"(,"operation":)" + standin_member(script, "operation") + "}");
  ASSERT_TRUE(envelope) << envelope.error().message;
  auto typed = protocol::to_typed<WorkerDependenciesViewV1>(std::move(*envelope));
  ASSERT_TRUE(typed) << typed.error().message;
  ASSERT_TRUE(typed->data && typed->operation);
  EXPECT_TRUE(typed->data->valid());
  EXPECT_EQ(typed->operation->state, "succeeded");
}

// Select request and plan.

TEST(WorkerDependenciesSelectRequest, ReadsAndWritesWithoutAbsentPaths) {
  constexpr std::string_view select_written =
      R"({"harness":"qoder_cli","cli_path":"/q","expected_selection_revision":3})";
  const std::string written(select_written);
  check_value_rows<WorkerDependenciesSelectRequestV1>({
      {written, written},
      {R"({"expected_selection_revision":3,"node_path":null,"cli_path":"/q","adapter_path":null,"harness":"qoder_cli"})",
       written},
      {R"(["qoder_cli",null,"/q",null,3])", written},
      {R"(["pi",null,"/bin/pi","/bin/node",18446744073709551615])",
       R"({"harness":"pi","cli_path":"/bin/pi","node_path":"/bin/node","expected_selection_revision":18446744073709551615})"},
      {R"(["qoder_cli",null,"/q",null])",
       "error: invalid length 4, expected struct WorkerDependenciesSelectRequestV1 with 5 elements"},
      {R"({"cli_path":"/q","expected_selection_revision":3})", "error: missing field `harness`"},
      {R"({"harness":"qoder_cli","cli_path":"/q"})", "error: missing field `expected_selection_revision`"},
      {replaced(written, "3}", "-1}"), "error: invalid value: integer `-1`, expected u64"},
      {replaced(written, R"("qoder_cli")", R"("Qoder_cli")"),
       "error: unknown variant `Qoder_cli`, expected one of `codex_cli`, `claude_code`, `qoder_cli`, `pi`, "
       "`deepseek_harness`, `opencode`"},
      {replaced(written, "{", R"({"plan":"p",)"),
       "error: unknown field `plan`, expected one of `harness`, `adapter_path`, `cli_path`, `node_path`, "
       "`expected_selection_revision`"},
  });
}

TEST(WorkerDependenciesSelectRequest, ValidIsTheLaunchFormRule) {
  struct SelectCase {
    WorkerDependenciesSelectRequestV1 request;
    bool valid;
  };
  using H = WorkerHarnessV1;
  const std::string long_path = "/" + std::string(4095, 'c');
  const std::uint64_t largest = UINT64_MAX;
  const SelectCase cases[] = {
      {{H::qoder_cli, {}, "/usr/local/bin/qodercli", {}, 3}, true},
      {{H::qoder_cli, {}, "/usr/local/bin/qodercli", "/usr/bin/node", 3}, false},
      {{H::qoder_cli, "/a", "/usr/local/bin/qodercli", {}, 3}, false},
      {{H::deepseek_harness, {}, long_path, {}, largest}, true},
      {{H::deepseek_harness, {}, long_path + "c", {}, 0}, false},
      {{H::opencode, {}, "bin/opencode", {}, 0}, false},
      {{H::opencode, {}, "", {}, 0}, false},
      {{H::codex_cli, {}, "/opt/a/codex", {}, 0}, false},
      {{H::codex_cli, "/opt/a/adapter", "/opt/a/codex", {}, 0}, true},
      {{H::claude_code, "/opt/a/adapter", "/opt/a/claude", "/usr/bin/node", 0}, true},
      {{H::claude_code, "", "/opt/a/claude", {}, 0}, false},
      {{H::pi, {}, "/bin/pi", "/bin/node", 0}, true},
      {{H::pi, "/a", "/bin/pi", "/bin/node", 0}, false},
      {{H::pi, {}, "/bin/pi", {}, 0}, false},
  };
  for (const auto& test_case : cases) {
    const std::string written = codec::to_compact(test_case.request).substr(0, 120);
    EXPECT_EQ(test_case.request.valid(), test_case.valid) << written;
    // Every request that is not valid has no plan.
    if (!test_case.valid) {
      EXPECT_FALSE(plan_worker_dependency_selection(test_case.request)) << written;
    }
  }
}

std::optional<WorkerDependencySelectionPlanV1> plan_of(std::string_view text) {
  auto request = codec::from_value<WorkerDependenciesSelectRequestV1>(parsed(text));
  EXPECT_TRUE(request) << text;
  return request ? plan_worker_dependency_selection(*request) : std::nullopt;
}

TEST(WorkerDependencySelectionPlan, DigestsAndKeysAreExact) {
  struct PlanCase {
    std::string_view request;
    std::string_view digest;
    std::string_view key;
  };
  const PlanCase cases[] = {
      {R"({"harness":"qoder_cli","cli_path":"/usr/local/bin/qodercli","expected_selection_revision":3})",
       "sha256:b934d7d380c542aa2ec2d6a17b2ac9593fa610e218b18475ef302fc7412eb663",
       "worker-dependency-selection:0b301751ea16d79863c9d008d6f2ddce67d0ab033a38901b63f9976bfbf74136"},
      {R"({"harness":"qoder_cli","cli_path":"/usr/local/bin/qodercli","expected_selection_revision":4})",
       "sha256:c230511e6df31e0164cb462e13bf628e60e0dec6b55cbbee0e2cfb152e1c3e8b",
       "worker-dependency-selection:bc3cbca1188f84ea1534d7df29d618878e5fccf72649ccba001e086ae04c7389"},
      {R"({"harness":"codex_cli","adapter_path":"/opt/a/adapter","cli_path":"/opt/a/codex",)"
       R"("expected_selection_revision":0})",
       "sha256:340375bf861f3e9f8d0341bc49922b6cf7831e018ddac90fa92d3c6044bb75e9",
       "worker-dependency-selection:a498d7e504048ae3abcff8b4c3dde1ec3e183fe05179fde9c13713e83f6f25a6"},
  };
  for (const auto& test_case : cases) {
    auto plan = plan_of(test_case.request);
    ASSERT_TRUE(plan) << test_case.request;
    EXPECT_EQ(plan->change_digest.text(), test_case.digest) << test_case.request;
    EXPECT_EQ(plan->idempotency_key, test_case.key) << test_case.request;
    EXPECT_EQ(plan->idempotency_key.size(), 92u);
    EXPECT_EQ(plan->change_digest, plan->change.canonical_digest(plan->expected_revisions)
                                       .value_or(norvane_domain::change::CanonicalDigest()));
  }

  auto qoder = plan_of(cases[0].request);
  ASSERT_TRUE(qoder);
  EXPECT_EQ(
      json::to_canonical(
          json::Value(json::Object{{"spec", codec::to_value(qoder->change)},
                                   {"revisions", codec::to_value(qoder->expected_revisions)}})),
      R"({"revisions":{"target":3},"spec":{"command_id":"worker.dependencies.select",)"
      R"("desired_state":{"cli_path":"/usr/local/bin/qodercli","harness":"qoder_cli"},)"
      R"("resource_id":"worker-dependency-selection/qoder_cli","schema_version":{"major":1,"minor":0}}})");
  EXPECT_EQ(qoder->selection_change.expected_revision(), 3u);
  EXPECT_EQ(codec::to_compact(qoder->selection_change.record()),
            R"({"harness":"qoder_cli","cli_path":"/usr/local/bin/qodercli"})");
}

TEST(WorkerDependencySelectionPlan, IsAPureFunctionOfTheRequest) {
  constexpr std::string_view deepseek =
      R"({"harness":"deepseek_harness","cli_path":"/opt/d","expected_selection_revision":0})";
  auto first = plan_of(deepseek);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->change.resource_id, "worker-dependency-selection/deepseek_harness");
  // Planned again, from members in another order, or with the absent paths given as null: the same plan.
  EXPECT_EQ(plan_of(deepseek), first);
  EXPECT_EQ(
      plan_of(R"({"expected_selection_revision":0,"node_path":null,"cli_path":"/opt/d","adapter_path":null,)"
              R"("harness":"deepseek_harness"})"),
      first);
  // Another revision: the desired state stays, the digest and the key change.
  auto next = plan_of(replaced(deepseek, ":0}", ":1}"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->change.desired_state, first->change.desired_state);
  EXPECT_NE(next->change_digest, first->change_digest);
  EXPECT_NE(next->idempotency_key, first->idempotency_key);
  EXPECT_NE(next, first);
  // Another path changes both as well.
  auto moved = plan_of(replaced(deepseek, "/opt/d", "/opt/e"));
  ASSERT_TRUE(moved);
  EXPECT_NE(moved->idempotency_key, first->idempotency_key);
  EXPECT_NE(moved->change_digest, first->change_digest);
  // The one revision without a successor has no plan, though the request is valid.
  auto last = codec::from_value<WorkerDependenciesSelectRequestV1>(
      parsed(replaced(deepseek, ":0}", ":18446744073709551615}")));
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->valid());
  EXPECT_FALSE(plan_worker_dependency_selection(*last));
  auto before_last = plan_of(replaced(deepseek, ":0}", ":18446744073709551614}"));
  ASSERT_TRUE(before_last);
  EXPECT_EQ(before_last->expected_revisions.target, 18446744073709551614u);
}

TEST(WorkerDependenciesDiscoverRequest, EmptyObjectIsARequestForEveryHarness) {
  check_value_rows<WorkerDependenciesDiscoverRequestV1>({
      {"{}", "{}"},
      {R"({"harness":null})", "{}"},
      {R"({"harness":"opencode"})", R"({"harness":"opencode"})"},
      {R"({"harnesses":[]})", "error: unknown field `harnesses`, expected `harness`"},
  });
}

}  // namespace
}  // namespace norvane_application_api::worker
