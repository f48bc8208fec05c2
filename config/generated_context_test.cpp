/*
 * Checks the built context against the user interface's build output on disk and against the
 * formats that its consumers expect. Assets are read back through the shell's own functions, so
 * lookup, decompression, media types and the policy header are exercised together with the
 * embedded data. `UI_DIST` has to name the same build output that was embedded, or the comparison
 * fails.
 */
#include "config/generated_context.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "base/files.hpp"
#include "base/text.hpp"
#include "shell/glib_support.hpp"

namespace velmora::config {
namespace {

using testing::HasSubstr;

// Gives the form in which a content policy names a script: base64 of the 32 raw digest bytes, not
// of their hexadecimal text.
std::string hash_source(std::string_view script) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()), static_cast<gssize>(script.size()));
  guint8 digest[32];
  // Holds the buffer's size going in and the digest's length coming out.
  gsize size = sizeof digest;
  g_checksum_get_digest(checksum, digest, &size);
  g_checksum_free(checksum);
  return concat("'sha256-", shell::CharsPtr(g_base64_encode(digest, size)).get(), "'");
}

TEST(GeneratedContext, EmbedsEveryFileOfTheUserInterface) {
  const shell::AssetTable assets = build_generated_context().assets;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(UI_DIST)) {
    if (entry.is_directory()) continue;
    // A file `assets/a.js` below `UI_DIST` becomes "/assets/a.js", the form of the table's paths.
    const std::string path = "/" + entry.path().lexically_relative(UI_DIST).string();
    // A plain truth check, so that a failure prints the path and not two whole files.
    EXPECT_TRUE(shell::read_asset(assets, path) == read_whole_file(entry.path())) << path;
    EXPECT_NE(shell::mime_type_of(path), "application/octet-stream") << path;
    ++files;
  }
  // The loop finds files that the table lacks; the equal count rules out entries that have no
  // file.
  EXPECT_EQ(assets.size(), files);

  // Lookup is exact: no index for "/", no added slash, no folding of case and no resolving of
  // "..".
  for (const char* path : {"/assets/manifest.json", "/", "index.html", "/INDEX.html", "/assets/../index.html"}) {
    EXPECT_FALSE(shell::read_asset(assets, path)) << path;
  }
}

TEST(GeneratedContext, ADamagedAssetIsAnErrorNotGarbage) {
  shell::Asset asset = build_generated_context().assets.front();
  // Shortens this copy's view only: of 1000 bytes the first 500 stay visible, and the embedded
  // data is untouched.
  asset.brotli_stream.remove_suffix(asset.brotli_stream.size() / 2);
  EXPECT_THROW(shell::read_asset({&asset, 1}, asset.path), Error);
}

TEST(GeneratedContext, PolicyNamesEveryScriptByItsHash) {
  const shell::Context context = build_generated_context();
  std::string hashes;
  for (const shell::Asset& asset : context.assets) {
    if (asset.path.ends_with(".js")) hashes += " " + hash_source(*shell::read_asset(context.assets, asset.path));
  }
  // Without any script the expectation below would hold with no hash at all.
  ASSERT_NE(hashes, "");
  // The hashes must follow 'self' in the order of the table, separated by single spaces.
  EXPECT_THAT(shell::policy_header(context.security_policy, context.assets),
              HasSubstr("; script-src 'self'" + hashes + "; connect-src "));
}

TEST(GeneratedContext, WindowIconIsDecoded) {
  const shell::Image icon = build_generated_context().default_window_icon.value();
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  // Four bytes a pixel without row padding, 4096 in all.
  EXPECT_EQ(icon.rgba.size(), 32u * 32 * 4);
}

TEST(GeneratedContext, UpdaterKeyIsAMinisignPublicKeyFile) {
  std::string key = build_generated_context().updater.pubkey;
  gsize size = 0;
  // Decoding overwrites the text with fewer bytes, so only the first `size` count. The 56
  // characters of the key line stand for 42 bytes.
  g_base64_decode_inplace(key.data(), &size);
  EXPECT_THAT(key.substr(0, size),
              testing::MatchesRegex("untrusted comment: minisign public key [0-9A-F]{16}\nRW[A-Za-z0-9+/]{54}\n"));
}

}  // namespace
}  // namespace velmora::config
