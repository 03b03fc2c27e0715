/*
 * Checks how a table of Brotli-compressed web assets answers request paths, first with three small
 * pages the fixture compresses itself and then with the assets and the icon built into the
 * program. A request path is decoded into a key, the key selects an entry, and the entry's bytes
 * are decompressed and held against its recorded plain size. `get` takes an exact key and reports
 * a failure by its code, while `serve` falls back to an index page, so the two are tested for
 * opposite behaviour on unknown paths.
 */
#include "norvane/desktop/bridge/assets.hpp"
#include "norvane/desktop/bridge/application_icon.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace norvane_desktop::bridge {
namespace {

std::vector<unsigned char> compressed(std::string_view plain) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  // `size` goes in as the room in the buffer and comes back as the bytes written; without the
  // resize below, the stream would drag a tail of zeros behind it.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const unsigned char*>(plain.data()), &size, out.data()));
  out.resize(size);
  return out;
}

std::string text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A small front end: an index page, one script, one nested page.
class AssetFixture : public ::testing::Test {
 protected:
  std::vector<unsigned char> index = compressed("<html>index</html>");
  std::vector<unsigned char> script = compressed("console.log(1)");
  std::vector<unsigned char> nested = compressed("<html>docs</html>");
  // Members are initialised in the order they are declared, so the three streams must stay above
  // this list, and the list above the table. The numbers are plain sizes, not compressed ones:
  // "<html>index</html>" is 6 + 5 + 7 = 18 bytes.
  std::vector<AssetEntry> entries{{"/index.html", index, 18}, {"/assets/app.js", script, 14},
                                  {"/docs/index.html", nested, 17}};
  AssetTable table{entries};
};

TEST_F(AssetFixture, RequestPathsFallBackToTheIndexPage) {
  struct Case {
    std::string_view path;
    std::string_view served_from;
  };
  // A folder with its own index page wins over the root one, so "/docs" gets the nested page. A
  // path that matches nothing, even a missing script, gets the root page instead of an error.
  // "%61" is an escaped "a"; "%ff%fe" decodes to bytes that are not UTF-8 and match no entry.
  for (const Case& c : std::vector<Case>{{"/", "/index.html"},
                                         {"", "/index.html"},
                                         {"/index.html", "/index.html"},
                                         {"/index", "/index.html"},
                                         {"index", "/index.html"},
                                         {"/assets/app.js", "/assets/app.js"},
                                         {"/assets/%61pp.js", "/assets/app.js"},
                                         {"/docs", "/docs/index.html"},
                                         {"/docs/", "/docs/index.html"},
                                         {"/settings", "/index.html"},
                                         {"/assets/missing-file.js", "/index.html"},
                                         {"/assets/%ff%fe", "/index.html"}}) {
    const auto served = table.serve(c.path);
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->key, c.served_from) << c.path;
  }
}

TEST_F(AssetFixture, RootAndIndexServeTheSameBytesAsHtml) {
  const auto root = table.serve("/");
  const auto index_page = table.serve("/index.html");
  ASSERT_TRUE(root && index_page);
  EXPECT_EQ(root->bytes, index_page->bytes);
  EXPECT_EQ(text(root->bytes), "<html>index</html>");
  EXPECT_TRUE(root->is_html);
  EXPECT_EQ(root->mime_type, "text/html");
  EXPECT_EQ(table.serve("/assets/app.js")->mime_type, "text/javascript");
}

