#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace norvane_desktop::bridge {

// One face the page's text is drawn in: a weight on the CSS scale, upright or italic.
struct TextStyle {
  int weight = 400;
  bool italic = false;
};

// The font a family resolves to for one style: its file and the face's index in that file.
struct FaceFile {
  std::string path;
  int index = 0;
  bool operator==(const FaceFile&) const = default;
};

using FaceMatch = std::function<std::optional<FaceFile>(std::string_view family, TextStyle style)>;

// The page's text face names the system's interface face before the generic sans-serif. Where the system's
// fonts resolve both to the same font at every style the page draws, the engine draws the same text with
// either, but it rejects the interface face's match as not the family asked for and tries again, a failed
// lookup for each size and weight. Then the page may name sans-serif alone. Without a match for either, the
// page keeps its list.
bool interface_face_is_sans_serif(const FaceMatch& match);

// The match above made with the system's fontconfig.
std::optional<FaceFile> fontconfig_face(std::string_view family, TextStyle style);

// The start-of-document script that tells the page its text face may be sans-serif alone, or nothing where
// it may not. It marks the document's root element, which the page's styles read.
std::string text_face_script(bool sans_serif_alone);

}  // namespace norvane_desktop::bridge
