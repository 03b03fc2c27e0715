// The Linux installed tree: its copy, metadata, seal, signature and the ELF machine of its executables.
#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/text/hex.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/platform/file_descriptor.hpp"
#include "norvane/platform/sha256.hpp"
#include "tree_walk.hpp"

namespace norvane_desktop_host_effects::host_tools::linux_package {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
using norvane_platform::FileDescriptor;

// The signature file kept inside an installed tree. It covers the tree indirectly: the signature
// covers the digest of the installation record, and the record lists the digests of the binaries.
struct PackageSignatureV1 {
  std::string schema;
  std::string key_id;
  std::string distribution;
  // Digest of the record file's exact bytes, so even a change of whitespace in the record breaks
  // the seal.
  std::string installation_sha256;
  std::string signature;
};
NORVANE_JSON_RECORD(PackageSignatureV1, "PackageSignatureV1", json::codec::object_only,
                    json::codec::field("schema", &PackageSignatureV1::schema),
                    json::codec::field("key_id", &PackageSignatureV1::key_id),
                    json::codec::field("distribution", &PackageSignatureV1::distribution),
                    json::codec::field("installation_sha256", &PackageSignatureV1::installation_sha256),
                    json::codec::field("signature", &PackageSignatureV1::signature));
NORVANE_JSON_DEFINE(PackageSignatureV1);

// The detached signature of a release package: the key's signature over the canonical text of the first four
// members, which name the package by its size and SHA-256.
// The package's detached signature: the release it was made as, its size and digest, and the release key's
// signature over all of them.
struct DetachedSignatureV2 {
  std::string schema;
  std::string key_id;
  std::string version;
  std::string architecture;
  std::string filename;
  // Compared with the size of the open file before any hashing, which turns away a package of the
  // wrong length cheaply.
  std::uint64_t package_size = 0;
  std::string package_sha256;
  std::string signature;
};
NORVANE_JSON_RECORD(DetachedSignatureV2, "DetachedSignatureV2", json::codec::object_only,
                    json::codec::field("schema", &DetachedSignatureV2::schema),
                    json::codec::field("key_id", &DetachedSignatureV2::key_id),
                    json::codec::field("version", &DetachedSignatureV2::version),
                    json::codec::field("architecture", &DetachedSignatureV2::architecture),
                    json::codec::field("filename", &DetachedSignatureV2::filename),
                    json::codec::field("package_size", &DetachedSignatureV2::package_size),
                    json::codec::field("package_sha256", &DetachedSignatureV2::package_sha256),
                    json::codec::field("signature", &DetachedSignatureV2::signature));
NORVANE_JSON_DEFINE(DetachedSignatureV2);

namespace {

const ToolFailed failed{};

// Returns an invalid descriptor for a link, a directory or a special file, and fills status for
// the caller from the same open file. O_NONBLOCK keeps a FIFO from blocking the open before its
// kind is known.
FileDescriptor open_regular(const fs::path& path, struct stat& status) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return FileDescriptor();
  return file;
}

// A regular file (not a link) of at most `limit` bytes, whole.
std::optional<std::string> read_regular(const fs::path& path, std::uint64_t limit) {
  struct stat status {};
  const FileDescriptor file = open_regular(path, status);
  // Spares reading a file that is already too large; the loop below enforces the limit again in
  // case the file grows meanwhile.
  if (!file.valid() || static_cast<std::uint64_t>(status.st_size) > limit) return std::nullopt;
  std::string bytes;
  std::array<char, 65536> buffer{};
  // Runs while the size is at most the limit, so a file of exactly that size gets the further read
  // that reports its end. One byte more ends the loop and gives none.
  while (bytes.size() <= limit) {
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

// Reads and checks the form of the tree's signature file, but verifies nothing with a key.
// check_seal needs only this much; check_signature goes on to the cryptographic part.
std::optional<PackageSignatureV1> read_signature(const fs::path& tree) {
  const auto bytes = read_regular(tree / signature_file, signature_limit);
  if (!bytes) return std::nullopt;
  auto signature = json::codec::from_text<PackageSignatureV1>(*bytes);
  // The lengths fit what is compared later: key_id makes 16 hex digits and a SHA-256 has 64. Lower
  // case is required because those comparisons are plain text comparisons.
  if (!signature || signature->schema != signature_schema || !norvane_domain::text::is_lower_hex_text(signature->key_id, 16) ||
      (signature->distribution != developer_id && signature->distribution != controlled_trial) ||
      !norvane_domain::text::is_lower_hex_text(signature->installation_sha256, 64)) {
    return std::nullopt;
  }
  return std::move(*signature);
}

// What the signature covers: the canonical text of the first four members.
std::string signed_text(const PackageSignatureV1& signature) {
  // Signing and verifying both build their message here, so they agree on its bytes. Adding,
  // renaming or dropping a member changes the message and makes existing signatures fail.
  json::Object object;
  object["schema"] = signature.schema;
  object["key_id"] = signature.key_id;
  object["distribution"] = signature.distribution;
  object["installation_sha256"] = signature.installation_sha256;
  return json::to_canonical(json::Value(std::move(object)));
}

// The same for a package: all members but the signature itself, which cannot cover its own value.
// The canonical text does not depend on how the signature file happens to be laid out.
std::string signed_text(const DetachedSignatureV2& signature) {
  json::Object object;
  object["schema"] = signature.schema;
  object["key_id"] = signature.key_id;
  object["version"] = signature.version;
  object["architecture"] = signature.architecture;
  object["filename"] = signature.filename;
  object["package_size"] = signature.package_size;
  object["package_sha256"] = signature.package_sha256;
  return json::to_canonical(json::Value(std::move(object)));
}

std::string base64(std::span<const unsigned char> bytes) {
  // Four characters for each started group of three bytes, and one more for the NUL that
  // EVP_EncodeBlock appends. A signature of 64 bytes needs 4 * 22 + 1 = 89.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
  // The returned length leaves out the NUL, so this cuts it off: 89 becomes 88.
  text.resize(static_cast<std::size_t>(written));
  return text;
}

// Padded base64 only in its one canonical spelling.
std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  // Padded base64 comes in groups of four characters; anything else is refused before decoding.
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> bytes(text.size() / 4 * 3);
  const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (decoded < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as decoded zero bytes, so the "=" signs are counted here
  // and taken off. For 88 characters ending in "==" it reports 66, which leaves the 64 bytes of a
  // signature.
  std::size_t padding = 0;
  while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
  bytes.resize(static_cast<std::size_t>(decoded) - padding);
  // Encoding again catches spellings that decode to the same bytes, such as nonzero spare bits
  // before the padding or surrounding whitespace.
  if (base64(bytes) != text) return std::nullopt;
  return bytes;
}

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// A key of the wrong length gives a null key and therefore false, like any other failure in here.
bool verifies(const ReleaseKey& raw, std::span<const unsigned char> signature, std::string_view message) {
  Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()), &EVP_PKEY_free);
  DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 hashes internally, so no digest is named and the message goes in with one call. The
  // comparison with 1 matters because OpenSSL may report errors as negative values, which would
  // count as true.
  return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::optional<ReleaseKey> raw_public_key(EVP_PKEY* key) {
  // Accepts null so that callers can pass on the result of a PEM read that failed.
  if (key == nullptr || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) return std::nullopt;
  ReleaseKey raw(32);
  std::size_t length = raw.size();
  // length holds the room on entry and the bytes written on return; an Ed25519 public key has
  // exactly 32.
  if (EVP_PKEY_get_raw_public_key(key, raw.data(), &length) != 1 || length != 32) return std::nullopt;
  return raw;
}

// Copies from the current offsets to the end of the source; a read interrupted by a signal is
// tried again.
bool copy_file_contents(int from, int to) {
  std::array<char, 65536> buffer{};
  while (true) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!write_all(to, buffer.data(), static_cast<std::size_t>(got))) return false;
  }
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// Copies the directory open at `from` into the new directory `name` beneath the directory open at `to`.
bool copy_directory(int from, int to, const char* name, mode_t mode) {
  // Fails if the name exists, so a copy is not merged into a directory that is already there. The
  // mode stays 0700 until the children are in, since the source may be read-only.
  if (::mkdirat(to, name, 0700) != 0) return false;
  FileDescriptor target(::openat(to, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Opening "." gives the listing a descriptor with its own offset. closedir will close this one,
  // while from remains open for the caller and for the openat calls below.
  const int listing_descriptor = ::openat(from, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!target.valid() || listing_descriptor < 0) {
    if (listing_descriptor >= 0) ::close(listing_descriptor);
    return false;
  }
  // From here the DIR owns the descriptor. If fdopendir fails it does not take it over, which is
  // why that branch closes it by hand.
  std::unique_ptr<DIR, DirectoryCloser> listing(::fdopendir(listing_descriptor));
  if (!listing) {
    ::close(listing_descriptor);
    return false;
  }
  while (true) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared on each round because the copying in between may have set it.
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      if (errno != 0) return false;
      break;
    }
    const std::string_view entry_name(entry->d_name);
    if (entry_name == "." || entry_name == "..") continue;
    struct stat status {};
    if (::fstatat(from, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(status.st_mode)) {
      FileDescriptor source(::openat(from, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      // Recursion holds a few descriptors open per level, so the depth of the tree is bounded by
      // the process's descriptor limit.
      if (!source.valid() || !copy_directory(source.get(), target.get(), entry->d_name, status.st_mode))
        return false;
      continue;
    }
    // A link, socket or device makes the whole copy fail; leaving it out would yield a tree that
    // differs from its source.
    if (!S_ISREG(status.st_mode)) return false;
    FileDescriptor source(::openat(from, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    FileDescriptor copy(
        ::openat(target.get(), entry->d_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // The mode is set through the descriptor, where the umask has no effect. 0777 drops set-id and
    // sticky bits, and the owner's write bit is added: 0444 becomes 0644 and 0555 becomes 0755.
    // fsync follows so that content and mode are both flushed.
    if (!source.valid() || !copy.valid() || !copy_file_contents(source.get(), copy.get()) ||
        ::fchmod(copy.get(), (status.st_mode & 0777) | S_IWUSR) != 0 || ::fsync(copy.get()) != 0) {
      return false;
    }
  }
  // Comes after the children for two reasons: the final mode may restrict access, and the fsync is
  // to cover the directory entries made above.
  return ::fchmod(target.get(), (mode & 0777) | S_IWUSR) == 0 && ::fsync(target.get()) == 0;
}

}  // namespace

// Gives none for anything but a regular file, so a link in place of the record or a binary does
// not pass for its target.
ToolResult<std::string> file_sha256(const fs::path& path) {
  struct stat status {};
  const FileDescriptor file = open_regular(path, status);
  if (!file.valid()) return std::unexpected(failed);
  auto digest = norvane_platform::file_sha256_hex(file.get());
  if (!digest) return std::unexpected(failed);
  return std::move(*digest);
}

// Makes a writable, synced copy under a name that must not exist yet. The tree is copied through
// descriptors, and a failed copy is removed again.
ToolResult<void> copy_tree(const fs::path& source, const fs::path& destination) {
  struct stat status {};
  FileDescriptor from(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Links in the path to the parent are followed; O_NOFOLLOW guards only the source folder itself.
  FileDescriptor parent(::open(destination.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A destination that ends in a slash has no filename and is refused, as there would be no name
  // to create.
  if (!from.valid() || !parent.valid() || ::fstat(from.get(), &status) != 0 || !destination.has_filename()) {
    return std::unexpected(failed);
  }
  const std::string name = destination.filename().native();
  struct stat existing {};
  // Only ENOENT shows that the name is free. Any other error leaves that open, and the cleanup
  // below deletes the whole destination, so it must not start on something that already exists.
  if (::fstatat(parent.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    return std::unexpected(failed);
  }
  // The sync of the parent makes the new directory's own entry durable; without it the tree could
  // be missing after a crash.
  if (copy_directory(from.get(), parent.get(), name.c_str(), status.st_mode) && ::fsync(parent.get()) == 0)
    return {};
  // What the copy made: every directory of it still has its owner's write bit.
  std::error_code ignored;
  fs::remove_all(destination, ignored);
  return std::unexpected(failed);
}

ToolResult<std::string> elf_machine(const fs::path& executable) {
  struct stat status {};
  const FileDescriptor file = open_regular(executable, status);
  // Twenty bytes are just enough: e_machine takes up the bytes at 18 and 19, and a shorter file
  // fails the read.
  std::array<unsigned char, 20> header{};
  if (!file.valid() ||
      ::pread(file.get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
    return std::unexpected(failed);
  }
  if (header[0] != 0x7f || header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
    return std::unexpected(failed);
  // e_ident[EI_DATA]: 1 little-endian, 2 big-endian; e_machine follows the 16-byte ident and e_type.
  unsigned machine = 0;
  // For a little-endian x86-64 file the bytes are 0x3e and 0x00, so 0x3e | (0x00 << 8) gives 62.
  if (header[5] == 1) {
    machine = header[18] | (header[19] << 8);
  } else if (header[5] == 2) {
    machine = (header[18] << 8) | header[19];
  } else {
    return std::unexpected(failed);
  }
  // The names are the ones used for architectures; another machine keeps its number, so EM_386
  // with its value 3 becomes machine-3.
  if (machine == 62) return "x86_64";
  if (machine == 183) return "arm64";
  return "machine-" + std::to_string(machine);
}

// Looks up a top-level member only, and a value that is no string counts as a failure and is not
// converted.
ToolResult<std::string> read_info(const fs::path& tree, std::string_view key) {
  const auto bytes = read_regular(tree / info_file, info_limit);
  if (!bytes) return std::unexpected(failed);
  const auto document = json::parse(*bytes);
  if (!document || !document->is_object()) return std::unexpected(failed);
  const auto* value = document->as_object().if_contains(key);
  if (value == nullptr || !value->is_string()) return std::unexpected(failed);
  return std::string(value->as_string());
}

// Takes either a tree or one executable in its bin folder. For a tree it compares the record with
// the digest in the signature file; for an executable it also compares the file with its entry in
// the record. The release key plays no part here, that is check_signature's work.
ToolResult<void> check_seal(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::unexpected(failed);
  const bool executable = S_ISREG(status.st_mode);
  if (!executable && !S_ISDIR(status.st_mode)) return std::unexpected(failed);
  // The tree is found by going up two levels, which is right only for a file directly in bin:
  // t/bin/app belongs to t.
  if (executable && path.parent_path().filename() != "bin") return std::unexpected(failed);
  const fs::path tree = executable ? path.parent_path().parent_path() : path;
  const auto signature = read_signature(tree);
  const auto record_digest = file_sha256(tree / record_file);
  // Ties the record to the signature file before anything in the record is used.
  if (!signature || !record_digest || *record_digest != signature->installation_sha256)
    return std::unexpected(failed);
  if (!executable) return {};
  const auto record_text = read_regular(tree / record_file, record_limit);
  if (!record_text) return std::unexpected(failed);
  const auto record = json::parse(*record_text);
  const auto digest = file_sha256(path);
  if (!record || !record->is_object() || !digest) return std::unexpected(failed);
  // Each level is tested before the next is entered, so a record with a missing or mistyped member
  // fails instead of being misread. The path looked up is binaries, then the file name, then
  // sha256.
  const auto* binaries = record->as_object().if_contains("binaries");
  const auto* member = binaries != nullptr && binaries->is_object()
                           ? binaries->as_object().if_contains(path.filename().native())
                           : nullptr;
  const auto* sha256 =
      member != nullptr && member->is_object() ? member->as_object().if_contains("sha256") : nullptr;
  if (sha256 == nullptr || !sha256->is_string() || sha256->as_string() != *digest)
    return std::unexpected(failed);
  return {};
}

std::string key_id(const ReleaseKey& key) {
  const std::string digest =
      norvane_platform::sha256_hex(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
  // The first 16 hex digits stand for 8 bytes of the digest. This only names the key for a quick
  // comparison; the full key does the verifying.
  return digest.substr(0, 16);
}

std::optional<ReleaseKey> public_key_from_pem(std::string_view pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                &BIO_free);
  if (!bio) return std::nullopt;
  Key key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  // A text that does not parse gives a null key, which raw_public_key answers with none, as it
  // does for a key of another type.
  return raw_public_key(key.get());
}

// Reports three different reasons: no key configured, a signature file that is unreadable or
// malformed, and a mismatch for all the rest. The order of the steps decides which one the caller
// sees.
std::expected<void, std::string_view> check_signature(const fs::path& tree, std::string_view distribution,
                                                      const std::optional<ReleaseKey>& key) {
  if (!key) return std::unexpected(signature_identity_unconfigured);
  const auto signature = read_signature(tree);
  if (!signature) return std::unexpected(verify_failed);
  if (signature->key_id != key_id(*key)) return std::unexpected(signature_identity_mismatch);
  const auto signature_bytes = from_base64(signature->signature);
  // The message is rebuilt from the parsed members, so a change to any one of them makes this
  // fail.
  if (!signature_bytes || !verifies(*key, *signature_bytes, signed_text(*signature))) {
    return std::unexpected(signature_identity_mismatch);
  }
  const auto record_digest = file_sha256(tree / record_file);
  // The signature covers only the digest as text; this step connects it with the record that is
  // really in the tree.
  if (!record_digest || *record_digest != signature->installation_sha256) {
    return std::unexpected(signature_identity_mismatch);
  }
  // By now the distribution is covered by a verified signature, so the comparison is with what the
  // key holder stated.
  if (signature->distribution != distribution) return std::unexpected(signature_identity_mismatch);
  return {};
}

namespace {

// An Ed25519 private key read from a PEM file, with its public half.
struct SigningKey {
  // Starts empty but with its deleter in place, so that signing_key can fill it by reset.
  Key key{nullptr, &EVP_PKEY_free};
  ReleaseKey public_key;
};

std::expected<SigningKey, std::string> signing_key(const fs::path& private_key) {
  // The "e" in the mode sets close-on-exec, which keeps the key file from being inherited by child
  // processes.
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(private_key.c_str(), "re"), &std::fclose);
  if (!file) return std::unexpected("the private key cannot be read");
  SigningKey signing;
  signing.key.reset(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  // Also serves as the test of the key: a file that did not parse and a key of another type both
  // end with the same message.
  auto public_key = raw_public_key(signing.key.get());
  if (!public_key) return std::unexpected("the private key is no Ed25519 key");
  signing.public_key = std::move(*public_key);
  return signing;
}

// The message's signature in base64.
std::expected<std::string, std::string> signed_base64(const SigningKey& signing, std::string_view message) {
  DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::vector<unsigned char> bytes(64);
  std::size_t length = bytes.size();
  // As in verifies, no digest is named, and the one call signs the whole message. length enters as
  // the 64 bytes of room and returns as the bytes used.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, signing.key.get()) != 1 ||
      EVP_DigestSign(context.get(), bytes.data(), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return std::unexpected("signing failed");
  }
  bytes.resize(length);
  return base64(bytes);
}

// Writes a new file (never over an existing one) of the record's compact text, mode 0644.
template <typename Record>
std::expected<void, std::string> write_signature_file(const fs::path& target, const Record& record) {
  // Because of O_EXCL a tree or package that already has a signature file cannot be signed again
  // until that file is removed.
  FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  const std::string text = json::codec::to_compact(record) + "\n";
  if (!out.valid() || !write_all(out.get(), text.data(), text.size()) || ::fsync(out.get()) != 0)
    return std::unexpected("the signature file cannot be written: " + target.native());
  return {};
}

}  // namespace

// Signs the record's digest, so the record must be final before this is called. The distribution
// is written as given, while read_signature later accepts only developer_id and controlled_trial.
std::expected<void, std::string> sign_tree(const fs::path& tree, const fs::path& private_key,
                                           std::string_view distribution) {
  const auto signing = signing_key(private_key);
  if (!signing) return std::unexpected(signing.error());
  const auto record_digest = file_sha256(tree / record_file);
  if (!record_digest) return std::unexpected("the installation record cannot be read");
  // The signature member stays empty until the text over the others is signed; signed_text does
  // not read it.
  PackageSignatureV1 signature{
      std::string(signature_schema), key_id(signing->public_key), std::string(distribution), *record_digest, {}};
  auto encoded = signed_base64(*signing, signed_text(signature));
  if (!encoded) return std::unexpected(encoded.error());
  signature.signature = std::move(*encoded);
  return write_signature_file(tree / signature_file, signature);
}

// The release is taken from the caller and not derived from the package. package_signed later
// compares all three of its values with the release on offer.
std::expected<void, std::string> sign_package(const fs::path& package, const fs::path& private_key,
                                              const OfferedPackage& release) {
  const auto signing = signing_key(private_key);
  if (!signing) return std::unexpected(signing.error());
  struct stat status {};
  const FileDescriptor file = open_regular(package, status);
  if (!file.valid()) return std::unexpected("the package cannot be read: " + package.native());
  const auto digest = norvane_platform::file_sha256_hex(file.get());
  if (!digest) return std::unexpected("the package cannot be read: " + package.native());
  // Size and digest come from the same open file, so they describe one and the same package even
  // if the path is replaced.
  DetachedSignatureV2 signature{std::string(package_signature_schema),
                                key_id(signing->public_key),
                                release.version,
                                release.architecture,
                                release.filename,
                                static_cast<std::uint64_t>(status.st_size),
                                *digest,
                                {}};
  auto encoded = signed_base64(*signing, signed_text(signature));
  if (!encoded) return std::unexpected(encoded.error());
  signature.signature = std::move(*encoded);
  return write_signature_file(fs::path(package.native() + std::string(package_signature_suffix)), signature);
}

namespace {

// Checks the schema only; the other members are judged by package_signed, where a wrong value
// fails a comparison or the verification.
std::optional<DetachedSignatureV2> read_detached_signature(const fs::path& signature_path) {
  const auto bytes = read_regular(signature_path, signature_limit);
  if (!bytes) return std::nullopt;
  auto signature = json::codec::from_text<DetachedSignatureV2>(*bytes);
  if (!signature || signature->schema != package_signature_schema) return std::nullopt;
  return std::move(*signature);
}

}  // namespace

std::expected<void, PackageFault> package_signed(int package, std::uint64_t size, const fs::path& signature_path,
                                                 const OfferedPackage& offered, const ReleaseKey& key) {
  const auto signature = read_detached_signature(signature_path);
  // Cheap comparisons first: another key or another length ends the check before any cryptography
  // or hashing.
  if (!signature || signature->key_id != key_id(key) || signature->package_size != size)
    return std::unexpected(PackageFault::unsigned_package);
  const auto signature_bytes = from_base64(signature->signature);
  if (!signature_bytes || !verifies(key, *signature_bytes, signed_text(*signature)))
    return std::unexpected(PackageFault::unsigned_package);
  // A package the release key signed as another release is that release's, whatever it is offered as.
  if (OfferedPackage{signature->version, signature->architecture, signature->filename} != offered)
    return std::unexpected(PackageFault::not_offered);
  // The bytes come last: a package whose signature does not even parse is never read.
  const auto digest = norvane_platform::file_sha256_hex(package);
  // The size agreed earlier, but the bytes may still differ; only the digest shows that this is
  // the package that was signed.
  if (!digest || *digest != signature->package_sha256) return std::unexpected(PackageFault::unsigned_package);
  return {};
}

// Tells which release a signature file names, without a key and without looking at the package.
std::optional<OfferedPackage> signature_statement(const fs::path& signature_path) {
  const auto signature = read_detached_signature(signature_path);
  if (!signature) return std::nullopt;
  return OfferedPackage{signature->version, signature->architecture, signature->filename};
}

}  // namespace norvane_desktop_host_effects::host_tools::linux_package
