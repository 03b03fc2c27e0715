/*
 * Gives the file names, relative paths and folders of an installed copy, with one set of answers
 * for macOS and another for every other platform. Almost all methods return fixed text or join it
 * to a path from the caller; running_bundle and image_top_level_valid also read the file system.
 * Several answers repeat the same layout in different forms, so a change to one path has to be
 * carried through executable, executable_depth, link_target, running_bundle and
 * left_out_of_inventory together.
 */
#include "norvane/host_effects/host_tools/platform.hpp"

#include <sys/stat.h>

#include <set>
#include <system_error>

#include "norvane/host_effects/login_item.hpp"

namespace norvane_desktop_host_effects::host_tools {

namespace fs = std::filesystem;

namespace {

bool is_macos(const PlatformLayout& layout) {
  return layout.platform() == Platform::macos;
}

}  // namespace

// With root "/" and home "/home/u", this gives "/opt" and "/home/u/.local/opt" off macOS. The
// folders need not exist; nothing is looked up here.
std::array<fs::path, 2> PlatformLayout::application_folders(const Places& places) const {
  if (is_macos(*this)) return {places.root / "Applications", places.home / "Applications"};
  return {places.root / "opt", places.home / ".local/opt"};
}

std::string_view PlatformLayout::installed_name() const {
  return is_macos(*this) ? "Norvane.app" : "norvane";
}

fs::path PlatformLayout::executable(const fs::path& bundle, std::string_view name) const {
  return bundle / (is_macos(*this) ? "Contents/MacOS" : "bin") / name;
}

// Off macOS the tree must lie directly in one of the application folders. On macOS `places` plays
// no part: the shape of the path decides, so
// "/Applications/Norvane.app/Contents/MacOS/norvane-desktop" gives "/Applications/Norvane.app",
// and a bundle in another folder is accepted too.
std::optional<fs::path> PlatformLayout::running_bundle(const fs::path& executable,
                                                       const Places& places) const {
  if (!is_macos(*this)) return login_item::installed_tree(executable, application_folders(places));
  const fs::path directory = executable.parent_path();
  if (executable.filename() != "norvane-desktop" || directory.filename() != "MacOS" ||
      directory.parent_path().filename() != "Contents") {
    return std::nullopt;
  }
  std::error_code error;
  // Resolves links in the bundle's path, and fails when the bundle is not there, so a path that
  // merely has the right shape gives no answer.
  fs::path bundle = fs::canonical(directory.parent_path().parent_path(), error);
  if (error) return std::nullopt;
  return bundle;
}

std::string_view PlatformLayout::metadata() const {
  return is_macos(*this) ? "Contents/Info.plist" : "share/norvane/info.json";
}

std::string_view PlatformLayout::installation_record() const {
  return is_macos(*this) ? "Contents/Resources/installation.json" : "share/norvane/installation.json";
}

// Compares the text as it stands, so `relative` must start at the bundle's top without "./" or a
// leading slash.
bool PlatformLayout::left_out_of_inventory(std::string_view relative) const {
  if (relative == installation_record()) return true;
  if (!is_macos(*this))
    return relative == "share/norvane/signature.json" || relative == "bin/norvane-desktop";
  if (relative == "Contents/MacOS/norvane-desktop") return true;
  // Whole components are compared, at any depth: "Contents/_CodeSignature/CodeResources" is left
  // out, while "Contents/_CodeSignature2/x" stays in.
  for (const auto& component : fs::path(relative)) {
    if (component == "_CodeSignature") return true;
  }
  return false;
}

std::vector<std::string_view> PlatformLayout::file_key_prefixes() const {
  if (is_macos(*this)) return {"Contents/"};
  return {"bin/", "lib/", "share/"};
}

// The input name is "arm64" although the targets spell it "aarch64"; passing "aarch64" gives
// nothing.
std::optional<std::string_view> PlatformLayout::target(std::string_view architecture) const {
  if (architecture == "x86_64") return is_macos(*this) ? "x86_64-apple-darwin" : "x86_64-unknown-linux-gnu";
  if (architecture == "arm64") return is_macos(*this) ? "aarch64-apple-darwin" : "aarch64-unknown-linux-gnu";
  return std::nullopt;
}

std::string_view PlatformLayout::minimum_system_version() const {
  return feed_artifact().minimum_os;
}

bool PlatformLayout::image_top_level_valid(const fs::path& mount_point) const {
  std::set<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(mount_point, error), end; !error && entry != end;
       entry.increment(error)) {
    // Hidden names such as ".DS_Store" do not count, so the exact comparison of names below is
    // about visible entries.
    std::string name = entry->path().filename().native();
    if (!name.starts_with('.')) names.insert(std::move(name));
  }
  // A listing that breaks off ends the loop like a finished one; without this test a partial set
  // of names could be judged.
  if (error) return false;
  struct stat status {};
  // lstat looks at the entry itself, so a link to a directory is not taken for a directory. The 0
  // for a failed call equals neither file type compared below.
  const auto kind_of = [&](std::string_view name) {
    return ::lstat((mount_point / name).c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
  };
  if (!is_macos(*this)) return names == std::set<std::string>{"norvane"} && kind_of("norvane") == S_IFDIR;
  if (names != std::set<std::string>{"Applications", "Norvane.app"} || kind_of("Applications") != S_IFLNK) {
    return false;
  }
  // The link's stored text must be exactly "/Applications"; a relative link that leads to the same
  // folder is refused.
  const fs::path target = fs::read_symlink(mount_point / "Applications", error);
  return !error && target == fs::path("/Applications");
}

std::string PlatformLayout::staging_folder_name(std::string_view id) const {
  return std::string(staging_folder_prefix()) + std::string(id);
}

// At most twelve characters of the revision are used, and a shorter one is used whole. On macOS
// "0123456789abcdef" with id "7" gives ".Norvane-previous-0123456789ab-7.app".
std::string PlatformLayout::previous_copy_name(std::string_view revision, std::string_view id) const {
  return std::string(previous_copy_prefix()) + std::string(revision.substr(0, 12)) + "-" + std::string(id) +
         std::string(previous_copy_suffix());
}

std::string_view PlatformLayout::staging_folder_prefix() const {
  return is_macos(*this) ? ".Norvane-update-" : ".norvane-update-";
}

std::string_view PlatformLayout::previous_copy_prefix() const {
  return is_macos(*this) ? ".Norvane-previous-" : ".norvane-previous-";
}

std::string_view PlatformLayout::previous_copy_suffix() const {
  return is_macos(*this) ? ".app" : "";
}

// Counts the components from the bundle to the program: Contents, MacOS and the name make 3; bin
// and the name make 2.
std::size_t PlatformLayout::executable_depth() const {
  return is_macos(*this) ? 3 : 2;
}

fs::path PlatformLayout::link_target(const fs::path& folder) const {
  return folder / (is_macos(*this) ? "Norvane.app/Contents/MacOS/norvane" : "norvane/bin/norvane");
}

std::string_view PlatformLayout::package_file_name() const {
  return is_macos(*this) ? "package.dmg" : "package.tar.gz";
}

std::string_view PlatformLayout::mount_point_name() const {
  return is_macos(*this) ? "volume" : "unpacked";
}

}  // namespace norvane_desktop_host_effects::host_tools
