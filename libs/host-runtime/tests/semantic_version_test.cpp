#include "norvane/host_runtime/update/semantic_version.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace norvane_host_runtime::releases {
namespace {

SemanticVersion semver_of(std::string_view text) {
  auto version = SemanticVersion::parse(text);
  EXPECT_TRUE(version.has_value()) << text;
  return version.value_or(SemanticVersion{});
}

TEST(SemanticVersionTest, ReadsEveryPart) {
  SemanticVersion version = semver_of("18446744073709551615.0.10-rc.0.a-b+001.x-y");
  EXPECT_EQ(version.major(), 18446744073709551615u);
  EXPECT_EQ(version.minor(), 0u);
  EXPECT_EQ(version.patch(), 10u);
  EXPECT_EQ(version.pre_release(), "rc.0.a-b");
  EXPECT_EQ(version.build(), "001.x-y");

  SemanticVersion plain = semver_of("0.5.3");
  EXPECT_EQ(plain.pre_release(), "");
  EXPECT_EQ(plain.build(), "");
}

TEST(SemanticVersionTest, RefusesAnythingButTheStrictForm) {
  for (std::string_view text : {"",
                                "01.0.0",
                                "1.01.0",
                                "1.0.01",
                                "1.0",
                                "1",
                                "1.0.0.0",
                                "1.0.0-",
                                "1.0.0+",
                                "1.0.0-+a",
                                " 1.0.0",
                                "1.0.0 ",
                                "v0.5.3",
                                "1.0.0-01",
                                "1.0.0-a..b",
                                "1.0.0-a.",
                                "1.0.0+a..b",
                                "1.0.0+.a",
                                "1.0.0-a_b",
                                "1.0.0+a+b",
                                "18446744073709551616.0.0",
                                "1.0.0-\xC3\xA9",
                                "1..0",
                                "-1.0.0",
                                "+1.0.0",
                                "1.0.0\n"}) {
    EXPECT_FALSE(SemanticVersion::parse(text).has_value()) << text;
  }
}

TEST(SemanticVersionTest, AcceptsLeadingZerosOnlyWhereAllowed) {
  for (std::string_view text :
       {"0.0.0", "1.0.0-0", "1.0.0-0a", "1.0.0-00a", "1.0.0+00", "1.0.0+0.01", "1.0.0--"}) {
    EXPECT_TRUE(SemanticVersion::parse(text).has_value()) << text;
  }
}

// Each text ranks strictly below every text after it.
TEST(SemanticVersionTest, OrdersByPrecedenceThenBuildMetadata) {
  const std::vector<std::vector<std::string_view>> chains = {
      {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
       "1.0.0-rc.1", "1.0.0"},
      {"0.9.99", "0.10.0", "1.0.0", "1.0.1", "2.0.0", "10.0.0", "18446744073709551615.0.0"},
      {"1.0.0-2", "1.0.0-10", "1.0.0-10.a", "1.0.0-A", "1.0.0-a", "1.0.0-a-b"},
      // Build metadata: none below any, numeric below alphanumeric, by value, then fewer leading zeros.
      {"1.0.0", "1.0.0+0", "1.0.0+00", "1.0.0+1", "1.0.0+01", "1.0.0+001", "1.0.0+2", "1.0.0+10", "1.0.0+a",
       "1.0.0+a.0", "1.0.0+a.b", "1.0.0+b"},
      // The build metadata decides only between otherwise equal versions.
      {"1.0.0-rc.1+zzz", "1.0.0", "1.0.1+0"},
      {"0.6.0-beta.2", "0.6.0-beta.2+5", "0.6.0"},
  };
  for (const auto& chain : chains) {
    for (std::size_t low = 0; low < chain.size(); ++low) {
      for (std::size_t high = low + 1; high < chain.size(); ++high) {
        SemanticVersion lower = semver_of(chain[low]);
        SemanticVersion higher = semver_of(chain[high]);
        EXPECT_LT(lower, higher) << chain[low] << " < " << chain[high];
        EXPECT_GT(higher, lower) << chain[high] << " > " << chain[low];
        EXPECT_NE(lower, higher);
      }
    }
  }
}

TEST(SemanticVersionTest, EqualOnlyForTheSameText) {
  for (std::string_view text : {"1.0.0", "1.0.0-rc.1", "1.0.0+007", "1.0.0-x.7+build.01"}) {
    EXPECT_EQ(semver_of(text), semver_of(text)) << text;
  }
}

}  // namespace
}  // namespace norvane_host_runtime::releases
