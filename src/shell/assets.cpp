/*
 * Finds an embedded asset by its path and unpacks its Brotli stream, picks a MIME type by a path's
 * ending, and puts a policy together as header text. No state is kept between calls, so each read
 * of an asset decompresses it anew.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/error.hpp"

namespace velmora::shell {
namespace {

constexpr std::pair<std::string_view, std::string_view> kMimeTypes[] = {
    {".html", "text/html"},    {".js", "text/javascript"}, {".mjs", "text/javascript"},   {".css", "text/css"},
    {".svg", "image/svg+xml"}, {".png", "image/png"},      {".json", "application/json"}, {".ico", "image/x-icon"},
    {".ttf", "font/ttf"},      {".woff", "font/woff"},     {".woff2", "font/woff2"},      {".wasm", "application/wasm"},
};

std::string decompress(const Asset& asset) {
  std::string content(asset.size, '\0');
  std::size_t size = content.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      asset.brotli_stream.size(), reinterpret_cast<const std::uint8_t*>(asset.brotli_stream.data()), &size,
      reinterpret_cast<std::uint8_t*>(content.data()));
  // A stream that unpacks to fewer bytes than the table declares still decodes with success, so
  // the written size is compared as well. One that unpacks to more fails in the decoder, whose
  // buffer is full.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size) {
    throw Error("the embedded asset " + std::string(asset.path) + " is damaged");
  }
  return content;
}

std::string script_hashes(AssetTable assets) {
  std::string sources;
  for (const Asset& asset : assets) {
    if (!asset.script_hash.empty()) sources.append(" ").append(asset.script_hash);
  }
  return sources;
}

}  // namespace

std::optional<std::string> read_asset(AssetTable assets, std::string_view path) {
  const auto asset = std::find_if(assets.begin(), assets.end(), [&](const Asset& entry) { return entry.path == path; });
  if (asset == assets.end()) return std::nullopt;
  return decompress(*asset);
}

std::string_view mime_type_of(std::string_view path) {
  for (const auto& [extension, type] : kMimeTypes) {
    // The dot is part of the comparison, so ".js" matches neither "/a.mjs" nor "/a.json", and the
    // order of the table does not matter. Case counts: "/A.PNG" gets the fallback type.
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

std::string policy_header(const SecurityPolicy& policy, AssetTable assets) {
  std::string header;
  for (const PolicyDirective& directive : policy) {
    if (!header.empty()) header += ' ';
    header += directive.name + " " + directive.sources;
    // Each hash brings its own leading space. With one script hash 'sha256-x', the directives
    // default-src 'self' and script-src 'self' give "default-src 'self'; script-src 'self'
    // 'sha256-x';". A policy without script-src gets no hashes at all.
    if (directive.name == "script-src") header += script_hashes(assets);
    header += ';';
  }
  return header;
}

}  // namespace velmora::shell
