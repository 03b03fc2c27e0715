#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace norvane_application_api::protocol {
namespace {

// A read's outcome as one line: the written record, or the message with the position it carries.
template <class T>
std::string reply_outcome(const codec::Result<T>& result) {
  if (result) return codec::to_compact(*result);
  std::string text = "error: " + result.error().message;
  if (result.error().position) text += " (positioned)";
  return text;
}

// The reply decoded in one pass from its parsed text.
template <class Data>
std::string one_pass(std::string_view body) {
  auto reply = read_reply(body);
  if (!reply) return reply_outcome(codec::Result<MachineEnvelope>(std::unexpected(reply.error())));
  return reply_outcome(to_typed<Data>(std::move(*reply)));
}

// The reply read into its wire form, then its data decoded from the value.
template <class Data>
std::string through_value(std::string_view body) {
  auto envelope = read_envelope(body);
  if (!envelope) return reply_outcome(envelope);
  return reply_outcome(to_typed<Data>(std::move(*envelope)));
}

struct ReplyCase {
  std::string_view body;
  std::string_view expected;
};

constexpr std::string_view reply_head = R"({"schema_version":{"major":2,"minor":0},"status":"accepted",)";

TEST(ProtocolReply, OnePassDecodesAsTheValueDoes) {
  const std::string head(reply_head);
  const std::string written_head = R"({"schema_version":{"major":2,"minor":0},"status":"accepted","data":)";
  const std::string written_tail = R"(,"warnings":[],"next_actions":[]})";
  const ReplyCase cases[] = {
      // Inside the data a repeated member keeps its last value: an unfit first value is never read.
      {R"("data":{"state":5,"operation_id":"op","accepted_digest":"d","state":"accepted"}})",
       R"({"operation_id":"op","accepted_digest":"d","state":"accepted"})"},
      {R"("data":{"operation_id":"a","accepted_digest":"d","state":"s","operation_id":"b","operation_id":"c"}})",
       R"({"operation_id":"c","accepted_digest":"d","state":"s"})"},
      // A fit first value does not hide an unfit last one.
      {R"("data":{"operation_id":"op","accepted_digest":"d","state":"s","state":[]}})",
       "error: invalid type: sequence, expected a string"},
      {R"("data":{"operation_id":"op"}})", "error: missing field `accepted_digest`"},
      {R"("data":null})", ""},
      // The envelope's own records still refuse a repeat, with the text and position of a text read.
      {R"("status":"accepted","data":{}})", "error: duplicate field `status` (positioned)"},
      {R"("warnings":[{"code":"w","code":"w","details_schema":"s"}]})",
       "error: duplicate field `code` (positioned)"},
      {R"("data":{})", "error: unexpected end of input (positioned)"},
  };
  for (const auto& row : cases) {
    const std::string body = head + std::string(row.body);
    const std::string outcome = one_pass<ApplyResultV1>(body);
    EXPECT_EQ(outcome, through_value<ApplyResultV1>(body)) << body;
    if (row.expected.empty()) {
      EXPECT_EQ(outcome, R"({"schema_version":{"major":2,"minor":0},"status":"accepted")" + written_tail)
          << body;
    } else if (row.expected.starts_with("error")) {
      EXPECT_EQ(outcome, row.expected) << body;
    } else {
      EXPECT_EQ(outcome, written_head + std::string(row.expected) + written_tail) << body;
    }
  }
}

TEST(ProtocolReply, StrictDataCollapsesRepeatsAtEveryLevel) {
  // A record that refuses unknown members and reads an array form: repeats at two levels collapse, and the
  // collapsed object counts each name once.
  const std::string body =
      std::string(reply_head) +
      R"("data":{"api_version":{"major":1,"minor":0,"major":2},"machine_schema_version":[2,0],)"
      R"("daemon_version":"x","release_version":"r","capabilities":["c"],"daemon_version":"d"}})";
  const std::string outcome = one_pass<ServerHelloV1>(body);
  EXPECT_EQ(outcome, through_value<ServerHelloV1>(body));
  EXPECT_NE(outcome.find(R"("api_version":{"major":2,"minor":0})"), std::string::npos) << outcome;
  EXPECT_NE(outcome.find(R"("daemon_version":"d")"), std::string::npos) << outcome;
}

TEST(ProtocolReply, WireFormHoldsTheCollapsedData) {
  const std::string body =
      std::string(reply_head) + R"("x":1,"x":2,"data":{"a":1,"b":{"c":1,"c":2},"a":[3,{"d":4,"d":5}]}})";
  auto reply = read_reply(body);
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->envelope.data);
  const std::string wire = codec::to_compact(to_wire(std::move(*reply)));
  EXPECT_EQ(wire, R"({"schema_version":{"major":2,"minor":0},"status":"accepted","data":{"a":[3,{"d":5}],)"
                  R"("b":{"c":2}},"warnings":[],"next_actions":[]})");
  EXPECT_EQ(wire, codec::to_compact(*read_envelope(body)));
}

