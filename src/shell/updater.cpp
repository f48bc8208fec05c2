/*
 * Finds, downloads and installs a newer signed build, and offers this as a component with two
 * operations. A check asks the endpoints in turn and stores the offer it finds; an installation
 * takes only that stored offer, so a check has to come first. Both work on detached threads that
 * share one UpdaterState, whose mutex guards the offer and whose flag admits one installation at a
 * time. The executable is replaced only after the version has been compared and the signature of
 * the downloaded bytes verified.
 */
#include "shell/updater.hpp"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/files.hpp"
#include "base/json.hpp"
#include "shell/glib_support.hpp"
#include "shell/minisign.hpp"
#include "shell/wire.hpp"

namespace velmora::shell {
namespace {

constexpr std::size_t kManifestBytes = 1 << 20;
// 512 MiB. The artefact is held in memory as a whole, because its signature is verified before a
// byte is written to disk.
constexpr std::size_t kArtefactBytes = std::size_t{512} << 20;
constexpr int kRedirects = 5;
constexpr unsigned kTimeoutSeconds = 30;

using MessagePtr = ObjectPtr<SoupMessage>;
using UriPtr = std::unique_ptr<GUri, FreeWith<g_uri_unref>>;

struct Version {
  std::vector<unsigned long> core;
  std::vector<std::string> prerelease;
};

// False for empty text, so the gap in "1..2" does not pass for a number.
bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and empty text gives one empty part. The
// callers rely on this to refuse such versions.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// "v1.4.0-beta.2+linux" becomes the core 1, 4, 0 and the pre-release "beta", "2". Anything without
// exactly three numbers in its core throws.
Version parse_version(std::string_view text) {
  const std::string shown(text);
  if (text.starts_with('v')) text.remove_prefix(1);
  // Build metadata goes before the dash is looked for: in "1.4.0+a-b" the dash starts no
  // pre-release.
  text = text.substr(0, text.find('+'));
  const std::size_t dash = text.find('-');
  Version version;
  for (const std::string& part : split(text.substr(0, dash), '.')) {
    // Nine digits fit even a 32-bit unsigned long, so stoul cannot throw an out-of-range
    // exception, which the handlers for Error here are not written for.
    if (!all_digits(part) || part.size() > 9) throw Error("\"" + shown + "\" is not a version");
    version.core.push_back(std::stoul(part));
  }
  if (version.core.size() != 3) throw Error("\"" + shown + "\" is not a version");
  if (dash != std::string_view::npos) {
    version.prerelease = split(text.substr(dash + 1), '.');
    for (const std::string& part : version.prerelease) {
      if (part.empty()) throw Error("\"" + shown + "\" is not a version");
    }
  }
  return version;
}

// Numbers are compared by length and then digit by digit, without conversion, so they may be of
// any size: "9" is below "10" because it is shorter. A number ranks below a word, and words are
// compared byte by byte. Only the sign of the result counts.
int compare_identifiers(const std::string& a, const std::string& b) {
  const bool numeric_a = all_digits(a), numeric_b = all_digits(b);
  if (numeric_a && numeric_b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
  }
  if (numeric_a != numeric_b) return numeric_a ? -1 : 1;
  return a.compare(b);
}

bool is_loopback(const char* host) {
  // An address may have no host, and a string_view must not be made from null.
  const std::string_view name = host ? host : "";
  return name == "localhost" || name == "127.0.0.1" || name == "::1" || name == "[::1]";
}

std::string platform_key() {
  utsname machine{};
  ::uname(&machine);
  // Gives, for instance, "linux-x86_64", the key under which the manifest must list the build for
  // this machine.
  return std::string("linux-") + machine.machine;
}

// A member that is absent or not a string reads as empty text, which read_manifest takes as
// missing where it needs a value.
std::string text_member(const json::value& object, std::string_view key) {
  const json::value* member = find_member(object, key);
  return member && member->is_string() ? std::string(member->as_string()) : std::string();
}

std::string read_body(GInputStream* stream, std::size_t max_bytes) {
  std::string body;
  char buffer[64 * 1024];
  for (;;) {
    const gssize count = call_or_throw(g_input_stream_read, stream, static_cast<void*>(buffer), sizeof buffer,
                                       static_cast<GCancellable*>(nullptr));
    if (count == 0) return body;
    // Checked before appending, so the body never grows beyond the limit; one of exactly max_bytes
    // still passes.
    if (body.size() + static_cast<std::size_t>(count) > max_bytes) throw Error("the download is larger than allowed");
    body.append(buffer, static_cast<std::size_t>(count));
  }
}

std::string executable_path() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) throw OsError::last();
  // readlink writes no terminator, so the string is built from the length.
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace

// Throws when either text is not a version. Build metadata plays no part: "1.4.0+a" equals
// "1.4.0+b".
int compare_versions(std::string_view a, std::string_view b) {
  const Version left = parse_version(a), right = parse_version(b);
  // The numbers are compared from left to right, so 1.10.0 is above 1.9.3.
  if (left.core != right.core) return left.core < right.core ? -1 : 1;
  // A release ranks above its pre-releases.
  if (left.prerelease.empty() || right.prerelease.empty()) {
    return left.prerelease.empty() == right.prerelease.empty() ? 0 : left.prerelease.empty() ? 1 : -1;
  }
  for (std::size_t i = 0; i < left.prerelease.size() && i < right.prerelease.size(); ++i) {
    if (const int order = compare_identifiers(left.prerelease[i], right.prerelease[i])) return order < 0 ? -1 : 1;
  }
  if (left.prerelease.size() == right.prerelease.size()) return 0;
  // With all shared identifiers equal, the longer list wins: "1.4.0-beta" is below "1.4.0-beta.1".
  return left.prerelease.size() < right.prerelease.size() ? -1 : 1;
}

void replace_file_durably(const std::string& path, std::string_view bytes) {
  // A link is followed, so that the file it leads to is the one replaced.
  const std::string target = canonical_or_same(path);
  struct stat old {};
  // mkstemp creates a file that only its owner can read and write. The old file's mode is carried
  // over, or 0755 is used when there was none, so that the new one can be executed.
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & ALLPERMS) : 0755;
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

