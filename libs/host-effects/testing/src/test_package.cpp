#include "norvane/host_effects/testing/test_package.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

namespace norvane_desktop_host_effects::testing {

namespace fs = std::filesystem;

TestKey make_test_key(const fs::path& directory, const std::string& name) {
  TestKey key{directory / (name + ".private.pem"), directory / (name + ".public.pem"), {}};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pair(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                           &EVP_PKEY_free);
  EXPECT_TRUE(pair);
  fs::create_directories(directory);
  std::unique_ptr<FILE, decltype(&std::fclose)> private_file(std::fopen(key.private_pem.c_str(), "w"),
                                                             &std::fclose);
  std::unique_ptr<FILE, decltype(&std::fclose)> public_file(std::fopen(key.public_pem.c_str(), "w"),
                                                            &std::fclose);
  EXPECT_EQ(PEM_write_PrivateKey(private_file.get(), pair.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(PEM_write_PUBKEY(public_file.get(), pair.get()), 1);
  key.raw.resize(32);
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
    input.executables.try_emplace(name, "/bin/true");
  }
  fs::create_directories(tree.parent_path());
  const auto made = host_tools::packaging::bundle(input, tree);
  ASSERT_TRUE(made) << made.error();
}

host_tools::packaging::Artifact make_test_package(const fs::path& tree, const fs::path& directory) {
  fs::create_directories(directory);
  auto artifact = host_tools::packaging::archive(tree, directory);
  EXPECT_TRUE(artifact) << (artifact ? std::string() : artifact.error());
  return artifact.value_or(host_tools::packaging::Artifact{});
}

}  // namespace norvane_desktop_host_effects::testing
