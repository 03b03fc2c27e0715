/*
 * Builds the inputs that packaging tests work on: key pairs, Linux bundles and packages made from
 * them, and a macOS application tree. On Linux a test makes a key, then a bundle tree, then a
 * package from that tree, passing the private key's path along for signing. One overload rewrites
 * the finished archive with further members and so has to renew its digest, size and signature.
 * The macOS tree goes with a set of canned tool answers that must state the same facts as its
 * record. Problems are reported as GoogleTest failures, so these helpers belong inside a running
 * test.
 */
#include "norvane/host_effects/testing/test_package.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/platform/sha256.hpp"

namespace norvane_desktop_host_effects::testing {

namespace fs = std::filesystem;

TestKey make_test_key(const fs::path& directory, const std::string& name) {
  TestKey key{directory / (name + ".private.pem"), directory / (name + ".public.pem"), {}};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pair(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                           &EVP_PKEY_free);
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which only a void
  // function allows.
  EXPECT_TRUE(pair);
  fs::create_directories(directory);
  std::unique_ptr<FILE, decltype(&std::fclose)> private_file(std::fopen(key.private_pem.c_str(), "w"),
                                                             &std::fclose);
  std::unique_ptr<FILE, decltype(&std::fclose)> public_file(std::fopen(key.public_pem.c_str(), "w"),
                                                            &std::fclose);
  // With no cipher and no passphrase the private key is written unencrypted, so it can be read
  // back without a prompt.
  EXPECT_EQ(PEM_write_PrivateKey(private_file.get(), pair.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(PEM_write_PUBKEY(public_file.get(), pair.get()), 1);
  key.raw.resize(32);
  // An Ed25519 public key is 32 raw bytes. The length goes in as the room available and comes back
  // as the bytes written.
  std::size_t length = key.raw.size();
  EXPECT_EQ(EVP_PKEY_get_raw_public_key(pair.get(), key.raw.data(), &length), 1);
  return key;
}

void make_test_bundle(const TestBundleOptions& options, const fs::path& tree) {
  host_tools::packaging::BundleInput input{.executables = options.executables,
                                           .version = options.version,
                                           .revision = options.revision,
                                           .architecture = options.architecture,
                                           .distribution = options.distribution,
                                           .private_key = options.private_key};
  for (const auto name : {"norvane-desktop", "norvaned", "norvane", "cliproxyapi"}) {
    // Keeps a program the test supplied and fills only the gaps: options naming just "norvaned"
    // get /bin/true for the other three.
    input.executables.try_emplace(name, "/bin/true");
  }
  fs::create_directories(tree.parent_path());
  const auto made = host_tools::packaging::bundle(input, tree);
  // A fatal failure leaves only this function; the calling test goes on unless it checks for it.
  ASSERT_TRUE(made) << made.error();
}

namespace {

// A file that cannot be opened reads as empty text.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

// Writes the files first, then hashes them, and writes the installation record last. The inventory
// is taken before the record exists, so the record cannot list itself.
fs::path make_macos_test_bundle(const fs::path& directory, std::string_view distribution) {
  namespace json = norvane_domain::json;
  using norvane_platform::sha256_hex;
  const fs::path bundle = directory / "Norvane.app";
  write_text(bundle / "Contents/Info.plist", "<plist/>");
  write_text(bundle / "Contents/Resources/icon.icns", "icon");
  write_text(bundle / "Contents/_CodeSignature/CodeResources", "seal");
  json::Object binaries;
  for (const auto name : {"norvane-desktop", "norvaned", "norvane", "cliproxyapi"}) {
    // Each program has its own contents and therefore its own digest, so a mix-up between two of
    // them shows.
    const std::string contents = "executable " + std::string(name);
    write_text(bundle / "Contents/MacOS" / name, contents);
    json::Object member;
    member["architecture"] = "arm64";
    member["sha256"] = sha256_hex(contents);
    member["size"] = contents.size();
    binaries[name] = std::move(member);
  }
  json::Object files;
  for (const auto& entry : fs::recursive_directory_iterator(bundle)) {
    // Keys are relative to the bundle with forward slashes, as in "Contents/Info.plist".
    const std::string key = entry.path().lexically_relative(bundle).generic_string();
    if (entry.is_regular_file() && !host_tools::macos_layout.left_out_of_inventory(key))
      files[key] = sha256_hex(read_text(entry.path()));
  }
  json::Object artifact;
  // Copied from the binaries while they are still here: they are moved into the record further
  // down. The artifact thus carries the same digest as the program it stands for.
  artifact["sha256"] = binaries["cliproxyapi"].as_object()["sha256"];
  json::Object record;
  record["version"] = "1.4.0";
  record["revision"] = "0123456789abcdef0123456789abcdef01234567";
  record["architecture"] = "arm64";
  record["distribution"] = distribution;
  record["target"] = "aarch64-apple-darwin";
  record["files"] = std::move(files);
  record["binaries"] = std::move(binaries);
  record["cpa"] = json::Object{{"artifacts", json::Array{json::Value(std::move(artifact))}}};
  write_text(bundle / host_tools::macos_layout.installation_record(),
             json::to_pretty(json::Value(std::move(record))));
  return bundle;
}

// The version and architecture given here repeat those in the record of make_macos_test_bundle.
// Change them in both places, or the tools and the record will disagree.
void answer_for_macos_test_bundle(const FakeTools& fakes) {
  fakes.answer("plutil-CFBundleIdentifier", {.standard_output = "ai.norvane.desktop\n"});
  fakes.answer("plutil-CFBundleShortVersionString", {.standard_output = "1.4.0\n"});
  fakes.answer("plutil-LSMinimumSystemVersion", {.standard_output = "15.0\n"});
  fakes.answer("lipo", {.standard_output = "arm64\n"});
  // The text goes to standard error because that is where codesign prints its description of a
  // signature.
  fakes.answer("codesign-display",
               {.standard_error = "Executable=x\nSignature=adhoc\nTeamIdentifier=not set\n"});
}

void sign_test_package(const fs::path& package, const fs::path& private_key,
                       const host_tools::OfferedPackage& release) {
  // Whatever signature lies beside the package afterwards can then only come from this call.
  // Removing a file that does not exist is no error.
  fs::remove(package.native() + std::string(host_tools::linux_package::package_signature_suffix));
  const auto signed_package = host_tools::linux_package::sign_package(package, private_key, release);
  EXPECT_TRUE(signed_package) << (signed_package ? std::string() : signed_package.error());
}

host_tools::packaging::Artifact make_test_package(const fs::path& tree, const fs::path& directory,
                                                  const std::optional<fs::path>& private_key) {
  fs::create_directories(directory);
  auto artifact = host_tools::packaging::archive(tree, directory, private_key);
  EXPECT_TRUE(artifact) << (artifact ? std::string() : artifact.error());
  // After a failure the caller gets an empty artifact, with the failure already recorded.
  return artifact.value_or(host_tools::packaging::Artifact{});
}

// Makes the ordinary package first, then writes a new archive under the same name: the entries of
// beside, followed by everything in the first archive. A name ending in a slash becomes a folder
// and its contents are ignored. Without a private key the result is left unsigned.
host_tools::packaging::Artifact make_test_package(const fs::path& tree, const fs::path& directory,
                                                  const std::map<std::string, std::string>& beside,
                                                  const std::optional<fs::path>& private_key) {
  auto artifact = make_test_package(tree, directory, private_key);
  const fs::path package = directory / artifact.filename;
  // The package made anew is signed as the release the tree's own package was signed as.
  const auto release = host_tools::linux_package::stated_package(package);
  // The signature was made for the first archive's bytes, which are about to be replaced.
  fs::remove(package.native() + std::string(host_tools::linux_package::package_signature_suffix));
  const fs::path tree_only = directory / (artifact.filename + ".tree-only");
  // Moved aside so that the new archive can take the name while the old one is still being read.
  fs::rename(package, tree_only);
  // The extra members first, then every member of the tree's own package as it was.
  std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  EXPECT_EQ(archive_read_open_filename(reader.get(), tree_only.c_str(), 65536), ARCHIVE_OK);
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
  archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_pax_restricted(writer.get());
  EXPECT_EQ(archive_write_open_filename(writer.get(), package.c_str()), ARCHIVE_OK);
  // The map yields names in sorted order, so a folder "extra/" is written before "extra/file"
  // inside it.
  for (const auto& [name, contents] : beside) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        &archive_entry_free);
    const bool folder = name.ends_with('/');
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), folder ? 0755 : 0644);
    // Tar keeps the size in the header, so it must be set before the header is written.
    archive_entry_set_size(entry.get(), folder ? 0 : static_cast<la_int64_t>(contents.size()));
    EXPECT_EQ(archive_write_header(writer.get(), entry.get()), ARCHIVE_OK) << name;
    if (!folder) archive_write_data(writer.get(), contents.data(), contents.size());
  }
  archive_entry* entry = nullptr;
  // The reader owns this entry and reuses it for the next header, so it must not be freed here.
  while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
    EXPECT_EQ(archive_write_header(writer.get(), entry), ARCHIVE_OK);
    std::array<char, 65536> buffer{};
    // A member larger than the buffer takes several rounds: 100000 bytes come as 65536 and then
    // 34464. Zero marks its end.
    for (la_ssize_t got; (got = archive_read_data(reader.get(), buffer.data(), buffer.size())) > 0;)
      archive_write_data(writer.get(), buffer.data(), static_cast<std::size_t>(got));
  }
  // Closing writes the last compressed data, so the digest and size below must wait for it.
  EXPECT_EQ(archive_write_close(writer.get()), ARCHIVE_OK);
  fs::remove(tree_only);
  // These still described the first archive; the filename is unchanged and stays.
  artifact.sha256 = host_tools::linux_package::file_sha256(package).value_or(std::string());
  artifact.size = fs::file_size(package);
  if (private_key) {
    EXPECT_TRUE(release);
    // Signed for the release read from the first package, before it was moved away.
    sign_test_package(package, *private_key, release.value_or(host_tools::OfferedPackage{}));
  }
  return artifact;
}

}  // namespace norvane_desktop_host_effects::testing
