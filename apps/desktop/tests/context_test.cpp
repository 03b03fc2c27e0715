/*
 * Pins the fixed values the desktop shell starts its page with: the content security policy and
 * the script hashes added to it, the main window's settings, the parsing of version and title bar
 * texts, and the local data directory. The tests call plain functions and share no state, so they
 * can run in any order.
 */
#include "norvane/desktop/bridge/context.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace norvane_desktop::bridge {
namespace {

TEST(Context, PolicyHasTheNineDirectivesInOrder) {
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
            "connect-src 'none'; object-src 'none'; base-uri 'none'; frame-src 'none'; "
            "form-action 'none'");
}

TEST(Context, PagePolicyAddsOneHashPerShellScriptToScriptSrcOnly) {
  const std::vector<std::string> hashes = global_script_hashes();
  ASSERT_EQ(hashes.size(), shell_scripts().size());
  std::string expected_script_src = "script-src 'self'";
  for (const std::string& hash : hashes) {
    // A SHA-256 hash has 32 bytes, which base64 writes as 43 characters and one padding sign.
    EXPECT_TRUE(std::regex_match(hash, std::regex("'sha256-[A-Za-z0-9+/]{43}='"))) << hash;
    expected_script_src += " " + hash;
  }
  const std::string policy = page_content_security_policy();
  // The searched text runs on into the next directives, so a hash that slipped into style-src
  // would break the match.
  EXPECT_NE(policy.find(expected_script_src + "; style-src 'self'; img-src"), std::string::npos) << policy;
  EXPECT_TRUE(policy.starts_with("default-src 'self'; "));
  EXPECT_TRUE(policy.ends_with("; form-action 'none'"));
}

TEST(Context, ScriptHashIsTheBase64Sha256OfTheExactBytes) {
  EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

TEST(Context, StyleSourcesGoToStyleSrc) {
  const std::vector<std::string> styles{"'nonce-1'"};
  EXPECT_EQ(policy_with_sources("script-src 'self'; style-src 'self'", {}, styles),
            "script-src 'self'; style-src 'self' 'nonce-1'");
}

TEST(Context, MainWindowIsHiddenWithItsSizesAndTitle) {
  const WindowConfig config = main_window_config();
  EXPECT_EQ(config.label, "main");
  EXPECT_EQ(config.title, "Norvane");
  EXPECT_EQ(config.url, "index.html");
  EXPECT_EQ(std::pair(config.width, config.height), std::pair(1200, 813));
  EXPECT_EQ(std::pair(config.min_width, config.min_height), std::pair(755, 600));
  EXPECT_FALSE(config.visible);
  EXPECT_EQ(config.title_bar_style, TitleBarStyle::overlay);
  EXPECT_TRUE(config.hidden_title);
}

TEST(Context, VersionAndTitleBarStyleParse) {
  EXPECT_EQ(parse_version(version_text), (SemanticVersion{0, 5, 3}));
  // Refused are a missing part, a suffix, a leading zero, a letter, the empty text and an empty
  // middle part.
  for (std::string_view bad : {"0.5", "0.5.3-beta", "00.5.3", "0.5.x", "", "0..3"}) {
    EXPECT_FALSE(parse_version(bad)) << bad;
  }
  EXPECT_EQ(title_bar_style_from_text("OverLay"), TitleBarStyle::overlay);
  EXPECT_EQ(title_bar_style_from_text("TRANSPARENT"), TitleBarStyle::transparent);
  // Letter case is ignored, and a name that is not known falls back to visible.
  EXPECT_EQ(title_bar_style_from_text("hidden"), TitleBarStyle::visible);
}

TEST(Context, LocalDataDirectoryJoinsTheIdentifier) {
  EXPECT_EQ(local_data_directory("/x/data", "/home/u"), std::filesystem::path("/x/data/ai.norvane.desktop"));
  // A relative data directory is passed over just like a missing one, and the path is built from
  // the home directory. With no usable home either, there is no result.
  EXPECT_EQ(local_data_directory("relative", "/home/u"),
            std::filesystem::path("/home/u/.local/share/ai.norvane.desktop"));
  EXPECT_EQ(local_data_directory(std::nullopt, "/home/u"),
            std::filesystem::path("/home/u/.local/share/ai.norvane.desktop"));
  EXPECT_EQ(local_data_directory("", ""), std::nullopt);
  EXPECT_EQ(local_data_directory(std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace norvane_desktop::bridge