  // The temporary file lies beside the target because a rename works only within one file system.
  // It swaps the file in one step, so a start at any moment finds either the old or the new one
  // whole.
  std::string temporary = directory + "/." + name + ".update-XXXXXX";
  const UniqueFd file(::mkstemp(temporary.data()));
  if (!file) throw OsError::last();
  try {
    write_all(file.get(), bytes);
    // The contents must be on disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0) throw OsError::last();
    if (::rename(temporary.c_str(), target.c_str()) != 0) throw OsError::last();
  } catch (const Error&) {
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename itself reaches the disk only with its directory.
  if (const UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder) {
    ::fsync(folder.get());
  }
}

Updater::Updater(UpdaterOptions options) : options_(std::move(options)) {
  if (options_.platform.empty()) options_.platform = platform_key();
}

void Updater::check_address(const std::string& url) const {
  const UriPtr uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri) throw Error("the update address " + url + " is not valid");
  // GLib gives the scheme in lower case, so "HTTPS" is accepted too.
  const std::string_view scheme = g_uri_get_scheme(uri.get());
  if (scheme == "https") return;
  if (scheme == "http" && options_.allow_loopback_http && is_loopback(g_uri_get_host(uri.get()))) return;
  throw Error("the update address " + url + " does not use https");
}