TEST_F(AssetFixture, AStreamThatDoesNotMatchItsRecordedSizeIsCorrupt) {
  // The page has 18 bytes, so 17 is one too few and 19 one too many; both must fail, which makes
  // the recorded size an exact figure and not just an upper limit.
  std::vector<AssetEntry> wrong_size{{"/index.html", index, 17}};
  EXPECT_THAT(AssetTable(wrong_size).get("/index.html"), FailedWith("ASSET_CORRUPT"));
  std::vector<AssetEntry> longer{{"/index.html", index, 19}};
  EXPECT_THAT(AssetTable(longer).get("/index.html"), FailedWith("ASSET_CORRUPT"));
  // The recorded size is right for the page here, so the stream alone has to cause the failure.
  const std::vector<unsigned char> garbage{1, 2, 3, 4};
  std::vector<AssetEntry> broken{{"/index.html", garbage, 18}};
  EXPECT_THAT(AssetTable(broken).get("/index.html"), FailedWith("ASSET_CORRUPT"));
  EXPECT_THAT(table.get("/nothing"), FailedWith("ASSET_NOT_FOUND"));
}

TEST(AssetKey, DecodesAndNormalisesRequestPaths) {
  EXPECT_EQ(asset_key_for_path(""), "/index.html");
  EXPECT_EQ(asset_key_for_path("/"), "/index.html");
  EXPECT_EQ(asset_key_for_path("/a%20b/"), "/a b");
  EXPECT_EQ(asset_key_for_path("/%zz"), "/%zz");
  EXPECT_EQ(asset_key_for_path("/%C3%A9"), "/\xC3\xA9");
  // C3 opens a two-byte sequence that never ends, so it becomes the replacement character U+FFFD,
  // which is EF BF BD in UTF-8.
  EXPECT_EQ(asset_key_for_path("/%C3"), "/\xEF\xBF\xBD");
  // ED A0 80 would spell a surrogate, which UTF-8 forbids; each of the three bytes is replaced on
  // its own.
  EXPECT_EQ(asset_key_for_path("/%ED%A0%80"), "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(EmbeddedAssets, EveryEntryDecompressesToItsPlainSize) {
  const AssetTable& embedded = embedded_assets();
  // With an empty table the loop below would pass without checking anything.
  ASSERT_FALSE(embedded.entries().empty());
  for (const AssetEntry& entry : embedded.entries()) {
    EXPECT_TRUE(entry.path.starts_with('/')) << entry.path;
    const auto plain = embedded.get(entry.path);
    ASSERT_TRUE(plain) << entry.path;
    EXPECT_EQ(plain->size(), entry.plain_size) << entry.path;
  }
}

TEST(EmbeddedAssets, HasAnIndexPageAndKeepsEverythingElseUnderAssets) {
  const AssetTable& embedded = embedded_assets();
  ASSERT_NE(embedded.find("/index.html"), nullptr);
  for (const AssetEntry& entry : embedded.entries()) {
    if (entry.path != "/index.html") {
      EXPECT_TRUE(entry.path.starts_with("/assets/")) << entry.path;
    }
  }
  EXPECT_EQ(embedded.serve("/")->bytes, embedded.serve("/index.html")->bytes);
  EXPECT_EQ(embedded.serve("/index")->key, "/index.html");
  EXPECT_EQ(embedded.serve("/settings")->key, "/index.html");
  EXPECT_EQ(embedded.serve("/assets/absent.js")->key, "/index.html");
}

// The build embeds the icon already at the size the windows show it, so that a start decodes a small image
// rather than scaling the full-size one on its main loop: a PNG of 256 by 256 pixels with alpha (its
// header's width, height and colour type).
TEST(EmbeddedIcon, IsAPngAtTheWindowIconSizeWithAlpha) {
  const auto png = application_icon_png();
  // The last byte read below is at offset 25, so 26 bytes are the least that keep the reads in
  // range.
  ASSERT_GE(png.size(), 26u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  // PNG stores numbers with the highest byte first: 0, 0, 1, 0 reads as 256. Each byte is widened
  // to 32 unsigned bits before the shift, as a shift by 24 in a plain int could reach the sign
  // bit.
  const auto number = [&](std::size_t at) {
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
           std::uint32_t{png[at + 3]};
  };
  EXPECT_EQ(number(16), 256u);
  EXPECT_EQ(number(20), 256u);
  // Eight bits a sample, red, green, blue and alpha.
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 6);
}

}  // namespace
}  // namespace norvane_desktop::bridge
