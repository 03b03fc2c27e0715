// Fuzzes the URL parser and the official-endpoint comparison built on it. Whatever the text, the comparison
// answers without a crash or a leak. A text the parser accepts serializes to a URL that parses to the same
// parts again, and a text that names the official endpoint serializes to exactly that endpoint.

#include <string>
#include <string_view>

#include "engine.hpp"
#include "norvane/domain/routing/decision_context.hpp"
#include "norvane/domain/url/url.hpp"

namespace {

using norvane_domain::routing::DecisionWireProtocolV2;
using norvane_domain::routing::official_corvatel_long_context_destination;
using norvane_domain::routing::official_decision_service_host;

bool run_one(std::string_view input) {
  const bool official = official_corvatel_long_context_destination(input, DecisionWireProtocolV2::kestrion);
  if (official_corvatel_long_context_destination(input, DecisionWireProtocolV2::openai_decisions)) {
    norvane_fuzz::fail("an endpoint is official for the openai_decisions protocol");
  }
  auto url = norvane_domain::url::parse(input);
  if (!url) {
    if (official) norvane_fuzz::fail("a text that does not parse is the official endpoint");
    return false;
  }
  const std::string href = url->href();
  auto again = norvane_domain::url::parse(href);
  if (!again) norvane_fuzz::fail("a serialized URL does not parse: " + href);
  if (!(*again == *url)) norvane_fuzz::fail("a serialized URL parses to other parts: " + href);
  const std::string endpoint = "https://" + std::string(official_decision_service_host) + "/v1/kestrion";
  if (official != (href == endpoint)) norvane_fuzz::fail("the comparison disagrees with the serialized URL: " + href);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  norvane_fuzz::Tuning tuning;
  tuning.max_size = 256;
  tuning.dictionary = {"https://", "http://", "HTTPS:", "ws://", "ftp://", "file://", "//", "/", "\\", ":", "@",
                       ":443", ":8443", ":0", "?", "#", "%2e", "%2E", "..", ".", "/v1/kestrion", "[", "]", "::1",
                       "0x7f.1", "xn--", "%00", "%41", "\t", "\n", " ", "\x01", "\xC3\xBC", "\xEF\xBC\x8E",
                       std::string(official_decision_service_host)};
  return norvane_fuzz::run_command_line(argc, argv, run_one, tuning);
}
