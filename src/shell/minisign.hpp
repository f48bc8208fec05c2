#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora::shell {

/// A minisign public key: its 8-byte id and its Ed25519 key.
struct MinisignKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> key{};
};

/// Reads a public-key file ("untrusted comment: …" and the Base64 line), or the Base64 of one, as the configuration
/// holds it. Throws Error when it is neither.
MinisignKey parse_minisign_public_key(std::string_view text);

/// Checks a signature file, or the Base64 of one, over `message`: the key id, the signature (over the bytes, or over
/// their BLAKE2b-512 hash in the prehashed "ED" form) and the signature of the trusted comment. Throws Error when any
/// of them does not hold.
void verify_minisign(const MinisignKey& key, std::string_view signature, std::string_view message);

}  // namespace velmora::shell
