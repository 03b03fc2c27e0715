// Verifying an installed tree of about 500 MB (the inventory's hashing, the executables, the seal and the
// signer, with the real Linux backend) beside OpenSSL's SHA-256 computed in this process over the same
// files, each read through in 64 KiB blocks, in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/host_effects/host_tools/packaging.hpp"
#include "norvane/host_runtime/update/desktop_package.hpp"
#include "norvane/platform/sha256.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
namespace host_tools = norvane_desktop_host_effects::host_tools;
namespace desktop_package = norvane_host_runtime::desktop_package;

// The two constants fix the load: 50 files of 10 MiB are 524,288,000 bytes, the figure both
// benchmarks report per iteration.
constexpr int data_files = 50;
constexpr std::size_t data_file_size = 10 * 1024 * 1024;

// Owns the temporary directory: the destructor deletes it with the tree and the private key
// inside. A copy would name the same directory and delete it too, so the benchmarks hold a
// reference to the one static object.
struct Tree {
  fs::path directory;
  fs::path tree;
  host_tools::ReleaseKey key;
  ~Tree() { fs::remove_all(directory); }
};

// An Ed25519 key pair: the private key as a PEM file, the raw public key returned.
host_tools::ReleaseKey make_key(const fs::path& private_pem) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pair(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                           &EVP_PKEY_free);
  // The stream is closed when the function returns, which flushes the PEM text before sign_tree
  // opens the file by its path.
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(private_pem.c_str(), "w"), &std::fclose);
  // With no cipher and no passphrase the key is written unencrypted, so signing needs no prompt.
  PEM_write_PrivateKey(file.get(), pair.get(), nullptr, nullptr, 0, nullptr, nullptr);
  // A raw Ed25519 public key is 32 bytes. The length goes in as the room available and comes back
  // as the bytes written.
  host_tools::ReleaseKey raw(32);
  std::size_t length = raw.size();
  EVP_PKEY_get_raw_public_key(pair.get(), raw.data(), &length);
  return raw;
}

// A signed tree with 50 data files of 10 MiB beside its executables, listed in its record.
const Tree& tree() {
  // The static is built once, by whichever benchmark asks first and before its timed loop. Later
  // calls, including the library's repeated runs to settle the iteration count, reuse the same
  // files.
  static const Tree made = [] {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/norvane-package-bench-XXXXXX";
    Tree result{::mkdtemp(pattern), {}, {}};
    result.tree = result.directory / "norvane";
    // The private key lies beside the tree, not in it, so neither the verification nor the OpenSSL
    // walk is given it as part of the tree.
    const fs::path private_pem = result.directory / "release.pem";
    result.key = make_key(private_pem);
    // No key is passed here because the record is still to be rewritten; sign_tree signs once the
    // data files are listed.
    host_tools::packaging::BundleInput input{.executables = {},
                                             .version = "1.4.0",
                                             .revision = "0123456789abcdef0123456789abcdef01234567",
                                             .architecture = "x86_64",
                                             .distribution = "controlled-trial",
                                             .private_key = std::nullopt};
    for (const auto name : host_tools::linux_package::executables)
      input.executables.emplace(name, "/bin/true");
    if (!host_tools::packaging::bundle(input, result.tree)) std::abort();

    const fs::path record_path = result.tree / host_tools::linux_package::record_file;
    std::ifstream in(record_path, std::ios::binary);
    auto record = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    if (!record) std::abort();
    // This is a reference into the parsed record, so entries added below appear when the record is
    // written out again.
    auto& files = record->as_object()["files"].as_object();
    std::string block(data_file_size, '\0');
    for (int i = 0; i < data_files; ++i) {
      // The file number shifts the pattern so that the files differ: at offset 1, file 0 holds 131
      // >> 3 = 16 and file 1 holds 138 >> 3 = 17.
      for (std::size_t at = 0; at < block.size(); ++at)
        block[at] = static_cast<char>((at * 131 + i * 7) >> 3);
      // One relative path serves as both the location under the tree and the key in the record, so
      // the two cannot drift apart.
      const std::string key = "share/norvane/data/" + std::to_string(i) + ".bin";
      fs::create_directories((result.tree / key).parent_path());
      std::ofstream(result.tree / key, std::ios::binary) << block;
      // The digest is taken from the same block that was just written, so the listed hash matches
      // the file.
      files[key] = norvane_platform::sha256_hex(block);
    }
    fs::remove(record_path);
    std::ofstream(record_path, std::ios::binary) << json::to_pretty(*record) << "\n";
    // Signing comes last: a later change to the record or a data file would leave the tree
    // different from what was signed.
    if (!host_tools::linux_package::sign_tree(result.tree, private_pem, "controlled-trial")) std::abort();
    return result;
  }();
  return made;
}

void VerifyTree(benchmark::State& state) {
  const Tree& made = tree();
  // The backend is made outside the timed loop, with the public half of the key that signed the
  // tree.
  const auto tools = host_tools::linux_backend({.release_key = made.key, .limits = {}});
  for (auto _ : state) {
    auto identity =
        desktop_package::verify_desktop_app(made.tree, desktop_package::desktop_bundle_identifier,
                                            std::nullopt, std::nullopt, {*tools, host_tools::linux_layout});
    if (!identity) state.SkipWithError(std::string(identity.error()).c_str());
    benchmark::DoNotOptimize(identity);
  }
  // Only the data files are counted; the executables and the record are read as well but left out
  // of the rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * data_files * data_file_size);
}
// Rates use wall-clock time, so waiting for file reads counts and not just processor time.
BENCHMARK(VerifyTree)->Unit(benchmark::kMillisecond)->UseRealTime();

// The SHA-256 of one file by OpenSSL's digest interface; false when the file cannot be read.
bool openssl_file_sha256(const fs::path& path, std::vector<unsigned char>& buffer, unsigned char* digest) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // A null context makes ok false, which skips the loop and the final step but still reaches the
  // close.
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  while (ok) {
    const ssize_t got = ::read(file, buffer.data(), buffer.size());
    // Zero means the end of the file and keeps ok true; a negative result is a read error. An
    // empty file ends here at once and gets the digest of no input.
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) == 1;
  }
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(context.get(), digest, &length) == 1;
  ::close(file);
  return ok;
}

void OpenSslSameFiles(benchmark::State& state) {
  const Tree& made = tree();
  // One buffer serves all files, so its allocation stays out of the timing.
  std::vector<unsigned char> buffer(64 * 1024);
  unsigned char digest[EVP_MAX_MD_SIZE];
  for (auto _ : state) {
    // The walk itself is timed, and it hashes every regular file in the tree, the record included.
    for (const auto& entry : fs::recursive_directory_iterator(made.tree)) {
      if (!entry.is_regular_file()) continue;
      if (!openssl_file_sha256(entry.path(), buffer, digest)) state.SkipWithError("a file could not be hashed");
      benchmark::DoNotOptimize(digest);
    }
  }
  // The byte count is the same expression as in VerifyTree, so the two rates can be compared
  // directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * data_files * data_file_size);
}
BENCHMARK(OpenSslSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