/// Follows redirects itself, so that each address is checked before anything is sent to it.
std::string Updater::fetch(const std::string& url, std::size_t max_bytes) const {
  // A session of its own on this thread; the UI thread's main context never sees it.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  struct PopContext {
    GMainContext* context;
    ~PopContext() {
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    }
  } pop{context};
  const std::string agent = "velmora/" + options_.current_version;
  // Made after `pop` and therefore destroyed before it, while the context it works on is still in
  // place.
  const ObjectPtr<SoupSession> session(
      soup_session_new_with_options("timeout", kTimeoutSeconds, "user-agent", agent.c_str(), nullptr));

  std::string address = url;
  // Five redirects make six requests at most; a redirect in the sixth answer ends in the error
  // below.
  for (int hop = 0; hop <= kRedirects; ++hop) {
    check_address(address);
    const MessagePtr message(soup_message_new("GET", address.c_str()));
    if (!message) throw Error("the update address " + address + " is not valid");
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    const ObjectPtr<GInputStream> stream(
        call_or_throw(soup_session_send, session.get(), message.get(), static_cast<GCancellable*>(nullptr)));
    const unsigned status = soup_message_get_status(message.get());
    if (SOUP_STATUS_IS_REDIRECTION(status)) {
      const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message.get()), "Location");
      if (!location) throw Error("the update server redirected nowhere");
      // A Location may be relative, so it is resolved against the address just asked. The result
      // goes through check_address at the top of the loop, which stops a redirect from https to
      // plain http on another host.
      const UriPtr next(g_uri_parse_relative(soup_message_get_uri(message.get()), location, G_URI_FLAGS_NONE, nullptr));
      if (!next) throw Error("the update server redirected to an invalid address");
      address = CharsPtr(g_uri_to_string(next.get())).get();
      continue;
    }
    if (status != SOUP_STATUS_OK) {
      throw Error("the update server answered " + std::to_string(status) + " for " + address);
    }
    // Zero when the server states no length; then the limit in read_body alone applies.
    const goffset expected = soup_message_headers_get_content_length(soup_message_get_response_headers(message.get()));
    if (expected > 0 && static_cast<std::size_t>(expected) > max_bytes)
      throw Error("the download is larger than allowed");
    std::string body = read_body(stream.get(), max_bytes);
    if (expected > 0 && body.size() != static_cast<std::size_t>(expected)) throw Error("the download was cut short");
    return body;
  }
  throw Error("the update server redirected too often");
}

UpdateOffer Updater::read_manifest(const std::string& endpoint) const {
  json::value manifest;
  if (!try_parse_json(fetch(endpoint, kManifestBytes), manifest) || !manifest.is_object()) {
    throw Error("the release manifest is not a JSON object");
  }
  UpdateOffer offer{.version = text_member(manifest, "version"),
                    .current_version = options_.current_version,
                    .date = text_member(manifest, "pub_date"),
                    .notes = text_member(manifest, "notes")};
  const json::value* platforms = find_member(manifest, "platforms");
  const json::value* artefact = platforms ? find_member(*platforms, options_.platform) : nullptr;
  // A manifest may list builds by platform or describe a single one at its top level. Without an
  // entry for this platform, the address and signature are read from the top level.
  const json::value& source = artefact ? *artefact : manifest;
  offer.url = text_member(source, "url");
  offer.signature = text_member(source, "signature");
  if (offer.version.empty()) throw Error("the release manifest names no version");
  if (offer.url.empty() || offer.signature.empty()) {
    throw Error("the release manifest offers nothing signed for " + options_.platform);
  }
  // The page is shown "2.1.0" for "v2.1.0" and sends that form back, where it is compared with the
  // stored offer as text.
  if (offer.version.starts_with('v')) offer.version.erase(0, 1);
  return offer;
}

std::optional<UpdateOffer> Updater::check() const {
  if (options_.settings.endpoints.empty()) throw Error("no update endpoint is configured");
  std::optional<Error> last_failure;
  for (const std::string& endpoint : options_.settings.endpoints) {
    try {
      UpdateOffer offer = read_manifest(endpoint);
      // The first endpoint with a usable manifest decides: if its version is not newer, the later
      // ones are not asked.
      if (compare_versions(offer.version, options_.current_version) <= 0) return std::nullopt;
      check_address(offer.url);
      return offer;
    } catch (const Error& failure) {
      // An endpoint that fails in any of these steps only passes the turn to the next. The list is
      // not empty, so after the loop a failure is set.
      last_failure = failure;
    }
  }
  throw *last_failure;
}

