/*
 * Exercises agent discovery, merging and single-context reads against a scripted daemon and Hermes
 * profiles laid out in a temporary directory. Replies are queued per operation and used in order,
 * so each test scripts them before the call and then checks both the entries, flattened by
 * summary(), and the exact requests sent. Profile lookup depends on HERMES_HOME and HOME, which
 * are state of the whole process; tests set them only under a HermesEnvironment. Broadly, bad
 * input costs no daemon call, a failed list ends the read, and a failed scan or status during
 * discovery marks just one entry.
 */
#include "norvane/product_session/agent_discovery.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "session_test_support.hpp"
#include "standin_process.hpp"

// The agents the page shows: the Hermes profile on the local disk, the merge of scanned entries into the
// daemon's list, and the entries of one context with their status.
namespace norvane_product_session::session::agents {
namespace {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
using testing::data_reply;
using testing::error_reply;
using testing::ScriptedDaemon;

// A missing context or root leaves its key out. Values are pasted in unescaped, so they must not
// contain quotes or backslashes, and a given root always makes a target of kind hermes.
std::string entry_json(std::string_view agent_id, std::optional<std::string_view> context_id,
                       std::string_view version = "1", std::optional<std::string_view> root = std::nullopt) {
  std::string text = R"({"agent_id":")" + std::string(agent_id) + R"(","version":")" + std::string(version) +
                     R"(","configuration_state":"configured")";
  if (context_id) text += R"(,"context_id":")" + std::string(*context_id) + '"';
  if (root) text += R"(,"native_target":{"kind":"hermes","config_root":")" + std::string(*root) + R"("})";
  // The closing brace is added last; a test below removes it again to append settings.
  return text + "}";
}

std::string agents_json(const std::vector<std::string>& entries) {
  std::string text = R"({"agents":[)";
  // The comma goes in front of all entries but the first, so an empty list gives a valid empty
  // array.
  for (std::size_t index = 0; index < entries.size(); ++index) text += (index ? "," : "") + entries[index];
  return text + "]}";
}

AgentNativeTargetV1 hermes(std::string root) {
  return AgentNativeTargetV1(AgentNativeTargetV1::Hermes{std::move(root)});
}

// Only Hermes targets are expected here: std::get throws if the target holds another kind. A dash
// stands for no target.
std::string root_of(const std::optional<AgentNativeTargetV1>& target) {
  return target ? std::get<AgentNativeTargetV1::Hermes>(*target).config_root : "-";
}

// One line per entry: id, version, status error, target root.
std::string summary(const std::vector<AgentEntry>& entries) {
  std::string text;
  for (const auto& entry : entries) {
    if (!text.empty()) text += "; ";
    // Version 2 of agent h at root /h reads "h|2|-|/h". An entry made for a failed profile has an
    // empty version, which shows as two bars in a row.
    text += entry.agent_id + "|" + entry.version + "|" + entry.status_error.value_or("-") + "|" +
            root_of(entry.native_target);
  }
  // An empty list gets a word of its own, so an expectation can state it openly.
  return text.empty() ? "none" : text;
}

// Only failures raised on this side carry a native code. Others, such as a backend error, are
// printed whole so that a failed test shows their details.
std::string failure_text(const failure::DesktopFailure& failure) {
  if (const auto* code = failure.native_code()) return *code;
  return failure.to_compact();
}

// GoogleTest creates a new fixture for each test, so queued replies and recorded requests start
// empty every time.
class Discovery : public ::testing::Test {
 protected:
  std::vector<std::string> operations() { return daemon->operations(); }
  // The payload of the n-th request of `operation`, written compactly.
  std::string payload(std::string_view operation, std::size_t index = 0) {
    // Only requests of the wanted operation are counted, from zero: index 1 gives the second one
    // whatever was sent in between.
    std::size_t seen = 0;
    for (const auto& request : daemon->requests()) {
      if (request.operation_id != operation) continue;
      if (seen++ == index) return json::to_compact(request.payload);
    }
    // A plain text is returned instead of failing here, so the comparison in the test shows that
    // the request was never made.
    return "no request";
  }

