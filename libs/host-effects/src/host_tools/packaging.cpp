#include "norvane/host_effects/host_tools/packaging.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <memory>
#include <vector>

#include "../desktop_entry.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/platform/file_descriptor.hpp"
#include "norvane/platform/random_id.hpp"
#include "tree_walk.hpp"

namespace norvane_desktop_host_effects::host_tools::packaging {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
using norvane_platform::FileDescriptor;

namespace {

std::unexpected<std::string> failure(std::string reason) {
  return std::unexpected(std::move(reason));
}

bool write_new(const fs::path& path, const std::string& text, fs::perms mode) {
  std::error_code error;
  if (fs::exists(path, error)) return false;
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) return false;
  }
  fs::permissions(path, mode, error);
  return !error;
}

bool copy_executable(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::none, error);
  if (error) return false;
  fs::permissions(to, fs::perms(0755), error);
  return !error;
}

// Writes `text` as the file `name` of the directory: into a new file beside it, then renamed over it, so that
// a link there is replaced rather than followed and a reader sees the old file or the new one. The directory
// itself is not reached through a link either.
bool replace_file(const fs::path& directory, const std::string& name, const std::string& text) {
  const FileDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const auto id = norvane_platform::random_id();
  if (!folder.valid() || !id) return false;
  const std::string temporary = "." + name + "." + id->substr(0, 16);
  FileDescriptor file(
      ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file.valid()) return false;
  const bool written = write_all(file.get(), text.data(), text.size()) && ::fsync(file.get()) == 0 &&
            ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) == 0;
  if (!written) ::unlinkat(folder.get(), temporary.c_str(), 0);
  return written && ::fsync(folder.get()) == 0;
}

constexpr std::string_view mark_text =
    "[Desktop Entry]\nType=Application\nName=Norvane\nExec=norvane-desktop\nTerminal=false\n";

// Every regular file of the tree, keyed by its "/"-joined path relative to the tree, in byte order.
std::expected<std::vector<std::string>, std::string> files_of(const fs::path& tree) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(tree, error), end; entry != end; entry.increment(error)) {
    if (error) return failure("the tree cannot be listed");
    if (entry->is_symlink()) return failure("the tree holds a link: " + entry->path().native());
    if (entry->is_regular_file()) files.push_back(entry->path().lexically_relative(tree).generic_string());
  }
  if (error) return failure("the tree cannot be listed");
  std::sort(files.begin(), files.end());
  return files;
}

std::string word_of(std::string_view distribution) {
  return distribution == controlled_trial ? "trial" : "developer-id";
}

std::optional<json::Value> read_record(const fs::path& tree) {
  std::ifstream in(tree / linux_package::record_file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text(std::istreambuf_iterator<char>(in), {});
  auto value = json::parse(text);
  if (!value || !value->is_object()) return std::nullopt;
  return std::move(*value);
}

bool add_member(struct archive* writer, const fs::path& path, const std::string& name) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)))
    return false;
  std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                      &archive_entry_free);
  archive_entry_set_pathname(entry.get(), S_ISDIR(status.st_mode) ? (name + "/").c_str() : name.c_str());
  archive_entry_set_filetype(entry.get(), S_ISDIR(status.st_mode) ? AE_IFDIR : AE_IFREG);
  archive_entry_set_perm(entry.get(), status.st_mode & 0777);
  archive_entry_set_size(entry.get(), S_ISREG(status.st_mode) ? status.st_size : 0);
  archive_entry_set_mtime(entry.get(), status.st_mtim.tv_sec, 0);
  if (archive_write_header(writer, entry.get()) != ARCHIVE_OK) return false;
  if (!S_ISREG(status.st_mode)) return true;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return false;
  std::array<char, 65536> buffer{};
  while (true) {
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (archive_write_data(writer, buffer.data(), static_cast<std::size_t>(got)) != got) return false;
  }
}

}  // namespace

