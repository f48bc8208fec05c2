#include "base/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/error.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "base/uuid.hpp"

namespace velmora {
namespace {

/// The entry's type and permission bits; 0 when there is no such entry.
mode_t mode_of(const std::string& path, int flags = 0, int directory = AT_FDCWD) {
  struct stat status {};
  return !contains(path, '\0') && ::fstatat(directory, path.c_str(), &status, flags) == 0 ? status.st_mode : 0;
}

DirectoryEntry::Type type_of(const dirent& entry, DIR* directory) {
  const mode_t mode = entry.d_type == DT_UNKNOWN ? mode_of(entry.d_name, AT_SYMLINK_NOFOLLOW, ::dirfd(directory))
                                                 : DTTOIF(entry.d_type);
  if (S_ISREG(mode)) return DirectoryEntry::Type::kFile;
  return S_ISDIR(mode) ? DirectoryEntry::Type::kDirectory : DirectoryEntry::Type::kOther;
}

constexpr std::string_view kTemporaryPrefix = ".tmp.";

std::string temporary_beside(const std::string& path) {
  const std::string_view name = file_name(path).value_or("file");
  const std::string hidden = concat(kTemporaryPrefix, new_uuid(), ".", is_valid_utf8(name) ? name : "file");
  return join_path(parent_path(path).value_or(""), truncate_bytes(hidden, NAME_MAX));
}

/// Whether the name is one that temporary_beside() gives: the prefix, a version-4 UUID in lower case, a dot and a name.
bool is_temporary_name(std::string_view name) {
  constexpr std::size_t kUuidLength = 36;
  if (!name.starts_with(kTemporaryPrefix)) return false;
  name.remove_prefix(kTemporaryPrefix.size());
  if (name.size() < kUuidLength + 2 || name[kUuidLength] != '.') return false;
  for (std::size_t i = 0; i < kUuidLength; ++i) {
    const char c = name[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return name[14] == '4' && contains(std::string_view("89ab"), name[19]);
}

/// A temporary that nobody writes any more: one that a killed write left. A write holds its temporary locked, and one
/// that is still empty may be about to take its lock.
bool is_abandoned(int directory, const std::string& name) {
  constexpr auto kYoung = std::chrono::minutes(1);
  const UniqueFd file(::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const auto modified = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
  if (status.st_size == 0 && std::chrono::system_clock::now() - modified < kYoung) return false;
  return ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
}

void append_until_end(int fd, std::string& content) {
  char buffer[65536];
  while (const std::size_t count = read_some(fd, buffer)) content.append(buffer, count);
}

}  // namespace

const char* system_path(const std::string& path) {
  if (contains(path, '\0')) throw OsError(EINVAL);
  return path.c_str();
}

bool path_exists(const std::string& path) { return mode_of(path) != 0; }
bool is_directory(const std::string& path) { return S_ISDIR(mode_of(path)); }
bool is_regular_file(const std::string& path) { return S_ISREG(mode_of(path)); }
bool is_symbolic_link(const std::string& path) { return S_ISLNK(mode_of(path, AT_SYMLINK_NOFOLLOW)); }

std::string canonical_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(system_path(path), resolved) == nullptr) throw OsError::last();
  return resolved;
}

std::string canonical_or_same(const std::string& path) {
  // Without an exception for each path that is gone: a start looks at every folder of a long history.
  char resolved[PATH_MAX];
  if (path.find('\0') != std::string::npos || ::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

UniqueFd open_file(const std::string& path, int flags, mode_t mode) {
  UniqueFd file(::open(system_path(path), flags | O_CLOEXEC, mode));
  if (!file) throw OsError::last();
  return file;
}

std::size_t read_some(int fd, std::span<char> buffer) {
  const ssize_t count = TEMP_FAILURE_RETRY(::read(fd, buffer.data(), buffer.size()));
  if (count < 0) throw OsError::last();
  return static_cast<std::size_t>(count);
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = TEMP_FAILURE_RETRY(::write(fd, bytes.data(), bytes.size()));
    if (count < 0) throw OsError::last();
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

std::string read_whole_file(const std::string& path) {
  std::string content;
  append_until_end(open_file(path, O_RDONLY).get(), content);
  return content;
}

std::string read_regular_file(const std::string& path, std::size_t max_bytes) {
  const UniqueFd file = open_file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw OsError::last();
  if (!S_ISREG(status.st_mode)) throw OsError(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size > max_bytes) throw OsError(EFBIG);

  // Asking for one byte too many shows in a single call that the file ends where its size says.
  std::string content(size + 1, '\0');
  content.resize(read_some(file.get(), content));
  if (content.size() != size) append_until_end(file.get(), content);
  return content;
}

std::string read_text_file(const std::string& path) {
  std::string content = read_regular_file(path);
  if (!is_valid_utf8(content)) throw Error("stream did not contain valid UTF-8");
  return content;
}

std::optional<std::string> try_read_text_file(const std::string& path) {
  return unless_error([&] { return read_text_file(path); });
}

void write_whole_file(const std::string& path, std::string_view bytes) {
  write_all(open_file(path, O_WRONLY | O_CREAT | O_TRUNC).get(), bytes);
}

void replace_file(const std::string& path, std::string_view bytes, mode_t new_file_mode) {
  const char* target = system_path(path);
  // A link is replaced itself, so what it points to lends the new file nothing, its mode least of all.
  const mode_t old_mode = mode_of(path, AT_SYMLINK_NOFOLLOW);
  const bool replaces_file = S_ISREG(old_mode);
  // A pipe, device or socket is somebody's channel, not a document; the rename would swap it for a plain file.
  if (old_mode != 0 && !replaces_file && !S_ISLNK(old_mode)) throw OsError(S_ISDIR(old_mode) ? EISDIR : EINVAL);
  const std::string temporary = temporary_beside(path);
  const UniqueFd file = open_file(temporary, O_WRONLY | O_CREAT | O_EXCL, replaces_file ? 0600 : new_file_mode);
  try {
    // Held while the file is written, so that remove_abandoned_temporaries() leaves it alone.
    ::flock(file.get(), LOCK_EX);
    write_all(file.get(), bytes);
    // File systems without permission bits refuse this; the content is what matters there. Rewritten content is no
    // longer what was granted the owner's or group's rights.
    if (replaces_file) ::fchmod(file.get(), old_mode & ALLPERMS & ~(S_ISUID | S_ISGID));
    if (::rename(temporary.c_str(), target) != 0) throw OsError::last();
  } catch (const OsError&) {
    ::unlink(temporary.c_str());
    throw;
  }
}

std::size_t remove_abandoned_temporaries(const std::string& directory) {
  const UniqueFd opened(::open(system_path(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened) return 0;
  std::size_t removed = 0;
  for (const DirectoryEntry& entry : list_directory_or_empty(directory)) {
    if (entry.type != DirectoryEntry::Type::kFile || !is_temporary_name(entry.name)) continue;
    if (is_abandoned(opened.get(), entry.name) && ::unlinkat(opened.get(), entry.name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

void move_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, system_path(from), AT_FDCWD, system_path(to), RENAME_NOREPLACE) == 0) return;
  // Network and FUSE file systems may not know the flag; there the check and the move are two steps.
  if (errno != EINVAL) throw OsError::last();
  if (mode_of(to, AT_SYMLINK_NOFOLLOW) != 0) throw OsError(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) throw OsError::last();
}

std::vector<DirectoryEntry> list_directory(const std::string& path) {
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(system_path(path)), ::closedir);
  if (!directory) throw OsError::last();
  std::vector<DirectoryEntry> entries;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") entries.push_back({std::string(name), type_of(*entry, directory.get())});
  }
  return entries;
}

std::vector<DirectoryEntry> list_directory_or_empty(const std::string& path) {
  return unless_error([&] { return list_directory(path); }).value_or(std::vector<DirectoryEntry>());
}

}  // namespace velmora