  testing::HermesEnvironment environment;
  norvane_client_core::testing::TemporaryDirectory directory;
  // The client is built from the daemon, which therefore has to be declared first.
  std::shared_ptr<ScriptedDaemon> daemon = std::make_shared<ScriptedDaemon>();
  Client client = testing::client_of(daemon);
};

// Also used to put a plain file where a directory is expected, so the content matters only as
// something to hold. The stream is a temporary and closes at the end of its statement.
void write_file(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "model: x\n";
}

// Every profile shape the cases point at, under one temporary directory.
void lay_out_profiles(const fs::path& base) {
  // Each shape breaks one step of the lookup: a file in place of the profile, a directory without
  // config.yaml, a config.yaml that is itself a directory, and a good profile reached directly or
  // through a link. The home variants repeat this one level down, under .hermes. The path
  // "missing" is deliberately never created.
  write_file(base / "file");
  fs::create_directories(base / "bare");
  fs::create_directories(base / "yaml-dir/config.yaml");
  write_file(base / "profile/config.yaml");
  fs::create_directory_symlink(base / "profile", base / "link");
  fs::create_directories(base / "home-none");
  fs::create_directories(base / "home-bare/.hermes");
  write_file(base / "home-file/.hermes");
  fs::create_directories(base / "home-yaml-dir/.hermes/config.yaml");
  write_file(base / "home-profile/.hermes/config.yaml");
}

