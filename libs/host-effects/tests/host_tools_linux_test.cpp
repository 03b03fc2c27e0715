/*
 * Checks Linux packages and the Linux backend against archives, keys and trees built on the spot
 * in a temporary directory. An archive is described as a list of members, written through
 * libarchive, signed with a test key and then judged twice over: by the package check, which looks
 * at the content alone, and by the backend's verify and attach, which also need the signature.
 * Signing has to follow the last change to an archive, because the signature covers its exact
 * bytes. The later tests work on trees already unpacked: copying, property reads, the seal, the
 * signer, the ELF machine and the relaunch. The tests of built-in values change the environment of
 * the process and unset their variables again.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/host_effects/testing/test_package.hpp"
#include "test_directory.hpp"

namespace norvane_desktop_host_effects::host_tools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using linux_package::PackageFault;
using testing::TestDirectory;

// One archive member. The defaults make an empty regular file with mode 0644, so {"norvane/x"} is
// enough where the name alone matters. The tables below fill the fields by position, so their
// order here must stay as it is.
struct Member {
  std::string name;
  mode_t type = AE_IFREG;
  // May also carry the bits above 0777: 04755 is a set-user-id file.
  mode_t permissions = 0644;
  std::string body{};
  std::string link{};  // a symbolic or hard link's target
  // A symbolic link is told by its type, but a hard link keeps the type AE_IFREG and needs this
  // flag.
  bool hard_link = false;
};

// A gzip tar archive of exactly these members.
void write_archive(const fs::path& path, const std::vector<Member>& members, bool gzip = true) {
  archive* writer = archive_write_new();
  // Without the filter the result is a plain tar, which the check must refuse as unreadable.
  if (gzip) archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  // ASSERT needs a function that returns void. When it fails it leaves this helper alone, and the
  // calling test goes on.
  ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
  for (const auto& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, member.type);
    archive_entry_set_perm(entry, member.permissions);
    if (member.hard_link) archive_entry_set_hardlink(entry, member.link.c_str());
    if (member.type == AE_IFLNK) archive_entry_set_symlink(entry, member.link.c_str());
    // The header goes out before the body and states its length, so the size must be set first.
    // Directories and links have no body and declare 0; the member "file" below declares the 10
    // bytes of its script line.
    archive_entry_set_size(entry, member.type == AE_IFREG && !member.hard_link ? member.body.size() : 0);
    archive_write_header(writer, entry);
    if (!member.body.empty() && !member.hard_link)
      archive_write_data(writer, member.body.data(), member.body.size());
    archive_entry_free(entry);
  }
  // Closing writes the end-of-archive blocks and the tail of the gzip stream. The package is
  // complete on disk when the helper returns, and may then be checked or signed.
  archive_write_close(writer);
  archive_write_free(writer);
}

// The tree's own directory. Together with the member below it makes the smallest package the tests
// use as a good one.
const Member top{"norvane/", AE_IFDIR, 0755};
const Member file{"norvane/bin/tool", AE_IFREG, 0755, "#!/bin/sh\n"};

// Reads the mode with lstat, so a link is judged itself and not its target. The mask drops the
// file type and keeps the set-id and sticky bits: 0100755 becomes 0755. The struct starts zeroed,
// so a path that cannot be read gives 0.
mode_t mode_of(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// Each case spoils a package in one way and names the fault expected, so a refusal for some other
// reason does not pass. The mode cases add one bit to a usual mode: 0664 is 0644 with the group's
// write bit, 0646 the same with the others'.
TEST(PackageCheck, RefusesEveryForbiddenMember) {
  struct Case {
    std::string name;
    std::vector<Member> members;
    PackageFault fault;
  };
  TestDirectory directory;
  for (const Case& c : std::vector<Case>{
           {"absolute", {top, {"/norvane/x"}}, PackageFault::name_invalid},
           {"dot dot", {top, {"norvane/../x"}}, PackageFault::name_invalid},
           {"dot", {top, {"norvane/./x"}}, PackageFault::name_invalid},
           {"empty component", {top, {"norvane//x"}}, PackageFault::name_invalid},
           {"escaping the unpack folder", {top, {"../x"}}, PackageFault::name_invalid},
           {"escaping from beside the tree", {top, {"other/../../x"}}, PackageFault::name_invalid},
           {"a link beside the tree",
            {top, {"Applications", AE_IFLNK, 0777, "", "/opt"}},
            PackageFault::entry_kind},
           {"a device beside the tree", {top, {"d", AE_IFBLK, 0644}}, PackageFault::entry_kind},
           {"top level not a directory", {{"norvane"}}, PackageFault::entry_kind},
           {"not UTF-8", {top, {"norvane/\xff"}}, PackageFault::name_not_utf8},
           {"duplicate", {top, file, file}, PackageFault::duplicate},
           // The tree named twice, once without its trailing separator.
           {"duplicate directory", {top, {"norvane", AE_IFDIR, 0755}}, PackageFault::duplicate},
           {"symbolic link", {top, {"norvane/l", AE_IFLNK, 0777, "", "/etc"}}, PackageFault::entry_kind},
           {"hard link",
            {top, file, {"norvane/h", AE_IFREG, 0644, "", "norvane/bin/tool", true}},
            PackageFault::entry_kind},
           {"device", {top, {"norvane/d", AE_IFCHR, 0644}}, PackageFault::entry_kind},
           {"fifo", {top, {"norvane/f", AE_IFIFO, 0644}}, PackageFault::entry_kind},
           {"set-user-id", {top, {"norvane/x", AE_IFREG, 04755}}, PackageFault::mode},
           {"set-group-id", {top, {"norvane/x", AE_IFREG, 02755}}, PackageFault::mode},
           {"sticky", {top, {"norvane/d/", AE_IFDIR, 01755}}, PackageFault::mode},
           {"group write", {top, {"norvane/x", AE_IFREG, 0664}}, PackageFault::mode},
           {"other write", {top, {"norvane/x", AE_IFREG, 0646}}, PackageFault::mode},
       }) {
    const fs::path package = directory / (c.name + ".tar.gz");
    write_archive(package, c.members);
    const auto checked = linux_package::check_package(package);
    // error() may be called only on a result that holds an error, so the test must end here if the
    // package was accepted.
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error(), c.fault) << c.name;
  }
  // The members are the good ones used below; the missing compression is the one difference.
  const fs::path plain = directory / "plain.tar";
  write_archive(plain, {top, file}, false);
  EXPECT_THAT(linux_package::check_package(plain), FailedWith(PackageFault::unreadable));
  testing::write_file(directory / "text.tar.gz", "not an archive");
  EXPECT_THAT(linux_package::check_package(directory / "text.tar.gz"), FailedWith(PackageFault::unreadable));
  // The counterpart to the refusals: the same helper with just the two plain members passes, so
  // the cases above fail for the member they add and not for the way archives are written here.
  const fs::path good = directory / "good.tar.gz";
  write_archive(good, {top, file});
  EXPECT_TRUE(linux_package::check_package(good));
}

// What stands beside the tree at the top level passes the check and is unpacked beside it: judging the top
// level is the staging's part.
TEST(PackageCheck, AcceptsMembersBesideTheTree) {
  struct Case {
    std::string name;
    std::vector<Member> members;
    // Where the extra member is expected, relative to the mount point and without a trailing
    // separator.
    std::string unpacked;
  };
  TestDirectory directory;
  const auto key = testing::make_test_key(directory / "keys");
  const auto tools = linux_backend({.release_key = key.raw, .limits = {}});
  // In the third case the other directory comes before the tree, so the tree need not be the first
  // member.
  for (const Case& c : std::vector<Case>{
           {"a README", {top, file, {"README", AE_IFREG, 0644, "read me"}}, "README"},
           {"a second directory", {top, file, {"Applications/", AE_IFDIR, 0755}}, "Applications"},
           {"a file in another directory", {{"other/", AE_IFDIR, 0755}, {"other/x"}, top, file}, "other/x"},
           {"a hidden file", {top, file, {".hidden", AE_IFREG, 0644, "x"}}, ".hidden"},
       }) {
    const fs::path package = directory / (c.name + ".tar.gz");
    write_archive(package, c.members);
    // Attach refuses a package without a valid signature, so each archive is signed once it is
    // finished.
    testing::sign_test_package(package, key.private_pem);
    EXPECT_TRUE(linux_package::check_package(package)) << c.name;
    const fs::path mount = directory / "mount";
    // An empty offer is accepted for a package signed by sign_test_package. A package from
    // make_test_package is refused under an empty offer, as the "nothing" case further down shows.
    ASSERT_TRUE(tools->attach_image(package, {}, mount, {})) << c.name;
    EXPECT_TRUE(fs::exists(mount / c.unpacked)) << c.name;
    EXPECT_TRUE(fs::is_regular_file(mount / "norvane/bin/tool")) << c.name;
    // The next case uses the same mount point. The first attach finds it missing and the later
    // ones find it empty, and both have to work.
    ASSERT_TRUE(tools->detach_image(mount)) << c.name;
    EXPECT_TRUE(fs::is_empty(mount)) << c.name;
  }
}

TEST(PackageCheck, RefusesMoreMembersThanTheLimit) {
  TestDirectory directory;
  // The directory is a member too, so with member_limit files after it the archive holds
  // member_limit + 1 members, one too many.
  std::vector<Member> many{top};
  for (std::uint64_t index = 0; index < linux_package::member_limit; ++index) {
    many.push_back({"norvane/" + std::to_string(index), AE_IFREG, 0644});
  }
  write_archive(directory / "many.tar.gz", many);
  EXPECT_THAT(linux_package::check_package(directory / "many.tar.gz"), FailedWith(PackageFault::too_many));
}

// A ustar header by hand: a writer would add the whole declared body.
std::string ustar_header(const std::string& name, char type, std::uint64_t size) {
  // Starts as 512 zero bytes, the size of a tar block, so a field shorter than its slot is already
  // padded with NULs.
  std::string header(512, '\0');
  // Overwrites as many bytes as the text has, which keeps the header at 512. The name has to fit
  // in the 100 bytes before the mode field.
  const auto put = [&](std::size_t offset, const std::string& text) { header.replace(offset, text.size(), text); };
  char number[16];
  put(0, name);
  put(100, "0000755");
  put(108, "0000000");
  put(116, "0000000");
  // The size is eleven octal digits and a NUL. Eleven digits reach just under 8 GiB; one byte more
  // than 4 GiB is 40000000001, which still fits.
  std::snprintf(number, sizeof number, "%011llo", static_cast<unsigned long long>(size));
  put(124, number);
  put(136, "00000000000");
  header[156] = type;
  // The length is given because the text holds a NUL in the middle. The literal is split so that
  // the two zeros after \0 are not read as part of the same octal escape.
  put(257, std::string("ustar\0" "00", 8));
  // The checksum is taken with its own field counted as eight spaces, so these must be in place
  // before the sum, and so must the other fields.
  put(148, "        ");
  unsigned sum = 0;
  // The bytes are added as unsigned values; where char is signed, a byte above 127 would otherwise
  // lower the sum. The largest possible sum, 512 times 255, is 377000 in octal and fits the six
  // digits.
  for (const char c : header) sum += static_cast<unsigned char>(c);
  std::snprintf(number, sizeof number, "%06o", sum);
  // Six digits, a NUL and a space fill the eight bytes of the field exactly.
  put(148, std::string(number) + '\0' + ' ');
  return header;
}

TEST(PackageCheck, RefusesMoreThanFourGibibytesUnpacked) {
  TestDirectory directory;
  // The second header declares one byte more than the limit, but no body follows, just the two
  // zero blocks that end a tar. The whole is 2048 bytes, so the refusal has to come from the
  // declared size.
  const std::string tar = ustar_header("norvane/", '5', 0) +
                          ustar_header("norvane/big", '0', linux_package::unpacked_limit + 1) + std::string(1024, '\0');
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  // The raw format writes the bytes of one regular entry as they are, with no header of its own,
  // so the file holds the handmade tar under gzip and nothing else.
  archive_write_set_format_raw(writer);
  const fs::path package = directory / "big.tar.gz";
  ASSERT_EQ(archive_write_open_filename(writer, package.c_str()), ARCHIVE_OK);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_write_header(writer, entry);
  archive_write_data(writer, tar.data(), tar.size());
  archive_entry_free(entry);
  archive_write_close(writer);
  archive_write_free(writer);
  EXPECT_THAT(linux_package::check_package(package), FailedWith(PackageFault::too_large));
}

// Attach unpacks a package into the mount point with no write bit anywhere; detach leaves it empty.
TEST(LinuxBackend, AttachGivesAReadOnlyTreeAndDetachEmptiesTheMountPoint) {
  TestDirectory directory;
  const auto key = testing::make_test_key(directory / "keys");
  testing::make_test_bundle({}, directory / "made/norvane");
  const auto artifact = testing::make_test_package(directory / "made/norvane", directory / "out", key.private_pem);
  const fs::path package = directory / "out" / artifact.filename;
  const auto tools = linux_backend({.release_key = key.raw, .limits = {}});
  const fs::path mount = directory / "unpacked";
  // The release the signature was made for. The package is accepted when all three fields agree
  // with it.
  const OfferedPackage offered{"1.4.0", "x86_64", artifact.filename};
  ASSERT_TRUE(tools->verify_image(package, offered, {}));
  ASSERT_TRUE(tools->attach_image(package, offered, mount, {}));
  EXPECT_EQ(tools->read_property(mount / "norvane", "CFBundleIdentifier"), std::string("ai.norvane.desktop"));
  std::size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(mount)) {
    ++entries;
    // 0222 is the write bit of owner, group and others; directories are held to it as well as
    // files.
    EXPECT_EQ(mode_of(entry.path()) & 0222, 0u) << entry.path();
  }
  // An empty mount point would pass the loop without a single check, so the number of entries is
  // tested too.
  EXPECT_GT(entries, 8u);
  // The execute bits outlive the unpack while the write bits go: a program ends as 0555 and a data
  // file as 0444.
  EXPECT_EQ(mode_of(mount / "norvane/bin/norvaned"), 0555u);
  EXPECT_EQ(mode_of(mount / "norvane/share/norvane/info.json"), 0444u);
  // The directories have no write bit either, and an ordinary user cannot delete from such a
  // directory, so detach has to restore it before it can empty the tree.
  ASSERT_TRUE(tools->detach_image(mount));
  EXPECT_TRUE(fs::is_directory(mount));
  EXPECT_TRUE(fs::is_empty(mount));
}

// A package the release key signed is taken only for the release its signature states: offered as another
// version, architecture or file name it is refused before any member is read, and nothing is unpacked.
TEST(LinuxBackend, APackageSignedAsAnotherReleaseIsRefusedBeforeItIsUnpacked) {
  TestDirectory directory;
  const auto key = testing::make_test_key(directory / "keys");
  testing::make_test_bundle({}, directory / "made/norvane");
  const auto artifact = testing::make_test_package(directory / "made/norvane", directory / "out", key.private_pem);
  const fs::path package = directory / "out" / artifact.filename;
  const auto tools = linux_backend({.release_key = key.raw, .limits = {}});
  const OfferedPackage signed_as{"1.4.0", "x86_64", artifact.filename};
  struct Case {
    std::string name;
    OfferedPackage offered;
  };
  for (const Case& c : std::vector<Case>{
           {"another version", {"1.5.0", "x86_64", artifact.filename}},
           {"another architecture", {"1.4.0", "arm64", artifact.filename}},
           {"another file name", {"1.4.0", "x86_64", "Norvane-1.5.0-0123456789ab-linux-x86_64-trial.tar.gz"}},
           {"nothing", {}},
       }) {
    // The same refusal is checked at two levels: the package check reports a PackageFault, and the
    // backend passes it on as an ImageRefusal.
    const auto checked = linux_package::check_package_signature(package, c.offered, key.raw);
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error(), PackageFault::not_offered) << c.name;
    const auto verified = tools->verify_image(package, c.offered, {});
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error(), ImageRefusal::not_offered) << c.name;
    EXPECT_FALSE(tools->attach_image(package, c.offered, directory / "mount", {})) << c.name;
    EXPECT_FALSE(fs::exists(directory / "mount")) << c.name;
  }
  // The same package and mount point succeed under the right offer, so the refusals above came
  // from the offer and left the package usable.
  EXPECT_TRUE(tools->verify_image(package, signed_as, {}));
  EXPECT_TRUE(tools->attach_image(package, signed_as, directory / "mount", {}));
  EXPECT_TRUE(fs::is_regular_file(directory / "mount/norvane/bin/norvaned"));
}

TEST(LinuxBackend, AFailedUnpackRemovesWhatItWroteAndARefusedPackageWritesNothing) {
  TestDirectory directory;
  const auto key = testing::make_test_key(directory / "keys");
  const auto tools = linux_backend({.release_key = key.raw, .limits = {}});
  // A file where the next member needs a directory: the unpack fails half way.
  write_archive(directory / "clash.tar.gz",
                {top, {"norvane/a", AE_IFREG, 0644, "x"}, {"norvane/a/b", AE_IFREG, 0644, "y"}});
  testing::sign_test_package(directory / "clash.tar.gz", key.private_pem);
  // The mount point did not exist before the attach, so a failed unpack must take away the
  // directory itself and not just its content.
  EXPECT_FALSE(tools->attach_image(directory / "clash.tar.gz", {}, directory / "mount", {}));
  EXPECT_FALSE(fs::exists(directory / "mount"));
  write_archive(directory / "link.tar.gz", {top, file, {"norvane/l", AE_IFLNK, 0777, "", "/etc"}});
  testing::sign_test_package(directory / "link.tar.gz", key.private_pem);
  // The signature is good here. It does not excuse the content: the link is still refused, by
  // verify as well as by attach.
  EXPECT_FALSE(tools->verify_image(directory / "link.tar.gz", {}, {}));
  EXPECT_FALSE(tools->attach_image(directory / "link.tar.gz", {}, directory / "mount", {}));
  EXPECT_FALSE(fs::exists(directory / "mount"));
}

// Nothing of a package is read before its detached signature has been found to be the release key's over
// exactly its bytes.
TEST(LinuxBackend, OnlyAPackageTheReleaseKeySignedIsReadOrUnpacked) {
  TestDirectory directory;
  const auto key = testing::make_test_key(directory / "keys");
  const auto other = testing::make_test_key(directory / "keys", "other");
  struct Case {
    std::string name;
    // Damages the package or its signature file after the pair has been signed and found good.
    std::function<void(const fs::path& package)> spoil;
    bool with_key = true;
  };
  // The suffix is added to the full file name. Replacing the extension would lose the ".gz" and
  // name another file.
  const auto signature_of = [](const fs::path& package) {
    return fs::path(package.native() + std::string(linux_package::package_signature_suffix));
  };
  for (const Case& c : std::vector<Case>{
           {"no signature", [&](const fs::path& package) { fs::remove(signature_of(package)); }},
           {"another key's", [&](const fs::path& package) { testing::sign_test_package(package, other.private_pem); }},
           {"bytes changed after signing",
            [&](const fs::path& package) {
              std::string bytes = testing::read_file(package);
              // Flipping one bit of the last byte keeps the length, so this case cannot be caught
              // by comparing sizes.
              bytes.back() = static_cast<char>(bytes.back() ^ 1);
              testing::write_file(package, bytes);
            }},
           {"bytes added after signing",
            [&](const fs::path& package) { testing::write_file(package, testing::read_file(package) + "x"); }},
           {"not a signature file", [&](const fs::path& package) { testing::write_file(signature_of(package), "{}"); }},
           {"a signature file too large",
            [&](const fs::path& package) { testing::write_file(signature_of(package), std::string(8192, ' ')); }},
           {"no release key", [](const fs::path&) {}, false},
       }) {
    const fs::path package = directory / "package.tar.gz";
    // All cases share one path. The spoiled package of the case before is removed, and a new one
    // is written and signed; in the first round there is nothing to remove, which is no error.
    fs::remove(package);
    write_archive(package, {top, file});
    testing::sign_test_package(package, key.private_pem);
    // Shows that the package is good before it is spoiled, so the refusal below is the work of the
    // case.
    ASSERT_TRUE(linux_backend({.release_key = key.raw, .limits = {}})->verify_image(package, {}, {})) << c.name;
    c.spoil(package);
    const std::optional<ReleaseKey> release_key = c.with_key ? std::optional(key.raw) : std::nullopt;
    const auto tools = linux_backend({.release_key = release_key, .limits = {}});
    EXPECT_FALSE(tools->verify_image(package, {}, {})) << c.name;
    EXPECT_FALSE(tools->attach_image(package, {}, directory / "mount", {})) << c.name;
    EXPECT_FALSE(fs::exists(directory / "mount")) << c.name;
    // The seven cases share one fault: a missing, foreign, malformed or oversized signature,
    // altered bytes and a missing release key are not told apart.
    const auto checked = linux_package::check_package_signature(package, {}, release_key);
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error(), PackageFault::unsigned_package) << c.name;
  }
}

// The check counts the directories a name implies, refuses names deeper than the limit and declared sizes
// far beyond what the package could hold.
TEST(PackageCheck, CountsImpliedDirectoriesAndBoundsDepthAndSize) {
  TestDirectory directory;
  std::vector<Member> implied{top};
  // The loop runs member_limit / 2 + 1 times, and each file brings a directory no member lists.
  // With a limit of 100 that is 51 files and 51 directories, over the limit, though the archive
  // has just 52 members.
  for (std::uint64_t index = 0; index <= linux_package::member_limit / 2; ++index)
    implied.push_back({"norvane/" + std::to_string(index) + "/x", AE_IFREG, 0644});
  write_archive(directory / "implied.tar.gz", implied);
  EXPECT_THAT(linux_package::check_package(directory / "implied.tar.gz"), FailedWith(PackageFault::too_many));

  // "norvane" is the first level, so the loop starts at 1 and ends with a name of exactly
  // depth_limit components: a limit of 4 gives norvane/d/d/d. One more "/d" is the first depth
  // refused.
  std::string deep = "norvane";
  for (std::size_t level = 1; level < linux_package::depth_limit; ++level) deep += "/d";
  write_archive(directory / "deepest.tar.gz", {top, {deep, AE_IFREG, 0644, "x"}});
  EXPECT_TRUE(linux_package::check_package(directory / "deepest.tar.gz"));
  write_archive(directory / "deeper.tar.gz", {top, {deep + "/d", AE_IFREG, 0644, "x"}});
  EXPECT_THAT(linux_package::check_package(directory / "deeper.tar.gz"), FailedWith(PackageFault::too_deep));

  // Zeros compress well: 64 MiB of them make a package far smaller than a thirty-second of that.
  write_archive(directory / "expanding.tar.gz", {top, {"norvane/zeros", AE_IFREG, 0644, std::string(64 << 20, '\0')}});
  // Makes sure the case is over the bound before the check is asked. With an expansion limit of
  // 32, a package of 1 MiB would give 33 MiB on the left, still below the 64 MiB declared.
  ASSERT_LT(fs::file_size(directory / "expanding.tar.gz") * linux_package::expansion_limit + (1 << 20), 64u << 20);
  EXPECT_THAT(linux_package::check_package(directory / "expanding.tar.gz"),
              FailedWith(PackageFault::too_large));
}

// A stop asked for between two members ends the check and the unpack; the unpack leaves nothing behind.
TEST(LinuxBackend, AStopBetweenMembersEndsTheUnpackAndLeavesNothing) {
  TestDirectory directory;
  const auto key = testing::make_test_key(directory / "keys");
  const auto tools = linux_backend({.release_key = key.raw, .limits = {}});
  write_archive(directory / "package.tar.gz",
                {top, file, {"norvane/a/", AE_IFDIR, 0755}, {"norvane/a/b", AE_IFREG, 0644, "y"},
                 {"norvane/c", AE_IFREG, 0644, "z"}});
  testing::sign_test_package(directory / "package.tar.gz", key.private_pem);
  // The check asks six times (five members and the end); the unpack checks first, then unpacks.
  for (const int allowed : {0, 3}) {
    int asked = 0;
    // Answers false for the first "allowed" questions and true from then on: with 3, the fourth
    // question stops the work. The counter starts again for each case.
    const StopCheck stop = [&] { return ++asked > allowed; };
    EXPECT_THAT(linux_package::check_package(directory / "package.tar.gz", stop),
                FailedWith(PackageFault::stopped)) << allowed;
  }
  // One counter runs through both phases. By the count above, 0 and 3 stop within the check, while
  // 9 outlasts its six questions and stops the unpack after three of its own.
  for (const int allowed : {0, 3, 9}) {
    int asked = 0;
    const StopCheck stop = [&] { return ++asked > allowed; };
    EXPECT_FALSE(tools->attach_image(directory / "package.tar.gz", {}, directory / "mount", stop)) << allowed;
    EXPECT_FALSE(fs::exists(directory / "mount")) << allowed;
  }
  // An attach that is not stopped succeeds at the same mount point, so the stopped ones left
  // nothing in its way.
  EXPECT_TRUE(tools->attach_image(directory / "package.tar.gz", {}, directory / "mount", [] { return false; }));
}

// A tree deeper than any path can name, with directories nobody may enter, is removed; so is the content
// of a mount point like it.
TEST(TreeRemoval, RemovesTreesOfAnyDepthAndMode) {
  TestDirectory directory;
  // The first round removes the tree with its root; the second empties the root and must keep it,
  // as a mount point is kept.
  for (const bool whole : {true, false}) {
    const fs::path root = directory / "root";
    fs::create_directory(root);
    // The tree is built through directory descriptors, each step relative to the one before. A
    // thousand times "/level" is 6000 bytes, more than the 4096 of PATH_MAX, so no single path
    // could reach the bottom.
    int current = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    // Far deeper than PATH_MAX allows a path to name.
    for (int level = 0; level < 1000; ++level) {
      ASSERT_EQ(::mkdirat(current, "level", 0700), 0);
      // Mode 0000 applies to later opens; the call that creates the file still gets its
      // descriptor.
      const int file = ::openat(current, "file", O_WRONLY | O_CREAT, 0000);
      ::close(file);
      const int next = ::openat(current, "level", O_RDONLY | O_DIRECTORY);
      // Levels 0, 100 and so on to 900 lose all permissions, the root among them. This comes after
      // the next level is opened, because an ordinary user could not reach it any more.
      if (level % 100 == 0) ::fchmod(current, 0);
      ::close(current);
      current = next;
    }
    ::close(current);
    if (whole) {
      ASSERT_TRUE(linux_package::remove_tree(root));
      EXPECT_FALSE(fs::exists(root));
    } else {
      ASSERT_TRUE(linux_package::empty_mount_point(root));
      // The root had mode 0 as well, so an ordinary user can list it here only because emptying it
      // gave the permission back.
      EXPECT_TRUE(fs::is_empty(root));
      fs::remove(root);
    }
  }
  // A tree that is not there counts as removed.
  EXPECT_TRUE(linux_package::remove_tree(directory / "missing"));
}

TEST(LinuxBackend, TheCopyKeepsModesWithTheOwnersWriteBitAndRefusesALink) {
  TestDirectory directory;
  const fs::path source = directory / "source";
  testing::write_file(source / "bin/tool", "x", true);
  testing::write_file(source / "share/data", "y");
  ::chmod((source / "bin/tool").c_str(), 0555);
  ::chmod((source / "share/data").c_str(), 0440);
  ::chmod((source / "share").c_str(), 0550);
  const auto tools = linux_backend({});
  ASSERT_TRUE(tools->copy_bundle(source, directory / "copy"));
  // Each mode is the source's with 0200 added: 0555 becomes 0755, 0440 becomes 0640 and the
  // directory's 0550 becomes 0750.
  EXPECT_EQ(mode_of(directory / "copy/bin/tool"), 0755u);
  EXPECT_EQ(mode_of(directory / "copy/share/data"), 0640u);
  EXPECT_EQ(mode_of(directory / "copy/share"), 0750u);
  EXPECT_EQ(testing::read_file(directory / "copy/share/data"), "y");
  // An existing destination is refused and kept.
  EXPECT_FALSE(tools->copy_bundle(source, directory / "copy"));
  EXPECT_TRUE(fs::exists(directory / "copy/share/data"));

  ::chmod((source / "share").c_str(), 0750);
  // The directory was 0550, and an ordinary user needs its write bit back, as set above, to create
  // the link in it.
  fs::create_symlink("/etc/passwd", source / "share/link");
  // One link refuses the whole copy, and the regular files beside it are not left at the
  // destination either.
  EXPECT_FALSE(tools->copy_bundle(source, directory / "linked"));
  EXPECT_FALSE(fs::exists(directory / "linked"));
}

TEST(LinuxBackend, ThePropertyReadAnswersAStringKeyAndFailsOtherwise) {
  TestDirectory directory;
  const fs::path tree = directory / "norvane";
  testing::write_file(tree / linux_package::info_file,
                      R"({"CFBundleShortVersionString":"1.4.0","LSMinimumSystemVersion":"debian-12","N":5})");
  const auto tools = linux_backend({});
  EXPECT_EQ(tools->read_property(tree, "CFBundleShortVersionString"), std::string("1.4.0"));
  EXPECT_EQ(tools->read_property(tree, "LSMinimumSystemVersion"), std::string("debian-12"));
  EXPECT_FALSE(tools->read_property(tree, "Missing"));
  // The key is there, but its value is a number; a string is required.
  EXPECT_FALSE(tools->read_property(tree, "N"));
  // Valid JSON, but an array at the top, so there is no key to look up even though the text
  // contains the name.
  testing::write_file(tree / linux_package::info_file, "[\"CFBundleShortVersionString\"]");
  EXPECT_FALSE(tools->read_property(tree, "CFBundleShortVersionString"));
  testing::write_file(tree / linux_package::info_file, std::string(linux_package::info_limit + 1, ' '));
  EXPECT_FALSE(tools->read_property(tree, "CFBundleShortVersionString"));
}

// Gives each test its own tree, signed with its own key, so a test may damage the files freely.
class SignedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = testing::make_test_key(directory_ / "keys");
    testing::make_test_bundle({.private_key = key_.private_pem}, tree_);
  }
  TestDirectory directory_;
  // Built from directory_, which must therefore be declared before it: members are initialised in
  // the order of their declaration.
  fs::path tree_ = directory_ / "opt/norvane";
  testing::TestKey key_;
};

// Checks the seal of the whole tree and of single executables. The backend has no release key
// here: the seal asks whether files match the tree's record, while whose signature it is belongs
// to check_signer.
TEST_F(SignedTree, TheSealFailsOnOneChangedByteOrAMissingSignature) {
  const auto tools = linux_backend({});
  EXPECT_TRUE(tools->check_seal(tree_));
  for (const auto name : linux_package::executables) {
    EXPECT_TRUE(tools->check_seal(tree_ / "bin" / name)) << name;
  }
  // Changes the lowest bit of the middle byte, which keeps the file's length.
  const auto flip = [](const fs::path& path) {
    std::string bytes = testing::read_file(path);
    bytes[bytes.size() / 2] ^= 1;
    testing::write_file(path, bytes);
  };
  flip(tree_ / "bin/norvane-desktop");
  EXPECT_FALSE(tools->check_seal(tree_ / "bin/norvane-desktop"));
  // An executable is judged by itself, so damage to its neighbour does not break its seal.
  EXPECT_TRUE(tools->check_seal(tree_ / "bin/norvaned"));
  // The record vouches for the executables, so once it is altered even the untouched norvaned
  // fails.
  flip(tree_ / linux_package::record_file);
  EXPECT_FALSE(tools->check_seal(tree_));
  EXPECT_FALSE(tools->check_seal(tree_ / "bin/norvaned"));
  fs::remove(tree_ / linux_package::record_file);
  EXPECT_FALSE(tools->check_seal(tree_));
}

// The record and the files still agree here. The signature file must be present all the same, even
// for a backend that has no key to check it with.
TEST_F(SignedTree, AMissingSignatureFileBreaksTheSeal) {
  fs::remove(tree_ / linux_package::signature_file);
  EXPECT_FALSE(linux_backend({})->check_seal(tree_));
}

TEST_F(SignedTree, TheSignerIsTheReleaseKeyForThePackagesDistribution) {
  const auto other = testing::make_test_key(directory_ / "keys", "other");
  struct Case {
    std::string name;
    std::optional<ReleaseKey> key;
    std::string distribution;
    // The code expected in the refusal; no value means the signer is accepted.
    std::optional<std::string_view> code;
  };
  // The tree stays the same; the backend's key and the distribution asked for change. A build
  // without a key gets a code of its own and is not reported as a mismatch.
  for (const Case& c : std::vector<Case>{
           {"the test key", key_.raw, "controlled-trial", std::nullopt},
           {"no key built in", std::nullopt, "controlled-trial", signature_identity_unconfigured},
           {"another key", other.raw, "controlled-trial", signature_identity_mismatch},
           {"another distribution", key_.raw, "developer-id", signature_identity_mismatch},
       }) {
    const auto outcome =
        linux_backend({.release_key = c.key})->check_signer(tree_, c.distribution, std::nullopt);
    if (c.code) {
      ASSERT_FALSE(outcome) << c.name;
      EXPECT_EQ(outcome.error(), *c.code) << c.name;
    } else {
      EXPECT_TRUE(outcome) << c.name;
    }
  }
}

// The key id is right but the signature is another key's: the signature itself is checked.
TEST_F(SignedTree, ASignatureOfAnotherKeyUnderTheRightKeyIdIsAMismatch) {
  const auto other = testing::make_test_key(directory_ / "keys", "other");
  const fs::path other_tree = directory_ / "other/norvane";
  testing::make_test_bundle({.private_key = other.private_pem}, other_tree);
  std::string text = testing::read_file(other_tree / linux_package::signature_file);
  const std::string other_id = linux_package::key_id(other.raw);
  // Puts the right key's id over the other's, leaving the signature as it was. If the id were not
  // in the text, find would give npos and replace would throw, so the test cannot pass on an
  // unchanged file.
  text.replace(text.find(other_id), other_id.size(), linux_package::key_id(key_.raw));
  testing::write_file(tree_ / linux_package::signature_file, text);
  EXPECT_THAT(linux_backend({.release_key = key_.raw})->check_signer(tree_, "controlled-trial", std::nullopt),
              FailedWith(signature_identity_mismatch));
  EXPECT_EQ(linux_package::key_id(key_.raw).size(), 16u);
}

TEST(LinuxBackend, TheArchitectureIsTheElfMachine) {
  TestDirectory directory;
  // Makes the 64 bytes of a 64-bit ELF header with just the fields that matter here: the magic,
  // the class at byte 4, the byte order at byte 5 (1 little-endian, 2 big-endian) and the machine
  // number at bytes 18 and 19.
  const auto elf = [&](const std::string& name, unsigned char data, unsigned machine_low,
                       unsigned machine_high) {
    std::string header(64, '\0');
    header[0] = 0x7f;
    header[1] = 'E';
    header[2] = 'L';
    header[3] = 'F';
    header[4] = 2;
    header[5] = static_cast<char>(data);
    header[18] = static_cast<char>(machine_low);
    header[19] = static_cast<char>(machine_high);
    testing::write_file(directory / name, header, true);
    return directory / name;
  };
  const auto tools = linux_backend({});
  EXPECT_EQ(tools->architectures(elf("x86", 1, 62, 0)), std::string("x86_64"));
  EXPECT_EQ(tools->architectures(elf("arm", 1, 183, 0)), std::string("arm64"));
  // In big-endian order the bytes 0 and 183 are machine 183. Read the other way round they would
  // be 46848, so the byte order has to be taken from the header.
  EXPECT_EQ(tools->architectures(elf("big", 2, 0, 183)), std::string("arm64"));
  // A machine without a name of its own is reported by its number instead of failing.
  EXPECT_EQ(tools->architectures(elf("riscv", 1, 243, 0)), std::string("machine-243"));
  // A real program of the machine that runs the tests, which therefore has to be x86-64.
  EXPECT_EQ(tools->architectures("/bin/true"), std::string("x86_64"));
  testing::write_file(directory / "text", "#!/bin/sh\necho hello\n", true);
  EXPECT_FALSE(tools->architectures(directory / "text"));
}

// A build with tests takes the release key from the environment, so that tests sign with their own.
TEST(BuiltInReleaseKey, ATestBuildTakesTheKeyFileFromTheEnvironment) {
  TestDirectory directory;
  const auto key = testing::make_test_key(directory.path());
  ::setenv("NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE", key.public_pem.c_str(), 1);
  EXPECT_EQ(built_in_release_key(), key.raw);
  ::setenv("NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE", key.private_pem.c_str(), 1);
  // The variable is read again at each call. A file with the private key is not taken for a public
  // one and leaves the build without a key.
  EXPECT_EQ(built_in_release_key(), std::nullopt);
  ::unsetenv("NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE");
  EXPECT_EQ(linux_package::public_key_from_pem(testing::read_file(key.public_pem)), key.raw);
}

TEST(ReleaseOrigin, ATestBuildTakesAnHttpsOriginAndAnAuthorityFromTheEnvironment) {
  // Read before the variable is set, because a value that is refused must fall back to exactly
  // this origin.
  const std::string configured = release_origin();
  EXPECT_TRUE(configured.starts_with("https://")) << configured;
  EXPECT_EQ(release_ca_file(), std::nullopt);
  struct Case {
    std::string value;
    std::string origin;
  };
  // An origin is https with a host and, if wanted, a port. Plain http, an added path and a missing
  // host each fall back to the configured origin.
  for (const Case& c : std::vector<Case>{{"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
                                         {"http://127.0.0.1:8443", configured},
                                         {"https://127.0.0.1:8443/path", configured},
                                         {"https://", configured}}) {
    ::setenv("NORVANE_TEST_RELEASE_ORIGIN", c.value.c_str(), 1);
    EXPECT_EQ(release_origin(), c.origin) << c.value;
  }
  ::unsetenv("NORVANE_TEST_RELEASE_ORIGIN");
  ::setenv("NORVANE_TEST_RELEASE_CA_FILE", "/tmp/ca.pem", 1);
  EXPECT_EQ(release_ca_file(), fs::path("/tmp/ca.pem"));
  ::unsetenv("NORVANE_TEST_RELEASE_CA_FILE");
}

// The relaunch starts the tree's desktop executable, with no arguments, and does not wait for it.
TEST(LinuxBackend, TheRelaunchStartsTheTreesExecutableWithoutWaiting) {
  TestDirectory directory;
  const fs::path record = directory / "started";
  // The script writes its argument count to a temporary name and then renames it. The rename makes
  // the record appear in one step, so the wait below cannot find it half written. The sleep keeps
  // the program running long enough to show whether the relaunch waits.
  testing::write_file(directory / "norvane/bin/norvane-desktop",
                      "#!/bin/sh\necho \"$#\" > " + record.native() + ".tmp\nmv " + record.native() +
                          ".tmp " + record.native() + "\nsleep 20\n",
                      true);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(linux_backend({})->relaunch(directory / "norvane"));
  // Before the started program's sleep ends.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 18s);
  // The relaunch returns before the program has done its work, so the record is polled for, up to
  // 3000 times 10 ms or about 30 seconds.
  for (int attempt = 0; attempt < 3000 && !fs::exists(record); ++attempt) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(testing::read_file(record), "0\n");
  // A tree without the executable is reported as a failure, although the relaunch does not wait
  // for what it starts.
  EXPECT_FALSE(linux_backend({})->relaunch(directory / "nothing"));
}

}  // namespace
}  // namespace norvane_desktop_host_effects::host_tools
