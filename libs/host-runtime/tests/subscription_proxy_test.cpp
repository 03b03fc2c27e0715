/*
 * Covers a subscription proxy setting from its parts to its storage: the canonical form of proxy
 * URLs, the JSON and validity rules of a policy, the revision of a config, and the store that
 * keeps the desired config in one file and compares it with the applied one in another. Store
 * tests work in a temporary directory and check the written text and modes directly. The root
 * starts out absent, so tests that place files by hand need configure() or an explicit create
 * first.
 */
#include "norvane/host_runtime/subscription_proxy.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace norvane_host_runtime::subscription_proxy {
namespace {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;

// The optional has the same form as the function's result, so the two compare directly; nullopt
// would stand for a refusal.
struct UrlCase {
  std::string input;
  std::optional<std::string> canonical;
};

TEST(CanonicalProxyUrl, AcceptsAndCanonicalizes) {
  const UrlCase cases[] = {
      {"https://Proxy.EXAMPLE.com:443/", "https://proxy.example.com"},
      {"http://127.1:3128", "http://127.0.0.1:3128"},
      {"http://proxy:80", "http://proxy"},
      {"http://proxy:8080/", "http://proxy:8080"},
      {"https://proxy:80", "https://proxy:80"},
      {"http://proxy:", "http://proxy"},
      {"http://proxy:0080", "http://proxy"},
      {"http://0x7f.1", "http://127.0.0.1"},
      {"http://0177.0.0.1", "http://127.0.0.1"},
      {"http://2130706433", "http://127.0.0.1"},
      {"http://[0:0:0:0:0:0:0:1]:3128", "http://[::1]:3128"},
      {"http://[2001:DB8:0:0:1:0:0:1]", "http://[2001:db8::1:0:0:1]"},
      {"http://[::ffff:192.168.0.1]", "http://[::ffff:c0a8:1]"},
      {"http://pr%4Fxy.example", "http://proxy.example"},
      {"http://b\xC3\xBC" "cher.example", "http://xn--bcher-kva.example"},
      {"http://@proxy", "http://proxy"},
      {"http://0x", "http://0.0.0.0"},
      {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.1", "http://127.0.0.1"},
      {"http://proxy/.", "http://proxy"},
      {"http://proxy/a/..", "http://proxy"},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(canonical_proxy_url(item.input), item.canonical) << item.input;
  }
}

TEST(CanonicalProxyUrl, Refuses) {
  const std::string refused[] = {
      "HTTP://proxy",         "socks5://proxy",      "proxy:3128",          "http:///proxy",
      "http://user@proxy",    "http://:pass@proxy",  "http://u:p@proxy",    "http://proxy?",
      "http://proxy?a=b",     "http://proxy#f",      "http://proxy/path",   "http://proxy:0",
      "http://proxy:65536",   "http://pro xy",       "http://proxy\t",      "http://pro\x01xy",
      "http://pro\x7fxy",     "http://proxy\\",      "http://",             "http://:80",
      "http://256.0.0.1",     "http://1.2.3.4.5",    "http://[::1",         "http://[1:2:3]",
      "http://pro%xy",        "http://a<b",          "http://proxy:8a",     "http://0x100000000",
  };
  for (const auto& input : refused) EXPECT_EQ(canonical_proxy_url(input), std::nullopt) << input;
  EXPECT_EQ(canonical_proxy_url("http://" + std::string(2042, 'a')), std::nullopt);
  EXPECT_TRUE(canonical_proxy_url("http://" + std::string(2041, 'a')));
}

std::string compact(const SubscriptionProxyPolicy& policy) { return json::codec::to_compact(policy); }

TEST(SubscriptionProxyPolicy, ReadsThroughTheWireRules) {
  using json::codec::from_text;
  // A null url counts as absent for inherit and is not written back.
  EXPECT_EQ(compact(*from_text<SubscriptionProxyPolicy>(R"({"mode":"inherit","url":null})")), R"({"mode":"inherit"})");
  // A missing no_proxy reads as empty text, and a manual policy writes it even then.
  EXPECT_EQ(compact(*from_text<SubscriptionProxyPolicy>(R"({"mode":"manual","url":"http://p"})")),
            R"({"mode":"manual","url":"http://p","no_proxy":""})");
  // Only a manual policy without a url gets a message naming the field. Members that do not belong
  // to the mode, even an empty no_proxy, and a mode in the wrong case share the general message.
  const std::pair<const char*, const char*> failures[] = {
      {R"({"mode":"manual"})", "missing field `url`"},
      {R"({"mode":"direct","url":"http://p"})", "invalid subscription proxy policy"},
      {R"({"mode":"inherit","no_proxy":""})", "invalid subscription proxy policy"},
      {R"({"mode":"Manual","url":"http://p"})", "invalid subscription proxy policy"},
  };
  for (const auto& [text, message] : failures) {
    auto policy = from_text<SubscriptionProxyPolicy>(text);
    ASSERT_FALSE(policy) << text;
    EXPECT_EQ(policy.error().message, message) << text;
  }
  // Repeated and unknown members are refused, even when the repeated values agree.
  EXPECT_FALSE(from_text<SubscriptionProxyPolicy>(R"({"mode":"inherit","mode":"inherit"})"));
  EXPECT_FALSE(from_text<SubscriptionProxyPolicy>(R"({"mode":"inherit","extra":1})"));
}

TEST(SubscriptionProxyPolicy, ValidatesNoProxyText) {
  EXPECT_TRUE(SubscriptionProxyPolicy(Manual{"http://p", std::string(4096, 'a')}).valid());
  EXPECT_FALSE(SubscriptionProxyPolicy(Manual{"http://p", std::string(4097, 'a')}).valid());
  // The bytes C2 85 encode U+0085, a control character outside ASCII. The literal is split because
  // "b" is a hex digit and would otherwise join the escape.
  EXPECT_FALSE(SubscriptionProxyPolicy(Manual{"http://p", "a\xC2\x85" "b"}).valid());
  EXPECT_TRUE(SubscriptionProxyPolicy(Manual{"http://p", " localhost, .internal "}).valid());
}

TEST(SubscriptionProxyConfig, Revisions) {
  auto config = SubscriptionProxyConfig::default_config();
  EXPECT_TRUE(config.valid());
  // Besides "default", a revision is exactly 32 hex digits, in either case; lengths 31 and 33 and
  // the letter g fall just outside.
  for (auto [revision, valid] : {std::pair{std::string(32, 'A'), true}, {std::string(31, 'a'), false},
                                 {std::string(33, 'a'), false}, {std::string(31, 'a') + "g", false}}) {
    config.revision = revision;
    EXPECT_EQ(config.valid(), valid) << revision;
  }
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/norvane-proxy-XXXXXX";
    base_ = ::mkdtemp(pattern);
    root_ = base_ / "data";
  }
  void TearDown() override { fs::remove_all(base_); }
  // Creates no directories, so root_ must exist before this is called.
  void put(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }
  // A missing file reads as an empty string.
  std::string get(const std::string& name) {
    std::ifstream in(root_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path base_;
  fs::path root_;
};

TEST_F(StoreTest, DefaultViewWithoutFiles) {
  SubscriptionProxyStore store(root_);
  auto view = store.view();
  ASSERT_TRUE(view);
  EXPECT_EQ(view_body(*view),
            R"({"config":{"schema":"norvane.subscription-proxy/v1","revision":"default","policy":{"mode":"inherit"}},"applied":false})");
}

TEST_F(StoreTest, ConfigureWritesCompactCanonicalFileInPrivateRoot) {
  SubscriptionProxyStore store(root_);
  auto config = store.configure(Manual{"https://Proxy.EXAMPLE.com:443/", "localhost"});
  ASSERT_TRUE(config);
  ASSERT_EQ(config->revision.size(), 32u);
  // The URL is stored in canonical form, not as it was passed in.
  EXPECT_EQ(get("subscription-proxy.json"),
            R"({"schema":"norvane.subscription-proxy/v1","revision":")" + config->revision +
                R"(","policy":{"mode":"manual","url":"https://proxy.example.com","no_proxy":"localhost"}})");
  struct stat status {};
  ASSERT_EQ(::stat(root_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((root_ / "subscription-proxy.json").c_str(), &status), 0);
  // Only the group and other bits are checked for the file, while the root must be exactly 0700.
  EXPECT_EQ(status.st_mode & 0077, 0u);

  // The same policy as before once canonicalized, yet the revision is new: it marks the act of
  // configuring, not the content.
  auto again = store.configure(Manual{"https://proxy.example.com", "localhost"});
  ASSERT_TRUE(again);
  EXPECT_NE(again->revision, config->revision);
  // A refused policy leaves the stored config as it was, which the next line confirms.
  EXPECT_FALSE(store.configure(Manual{"http://user@proxy", ""}));
  EXPECT_EQ(store.load()->revision, again->revision);
}

TEST_F(StoreTest, AppliedMatchesOnlyTheSameConfig) {
  SubscriptionProxyStore store(root_);
  auto config = store.configure(Manual{"http://proxy:3128", "a"});
  ASSERT_TRUE(config);
  std::string desired = get("subscription-proxy.json");
  put("subscription-proxy-applied.json", desired);
  EXPECT_TRUE(store.view()->applied);

  // Writes the applied file as the desired text with one piece exchanged. The piece must occur in
  // the text, since replace() throws when find() returns npos.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = desired;
    text.replace(text.find(from), from.size(), to);
    put("subscription-proxy-applied.json", text);
    return store.view()->applied;
  };
  EXPECT_FALSE(replace("/v1", "/v2"));
  EXPECT_FALSE(replace(config->revision, std::string(32, '0')));
  EXPECT_FALSE(replace("http://proxy:3128", "http://proxy:3129"));
  EXPECT_FALSE(replace(R"("no_proxy":"a")", R"("no_proxy":"b")"));
  // A broken applied file makes the view fail; it is not reported as merely not applied.
  put("subscription-proxy-applied.json", "{");
  EXPECT_FALSE(store.view());
  // The array form of the same record is read as well.
  put("subscription-proxy-applied.json",
      R"(["norvane.subscription-proxy/v1",")" + config->revision +
          R"(",{"mode":"manual","url":"http://proxy:3128","no_proxy":"a"}])");
  // The bytes differ from the desired file, so the comparison is made on the decoded values.
  EXPECT_TRUE(store.view()->applied);
}

TEST_F(StoreTest, RefusesBadOrLinkedDesiredFiles) {
  SubscriptionProxyStore store(root_);
  fs::create_directories(root_);
  put("subscription-proxy.json", R"({"schema":"norvane.subscription-proxy/v1","revision":"default","policy":{"mode":"inherit"},"x":1})");
  EXPECT_FALSE(store.load());
  put("subscription-proxy.json", std::string(16385, ' '));
  EXPECT_FALSE(store.load());
  // configure() does not overwrite a desired file that cannot be loaded.
  EXPECT_FALSE(store.configure(Direct{}));

  // The name must be free before the link can be created.
  fs::remove(root_ / "subscription-proxy.json");
  put("elsewhere.json", "");
  fs::create_symlink(root_ / "elsewhere.json", root_ / "subscription-proxy.json");
  EXPECT_FALSE(store.view());
  EXPECT_FALSE(store.configure(Direct{}));
  // The link is still there, so the failed configure() did not replace it with a file.
  EXPECT_TRUE(fs::is_symlink(root_ / "subscription-proxy.json"));

  EXPECT_FALSE(SubscriptionProxyStore("relative/root").configure(Direct{}));
}

}  // namespace
}  // namespace norvane_host_runtime::subscription_proxy