// A profile named by HERMES_HOME was asked for, so any problem with it is reported as an entry.
// The one under HOME is only a guess: if it or its config.yaml is missing, nothing is listed, but
// something of the wrong type in its place is still reported.
TEST_F(Discovery, TheHermesProfileIsFoundOrReportedByWhereItWasLookedFor) {
  struct Case {
    std::string name;
    // Absent and empty are separate cases: absent leaves the variable unset, while "" sets it to
    // an empty value, which the lookup treats as not given.
    std::optional<std::string> hermes_home;  // "$T" stands for the temporary directory
    std::optional<std::string> home;
    bool scan_answers;
    std::string expected;  // "$T" likewise
  };
  // The last part of an entry shows how far the lookup got. A path refused as text (relative,
  // control character, not UTF-8) leaves no target, while one that fails on disk keeps its root. A
  // relative HERMES_HOME does not fall back to the good profile under HOME. A link keeps its own
  // path as root. The control character's literal is split because \x would otherwise take the 'f'
  // of "file" as another hex digit.
  const std::vector<Case> cases = {
      {"empty HERMES_HOME, no HOME", "", std::nullopt, true, "none scans=0"},
      {"relative HERMES_HOME", "profiles/hermes", "$T/home-profile", true,
       "agent_hermes_default||AGENT_PROFILE_PATH_INVALID|- scans=0"},
      {"HERMES_HOME with a control character",
       "$T/pro\x01"
       "file",
       std::nullopt, true, "agent_hermes_default||AGENT_PROFILE_PATH_INVALID|- scans=0"},
      {"HERMES_HOME that is not UTF-8", "$T/\xff", std::nullopt, true,
       "agent_hermes_default||AGENT_PROFILE_PATH_INVALID|- scans=0"},
      {"missing HERMES_HOME", "$T/missing", std::nullopt, true,
       "agent_hermes_default||AGENT_PROFILE_NOT_FOUND|$T/missing scans=0"},
      {"missing profile under HOME", std::nullopt, "$T/home-none", true, "none scans=0"},
      {"HERMES_HOME is a file", "$T/file", std::nullopt, true,
       "agent_hermes_default||AGENT_PROFILE_PATH_INVALID|$T/file scans=0"},
      {"the profile under HOME is a file", std::nullopt, "$T/home-file", true,
       "agent_hermes_default||AGENT_PROFILE_PATH_INVALID|$T/home-file/.hermes scans=0"},
      {"HERMES_HOME beneath a file", "$T/file/hermes", std::nullopt, true,
       "agent_hermes_default||AGENT_PROFILE_UNREADABLE|$T/file/hermes scans=0"},
      {"HERMES_HOME without config.yaml", "$T/bare", std::nullopt, true,
       "agent_hermes_default||AGENT_PROFILE_CONFIG_MISSING|$T/bare scans=0"},
      {"profile under HOME without config.yaml", std::nullopt, "$T/home-bare", true, "none scans=0"},
      {"config.yaml is a directory", "$T/yaml-dir", std::nullopt, true,
       "agent_hermes_default||AGENT_PROFILE_PATH_INVALID|$T/yaml-dir scans=0"},
      {"config.yaml under HOME is a directory", std::nullopt, "$T/home-yaml-dir", true,
       "agent_hermes_default||AGENT_PROFILE_PATH_INVALID|$T/home-yaml-dir/.hermes scans=0"},
      {"profile through HERMES_HOME", "$T/profile", "$T/home-profile", true,
       "agent_hermes_default|0.9|-|$T/profile scans=1"},
      {"profile through HOME", std::nullopt, "$T/home-profile", true,
       "agent_hermes_default|0.9|-|$T/home-profile/.hermes scans=1"},
      {"HOME ending in a slash", "", "$T/home-profile/", true,
       "agent_hermes_default|0.9|-|$T/home-profile/.hermes scans=1"},
      {"profile through a link", "$T/link", std::nullopt, true, "agent_hermes_default|0.9|-|$T/link scans=1"},
      {"a profile whose scan fails", "$T/profile", std::nullopt, false,
       "agent_hermes_default||AGENT_STATUS_UNAVAILABLE|$T/profile scans=1"},
  };
  lay_out_profiles(directory.path());
  const std::string base = directory.path().string();
  // The search restarts from the front after each replacement, so it ends only because the
  // temporary path itself contains no "$T".
  auto expand = [&base](std::string text) {
    for (auto at = text.find("$T"); at != std::string::npos; at = text.find("$T")) text.replace(at, 2, base);
    return text;
  };
  for (const auto& each : cases) {
    // Each case needs an environment of its own, or a HERMES_HOME set by one row would still
    // decide the next.
    testing::HermesEnvironment scoped;
    // setenv copies the value, so the temporary string may go away after the statement.
    if (each.hermes_home) ::setenv("HERMES_HOME", expand(*each.hermes_home).c_str(), 1);
    if (each.home) ::setenv("HOME", expand(*each.home).c_str(), 1);
    auto scripted = std::make_shared<ScriptedDaemon>();
    scripted->answer("ListAgents", data_reply(R"({"agents":[]})"));
    // The daemon answers the scan with the profile's entry, at whatever root it was asked for.
    const auto profile = default_hermes_profile();
    // The variables must be set by now, because the lookup reads them. If the row wants no scan
    // answer, nothing is queued for ScanAgents and discovery has to turn that into
    // AGENT_STATUS_UNAVAILABLE.
    if (const auto* found = std::get_if<HermesProfileFound>(&profile); found && each.scan_answers) {
      scripted->answer("ScanAgents", data_reply(agents_json({entry_json("agent_hermes_default", "ctx-h",
                                                                        "0.9", root_of(found->target))})));
    }
    // An empty target list is what makes discovery look for the default profile.
    auto entries = discover_agent_entries(testing::client_of(scripted), {});
    ASSERT_TRUE(entries) << each.name;
    // The count is part of the expected text: a profile that failed the local checks must not be
    // scanned at all.
    int scans = 0;
    for (const auto& request : scripted->requests()) {
      if (request.operation_id != "ScanAgents") continue;
      ++scans;
      // The profile is scanned by its directory alone.
      EXPECT_EQ(request.payload.as_object().size(), 1U) << each.name;
    }
    EXPECT_EQ(summary(*entries) + " scans=" + std::to_string(scans), expand(each.expected)) << each.name;
  }
}

