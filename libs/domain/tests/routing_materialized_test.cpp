#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/materialized.hpp"

namespace norvane_domain::routing {
namespace {

using testing::check_text_rows;
using testing::check_value_rows;

TEST(MaterializedGroupId, Forms) {
  check_value_rows<MaterializedGroupId>({
      {R"("economy")", R"("economy")"},
      {R"({"free":null})", R"("free")"},
      {R"("custom")", R"("custom")"},
      {R"({"branch":3})", R"({"branch":3})"},
      {R"({"branch_primary":65535})", R"({"branch_primary":65535})"},
      {R"({"branch":65536})", "error: invalid value: integer `65536`, expected u16"},
      {R"({"branch":-1})", "error: invalid value: integer `-1`, expected u16"},
      {R"("Economy")",
       "error: unknown variant `Economy`, expected one of `economy`, `primary`, `free`, `custom`, `branch`, "
       "`branch_primary`"},
      {R"("branch")", "error: invalid type: unit variant, expected struct variant MaterializedGroupId::Branch"},
      {R"({"branch":1,"free":null})", "error: invalid value: map, expected map with a single key"},
  });
}

TEST(MaterializedGroupId, OrderedByCaseThenNumber) {
  const std::vector<MaterializedGroupId> ordered = {
      EconomyGroup{}, PrimaryGroup{}, FreeGroup{}, CustomGroup{}, BranchGroup{0}, BranchGroup{7},
      BranchGroup{65535}, BranchPrimaryGroup{0}, BranchPrimaryGroup{2},
  };
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_LT(ordered[i], ordered[i + 1]) << i;
    EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
  }
  EXPECT_EQ(MaterializedGroupId(BranchGroup{3}), MaterializedGroupId(BranchGroup{3}));
  EXPECT_NE(MaterializedGroupId(BranchGroup{3}), MaterializedGroupId(BranchPrimaryGroup{3}));
  const std::set<MaterializedGroupId> set(ordered.rbegin(), ordered.rend());
  EXPECT_TRUE(std::equal(set.begin(), set.end(), ordered.begin()));
}

TEST(MaterializedBranch, Forms) {
  check_value_rows<MaterializedBranchV1>({
      {R"({"id":"b","name":"n","condition":"c","group":{"branch":0}})",
       R"({"id":"b","name":"n","condition":"c","group":{"branch":0},"primary_group":null})"},
      {R"({"judgment":null,"primary_group":{"branch_primary":0},"group":"economy","condition":"c","name":"n","id":"b"})",
       R"({"id":"b","name":"n","condition":"c","group":"economy","primary_group":{"branch_primary":0}})"},
      {R"(["b","n","c","free",null])", R"({"id":"b","name":"n","condition":"c","group":"free","primary_group":null})"},
      {R"(["b","n","c","free",null,{"degree":[1,"a","b","c"],"competence":[null,2,"i",["x","y","z"]]}])",
       R"({"id":"b","name":"n","condition":"c","group":"free","primary_group":null,"judgment":)"
       R"({"degree":{"simple_threshold_millis":1,"instructions":"a","simple":"b","complex":"c"},)"
       R"("competence":{"floor_millis":2,"instructions":"i","criteria":["x","y","z"]}}})"},
      {R"(["b","n","c","free"])", "error: invalid length 4, expected struct MaterializedBranchV1 with 6 elements"},
      {R"(["b","n","c","free",null,null,1])",
       "error: invalid length 7, expected fewer elements in array"},
      {R"("b")", R"(error: invalid type: string "b", expected struct MaterializedBranchV1)"},
      {R"({"id":"b","name":"n","condition":"c"})", "error: missing field `group`"},
      {R"({"id":"b","name":"n","condition":"c","group":"free","extra":1})",
       "error: unknown field `extra`, expected one of `id`, `name`, `condition`, `group`, `primary_group`, "
       "`judgment`"},
  });
  check_text_rows<MaterializedBranchV1>({
      {R"({"id":"b","id":"b","name":"n","condition":"c","group":"free"})",
       "error: duplicate field `id`"},
  });
}

}  // namespace
}  // namespace norvane_domain::routing
