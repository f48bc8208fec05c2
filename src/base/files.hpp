#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.hpp"

/// Blocking file-system calls. What can fail throws OsError; the yes/no questions answer no instead. A path holding a
/// zero byte names nothing: it never reaches the system cut short.
namespace velmora {

/// The path for a system call. Throws OsError when it holds a zero byte.
const char* system_path(const std::string& path);

/// These three follow symbolic links.
bool path_exists(const std::string& path);
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);

bool is_symbolic_link(const std::string& path);

/// The absolute path of an existing entry with every symbolic link, "." and ".." resolved.
std::string canonical_path(const std::string& path);

/// canonical_path(), or the path as it is when it cannot be resolved.
std::string canonical_or_same(const std::string& path);

/// open(2), always close-on-exec.
UniqueFd open_file(const std::string& path, int flags, mode_t mode = 0666);

/// One read(2) of a blocking descriptor; 0 at its end.
std::size_t read_some(int fd, std::span<char> buffer);
void write_all(int fd, std::string_view bytes);

std::string read_whole_file(const std::string& path);

/// For a file that somebody else put there: it never waits on a pipe or a device, which fail with EINVAL, and never
/// reads a file above `max_bytes`, which fails with EFBIG.
std::string read_regular_file(const std::string& path, std::size_t max_bytes = SIZE_MAX);

/// read_regular_file() that also throws Error when the content is not valid UTF-8.
std::string read_text_file(const std::string& path);

/// The content of a file that can be read and is valid UTF-8.
std::optional<std::string> try_read_text_file(const std::string& path);

/// Creates or truncates the file and writes it in place.
void write_whole_file(const std::string& path, std::string_view bytes);

/// Replaces the file through a hidden temporary beside it and one rename, so that no reader sees it half written. A
/// replaced file keeps its mode, less the set-user-ID and set-group-ID bits; a new file, and one that replaces a
/// symbolic link, gets `new_file_mode` less the umask. Anything but a regular file or a link is refused.
void replace_file(const std::string& path, std::string_view bytes, mode_t new_file_mode = 0666);

/// Removes from `directory` the temporaries that replace_file() left behind when it was killed: only files whose name
/// it could have made and that no write holds. Answers how many. Never fails.
std::size_t remove_abandoned_temporaries(const std::string& directory);

/// Renames an entry. Throws OsError, and changes nothing, when there already is one at `to`.
void move_without_replacing(const std::string& from, const std::string& to);

struct DirectoryEntry {
  /// The entry's own type: a symbolic link is kOther, whatever it points to.
  enum class Type { kFile, kDirectory, kOther };
  std::string name;
  Type type;
};

/// The entries in the order the system lists them, without "." and "..".
std::vector<DirectoryEntry> list_directory(const std::string& path);

/// For walks, which pass over what they cannot list.
std::vector<DirectoryEntry> list_directory_or_empty(const std::string& path);

}  // namespace velmora