// This entry is put together locally, without a scan, so its whole JSON is compared. The version
// is empty, unknown members are written as null, and only the target and the error code depend on
// the case.
TEST_F(Discovery, TheUnavailableHermesEntryCarriesOnlyItsTargetAndCode) {
  ::setenv("HERMES_HOME", (directory.path() / "missing").c_str(), 1);
  daemon->answer("ListAgents", data_reply(R"({"agents":[]})"));
  auto entries = discover_agent_entries(client, {});
  ASSERT_TRUE(entries);
  // An assertion and not an expectation, because front() on an empty list would be undefined.
  ASSERT_EQ(entries->size(), 1U);
  EXPECT_EQ(codec::to_compact(entries->front()),
            R"({"native_target":{"kind":"hermes","config_root":")" + (directory.path() / "missing").string() +
                R"("},"codex_access":null,"agent_id":"agent_hermes_default","version":"",)"
                R"("configuration_state":"profile_unavailable","available_surfaces":["hermes_cli"],)"
                R"("native_model_catalog":null,"context_id":null,"settings":null,)"
                R"("status_error":"AGENT_PROFILE_NOT_FOUND"})");
}

// Two entries are the same if the agent ids match and either both contexts or both targets are
// present and equal. An absent value matches nothing, not even another absent one.
TEST(AgentMerge, ReplacesTheSameAgentOfTheSameContextOrTargetAtTheEnd) {
  struct Case {
    std::string name;
    std::vector<std::string> held;
    std::string added;
    std::string expected;
  };
  // Traced for "every match goes": the added entry has context c1 and root /h. The first held
  // entry matches by context and the second by target, so both are removed and one remains. With
  // neither value present on either side nothing matches, and agent a is listed twice.
  const std::vector<Case> cases = {
      {"same agent and context",
       {entry_json("a", "c1"), entry_json("b", "c2")},
       entry_json("a", "c1", "2"),
       "b|1|-|-; a|2|-|-"},
      {"same agent and target",
       {entry_json("h", std::nullopt, "1", "/h"), entry_json("b", "c2")},
       entry_json("h", "c9", "2", "/h"),
       "b|1|-|-; h|2|-|/h"},
      {"every match goes",
       {entry_json("a", "c1"), entry_json("a", std::nullopt, "1", "/h")},
       entry_json("a", "c1", "2", "/h"),
       "a|2|-|/h"},
      {"same agent, other context", {entry_json("a", "c1")}, entry_json("a", "c2", "2"), "a|1|-|-; a|2|-|-"},
      {"other agent, same context", {entry_json("a", "c1")}, entry_json("b", "c1", "2"), "a|1|-|-; b|2|-|-"},
      {"only one with a context",
       {entry_json("a", std::nullopt)},
       entry_json("a", "c1", "2"),
       "a|1|-|-; a|2|-|-"},
      {"neither with a context or target",
       {entry_json("a", std::nullopt)},
       entry_json("a", std::nullopt, "2"),
       "a|1|-|-; a|2|-|-"},
  };
  for (const auto& each : cases) {
    std::vector<AgentEntry> entries;
    // Both results are dereferenced unchecked, so the rows must hold readable entries.
    for (const auto& held : each.held) entries.push_back(*codec::from_value<AgentEntry>(*json::parse(held)));
    // The list is changed in place, and the new entry goes to the end instead of taking the old
    // position.
    merge_entry(entries, *codec::from_value<AgentEntry>(*json::parse(each.added)));
    EXPECT_EQ(summary(entries), each.expected) << each.name;
  }
}

