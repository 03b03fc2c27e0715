// The page's own list of the commands it may call, checked against the desktop's table: the same names,
// the same argument keys in the same order, and the same failure form.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "norvane/desktop/bridge/dispatcher.hpp"

namespace norvane_desktop::bridge {
namespace {

struct PageCommandEntry {
  std::vector<std::string> keys;
  std::string failure;
};

// The path is fixed when the test is built. If the file cannot be opened, the text is empty and
// the JSON parser throws, so the test fails instead of comparing an empty list.
std::map<std::string, PageCommandEntry> read_page_command_list() {
  std::ifstream in(NORVANE_PAGE_COMMANDS);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::map<std::string, PageCommandEntry> entries;
  const boost::json::value list = boost::json::parse(text);
  for (const boost::json::value& row : list.as_array()) {
    PageCommandEntry entry;
    for (const boost::json::value& key : row.at("keys").as_array()) entry.keys.emplace_back(key.as_string());
    entry.failure = row.at("failure").as_string();
    // emplace keeps the first entry of a name and reports a second one; without this check a
    // duplicate would vanish in the map.
    const bool added = entries.emplace(std::string(row.at("name").as_string()), std::move(entry)).second;
    EXPECT_TRUE(added) << "listed twice: " << row.at("name");
  }
  return entries;
}

TEST(PageCommandList, MatchesTheDesktopsCommandTable) {
  const auto listed = read_page_command_list();
  // The loop below finds commands missing from the page's list; the equal sizes rule out extra
  // ones.
  EXPECT_EQ(listed.size(), command_table().size());
  for (const CommandSpec& spec : command_table()) {
    const auto found = listed.find(std::string(spec.name));
    // Must stop the test, because `found` is dereferenced next.
    ASSERT_NE(found, listed.end()) << "the page does not list " << spec.name;
    std::vector<std::string> keys;
    for (std::size_t index = 0; index < spec.argument_count(); ++index) {
      keys.emplace_back(spec.argument_keys[index]);
    }
    // Vectors compare by position, so the same keys in another order fail.
    EXPECT_EQ(found->second.keys, keys) << spec.name;
    EXPECT_EQ(found->second.failure,
              spec.failure_form == FailureForm::failure_code ? "failure_code" : "desktop_failure")
        << spec.name;
  }
}

}  // namespace
}  // namespace norvane_desktop::bridge