std::expected<void, std::string> bundle(const BundleInput& input, const fs::path& tree) {
  const auto target = linux_layout.target(input.architecture);
  if (!target) return failure("the architecture is neither x86_64 nor arm64");
  if (input.distribution != developer_id && input.distribution != controlled_trial) {
    return failure("the distribution is neither developer-id nor controlled-trial");
  }
  std::error_code error;
  fs::create_directories(tree.parent_path(), error);
  if (fs::exists(tree, error) || !fs::create_directory(tree, error))
    return failure("the tree exists or cannot be made");
  for (const auto* directory : {"bin", "share", "share/applications", "share/norvane"}) {
    fs::create_directory(tree / directory, error);
  }
  for (const fs::path& directory :
       {tree, tree / "bin", tree / "share", tree / "share/applications", tree / "share/norvane"}) {
    fs::permissions(directory, fs::perms(0755), error);
  }
  if (error) return failure("the tree's directories cannot be made");

  json::Object binaries;
  for (const auto name : linux_package::executables) {
    const auto found = input.executables.find(std::string(name));
    if (found == input.executables.end()) return failure("no file for " + std::string(name));
    const fs::path placed = tree / "bin" / name;
    if (!copy_executable(found->second, placed)) return failure("cannot copy " + found->second.native());
    const auto digest = linux_package::file_sha256(placed);
    if (!digest) return failure("cannot hash " + placed.native());
    json::Object member;
    member["architecture"] = input.architecture;
    member["sha256"] = *digest;
    member["size"] = static_cast<std::uint64_t>(fs::file_size(placed));
    binaries[name] = std::move(member);
  }

  json::Object info;
  info["CFBundleIdentifier"] = "ai.norvane.desktop";
  info["CFBundleShortVersionString"] = input.version;
  info["LSMinimumSystemVersion"] = linux_layout.minimum_system_version();
  if (!write_new(tree / linux_package::info_file, json::to_compact(json::Value(std::move(info))) + "\n",
                 fs::perms(0644)) ||
      !write_new(tree / linux_package::menu_entry_file, std::string(mark_text), fs::perms(0644))) {
    return failure("the metadata cannot be written");
  }

  auto files = files_of(tree);
  if (!files) return std::unexpected(files.error());
  json::Object inventory;
  for (const auto& file : *files) {
    if (linux_layout.left_out_of_inventory(file)) continue;
    const auto digest = linux_package::file_sha256(tree / file);
    if (!digest) return failure("cannot hash " + file);
    inventory[file] = *digest;
  }
  json::Object sidecar_artifact;
  sidecar_artifact["sha256"] = binaries["cliproxyapi"].as_object()["sha256"];
  json::Object sidecar;
  sidecar["artifacts"] = json::Array{json::Value(std::move(sidecar_artifact))};
  json::Object record;
  record["version"] = input.version;
  record["revision"] = input.revision;
  record["architecture"] = input.architecture;
  record["distribution"] = input.distribution;
  record["target"] = *target;
  record["files"] = std::move(inventory);
  record["binaries"] = std::move(binaries);
  record["cpa"] = std::move(sidecar);
  if (!write_new(tree / linux_package::record_file, json::to_pretty(json::Value(std::move(record))) + "\n",
                 fs::perms(0644))) {
    return failure("the installation record cannot be written");
  }
  if (input.private_key) {
    auto signed_tree = linux_package::sign_tree(tree, *input.private_key, input.distribution);
    if (!signed_tree) return std::unexpected(signed_tree.error());
    fs::permissions(tree / linux_package::signature_file, fs::perms(0644), error);
  }
  return {};
}

