/*
 * Pins the JSON form of the diagnostic payloads: the exact compact text written, the looser input
 * forms accepted, and the exact message for refused input. Most cases are rows run through
 * check_rows, which parses, writes back and compares one string, so an accepted row covers reader
 * and writer together. Direct to_compact checks build the value in code and exercise the writer
 * alone. The closing test walks lists of labels by index, so it depends on enumerators and label
 * tables sharing one order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/diagnostics/event.hpp"
#include "norvane/domain/json/codec.hpp"

// Each payload's written bytes and its reader's refusals.
namespace norvane_diagnostics::event {
namespace {

namespace codec = norvane_domain::json::codec;

// Both members only view their text, so what they point at has to live until check_rows returns.
// Literals do, and so do strings joined inside the call's own braces, which last until the full
// statement ends. Joined strings stored in a Row ahead of the call would dangle.
struct Row {
  std::string_view input;
  std::string_view expected;  // the compact text written back, or "error: " and the message
};

template <class T>
void check_rows(const std::vector<Row>& rows) {
  // EXPECT_EQ does not stop the loop, so one bad row still lets the later rows run, and the
  // streamed input tells which row failed.
  for (const auto& row : rows) {
    auto value = codec::from_text<T>(row.input);
    // Success and refusal share one string. Compact JSON cannot begin with `error: `, so a refused
    // row can't pass for an accepted one. For example `["rotation_failed"]` comes back as
    // `{"reason":"rotation_failed"}`, while `[]` becomes `error: ` and the length message.
    std::string got = value ? codec::to_compact(*value) : "error: " + value.error().message;
    EXPECT_EQ(got, row.expected) << row.input;
  }
}

const std::string token_a(64, 'a');

TEST(SystemPayloads, WrittenFormsAndRefusals) {
  using namespace system;
  // An empty optional leaves its key out altogether rather than writing null.
  EXPECT_EQ(codec::to_compact(DiagnosticsDegraded{error::SubsystemReason::writer_owned, std::nullopt}),
            R"({"reason":"writer_owned"})");
  // An array is read by position, and a trailing optional may be left off, so one element is
  // enough here. The length message still quotes the full field count, 2. 2147483648 is one above
  // the largest i32, so it is refused rather than wrapped to a negative number.
  check_rows<DiagnosticsDegraded>({
      {R"({"reason":"path_unsafe","os_errno":null})", R"({"reason":"path_unsafe"})"},
      {R"({"reason":"path_unsafe","os_errno":-13})", R"({"reason":"path_unsafe","os_errno":-13})"},
      {R"(["rotation_failed"])", R"({"reason":"rotation_failed"})"},
      {"[]", "error: invalid length 0, expected struct DiagnosticsDegraded with 2 elements"},
      {R"({"reason":"path_unsafe","os_errno":2147483648})",
       "error: invalid value: integer `2147483648`, expected i32"},
  });
  // All three fields are required and unknown ones are refused. The two array errors differ: too
  // few elements names the struct and its size, too many says `expected fewer elements in array`.
  // Labels are case-sensitive, so `Info` is not `info`.
  check_rows<LevelApplied>({
      {R"({"level":"info","revision":1,"source":"default"})", R"({"level":"info","revision":1,"source":"default"})"},
      {R"({"level":"info","revision":1,"source":"default","x":0})",
       "error: unknown field `x`, expected one of `level`, `revision`, `source`"},
      {R"({"level":"info","revision":1})", "error: missing field `source`"},
      {R"({"level":"Info","revision":1,"source":"default"})", "error: invalid diagnostic level"},
      {R"({"level":"info","revision":1,"source":"saved"})", "error: invalid level source"},
      {R"(["info",1])", "error: invalid length 2, expected struct LevelApplied with 3 elements"},
      {R"(["info",1,"default",4])", "error: invalid length 4, expected fewer elements in array"},
      {"true", "error: invalid type: boolean `true`, expected struct LevelApplied"},
  });
  check_rows<DroppedSummary>({{"[1]", "error: invalid length 1, expected struct DroppedSummary with 3 elements"}});
  // Zero counters are written out: a zero is a value, unlike an empty optional, and does not drop
  // its key.
  check_rows<WriterStats>({
      {R"({"rotated":0,"flushes":0,"bytes_written":0,"write_failures":0,"lost_at_shutdown":0})",
       R"({"rotated":0,"flushes":0,"bytes_written":0,"write_failures":0,"lost_at_shutdown":0})"},
      {"[0]", "error: invalid length 1, expected struct WriterStats with 5 elements"},
  });
  // 4294967295 is the largest u32 and survives; one more is refused. A leading slash is enough to
  // refuse the path, so a panic record needs its source path made relative before it can be read
  // back.
  check_rows<PanicObserved>({
      {R"({"source_file":"src/a.cpp","line":4294967295})", R"({"source_file":"src/a.cpp","line":4294967295})"},
      {R"({"source_file":"src/a.cpp","line":4294967296})",
       "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"source_file":"/src/a.cpp","line":1})", "error: invalid diagnostic identifier token"},
      {"[]", "error: invalid length 0, expected struct PanicObserved with 2 elements"},
  });
  // The error names the kind and lists the lower-case forms, so labels are not folded to one case.
  // The joined text is a temporary that lives until this statement ends, which is long enough for
  // the views in the row.
  check_rows<CorrelationLink>({
      {R"({"kind":"OPERATION_TO_REQUEST","left":")" + token_a + R"(","right":")" + token_a + R"("})",
       "error: unknown variant `OPERATION_TO_REQUEST`, expected one of `control_to_model_request`, "
       "`product_to_kernel_request`, `product_to_kernel_attempt`, `model_request_to_attempt`, "
       "`operation_to_request`"},
      {"{}", "error: missing field `kind`"},
      {"[]", "error: invalid length 0, expected struct CorrelationLink with 3 elements"},
  });
}

TEST(StartupPayloads, WrittenForms) {
  using namespace startup;
  // A variant with data is written as a one-key object around its fields, and a variant without
  // data as a bare string, as the next check shows for `completed`.
  EXPECT_EQ(codec::to_compact(StageEnd{StartupStage::spawn, 12, StageFailed{StartupFailureCode::dependency_unavailable}}),
            R"({"stage":"spawn","elapsed_ms":12,"outcome":{"failed":{"code":"dependency_unavailable"}}})");
  EXPECT_EQ(codec::to_compact(StageEnd{StartupStage::root_validate, 0, StageCompleted{}}),
            R"({"stage":"root_validate","elapsed_ms":0,"outcome":"completed"})");
  EXPECT_EQ(codec::to_compact(StartupEnd{StartupCancelled{}, 9}), R"({"outcome":"cancelled","elapsed_ms":9})");
  EXPECT_EQ(codec::to_compact(StageProgress{StartupStage::spawn, 5, std::nullopt}),
            R"({"stage":"spawn","elapsed_ms":5})");
  // The same payload as above with the optional budget filled in, so the key now appears, after
  // the required ones.
  EXPECT_EQ(codec::to_compact(StageProgress{StartupStage::ready_wait, 5, 210000}),
            R"({"stage":"ready_wait","elapsed_ms":5,"budget_ms":210000})");
  EXPECT_EQ(codec::to_compact(ReadyIo{ReadyDirection::read, true, 40, std::nullopt, std::nullopt}),
            R"({"direction":"read","ok":true,"elapsed_ms":40})");
  // The argument is a raw POSIX wait status. The low seven bits hold the terminating signal, so 9
  // means killed by signal 9; with those bits zero the next byte is the exit code, so `3 << 8`
  // (768) gives exit code 3 and 0 gives exit code 0.
  EXPECT_EQ(codec::to_compact(ChildExit::from_wait_status(9)), R"({"signal":9,"verified":true})");
  EXPECT_EQ(codec::to_compact(ChildExit::from_wait_status(0)), R"({"exit_code":0,"verified":true})");
  EXPECT_EQ(codec::to_compact(ChildExit::from_wait_status(3 << 8)), R"({"exit_code":3,"verified":true})");
  // The low byte 0x7f marks a stopped process, with 0x13 as the stop signal. It has neither exited
  // nor been killed, so neither key is written.
  EXPECT_EQ(codec::to_compact(ChildExit::from_wait_status(0x137f)), R"({"verified":true})");
  // The dereferences need each parse to succeed. The unknown version is written as the plain text
  // `unknown`, not as null, and the empty last member is left out.
  EXPECT_EQ(codec::to_compact(ProcessStart{common::ProcessRole::desktop, *identity::VersionToken::parse("0.5.3"),
                                           identity::VersionToken::unknown(),
                                           *identity::TargetTriple::parse("linux-x86_64"), std::nullopt}),
            R"({"role":"desktop","version":"0.5.3","source_revision":"unknown","target":"linux-x86_64"})");
}

TEST(StartupPayloads, Refusals) {
  using namespace startup;
  // Strictness depends on the level: an extra `detail` inside the failure payload is ignored and
  // dropped on writing, but beside `outcome` it is refused. `failure` carries data, so the bare
  // string is refused, while `{"success":null}` is accepted and written back as `"success"`. For
  // elapsed_ms, -1 is an invalid value but 1.5 an invalid type.
  check_rows<StartupEnd>({
      {R"({"outcome":{"failure":{"code":"internal","detail":[1]}},"elapsed_ms":5})",
       R"({"outcome":{"failure":{"code":"internal"}},"elapsed_ms":5})"},
      {R"({"outcome":"cancelled","elapsed_ms":5,"detail":1})",
       "error: unknown field `detail`, expected `outcome` or `elapsed_ms`"},
      {R"({"outcome":"failure","elapsed_ms":5})",
       "error: invalid type: unit variant, expected struct variant StartupOutcome::Failure"},
      {R"({"outcome":{"success":null},"elapsed_ms":5})", R"({"outcome":"success","elapsed_ms":5})"},
      {R"({"outcome":{"failure":[]},"elapsed_ms":5})",
       "error: invalid length 0, expected struct variant StartupOutcome::Failure with 1 element"},
      {R"({"outcome":{"failure":"internal"},"elapsed_ms":5})",
       "error: invalid type: string \"internal\", expected struct variant StartupOutcome::Failure"},
      {R"({"outcome":{"failure":{}},"elapsed_ms":5})", "error: missing field `code`"},
      {R"({"outcome":"done","elapsed_ms":5})",
       "error: unknown variant `done`, expected one of `success`, `failure`, `cancelled`"},
      {R"({"outcome":"success","elapsed_ms":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"outcome":"success","elapsed_ms":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
      {"[]", "error: invalid length 0, expected struct StartupEnd with 2 elements"},
      {"5", "error: invalid type: integer `5`, expected struct StartupEnd"},
  });
  // A variant's payload may also be positional: `["cancelled"]` fills `code` and is written back
  // with its name. The unknown-variant message prints the whole list in order, so adding, renaming
  // or moving a failure code changes this expected text.
  check_rows<StageEnd>({
      {R"({"stage":"spawn","elapsed_ms":1,"outcome":{"failed":["cancelled"]}})",
       R"({"stage":"spawn","elapsed_ms":1,"outcome":{"failed":{"code":"cancelled"}}})"},
      {R"({"stage":"spawn","elapsed_ms":1,"outcome":{"failed":[]}})",
       "error: invalid length 0, expected struct variant StageOutcome::Failed with 1 element"},
      {R"({"stage":"spawn","elapsed_ms":1,"outcome":{"failed":{"code":"x"}}})",
       "error: unknown variant `x`, expected one of `invalid_configuration`, `codex_home_conflict`, "
       "`storage_unavailable`, `storage_access_denied`, `storage_locked`, `storage_key_unavailable`, "
       "`upgrade_source_unsupported`, `upgrade_storage_failed`, `release_facts_invalid`, "
       "`dependency_unavailable`, `worker_rejected`, `gateway_unavailable`, `control_unavailable`, "
       "`ready_channel_failed`, `cancelled`, `internal`"},
      {"[]", "error: invalid length 0, expected struct StageEnd with 3 elements"},
  });
  check_rows<StageBegin>({{"[]", "error: invalid length 0, expected struct StageBegin with 1 element"}});
  // Two elements suffice because the budget is optional; with only the stage, the required
  // elapsed_ms is missing and the length found, 1, is reported.
  check_rows<StageProgress>({
      {R"(["spawn",4])", R"({"stage":"spawn","elapsed_ms":4})"},
      {R"(["spawn"])", "error: invalid length 1, expected struct StageProgress with 3 elements"},
  });
  // The fifth member is optional, so four elements pass and three do not. For a missing key the
  // object form names the first required field, `role`, where the array form gives a length.
  check_rows<ProcessStart>({
      {R"(["cli","1.2.3","unknown","macos-x86_64"])",
       R"({"role":"cli","version":"1.2.3","source_revision":"unknown","target":"macos-x86_64"})"},
      {R"(["desktop","1.2.3","unknown"])", "error: invalid length 3, expected struct ProcessStart with 5 elements"},
      {R"(["desktop","1.2.3","unknown","Linux"])", "error: invalid diagnostic identifier token"},
      {"{}", "error: missing field `role`"},
      {"null", "error: invalid type: null, expected struct ProcessStart"},
  });
  // Three elements are enough because the last two are optional, and an explicit null in the fifth
  // place reads the same as leaving it off. Numbers are not taken as booleans, so `1` is refused
  // for `ok`.
  check_rows<ReadyIo>({
      {R"(["write",false,3])", R"({"direction":"write","ok":false,"elapsed_ms":3})"},
      {R"(["write",false,3,"protocol",null])", R"({"direction":"write","ok":false,"elapsed_ms":3,"error":"protocol"})"},
      {R"(["write",false])", "error: invalid length 2, expected struct ReadyIo with 5 elements"},
      {R"({"direction":"read","ok":1,"elapsed_ms":3})", "error: invalid type: integer `1`, expected a boolean"},
  });
  // The required member comes last, so the array form needs nulls to hold the two earlier places,
  // and `[1,2]` fails for lack of `verified`. The exit code is signed: -1 is kept as it stands.
  check_rows<ChildExit>({
      {"[null,null,true]", R"({"verified":true})"},
      {"[1,2]", "error: invalid length 2, expected struct ChildExit with 3 elements"},
      {R"({"exit_code":-1,"verified":true})", R"({"exit_code":-1,"verified":true})"},
      {"true", "error: invalid type: boolean `true`, expected struct ChildExit"},
  });
}

TEST(StartupPayloads, FailureCodeFromAParsedValue) {
  namespace json = norvane_domain::json;
  // The parse result is dereferenced unchecked, so each text given to this lambda has to be
  // well-formed JSON. The refusals below are therefore about the value's shape or label, not its
  // syntax.
  auto read = [](std::string_view text) { return startup::read_startup_failure_code(*json::parse(text)); };
  EXPECT_EQ(read(R"("internal")"), startup::StartupFailureCode::internal);
  EXPECT_EQ(read(R"({"internal":null})"), startup::StartupFailureCode::internal);
  // A code is either a string or an object with exactly one key whose value is null. Case and
  // trailing spaces count. The number 15 is refused even though `internal` is the sixteenth label,
  // index 15, so codes can't be given by position.
  for (std::string_view refused : {R"("INTERNAL")", R"("internal ")", "15", R"({"internal":null,"cancelled":null})",
                                   R"({"internal":true})", "{}"}) {
    EXPECT_FALSE(read(refused)) << refused;
  }
}

TEST(ProtectedExchange, AllSixMembersAlwaysWritten) {
  using namespace protected_channel;
  // Unlike the payloads above, this one writes its empty optionals as null, so the set of keys is
  // the same for each record.
  EXPECT_EQ(codec::to_compact(ProtectedExchange{ProtectedExchangeKind::grant,
                                                ProtectedExchangePhase::acknowledgement_read, std::nullopt, 7,
                                                std::nullopt, false}),
            R"({"kind":"grant","phase":"acknowledgement_read","registration_token":null,"elapsed_ms":7,)"
            R"("error":null,"authority_lost":false})");
  // Reading is looser than writing: the two nullable members may be absent and come back as null,
  // but `authority_lost` is required. Output follows the struct's order, not the input's: in the
  // row with `busy`, `error` arrives last and is written before `authority_lost`. Labels may come
  // as a string or as `{"grant":null}`, but not as a number.
  check_rows<ProtectedExchange>({
      {R"({"kind":"upgrade","phase":"request_write","elapsed_ms":1,"authority_lost":true})",
       R"({"kind":"upgrade","phase":"request_write","registration_token":null,"elapsed_ms":1,"error":null,)"
       R"("authority_lost":true})"},
      {R"({"kind":"grant","phase":"register","elapsed_ms":1})", "error: missing field `authority_lost`"},
      {R"(["grant","register",null,1,null])", "error: invalid length 5, expected struct ProtectedExchange with 6 elements"},
      {R"({"kind":"grant","phase":"REGISTER","elapsed_ms":1,"authority_lost":true})",
       "error: unknown variant `REGISTER`, expected one of `request_write`, `acknowledgement_read`, `register`, "
       "`acknowledgement_write`"},
      {R"({"kind":0,"phase":"register","elapsed_ms":1,"authority_lost":true})",
       "error: invalid type: integer `0`, expected string or map"},
      {R"({"kind":{"grant":null},"phase":"register","elapsed_ms":1,"authority_lost":true,"error":"busy"})",
       R"({"kind":"grant","phase":"register","registration_token":null,"elapsed_ms":1,"error":"busy",)"
       R"("authority_lost":true})"},
      {"[]", "error: invalid length 0, expected struct ProtectedExchange with 6 elements"},
      {R"("grant")", "error: invalid type: string \"grant\", expected struct ProtectedExchange"},
  });
  EXPECT_EQ(codec::from_text<common::OutcomeKind>(R"("cancelled")"), common::OutcomeKind::cancelled);
  EXPECT_EQ(codec::from_text<common::ProcessRole>(R"("cli")"), common::ProcessRole::cli);
  const auto misspelt = codec::from_text<common::OutcomeKind>(R"("canceled")");
  // Stops the test here if the misspelling was accepted, as the next check reads the error and
  // there would be none.
  ASSERT_FALSE(misspelt);
  EXPECT_EQ(misspelt.error().message,
            "unknown variant `canceled`, expected one of `completed`, `failed`, `rejected`, `cancelled`, `skipped`");
}

TEST(ControlPayloads, OperationLabels) {
  using control::ControlOperation;
  using control::operation_from_wire;
  // Two wire names lead to the same operation, with and without the `Get` prefix. The match is on
  // the whole name, so `ScanCompute`, the same words in another order, falls through to `other`.
  EXPECT_EQ(operation_from_wire("GetDesktopSnapshot"), ControlOperation::desktop_snapshot);
  EXPECT_EQ(operation_from_wire("DesktopSnapshot"), ControlOperation::desktop_snapshot);
  EXPECT_EQ(operation_from_wire("ComputeScan"), ControlOperation::compute_scan);
  EXPECT_EQ(operation_from_wire("ScanCompute"), ControlOperation::other);
  EXPECT_EQ(operation_from_wire("WorkerTaskContinue"), ControlOperation::worker_task_continue);
  // Unrecognised names map to `other` instead of failing. A lower-case first letter, a plural and
  // a trailing space are each enough to miss.
  for (std::string_view other : {"getDesktopSnapshot", "ShowModels", "ShowModel ", ""}) {
    EXPECT_EQ(operation_from_wire(other), ControlOperation::other) << other;
  }
  // Every label but "other" is reached by the name its wire string spells in UpperCamelCase.
  const auto names = codec::Codec<ControlOperation>::names();
  // Writing `i + 1 < size` avoids subtracting from an unsigned size, which would wrap on an empty
  // list. With 27 labels, i runs from 1 to 25.
  for (std::size_t i = 1; i + 1 < names.size(); ++i) {
    std::string camel;
    bool upper = true;
    // Turns a label into its wire spelling: an underscore is dropped and raises the next letter,
    // so `show_model` becomes `ShowModel`. The arithmetic expects a lower-case ASCII letter at the
    // start and after each underscore; a digit there would turn into some other character.
    for (char c : names[i]) {
      if (c == '_') {
        upper = true;
        continue;
      }
      camel.push_back(upper ? static_cast<char>(c - 'a' + 'A') : c);
      upper = false;
    }
    // The cast holds only while the label table and the enumerators are in the same order, counted
    // from zero.
    EXPECT_EQ(operation_from_wire(camel), static_cast<ControlOperation>(i)) << camel;
  }
}

TEST(ControlPayloads, WrittenFormsAndRefusals) {
  using namespace control;
  // `sent` has three states: absent, true and false. The last row shows that an explicit false is
  // written back rather than dropped like an absent one. Three of the four elements are enough,
  // and a fifth is refused even after a null.
  check_rows<ControlStage>({
      {R"({"stage":"hello","ok":true,"elapsed_ms":3})", R"({"stage":"hello","ok":true,"elapsed_ms":3})"},
      {R"(["hello",true,3])", R"({"stage":"hello","ok":true,"elapsed_ms":3})"},
      {R"(["hello",true])", "error: invalid length 2, expected struct ControlStage with 4 elements"},
      {R"(["hello",true,3,null,1])", "error: invalid length 5, expected fewer elements in array"},
      {R"({"stage":"endpoint_validate","ok":false,"elapsed_ms":0,"sent":false})",
       R"({"stage":"endpoint_validate","ok":false,"elapsed_ms":0,"sent":false})"},
  });
  // Nulls are read as absent and then left out. The ending of an unknown-variant message depends
  // on how many labels there are: a single one gives just `expected` and the label, as for
  // `console`, while longer lists use `expected one of`. The last array stops at five because
  // elapsed_ms, the sixth member, is required.
  check_rows<ControlCallEnd>({
      {R"({"operation":"show_model","submission":"sent","elapsed_ms":1,"error":null,"client_name":null})",
       R"({"operation":"show_model","submission":"sent","elapsed_ms":1})"},
      {R"({"client_name":"console","operation":"other","submission":"not_sent","error":"usage","elapsed_ms":1})",
       R"({"client_name":"console","operation":"other","submission":"not_sent","error":"usage","elapsed_ms":1})"},
      {R"({"operation":"show_model","submission":"may_have_reached_server","elapsed_ms":1})",
       "error: unknown variant `may_have_reached_server`, expected one of `not_sent`, `sent`, `unknown`"},
      {R"({"operation":"show_model","submission":"sent","elapsed_ms":1,"note":1})",
       "error: unknown field `note`, expected one of `client_name`, `operation`, `request_token`, `submission`, "
       "`error`, `elapsed_ms`"},
      {R"({"client_name":"desktop","operation":"show_model","submission":"sent","elapsed_ms":1})",
       "error: unknown variant `desktop`, expected `console`"},
      {R"([null,"show_model",null,"sent",null])",
       "error: invalid length 5, expected struct ControlCallEnd with 6 elements"},
      {"1", "error: invalid type: integer `1`, expected struct ControlCallEnd"},
  });
  // The optional error sits before the required elapsed_ms, so the array form needs a null to hold
  // its place. An error given as `{"settings_busy":null}` is written back as the plain string.
  check_rows<ProductReadEnd>({
      {R"(["observation_read",null,2])", R"({"operation":"observation_read","elapsed_ms":2})"},
      {R"(["observation_read"])", "error: invalid length 1, expected struct ProductReadEnd with 3 elements"},
      {R"({"operation":"observation_read","error":{"settings_busy":null},"elapsed_ms":2})",
       R"({"operation":"observation_read","error":"settings_busy","elapsed_ms":2})"},
  });
}

TEST(ActionPayloads, WrittenFormsAndRefusals) {
  using namespace control;
  // The result is nested under its own tag, and the empty operation token between `result` and
  // `elapsed_ms` is left out without a gap or a null.
  EXPECT_EQ(codec::to_compact(ActionEnd{ActionOperation::rename, ActionFailed{error::EventErrorCode::deadline},
                                        std::nullopt, 5}),
            R"({"operation":"rename","result":{"failed":{"code":"deadline"}},"elapsed_ms":5})");
  EXPECT_EQ(codec::to_compact(ApplyEvent{ActionOperation::rename, ApplyPhase::begin, 4, std::nullopt}),
            R"({"operation":"rename","phase":"begin","revision":4})");
  // Inside `failed`, an extra key is skipped whatever it holds, even a nested array, but a
  // repeated `code` is refused instead of the last one winning. `applied` carries no data, so null
  // is accepted after it and `true` is not. Messages are compared exactly, down to `1 elements`
  // here and `1 element` for StageOutcome::Failed.
  check_rows<ActionResult>({
      {R"({"failed":{"code":"stale","extra":[1,{"a":2}]}})", R"({"failed":{"code":"stale"}})"},
      {R"("failed")", "error: invalid type: unit variant, expected struct variant ActionResult::Failed"},
      {R"({"applied":null})", R"("applied")"},
      {R"({"applied":true})", "error: invalid type: boolean `true`, expected unit"},
      {R"({"failed":[]})", "error: invalid length 0, expected struct variant ActionResult::Failed with 1 elements"},
      {R"({"failed":{"code":"stale","code":"denied"}})", "error: duplicate field `code`"},
      {R"({"failed":{}})", "error: missing field `code`"},
      {R"("done")",
       "error: unknown variant `done`, expected one of `applied`, `previewed`, `denied`, `stale`, `failed`"},
  });
  // The enclosing event refuses unknown fields, in contrast to the `failed` payload above, which
  // skips them.
  check_rows<ActionEnd>({
      {R"({"operation":"rename","result":"applied","elapsed_ms":1,"x":1})",
       "error: unknown field `x`, expected one of `operation`, `result`, `operation_token`, `elapsed_ms`"},
      {"[]", "error: invalid length 0, expected struct ActionEnd with 4 elements"},
  });
  check_rows<ConfirmationEvent>({
      {R"(["model_save","shown"])", R"({"operation":"model_save","phase":"shown"})"},
      {"[]", "error: invalid length 0, expected struct ConfirmationEvent with 3 elements"},
  });
  // `shown` is a confirmation phase but not a preview phase: each event has its own list. With two
  // labels the message reads `begin` or `end`, without `one of`.
  check_rows<PreviewEvent>({
      {R"({"operation":"rename","phase":"shown"})", "error: unknown variant `shown`, expected `begin` or `end`"},
      {"[]", "error: invalid length 0, expected struct PreviewEvent with 3 elements"},
  });
  // A null result counts as absent even in the `end` phase, so the reader does not demand a result
  // there.
  check_rows<ApplyEvent>({
      {R"({"operation":"rename","phase":"end","result":null})", R"({"operation":"rename","phase":"end"})"},
      {"[]", "error: invalid length 0, expected struct ApplyEvent with 4 elements"},
      {"{}", "error: missing field `operation`"},
  });
}

TEST(ObservationPayloads, WrittenFormsAndRefusals) {
  using namespace observation;
  // The first five members are required and the last three optional. To give only the eighth,
  // ack_frontier, the sixth and seventh places need nulls, which then vanish from the written
  // object.
  check_rows<WriterHealth>({
      {R"(["facts","ok",1,2,3])", R"({"channel":"facts","health":"ok","queue_events":1,"queue_bytes":2,"high_water":3})"},
      {R"(["facts","ok",1,2,3,null,null,9])",
       R"({"channel":"facts","health":"ok","queue_events":1,"queue_bytes":2,"high_water":3,"ack_frontier":9})"},
      {R"(["facts","ok",1,2])", "error: invalid length 4, expected struct WriterHealth with 8 elements"},
      {"null", "error: invalid type: null, expected struct WriterHealth"},
  });
  // 18446744073709551615 is the largest u64 and has to come back digit for digit; passing it
  // through a double would round it. The row also shows that the fields are not checked against
  // each other: `missing` may be 0 across the whole range.
  check_rows<ObservationGap>({
      {R"({"channel":"store","first_seq":0,"last_seq":18446744073709551615,"missing":0,"reason":"closed"})",
       R"({"channel":"store","first_seq":0,"last_seq":18446744073709551615,"missing":0,"reason":"closed"})"},
      {R"({"channel":"store","first_seq":0,"last_seq":1,"missing":0,"reason":"closed","extra":1})",
       "error: unknown field `extra`, expected one of `channel`, `first_seq`, `last_seq`, `missing`, `reason`"},
      {"[]", "error: invalid length 0, expected struct ObservationGap with 5 elements"},
  });
  // The string `"true"` is not converted to a boolean, and `retryable` has no default when its key
  // is absent.
  check_rows<SinkNack>({
      {R"({"channel":"store","reason":"unavailable"})", "error: missing field `retryable`"},
      {R"({"channel":"store","reason":"unavailable","retryable":"true"})",
       "error: invalid type: string \"true\", expected a boolean"},
      {"[]", "error: invalid length 0, expected struct SinkNack with 3 elements"},
  });
  // `unavailable` appears as a reason in the SinkNack rows but is not among the four labels here,
  // so the two reason lists can't be swapped.
  check_rows<ProjectionRejected>({
      {R"({"channel":"store","reason":"unavailable"})",
       "error: unknown variant `unavailable`, expected one of `conflict`, `invalid`, `stale`, `unsupported`"},
      {"[]", "error: invalid length 0, expected struct ProjectionRejected with 2 elements"},
  });
}

TEST(TimingPayloads, WrittenFormsAndRefusals) {
  using publication::PublicationTiming;
  using agent_read::AgentReadTiming;
  // The optional members behave differently by form: the object may leave them out, but the array
  // of three is refused, and five elements with two nulls are accepted. ReadyIo, also five members
  // long, does take three.
  check_rows<PublicationTiming>({
      {R"({"stage":"execute","elapsed_us":0,"ok":true})", R"({"stage":"execute","elapsed_us":0,"ok":true})"},
      {R"(["admission",1,false,null,null])", R"({"stage":"admission","elapsed_us":1,"ok":false})"},
      {R"(["admission",1,false])", "error: invalid length 3, expected struct PublicationTiming with 5 elements"},
      {R"({"stage":"total","elapsed_us":0,"ok":true})",
       "error: unknown variant `total`, expected one of `routing_snapshot`, `plan_authoring_snapshot`, "
       "`operation_current`, `publication_checkpoint`, `publication_install`, `plan_version_stage`, "
       "`plan_head_commit`, `operation_read`, `operation_decode`, `operation_json_parse`, "
       "`operation_reconstruct`, `operation_plan_validate`, `operation_restore`, `operation_save`, "
       "`operation_save_tail`, `admission`, `execute`, `publication_apply`, `publication_observe`, "
       "`publication_activate`, `product_activation_finish`"},
      {R"({"stage":"execute","elapsed_us":-1,"ok":true})", "error: invalid value: integer `-1`, expected u64"},
      {"false", "error: invalid type: boolean `false`, expected struct PublicationTiming"},
  });
  // Left without its closing brace on purpose: each row either adds the fifth counter and closes
  // the object, or closes it at once to show that `grant_authentications` is required.
  const std::string counts = R"({"operations":1,"operation_bytes":2,"payloads":3,"payload_bytes":4)";
  // The nested counts are as strict as the outer struct, refusing an extra `x`. A short inner
  // array is reported against AgentReadCounts, not AgentReadTiming. `execute` is refused here and
  // `total` in the publication rows above, as the two stage lists are separate.
  check_rows<AgentReadTiming>({
      {R"({"category":"model","stage":"total","elapsed_us":3,"counts":)" + counts + R"(,"grant_authentications":5}})",
       R"({"category":"model","stage":"total","elapsed_us":3,"counts":)" + counts + R"(,"grant_authentications":5}})"},
      {R"({"category":"model","stage":"total","elapsed_us":3,"counts":)" + counts + "}}",
       "error: missing field `grant_authentications`"},
      {R"({"category":"model","stage":"total","elapsed_us":3,"counts":)" + counts +
           R"(,"grant_authentications":5,"x":0}})",
       "error: unknown field `x`, expected one of `operations`, `operation_bytes`, `payloads`, `payload_bytes`, "
       "`grant_authentications`"},
      {R"({"category":"model","stage":"execute","elapsed_us":3,"counts":[1,2,3,4,5]})",
       "error: unknown variant `execute`, expected one of `total`, `lock_wait`, `lock_held`, `snapshot_copy`, "
       "`locator`, `verify`, `native_read`, `fence`, `grant_authentication`"},
      {R"(["model","total",3])", "error: invalid length 3, expected struct AgentReadTiming with 4 elements"},
      {R"(["model","total",3,[1]])", "error: invalid length 1, expected struct AgentReadCounts with 5 elements"},
      {"1", "error: invalid type: integer `1`, expected struct AgentReadTiming"},
  });
}

// Every closed list writes each of its texts as itself and reads it back to the same member.
template <class E>
void check_texts_round_trip(std::size_t expected_count) {
  const auto names = codec::Codec<E>::names();
  // The loop below only visits labels present in the table, so a label added or removed would go
  // unnoticed without this fixed count. Changing a list means changing its number in the test
  // below.
  EXPECT_EQ(names.size(), expected_count);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const E value = static_cast<E>(i);
    // Quoting by hand works only while no label contains a character that JSON escapes. Index i
    // has to be the enumerator's own value, so a list with gaps or explicit values would fail
    // here.
    EXPECT_EQ(codec::to_compact(value), "\"" + std::string(names[i]) + "\"");
    EXPECT_EQ(codec::from_text<E>("\"" + std::string(names[i]) + "\""), value) << names[i];
  }
}

TEST(ClosedLists, TextsRoundTrip) {
  // The counts agree with the lists spelled out in the messages above: 21 publication stages, 9
  // agent read stages and 16 startup failure codes. An edit to one of those lists touches both
  // places.
  check_texts_round_trip<publication::PublicationStage>(21);
  check_texts_round_trip<agent_read::AgentReadStage>(9);
  check_texts_round_trip<agent_read::AgentReadCategory>(7);
  check_texts_round_trip<control::ControlOperation>(27);
  check_texts_round_trip<control::ActionOperation>(8);
  check_texts_round_trip<startup::StartupFailureCode>(16);
  check_texts_round_trip<startup::StartupStage>(10);
  check_texts_round_trip<error::EventErrorCode>(39);
  check_texts_round_trip<error::SubsystemReason>(12);
  check_texts_round_trip<error::StableErrorCode>(11);
  check_texts_round_trip<level::Component>(7);
}

}  // namespace
}  // namespace norvane_diagnostics::event
