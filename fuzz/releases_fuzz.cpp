// Fuzzes the release feed and the version texts. Whatever the input, the feed parser and the version parser
// answer with a value or a failure code. A feed it accepts reads back unchanged from what it writes, and
// the update chosen from it names a package whose revision and download address derive; a version it
// accepts is ordered consistently against a few others.

#include <compare>
#include <string>
#include <string_view>

#include "engine.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/host_runtime/update/releases.hpp"
#include "norvane/host_runtime/update/semantic_version.hpp"

namespace {

namespace releases = norvane_host_runtime::releases;
using releases::SemanticVersion;
using releases::WebsiteReleasesV2;

// Returns true only for a feed the parser accepts. A refusal is an ordinary result as long as its
// code is `catalog_invalid`.
bool check_feed(std::string_view input) {
  auto feed = WebsiteReleasesV2::parse(input);
  if (!feed) {
    if (feed.error() != releases::catalog_invalid) norvane_fuzz::fail("a refused feed has another code");
    return false;
  }
  // Compares parsed values rather than texts, so the input's own spacing need not survive the
  // round trip.
  auto again = WebsiteReleasesV2::parse(norvane_domain::json::codec::to_compact(*feed));
  if (!again || !(*again == *feed))
    norvane_fuzz::fail("an accepted feed does not read back from what it writes");
  // Each running version may lead to a different choice from the same feed, so the checks below
  // repeat for each one.
  for (std::string_view running : {"0.0.0", "0.5.3", "1.0.0-rc.1+build.01"}) {
    auto chosen = feed->desktop_update(running, "x86_64");
    if (!chosen) {
      // Ambiguity is the one failure an accepted feed may give here; it leaves nothing to inspect,
      // so the loop goes on to the next running version.
      if (chosen.error() != releases::artifact_ambiguous)
        norvane_fuzz::fail("an accepted feed fails the choice");
      continue;
    }
    // The choice succeeded but is empty: no update for this running version, which is a valid
    // answer.
    if (!*chosen) continue;
    if (!(*chosen)->revision_prefix()) norvane_fuzz::fail("a chosen release has no revision prefix");
    // In a URL `?` starts the query, `#` the fragment and `%` an escape, so any of them coming
    // from feed text would change what the address means.
    if ((*chosen)->download_url("host").find_first_of(" ?#%\\") != std::string::npos) {
      norvane_fuzz::fail("a download address holds a character that needs escaping");
    }
  }
  return true;
}

bool check_version(std::string_view input) {
  auto version = SemanticVersion::parse(input);
  if (!version) return false;
  if (!(*version == *version)) norvane_fuzz::fail("a version differs from itself");
  // `1.0.0+001` and `1.0.0+1` differ only in the zeros of their build part, and the last text has
  // the largest unsigned 64-bit number as its major part. The result is dereferenced unchecked, so
  // a text added here must be one the parser accepts.
  for (std::string_view other_text :
       {"0.5.3", "1.0.0-alpha.1", "1.0.0+001", "1.0.0+1", "18446744073709551615.0.0"}) {
    auto other = SemanticVersion::parse(other_text);
    // `0 <=>` reverses an ordering: for 1.0.0 against 0.5.3 the left side is greater, the swapped
    // comparison is less, and reversing that gives greater again.
    if ((*version <=> *other) != (0 <=> (*other <=> *version)))
      norvane_fuzz::fail("the order is not antisymmetric");
    // Equality has to match identity of the texts, so no second spelling of a listed version may
    // compare equal to it.
    if ((*version == *other) != (input == other_text)) norvane_fuzz::fail("two different texts rank equal");
  }
  return true;
}

bool run_one(std::string_view input) {
  // Both results are stored before the `||`, which would otherwise skip the version check whenever
  // the feed is accepted.
  bool feed = check_feed(input);
  bool version = check_version(input);
  return feed || version;
}

}  // namespace

int main(int argc, char** argv) {
  norvane_fuzz::Tuning tuning;
  tuning.max_size = 4096;
  // One dictionary serves both parsers, as every input goes to both: quoted words and brackets
  // build feeds, bare pieces such as `rc.1` and `+` build versions.
  tuning.dictionary = {"\"kind\"",
                       "\"desktop\"",
                       "\"standalone\"",
                       "\"stable\"",
                       "\"preview\"",
                       "\"x86_64\"",
                       "\"arm64\"",
                       "\"aarch64\"",
                       "\"self-signed\"",
                       "\"developer-id\"",
                       "\"unsigned\"",
                       "\"Linux\"",
                       "\"tar.gz\"",
                       "\"debian-12\"",
                       "-linux-",
                       "-trial",
                       ".tar.gz",
                       "a1b2c3d4e5f6",
                       "2147483648",
                       "12.0",
                       "-1",
                       "null",
                       "[",
                       "]",
                       "{",
                       "}",
                       ",",
                       ":",
                       "-",
                       "+",
                       ".",
                       "0",
                       "01",
                       "rc.1",
                       "\\u3000",
                       " ",
                       "\n"};
  return norvane_fuzz::run_command_line(argc, argv, run_one, tuning);
}