// The data's text written from the parsed reply is the text its wire form's data writes, byte for byte,
// whatever the data holds; only a data of thousands of nodes counts as large.
TEST(ProtocolReply, DataTextIsTheWireDataWritten) {
  std::string page = R"({"sessions":[)";
  for (int i = 0; i < 1200; ++i) {
    if (i != 0) page += ',';
    page += R"({"session_id":"s-)" + std::to_string(i) + R"(","title":"\u00e9\"\\\n)" + std::to_string(i) +
            R"(","cost_micros":)" + std::to_string(18446744073709551615ULL - i) + R"(,"delta":-)" +
            std::to_string(i) + R"(,"share":)" + std::to_string(i) + R"(.125e-3,"tags":[])" +
            (i % 100 == 0 ? R"(,"tags":["x"])" : "") + "}";
  }
  page += R"(],"next_cursor":null,"totals":{}})";
  // The same page as the writer writes it: its bytes are its text.
  std::string compact_page = R"({"sessions":[)";
  for (int i = 0; i < 1200; ++i) {
    if (i != 0) compact_page += ',';
    compact_page += R"({"session_id":"s-)" + std::to_string(i) + R"(","title":"é\"\\\n\u0001)" +
                    std::to_string(i) + R"(","cost_micros":)" + std::to_string(18446744073709551615ULL - i) +
                    R"(,"delta":-)" + std::to_string(i + 1) + R"(,"tags":[]})";
  }
  compact_page += R"(],"next_cursor":null,"totals":{}})";
  const struct {
    std::string data;
    bool large;
    bool kept;  // whether the reply's own bytes are taken as the text
  } cases[] = {
      {"0", false, true},
      {"-9223372036854775808", false, true},
      {"18446744073709551615", false, true},
      {"[1.5,-0.0,2E10,1e-7,-3.25e+300]", false, false},
      {R"("\"\\\/\b\f\n\r\t\u0000\u001f \u00e9\u4e2d\ud83d\ude00 é中😀")", false, false},
      {"[[],{},[[{}]],{\"a\":[]}]", false, true},
      {R"({"a":1,"b":{"c":1,"c":[2,{"d":4,"d":5}]},"a":true})", false, false},
      {R"( { "spaced" : [ 1 , 2 ] } )", false, false},
      {page, true, false},
      {compact_page, true, true},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.data.substr(0, 80));
    const std::string body = std::string(reply_head) + R"("data":)" + each.data + "}";
    auto reply = read_reply(body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(has_large_data(*reply), each.large);
    const std::string text = data_text(*reply);
    // Kept from the body or written, the text is the same; the body may go before the text is taken.
    auto kept = read_reply(body);
    ASSERT_TRUE(kept);
    {
      std::string gone = body;
      keep_data_source(*kept, gone);
      std::fill(gone.begin(), gone.end(), ' ');
    }
    EXPECT_EQ(kept->data_source.has_value(), each.kept);
    EXPECT_EQ(data_text(*kept), text);
    EXPECT_EQ(data_text(std::move(*kept)), text);
    const MachineEnvelope wire = to_wire(std::move(*reply));
    ASSERT_TRUE(wire.data);
    EXPECT_EQ(text, json::to_compact(*wire.data));
  }
  // No data is not large.
  auto without = read_reply(std::string(reply_head) + R"("data":null})");
  ASSERT_TRUE(without);
  EXPECT_FALSE(has_large_data(*without));
}

// The reply read as before any shortcut: the whole text parsed, the envelope decoded from it.
codec::Result<ParsedReply> read_in_full(std::string_view body) {
  auto document = json::parse_document(body, {.max_depth = json::control_frame_depth});
  if (!document) return std::unexpected(std::move(document).error());
  ParsedReply reply{std::make_unique<const json::Document>(std::move(*document)), {}, std::nullopt};
  auto envelope = codec::from_parsed<MachineEnvelopeV2<ReplyData>>(*reply.document, body);
  if (!envelope) return std::unexpected(std::move(envelope).error());
  reply.envelope = std::move(*envelope);
  return reply;
}

// The read of a caller that hands a long data on as its text.
codec::Result<ParsedReply> handed_on(std::string_view body) { return read_reply(body, LongData::handed_on); }