void Updater::install(const UpdateOffer& offer) const {
  // Checked again: the offer may have come from anywhere.
  if (compare_versions(offer.version, options_.current_version) <= 0) {
    throw Error("version " + offer.version + " is not newer than " + options_.current_version);
  }
  if (options_.executable.empty()) throw Error("the application's own executable could not be found");
  // Parsed before the download, so that an unusable key does not cost one.
  const MinisignKey key = parse_minisign_public_key(options_.settings.pubkey);
  const std::string artefact = fetch(offer.url, kArtefactBytes);
  // What is verified is the very buffer that is written next; nothing is read again in between.
  verify_minisign(key, offer.signature, artefact);
  replace_file_durably(options_.executable, artefact);
}

namespace {

/// The component's state, shared with its threads.
struct UpdaterState {
  explicit UpdaterState(UpdaterOptions options) : updater(std::move(options)) {}
  const Updater updater;
  std::mutex mutex;
  // Guarded by the mutex, as both the threads and the calls that start them use it.
  std::optional<UpdateOffer> found;
  std::atomic<bool> installing = false;
};

// The address and signature are left out: the installation takes them from the stored offer, not
// from the page.
json::value offer_json(const UpdateOffer& offer) {
  return {{"version", offer.version},
          {"currentVersion", offer.current_version},
          {"date", offer.date},
          {"body", offer.notes}};
}

template <class Work>
void answer_on_thread(const ipc::Resolver& resolve, Work work) {
  std::thread([resolve, work = std::move(work)] {
    try {
      resolve({.ok = true, .text = to_json_text(work())});
    } catch (const Error& failure) {
      resolve({.ok = false, .text = failure.text()});
    }
  }).detach();
}

}  // namespace

Component updater_component(const Context& context) {
  // The executable's path is read once, here. After an installation Linux would report it with "
  // (deleted)" at its end, as the running file has then been replaced.
  auto state = std::make_shared<UpdaterState>(UpdaterOptions{
      .settings = context.updater,
      .current_version = context.identity.version,
      .executable = unless_error(executable_path).value_or(""),
      .allow_loopback_http = context.updater.allow_loopback_http,
  });
  const auto check = [state](const json::value&, const ipc::Resolver& resolve) {
    answer_on_thread(resolve, [state]() -> json::value {
      std::optional<UpdateOffer> offer = state->updater.check();
      // Locked only after the network work, so that a slow server does not hold up a call that
      // reads the offer. A check that finds nothing clears the earlier offer; one that throws
      // leaves it.
      const std::lock_guard lock(state->mutex);
      state->found = offer;
      return offer ? offer_json(*offer) : json::value();
    });
  };
  const auto download_and_install = [state](const json::value& args, const ipc::Resolver& resolve) {
    const std::optional<std::string> version = wire::optional_text(args, "version");
    std::optional<UpdateOffer> offer;
    {
      const std::lock_guard lock(state->mutex);
      offer = state->found;
    }
    if (!offer) throw Error("no update has been found; check for updates first");
    // Covers a page that still shows 2.1.0 when a later check has found 2.2.0: the user gets no
    // version other than the one agreed to.
    if (version && *version != offer->version) throw Error("the update to " + *version + " is no longer offered");
    // exchange sets the flag and returns its old value in one step, so of two calls at once only
    // one goes on.
    if (state->installing.exchange(true)) throw Error("the update is already being installed");
    answer_on_thread(resolve, [state, offer = *offer]() -> json::value {
      // Clears the flag on success and on failure alike, before the answer is sent, so a page that
      // tries again at once is not refused.
      struct Done {
        UpdaterState& state;
        ~Done() { state.installing = false; }
      } done{*state};
      state->updater.install(offer);
      return nullptr;
    });
  };
  return {.name = "updater", .operations = {{"check", check}, {"download_and_install", download_and_install}}};
}

Component app_component(const Identity& identity) {
  const auto version = [version = identity.version](const json::value&, const ipc::Resolver& resolve) {
    resolve({.ok = true, .text = to_json_text(json::value(version))});
  };
  return {.name = "app", .operations = {{"version", version}}};
}

}  // namespace velmora::shell
