#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/component.hpp"
#include "shell/context.hpp"

namespace velmora::shell {

/// A newer release that the manifest offers.
struct UpdateOffer {
  std::string version;
  std::string current_version;
  std::string date;
  std::string notes;
  std::string url;
  /// The minisign signature file of the artefact, as the manifest holds it.
  std::string signature;
};

struct UpdaterOptions {
  UpdaterSettings settings;
  /// The running application's version.
  std::string current_version;
  /// The file that an install replaces: the running executable.
  std::string executable;
  /// The manifest's key of the artefact for this machine, such as "linux-x86_64".
  std::string platform;
  /// As in UpdaterSettings; only tests set it.
  bool allow_loopback_http = false;
};

/// Finds, verifies and installs updates. Blocking: the component runs it on threads of its own.
class Updater {
 public:
  explicit Updater(UpdaterOptions options);

  /// Reads the manifest of the first endpoint that answers. Answers nothing when its version is not newer than ours.
  std::optional<UpdateOffer> check() const;

  /// Downloads the artefact, verifies its signature against the configured key and only then replaces the executable
  /// in one rename. Throws Error, leaving the executable untouched, when any step fails.
  void install(const UpdateOffer& offer) const;

 private:
  UpdateOffer read_manifest(const std::string& endpoint) const;
  std::string fetch(const std::string& url, std::size_t max_bytes) const;
  void check_address(const std::string& url) const;

  UpdaterOptions options_;
};

/// Orders two versions ("1.2.3", "v1.2.3-beta.2") by semantic-version precedence: below, equal or above 0. Throws
/// Error when either is no version.
int compare_versions(std::string_view a, std::string_view b);

/// Writes `bytes` beside `path`, flushes them to the disk and renames them over it, keeping its mode.
void replace_file_durably(const std::string& path, std::string_view bytes);

/// "updater": check, download_and_install {version}. The update that an install takes is the one the last check found.
Component updater_component(const Context& context);

/// "app": version.
Component app_component(const Identity& identity);

}  // namespace velmora::shell