// A scan that fails doesn't end the discovery: its target gets an unavailable entry, and the
// results of the other scans stay.
TEST_F(Discovery, AScannedEntryReplacesTheListedOneAtTheEnd) {
  daemon->answer("ListAgents", data_reply(agents_json({entry_json("agent_hermes_default", "ctx-h", "1", "/h"),
                                                       entry_json("agent_claude_default", "ctx-c")})));
  // Scans follow the order of the given targets, so this reply belongs to /h and the error after
  // it to /other.
  daemon->answer("ScanAgents",
                 data_reply(R"({"agents":[)" + entry_json("agent_hermes_default", "ctx-h", "2", "/h") +
                            R"(],"scanned_at_ms":1})"));
  daemon->answer("ScanAgents", error_reply("SNAPSHOT_UNAVAILABLE", "unavailable"));
  auto entries = discover_agent_entries(client, {hermes("/h"), hermes("/other")});
  ASSERT_TRUE(entries) << failure_text(entries.error());
  // The Claude entry was listed second but comes first now, because the scanned Hermes entry was
  // removed from the front and appended.
  EXPECT_EQ(summary(*entries),
            "agent_claude_default|1|-|-; agent_hermes_default|2|-|/h; "
            "agent_hermes_default||AGENT_STATUS_UNAVAILABLE|/other");
  // The list comes first, then one scan for each target.
  EXPECT_EQ(operations(), (std::vector<std::string>{"ListAgents", "ScanAgents", "ScanAgents"}));
  EXPECT_EQ(payload("ScanAgents"), R"({"native_target":{"kind":"hermes","config_root":"/h"}})");
  EXPECT_EQ(payload("ListAgents"), "{}");
}

TEST_F(Discovery, GivenTargetsAreCheckedBeforeAnyCallAndTheProfileIsNotLookedAt) {
  ::setenv("HERMES_HOME", "relative", 1);
  // The first list sits exactly on the limit and must pass; the other is one longer and must not.
  std::vector<AgentNativeTargetV1> most(max_native_targets, hermes("/h"));
  std::vector<AgentNativeTargetV1> too_many(max_native_targets + 1, hermes("/h"));
  // One bad root is enough to refuse the whole list, even next to a valid one; an empty root
  // counts as bad as well.
  for (const auto& targets : {too_many, std::vector<AgentNativeTargetV1>{hermes("/h"), hermes("h")},
                              std::vector<AgentNativeTargetV1>{hermes("")}}) {
    auto entries = discover_agent_entries(client, targets);
    ASSERT_FALSE(entries);
    EXPECT_EQ(failure_text(entries.error()), "AGENT_INPUT_INVALID");
  }
  EXPECT_TRUE(operations().empty());

  // 128 targets pass; each scan that gets no answer stands as the one unavailable entry of its target.
  daemon->answer("ListAgents", data_reply(R"({"agents":[]})"));
  // All 128 targets are the same root, so each unavailable entry replaces the one before it and a
  // single entry remains. The relative HERMES_HOME set above would have added an
  // AGENT_PROFILE_PATH_INVALID entry if it had been read.
  auto entries = discover_agent_entries(client, most);
  ASSERT_TRUE(entries) << failure_text(entries.error());
  EXPECT_EQ(summary(*entries), "agent_hermes_default||AGENT_STATUS_UNAVAILABLE|/h");
  // One list plus 128 scans makes 129 calls: equal targets are merged in the result but still
  // scanned one by one.
  EXPECT_EQ(operations().size(), 1 + max_native_targets);
}

TEST_F(Discovery, AFailedListEndsTheDiscovery) {
  // A reply that succeeded without data and one whose data can't be read get different codes. The
  // daemon's own error has no native code, and the word "backend" stands for it here.
  const std::vector<std::pair<testing::MachineEnvelope, std::string>> cases = {
      {error_reply("INTERNAL", "internal"), "backend"},
      {testing::envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})"),
       "RESPONSE_DATA_MISSING"},
      {data_reply(R"({"agents":[{"agent_id":"a"}]})"), "RESPONSE_DATA_INVALID"},
      {data_reply("[]"), "RESPONSE_DATA_INVALID"},
  };
  ::setenv("HERMES_HOME", (directory.path() / "missing").c_str(), 1);
  // The same daemon serves all rows, with one reply queued and used up in each round.
  for (const auto& [reply, expected] : cases) {
    daemon->answer("ListAgents", reply);
    auto entries = discover_agent_entries(client, {});
    ASSERT_FALSE(entries) << expected;
    const std::string got = entries.error().native_code() ? *entries.error().native_code() : "backend";
    EXPECT_EQ(got, expected);
  }
  // No scan follows a failed list. The missing profile doesn't show up as an entry either, since
  // the error replaces the whole result.
  EXPECT_EQ(operations(), std::vector<std::string>(cases.size(), "ListAgents"));
}

