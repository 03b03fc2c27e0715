/*
 * Finds out whether the interface font and the generic sans-serif font are the same face, and
 * turns a yes into a script that marks the page's root element. The lookup is passed in as a
 * function, so the comparison itself does not depend on fontconfig.
 */
#include "norvane/desktop/bridge/text_face.hpp"

#include <fontconfig/fontconfig.h>

#include <array>

namespace norvane_desktop::bridge {

namespace {

// Every style the page's styles ask for, and those the engine's own styles give headings and emphasis.
constexpr std::array<TextStyle, 4> page_styles{{{400, false}, {600, false}, {700, false}, {400, true}}};

}  // namespace

bool interface_face_is_sans_serif(const FaceMatch& match) {
  for (const TextStyle style : page_styles) {
    const std::optional<FaceFile> interface = match("system-ui", style);
    if (!interface) return false;
    const std::optional<FaceFile> generic = match("sans-serif", style);
    // One style that differs, or has no match, settles the answer as false: a shared regular face
    // with a different bold one is not enough.
    if (!generic || *generic != *interface) return false;
  }
  return true;
}

std::optional<FaceFile> fontconfig_face(std::string_view family, TextStyle style) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return std::nullopt;
  const std::string name(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Fontconfig has its own weight scale, where the OpenType weight 400 is 80 and 700 is 200.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(style.weight));
  FcPatternAddInteger(pattern, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  std::optional<FaceFile> face;
  if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(nullptr, pattern, &result); found != nullptr) {
      FcChar8* path = nullptr;
      int index = 0;
      if (result == FcResultMatch && FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        // The path points into found, so the face is built before that pattern is destroyed.
        face = FaceFile{reinterpret_cast<const char*>(path), index};
      }
      FcPatternDestroy(found);
    }
  }
  FcPatternDestroy(pattern);
  return face;
}

std::string text_face_script(bool sans_serif_alone) {
  if (!sans_serif_alone) return {};
  return "document.documentElement.setAttribute('data-text-face', 'sans-serif');\n";
}

}  // namespace norvane_desktop::bridge
