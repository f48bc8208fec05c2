/*
 * Decodes minisign public keys and checks signatures against them with libsodium. Both entry
 * points bring their input to the file's plain text, split it into lines and decode the Base64
 * ones, checking the decoded sizes before reading at fixed offsets. Verification takes a key
 * parsed beforehand and throws at the first check that fails, so a normal return is what tells the
 * caller that the signature holds.
 */
#include "shell/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace velmora::shell {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

void start_sodium() {
  if (sodium_init() < 0) throw Error("the signature library could not be started");
}

// Base64 never decodes to more bytes than it has characters, so a buffer as long as the text is
// enough and is cut to the real length afterwards. As no end pointer is passed, libsodium fails on
// trailing characters it cannot decode instead of stopping before them.
std::optional<std::string> from_base64(std::string_view text) {
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), " \r\n",
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The views point into `text`, so its owner must outlive them. A final line break adds no empty
// line: "a\r\nb\n" gives "a" and "b". A blank line in between is kept and shifts the indexes of
// those after it.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

/// The file itself, whether it came as text or as the Base64 of its text.
std::string file_text(std::string_view text, std::string_view what) {
  if (text.starts_with(kUntrusted)) return std::string(text);
  if (std::optional<std::string> decoded = from_base64(text); decoded && decoded->starts_with(kUntrusted)) {
    return *decoded;
  }
  throw Error("the " + std::string(what) + " is not a minisign file");
}

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

MinisignKey parse_minisign_public_key(std::string_view text) {
  const std::string file = file_text(text, "public key");
  const std::vector<std::string_view> lines = lines_of(file);
  const std::optional<std::string> key = lines.size() >= 2 ? from_base64(lines[1]) : std::nullopt;
  // "Ed", the key id, the key.
  if (!key || key->size() != 2 + 8 + 32 || key->substr(0, 2) != "Ed") {
    throw Error("the public key is not a minisign Ed25519 key");
  }
  MinisignKey parsed;
  std::copy_n(bytes(*key) + 2, 8, parsed.id.begin());
  std::copy_n(bytes(*key) + 10, 32, parsed.key.begin());
  return parsed;
}

void verify_minisign(const MinisignKey& key, std::string_view signature, std::string_view message) {
  start_sodium();
  const std::string file = file_text(signature, "signature");
  const std::vector<std::string_view> lines = lines_of(file);
  if (lines.size() < 4 || !lines[2].starts_with(kTrusted)) throw Error("the signature file is incomplete");
  const std::optional<std::string> body = from_base64(lines[1]);
  const std::optional<std::string> global = from_base64(lines[3]);
  // The body is 74 bytes: the algorithm at 0, the key id at 2 and the signature at 10. The reads
  // at those offsets below rely on this check.
  if (!body || body->size() != 2 + 8 + 64 || !global || global->size() != 64) {
    throw Error("the signature file is malformed");
  }

  const std::string_view algorithm = std::string_view(*body).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") throw Error("the signature uses an unknown algorithm");
  if (!std::equal(key.id.begin(), key.id.end(), bytes(*body) + 2)) {
    throw Error("the update was signed with another key than the application's");
  }
  const unsigned char* ed25519 = bytes(*body) + 10;

  int verdict = -1;
  if (algorithm == "ED") {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    // In this form the signature covers the 64-byte digest, not the message.
    crypto_generichash(digest, sizeof digest, bytes(message), message.size(), nullptr, 0);
    verdict = crypto_sign_verify_detached(ed25519, digest, sizeof digest, key.key.data());
  } else {
    verdict = crypto_sign_verify_detached(ed25519, bytes(message), message.size(), key.key.data());
  }
  if (verdict != 0) throw Error("the update's signature does not match its content");

  // The trusted comment is signed together with the signature, so that neither can be swapped.
  std::string signed_comment(reinterpret_cast<const char*>(ed25519), 64);
  // Only the text after the prefix is signed, without the line ending that lines_of() cut off.
  signed_comment += lines[2].substr(kTrusted.size());
  if (crypto_sign_verify_detached(bytes(*global), bytes(signed_comment), signed_comment.size(), key.key.data()) != 0) {
    throw Error("the signature's trusted comment has been altered");
  }
}

}  // namespace velmora::shell