std::expected<Artifact, std::string> archive(const fs::path& tree, const fs::path& directory,
                                             const std::optional<fs::path>& private_key) {
  const auto record = read_record(tree);
  if (!record) return failure("the tree's installation record cannot be read");
  const auto text = [&](std::string_view key) -> std::string {
    const auto* value = record->as_object().if_contains(key);
    return value != nullptr && value->is_string() ? std::string(value->as_string()) : std::string();
  };
  const std::string revision = text("revision");
  if (text("version").empty() || revision.size() < 12 || text("architecture").empty()) {
    return failure("the installation record lacks its version, revision or architecture");
  }
  Artifact artifact;
  artifact.filename = "Norvane-" + text("version") + "-" + revision.substr(0, 12) +
                      std::string(linux_layout.file_name_platform()) + text("architecture") + "-" +
                      word_of(text("distribution")) + std::string(linux_layout.file_name_extension());
  const fs::path package = directory / artifact.filename;

  auto files = files_of(tree);
  if (!files) return std::unexpected(files.error());
  std::vector<std::string> members{""};
  std::error_code error;
  for (fs::recursive_directory_iterator entry(tree, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_directory()) members.push_back(entry->path().lexically_relative(tree).generic_string());
  }
  members.insert(members.end(), files->begin(), files->end());
  std::sort(members.begin(), members.end());

  FileDescriptor out(::open(package.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!out.valid()) return failure("the package file cannot be created: " + package.native());
  std::unique_ptr<struct archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                        &archive_write_free);
  bool written = writer && archive_write_add_filter_gzip(writer.get()) == ARCHIVE_OK &&
                 archive_write_set_format_pax_restricted(writer.get()) == ARCHIVE_OK &&
                 archive_write_open_fd(writer.get(), out.get()) == ARCHIVE_OK;
  for (const auto& member : members) {
    if (!written) break;
    const std::string name = member.empty() ? std::string(linux_package::tree_name)
                                            : std::string(linux_package::tree_name) + "/" + member;
    written = add_member(writer.get(), member.empty() ? tree : tree / member, name);
  }
  written = written && archive_write_close(writer.get()) == ARCHIVE_OK && ::fsync(out.get()) == 0;
  if (!written) {
    fs::remove(package, error);
    return failure("the package cannot be written");
  }
  const auto digest = linux_package::file_sha256(package);
  if (!digest) return failure("the package cannot be hashed");
  artifact.sha256 = *digest;
  artifact.size = fs::file_size(package, error);
  if (private_key) {
    const OfferedPackage release{text("version"), text("architecture"), artifact.filename};
    if (auto signed_package = linux_package::sign_package(package, *private_key, release); !signed_package) {
      fs::remove(package, error);
      return std::unexpected(signed_package.error());
    }
  }
  return artifact;
}

std::expected<fs::path, std::string> install(const fs::path& package, const fs::path& folder,
                                             const fs::path& data_home, const std::optional<ReleaseKey>& key,
                                             const TreeCheck& verify) {
  const fs::path tree = folder / linux_package::tree_name;
  std::error_code error;
  if (fs::exists(fs::symlink_status(tree, error)))
    return failure("an installed copy is already there: " + tree.native());
  const auto id = norvane_platform::random_id();
  if (!id) return failure("no random identifier");
  fs::create_directories(folder, error);
  // Unpacked read-only beside its place, judged, then copied in with the owner's write bits.
  const fs::path unpacked = folder / linux_layout.staging_folder_name(*id);
  // No feed offers a package installed by hand: it is taken for the release its signature states, which must
  // name the package as it is named here, so that a renamed package is not taken for the release it names.
  const auto stated = linux_package::stated_package(package);
  if (!stated) return failure("the package is unsigned, refused or cannot be unpacked");
  if (stated->filename != package.filename().native())
    return failure("the package's signature is for another file: " + stated->filename);
  if (!linux_package::unpack_package(package, *stated, unpacked, key))
    return failure("the package is unsigned, refused or cannot be unpacked");
  auto verified = verify ? verify(unpacked / linux_package::tree_name) : std::expected<void, std::string>{};
  const bool copied =
      verified && linux_package::copy_tree(unpacked / linux_package::tree_name, tree).has_value();
  (void)linux_package::remove_tree(unpacked);
  if (!verified) return failure("the package's tree is refused: " + verified.error());
  if (!copied) return failure("the tree cannot be copied into " + folder.native());

  const auto exec = desktop_entry::quote_exec_argument((tree / "bin/norvane-desktop").native());
  if (!exec) return failure("the tree's path cannot be named in a menu entry");
  const fs::path applications = data_home / "applications";
  fs::create_directories(applications, error);
  const std::string text = "[Desktop Entry]\nType=Application\nName=Norvane\nExec=" + *exec + "\nTerminal=false\n";
  if (!replace_file(applications, "ai.norvane.desktop.desktop", text))
    return failure("the menu entry cannot be written: " + (applications / "ai.norvane.desktop.desktop").native());
  return tree;
}

}  // namespace norvane_desktop_host_effects::host_tools::packaging
