/*
 * Checks interface_face_is_sans_serif against invented font tables instead of the system's fonts.
 * same_fonts builds a table on which both families agree, each case spoils at most one thing in a
 * fresh copy of it, and matching turns the table into the lookup that the function asks by family
 * and style. The answer may be true only while system-ui and sans-serif give the same file and
 * index at all four styles.
 */
#include "norvane/desktop/bridge/text_face.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

namespace norvane_desktop::bridge {
namespace {

// A system's fonts as a table: the font each family resolves to at each style; a missing entry is no match.
using Fonts = std::map<std::tuple<std::string, int, bool>, FaceFile>;

// The callable keeps a reference to the table, so the table must outlive it; a temporary table
// passed here would dangle.
FaceMatch matching(const Fonts& fonts) {
  return [&fonts](std::string_view family, TextStyle style) -> std::optional<FaceFile> {
    const auto found = fonts.find({std::string(family), style.weight, style.italic});
    if (found == fonts.end()) return std::nullopt;
    return found->second;
  };
}

// Both families on the same fonts at every style the page draws, the regular, semibold, bold and italic text.
Fonts same_fonts() {
  Fonts fonts;
  for (const std::string family : {"system-ui", "sans-serif"}) {
    fonts[{family, 400, false}] = {"/fonts/Sans.ttf", 0};
    fonts[{family, 600, false}] = {"/fonts/Sans-Bold.ttf", 0};
    fonts[{family, 700, false}] = {"/fonts/Sans-Bold.ttf", 0};
    fonts[{family, 400, true}] = {"/fonts/Sans-Oblique.ttf", 0};
  }
  return fonts;
}

TEST(TextFace, SansSerifAloneOnlyWhereBothFamiliesResolveToTheSameFontAtEveryStyle) {
  struct Case {
    const char* name;
    void (*change)(Fonts&);
    bool alone;
  };
  const Case cases[] = {
      {"the same font at every style", [](Fonts&) {}, true},
      {"another file for the semibold interface face",
       [](Fonts& fonts) {
         fonts[{"system-ui", 600, false}] = {"/fonts/Interface-SemiBold.otf", 0};
       },
       false},
      {"another face of the same collection",
       [](Fonts& fonts) {
         // The path stays equal and the index goes from 0 to 1, so comparing paths alone would
         // miss this.
         fonts[{"sans-serif", 400, false}].index = 1;
       },
       false},
      {"another italic",
       [](Fonts& fonts) {
         fonts[{"system-ui", 400, true}] = {"/fonts/Interface-Italic.otf", 0};
       },
       false},
      {"no interface face at all",
       [](Fonts& fonts) {
         std::erase_if(fonts, [](const auto& entry) { return std::get<0>(entry.first) == "system-ui"; });
       },
       false},
      {"no sans-serif for the bold text",
       [](Fonts& fonts) {
         fonts.erase({"sans-serif", 700, false});
       },
       false},
  };
  for (const Case& c : cases) {
    Fonts fonts = same_fonts();
    c.change(fonts);
    EXPECT_EQ(interface_face_is_sans_serif(matching(fonts)), c.alone) << c.name;
  }
  // With an empty table both lookups give nullopt at every style. Two missing answers compare
  // equal, yet they must not count as the same font.
  const Fonts none;
  EXPECT_FALSE(interface_face_is_sans_serif(matching(none))) << "no fonts";
}

}  // namespace
}  // namespace norvane_desktop::bridge
