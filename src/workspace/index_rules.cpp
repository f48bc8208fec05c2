/*
 * Decides from a name alone which folders and files are left out of the index; nothing is opened,
 * and the surrounding path plays no part. Both public functions lower the ASCII letters before
 * they consult the tables, so table entries must be in lower case to match. The tests are joined
 * by "or", so one hit is enough and their order does not change the answer.
 */
#include "workspace/index_rules.hpp"

#include <string>

#include "base/paths.hpp"
#include "base/text.hpp"

namespace velmora::workspace {
namespace {

// Compared with the whole name: "Build" is ignored, "build-tools" is not.
constexpr std::string_view kIgnoredDirectories[] = {"node_modules", "target", "build", "dist",       "out",
                                                    "coverage",     "vendor", "venv",  "__pycache__"};

constexpr std::string_view kGeneratedNames[] = {"yarn.lock",   "cargo.lock",     "composer.lock",     "gemfile.lock",
                                                "poetry.lock", "pnpm-lock.yaml", "package-lock.json", "thumbs.db"};
// Tested as endings, because the last extension of such a file is just "js" or "css".
constexpr std::string_view kMinifiedEndings[] = {".min.js", ".min.css"};

// Written without the dot and compared with the whole extension.
constexpr std::string_view kSkippedExtensions[] = {
    // images
    "png", "jpg", "jpeg", "gif", "webp", "ico", "bmp", "tiff", "avif",
    // audio and video
    "mp3", "mp4", "wav", "ogg", "m4a", "flac", "avi", "mov", "mkv", "webm",
    // binaries and libraries
    "wasm", "node", "exe", "dll", "so", "dylib", "bin", "o", "a", "obj", "lib", "pyc", "pyo", "pyd", "class", "jar",
    "war", "aar",
    // archives and disk images
    "zip", "tar", "gz", "7z", "rar", "bz2", "xz", "tgz", "zst", "iso", "dmg",
    // documents
    "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "epub",
    // fonts
    "ttf", "otf", "woff", "woff2", "eot",
    // databases and dumps
    "db", "sqlite", "sqlite3", "sqlitedb", "dump",
    // keys and secrets
    "pem", "key", "crt", "p12", "pfx", "keystore", "jks", "env",
    // lock files and source maps
    "lock", "map"};

constexpr std::string_view kSensitiveNames[] = {"env",     "auth.json",   "vault.json",     "token.json",
                                                "passwd",  "shadow",      ".npmrc",         ".netrc",
                                                ".pypirc", "known_hosts", "authorized_keys"};
// "env." also covers source files such as env.ts, and "id_rsa" covers id_rsa.pub.
constexpr std::string_view kSensitiveStarts[] = {".env", "env.", "id_rsa", "id_ed25519", "id_ecdsa", "id_dsa"};
constexpr std::string_view kSensitiveEndings[] = {".env", ".pem",    ".key", ".crt",      ".cer", ".p12",  ".pfx",
                                                  ".p8",  ".pkcs12", ".der", ".keystore", ".jks", ".token"};
// These match anywhere in the name: "server.key.bak" is caught by ".key.", and "password_form.tsx"
// by "password".
constexpr std::string_view kSensitiveFragments[] = {".env.",           "credential",        "secret",
                                                    "service-account", "service_account",   ".pem.",
                                                    ".key.",           "firebase-adminsdk", "password"};

// Expects a name already in lower case, as it does not convert it.
bool is_sensitive_file_name(std::string_view lower_name) {
  return is_one_of(lower_name, kSensitiveNames) || starts_with_any(lower_name, kSensitiveStarts) ||
         ends_with_any(lower_name, kSensitiveEndings) || contains_any(lower_name, kSensitiveFragments);
}

}  // namespace

// The leading dot covers every hidden folder, so the table needs no entry for ".git" and the like.
bool is_ignored_index_dir(std::string_view name) {
  return name.starts_with('.') || is_one_of(to_ascii_lower(name), kIgnoredDirectories);
}

bool is_ignored_index_file(std::string_view name) {
  const std::string lower = to_ascii_lower(name);
  // A name without an extension yields "", which is not in the table, so a Makefile is kept.
  return lower.starts_with('.') || ends_with_any(lower, kMinifiedEndings) || is_sensitive_file_name(lower) ||
         is_one_of(lower, kGeneratedNames) || is_one_of(file_extension(lower).value_or(""), kSkippedExtensions);
}

}  // namespace velmora::workspace
