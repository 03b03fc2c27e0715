#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "norvane/domain/routing/decision_context.hpp"
#include "norvane/domain/url/url.hpp"

namespace norvane_domain::url {
namespace {

std::string url_href_or_none(std::string_view text) {
  auto url = parse(text);
  return url ? url->href() : "none";
}

TEST(Url, ParsesAndSerializes) {
  const std::pair<std::string, std::string> rows[] = {
      {"https://example.com/v1/kestrion", "https://example.com/v1/kestrion"},
      {"HTTPS://Example.COM:443/v1/x/../kestrion", "https://example.com/v1/kestrion"},
      {" \x01https://example.com/a\tb\n \x1f", "https://example.com/ab"},
      {"https:\\\\example.com\\a\\b", "https://example.com/a/b"},
      {"https:example.com", "https://example.com/"},
      {"https:///example.com", "https://example.com/"},
      {"http://example.com:80/", "http://example.com/"},
      {"http://example.com:0080", "http://example.com/"},
      {"http://example.com:443/", "http://example.com:443/"},
      {"http://example.com:0/", "http://example.com:0/"},
      {"ws://e:80", "ws://e/"},
      {"wss://e:443/x", "wss://e/x"},
      {"ftp://e:21", "ftp://e/"},
      {"https://u:p@example.com/", "https://u:p@example.com/"},
      {"https://:p@example.com/", "https://:p@example.com/"},
      {"https://a@b@example.com", "https://a%40b@example.com/"},
      {"https://a:b:c@example.com", "https://a:b%3Ac@example.com/"},
      {"https://@example.com", "https://example.com/"},
      {"https://example.com/a/%2e%2E/b/./c/%2e", "https://example.com/b/c/"},
      {"https://example.com/a/.%2e", "https://example.com/"},
      {"https://example.com/a/../../..", "https://example.com/"},
      {"https://example.com/?", "https://example.com/?"},
      {"https://example.com#", "https://example.com/#"},
      {"https://example.com/a b?c d'#e f`", "https://example.com/a%20b?c%20d%27#e%20f%60"},
      {"https://example.com/\xC3\xA9?\xC3\xA9#\xC3\xA9", "https://example.com/%C3%A9?%C3%A9#%C3%A9"},
      {"https://example.com/a?b#c#d?e", "https://example.com/a?b#c#d?e"},
      {"https://b\xC3\xBC" "cher.example/", "https://xn--bcher-kva.example/"},
      {"https://B%C3%BCcher.example/", "https://xn--bcher-kva.example/"},
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://[0:0::1]:443/", "https://[::1]/"},
      {"https://[::1]:8443/", "https://[::1]:8443/"},
  };
  for (const auto& [input, href] : rows) EXPECT_EQ(url_href_or_none(input), href) << input;
}

TEST(Url, Refuses) {
  const std::string rows[] = {
      "",
      "example.com",
      "//example.com",
      "1https://example.com",
      "mailto:someone@example.com",
      "file:///tmp/x",
      "https://",
      "https:///",
      "https://u@",
      "https://u@/x",
      "https://:443",
      "https://example.com:8a",
      "https://example.com:65536",
      "https://example.com:100000",
      "https://ex ample.com",
      "https://exa%00mple.com",
      "https://b%C3%BC%00x.example",  // a NUL must not cut the name libidn2 sees short
      "https://256.0.0.1",
      "https://[::1",
      "https://\xFF/",
      "https://example.com/\xC3",
  };
  for (const auto& input : rows) EXPECT_EQ(url_href_or_none(input), "none") << input;
}

TEST(Url, PortsAndParts) {
  auto url = parse("https://u:p@Example.com:8443/a?q#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "u");
  EXPECT_EQ(url->password, "p");
  EXPECT_EQ(url->host, "example.com");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->effective_port(), 8443);
  EXPECT_EQ(url->path, "/a");
  EXPECT_EQ(url->query, "q");
  EXPECT_EQ(url->fragment, "f");
  auto bare = parse("https://example.com");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->port, std::nullopt);
  EXPECT_EQ(bare->effective_port(), 443);
  EXPECT_EQ(bare->query, std::nullopt);
  EXPECT_EQ(bare->fragment, std::nullopt);
}

}  // namespace
}  // namespace norvane_domain::url

namespace norvane_domain::routing {
namespace {

TEST(OfficialLongContextDestination, ComparesParsedEndpoints) {
  const std::string host(official_decision_service_host);
  ASSERT_FALSE(host.empty());
  std::string upper_host = host;
  for (char& c : upper_host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::pair<std::string, bool> rows[] = {
      {"https://" + host + "/v1/kestrion", true},
      {"HTTPS://" + host + ":443/v1/x/../kestrion", true},
      {"https://" + upper_host + "/v1/kestrion", true},
      {"https://" + host + "/v1/x/%2e%2e/kestrion", true},
      {"  https://" + host + "/v1/kest\trion\n", true},
      {"https://" + host + "\\v1\\kestrion", true},
      {"http://" + host + "/v1/kestrion", false},
      {"https://" + host + ":8443/v1/kestrion", false},
      {"https://" + host + "/v1/kestrion/", false},
      {"https://" + host + "/v1/Kestrion", false},
      {"https://" + host + "/v1/kestrion?", false},
      {"https://" + host + "/v1/kestrion#", false},
      {"https://u@" + host + "/v1/kestrion", false},
      {"https://:p@" + host + "/v1/kestrion", false},
      {"https://" + host + ".evil.example/v1/kestrion", false},
      {"https://evil.example/" + host + "/v1/kestrion", false},
      {"https://" + host + ":65536/v1/kestrion", false},
      {"not a url", false},
  };
  for (const auto& [endpoint, official] : rows) {
    EXPECT_EQ(official_corvatel_long_context_destination(endpoint, DecisionWireProtocolV2::kestrion), official)
        << endpoint;
  }
  EXPECT_FALSE(official_corvatel_long_context_destination("https://" + host + "/v1/kestrion",
                                                          DecisionWireProtocolV2::openai_decisions));
}

}  // namespace
}  // namespace norvane_domain::routing