// ----- the entries of one context -----

TEST_F(Discovery, AContextReadRefusesBadInputBeforeAnyCall) {
  // The context is a plain string here, as leaving it out altogether selects another kind of read,
  // tested at the end.
  struct Case {
    std::string name;
    std::string context_id;
    std::vector<AgentNativeTargetV1> targets;
  };
  // The limit is 256 bytes, so 257 is the first length refused. One context can have at most one
  // target, and that target must be absolute as in discovery.
  const std::vector<Case> cases = {
      {"257 bytes", std::string(257, 'c'), {}},
      {"empty", "", {}},
      {"two targets", "c1", {hermes("/a"), hermes("/b")}},
      {"a relative target", "c1", {hermes("a")}},
  };
  for (const auto& each : cases) {
    auto entries = read_agent_entries_for_context(client, each.targets, each.context_id);
    ASSERT_FALSE(entries) << each.name;
    EXPECT_EQ(failure_text(entries.error()), "AGENT_INPUT_INVALID") << each.name;
  }
  EXPECT_TRUE(operations().empty());
}

TEST_F(Discovery, AContextReadNeedsExactlyTheScannedContext) {
  // The longest id that is still allowed, so the successful read below also covers the upper
  // limit.
  const std::string context(256, 'c');
  struct Case {
    std::string name;
    std::string scanned;
    std::string expected;
  };
  // The scan has to return exactly one entry, and it must carry the requested context. Two entries
  // are refused even if both carry it, because nothing would decide between them. Data that can't
  // be read keeps its own code.
  const std::vector<Case> cases = {
      {"no entry", agents_json({}), "AGENT_STATUS_UNAVAILABLE"},
      {"two entries", agents_json({entry_json("a", context), entry_json("b", context)}),
       "AGENT_STATUS_UNAVAILABLE"},
      {"another context", agents_json({entry_json("a", "other")}), "AGENT_STATUS_UNAVAILABLE"},
      {"no context", agents_json({entry_json("a", std::nullopt)}), "AGENT_STATUS_UNAVAILABLE"},
      {"unreadable", R"({"agents":{}})", "RESPONSE_DATA_INVALID"},
  };
  for (const auto& each : cases) {
    daemon->answer("ScanAgents", data_reply(each.scanned));
    auto entries = read_agent_entries_for_context(client, {}, context);
    ASSERT_FALSE(entries) << each.name;
    EXPECT_EQ(failure_text(entries.error()), each.expected) << each.name;
  }
  // Five rows give five scans and no status request: status is asked for only once the entry has
  // been matched.
  EXPECT_EQ(operations(), std::vector<std::string>(cases.size(), "ScanAgents"));

  // The one entry of the context, scanned with the one target, gets its full status with skills.
  daemon->answer("ScanAgents", data_reply(agents_json({entry_json("a", context, "1", "/h")})));
  // This reply uses the short context "c", which occurs nowhere else in the test. Finding it in
  // the result proves that the settings came from here.
  daemon->answer("GetAgentConnectionStatus",
                 data_reply(R"({"schema":"norvane.agent-model-settings-status/v2","context_id":"c",)"
                            R"("state":"configured","surface_results":[],"model_verified":true})"));
  auto entries = read_agent_entries_for_context(client, {hermes("/h")}, context);
  ASSERT_TRUE(entries) << failure_text(entries.error());
  ASSERT_EQ(entries->size(), 1U);
  ASSERT_TRUE(entries->front().settings && entries->front().settings->model());
  EXPECT_EQ(entries->front().settings->model()->context_id, "c");
  EXPECT_FALSE(entries->front().status_error);
  // The index counts from zero and the five failed rows were recorded too, so the size of the
  // table points at the sixth scan.
  EXPECT_EQ(payload("ScanAgents", cases.size()),
            R"({"context_id":")" + context + R"(","native_target":{"kind":"hermes","config_root":"/h"}})");
  // The status request takes over the context and the target of the scanned entry.
  EXPECT_EQ(payload("GetAgentConnectionStatus"),
            R"({"include_skills":true,"native_target":{"kind":"hermes","config_root":"/h"},)"
            R"("schema_version":{"major":2,"minor":0},"context_id":")" +
                context + R"("})");
}