// All a caller learns of a reply: its refusal, or its wire form, whether its data is large and the data's
// text kept from the body or written, and its typed form.
template <class Read>
std::string everything_of(Read read, std::string_view body) {
  auto reply = read(body);
  if (!reply) return reply_outcome(codec::Result<MachineEnvelope>(std::unexpected(reply.error())));
  std::string seen = has_large_data(*reply) ? "large " : "small ";
  if (reply->envelope.data) {
    if (!reply->envelope.error && has_large_data(*reply)) keep_data_source(*reply, body);
    seen += reply->data_source ? "kept " : "written ";
    seen += data_text(*reply) + " ";
  }
  auto again = read(body);
  if (again) seen += reply_outcome(to_typed<json::Value>(std::move(*again))) + " ";
  return seen + reply_outcome(codec::Result<MachineEnvelope>(to_wire(std::move(*reply))));
}

// A long reply is read to the same verdict and the same values as when all of it is parsed, whatever its
// data holds and wherever a fault lies: the data's walk only ever takes what the full read takes.
TEST(ProtocolReply, LongReplyReadsAsTheFullParseReadsIt) {
  std::string rows;
  for (int i = 0; i < 2000; ++i) {
    rows += R"(,{"session_id":"s-)" + std::to_string(i) + R"(","title":"é中😀 \"\\\n\u0001 )" + std::to_string(i) +
            R"(","cost":)" + std::to_string(i * 977) + R"(,"delta":-)" + std::to_string(i + 1) +
            R"(,"ok":true,"gone":false,"note":null,"tags":[],"more":{}})";
  }
  const auto reply_with = [&](std::string_view row, std::string_view tail = "}") {
    return std::string(reply_head) + R"("request_id":"r-1","data":{"items":[)" + std::string(row) + rows +
           R"(],"next_cursor":null})" + std::string(tail);
  };
  const std::string deep = std::string(124, '[') + std::string(124, ']');
  const std::string too_deep = std::string(125, '[') + std::string(125, ']');
  std::vector<std::string> bodies;
  for (const std::string& row : std::vector<std::string>{
           // As the writer writes them.
           "0", "-9223372036854775808", "999999999999999999", R"("")", R"("\u001f\b\t")", "[[],{},[{}]]",
           deep,
           // Valid, in other spellings.
           "1.5", "-0", "2e3", "18446744073709551615", "12345678901234567890", R"("\/")", R"("\u0041")",
           R"("\u00e9\ud83d\ude00")", R"({"k":1,"k":2})", "[ 1]", "{\"a\" :1}",
           // Not JSON.
           "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xe4\xb8\"", "\"\xf5\x80\x80\x80\"", "\"\xff\"", "01", "1.", "-",
           "+1", "--1", ".5", "1e", "[1,]", "{,}", "{\"a\"}", "\"\x01\"", R"("\x")", R"("\ud800")", "tru", "nul",
           "\"abc", "[1,2", too_deep}) {
    bodies.push_back(reply_with(row));
  }
  // Faults and other forms around the data.
  const std::string whole = reply_with("1");
  bodies.push_back(whole + " ");
  bodies.push_back(whole + " x");
  bodies.push_back(whole + "}");
  bodies.push_back(" " + whole);
  bodies.push_back(reply_with("1", R"(,"data":2})"));
  bodies.push_back(reply_with("1", R"(,"status":"succeeded"})"));
  bodies.push_back(reply_with("1", R"(,"error":{"code":"resource_not_found","category":"not_found"}})"));
  bodies.push_back(reply_with("1", R"(,"unknown_member":1})"));
  bodies.push_back(std::string(reply_head) + R"("data":{"status":1,"items":[1)" + rows + "]}}");
  for (std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{40}, whole.size() / 2}) {
    bodies.push_back(whole.substr(0, whole.size() - cut));
  }
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(reply_head.size(), 60));
    ASSERT_GE(body.size(), 64u * 1024);
    EXPECT_EQ(everything_of(handed_on, body), everything_of(read_in_full, body));
  }
  // The shortcut is taken where it can be, and only for a caller that hands the data on: a long compact
  // reply's data then comes as its own bytes, not parsed.
  auto reply = handed_on(whole);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->data_source);
  EXPECT_NE(reply->skimmed_nodes, 0u);
  EXPECT_TRUE(has_large_data(*reply));
  auto parsed = read_reply(whole);
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->data_source);
  EXPECT_EQ(parsed->skimmed_nodes, 0u);
  EXPECT_TRUE(has_large_data(*parsed));
}

}  // namespace
}  // namespace norvane_application_api::protocol