// In discovery a failed scan becomes an unavailable entry. Here the scan is the only source, so
// its error is returned as it came, without a native code.
TEST_F(Discovery, AFailedScanOfTheContextEndsTheRead) {
  daemon->answer("ScanAgents", error_reply("SNAPSHOT_UNAVAILABLE", "unavailable"));
  auto entries = read_agent_entries_for_context(client, {}, std::string("c1"));
  ASSERT_FALSE(entries);
  EXPECT_FALSE(entries.error().native_code());
  EXPECT_EQ(operations(), (std::vector<std::string>{"ScanAgents"}));
}

TEST_F(Discovery, AFailedStatusMarksOnlyItsEntry) {
  // The text starts with a comma and ends with three braces: one for collaboration, one for
  // settings and one for the entry it is appended to.
  const std::string listed_settings =
      R"(,"settings":{"schema":"norvane.agent-collaboration-settings-status/v2","context_id":"c2",)"
      R"("collaboration":{"schema":"norvane.agent-collaboration-settings-status/v2","state":"not_configured",)"
      R"("operation_id":null,"operation_state":null,"restore_point_ref":null}}})";
  std::string second = entry_json("b", "c2");
  // Drops the entry's closing brace, which the settings text supplies again.
  second.pop_back();
  daemon->answer("ListAgents", data_reply(agents_json({entry_json("a", "c1"), second + listed_settings,
                                                       entry_json("c", std::nullopt)})));
  // Status is read in list order, so this reply goes to agent a and the error queued next goes to
  // agent b.
  daemon->answer("GetAgentConnectionStatus",
                 data_reply(R"({"schema":"norvane.agent-model-settings-status/v2","context_id":"c1",)"
                            R"("state":"configured","surface_results":[],"model_verified":true})"));
  daemon->answer("GetAgentConnectionStatus", error_reply("INTERNAL", "internal"));
  // Without a context the read starts from the list and asks for the status of each entry that has
  // a context.
  auto entries = read_agent_entries_for_context(client, {}, std::nullopt);
  ASSERT_TRUE(entries) << failure_text(entries.error());
  // The error of agent b stays on its own entry: the read succeeds, and the entries before and
  // after it are untouched.
  EXPECT_EQ(summary(*entries), "a|1|-|-; b|1|AGENT_STATUS_UNAVAILABLE|-; c|1|-|-");
  ASSERT_TRUE((*entries)[0].settings && (*entries)[0].settings->model());
  // The failed one keeps the settings it was listed with; the one without a context is not asked about.
  ASSERT_TRUE((*entries)[1].settings && (*entries)[1].settings->collaboration_only());
  EXPECT_FALSE((*entries)[2].settings);
  EXPECT_EQ(operations(),
            (std::vector<std::string>{"ListAgents", "GetAgentConnectionStatus", "GetAgentConnectionStatus"}));
  // Index 1 is the request for agent b. It has no native_target key because that entry was listed
  // without a target.
  EXPECT_EQ(payload("GetAgentConnectionStatus", 1),
            R"({"include_skills":true,"schema_version":{"major":2,"minor":0},"context_id":"c2"})");
}

// With no context the limit of one target doesn't apply; discovery's limit of 128 does, and 129 is
// the first count beyond it.
TEST_F(Discovery, AContextReadWithoutAContextFailsAsDiscoveryDoes) {
  auto entries = read_agent_entries_for_context(client, std::vector<AgentNativeTargetV1>(129, hermes("/h")),
                                                std::nullopt);
  ASSERT_FALSE(entries);
  EXPECT_EQ(failure_text(entries.error()), "AGENT_INPUT_INVALID");
  EXPECT_TRUE(operations().empty());
}

}  // namespace
}  // namespace norvane_product_session::session::agents
