/*
 * Drives check and install end to end, with real HTTP requests to a loopback port, minisign-format
 * signatures and a file in a sandbox directory. A test publishes an artefact and its manifest on
 * the LoopbackServer, signed by a KeyPair, runs an Updater configured with that key, and then
 * compares the file on disk with what it held before. The server answers from its own thread, so
 * the response table it shares with the test is guarded by a mutex. Version ordering and file
 * replacement are tested at the end without a server.
 */
#include "shell/updater.hpp"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "base/files.hpp"
#include "base/json.hpp"
#include "shell/minisign.hpp"
#include "support/sandbox.hpp"

namespace velmora::shell {
namespace {

using testing::HasSubstr;

std::string base64(std::string_view bytes) {
  // The macro's length counts the terminating zero that sodium_bin2base64 writes: 3 bytes need 5
  // characters, of which 4 are kept.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating zero
  return text;
}

/// A minisign key pair made for the test, which writes files in minisign's own formats.
struct KeyPair {
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  std::string id;

  // An empty id is replaced by 8 random bytes, so default pairs differ in id as well as in key.
  // Passing another pair's id gives a key that claims that id but cannot sign for it.
  explicit KeyPair(std::string key_id = "") : id(std::move(key_id)) {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key, secret_key);
    if (id.empty()) {
      id.resize(8);
      randombytes_buf(id.data(), id.size());
    }
  }

  /// The configuration's form: the Base64 of the public-key file.
  std::string public_file() const {
    // 2 bytes of algorithm, 8 of id and 32 of key make 42, or 56 characters of Base64. The key is
    // copied with its size because it may contain zero bytes.
    const std::string key = "Ed" + id + std::string(reinterpret_cast<const char*>(public_key), sizeof public_key);
    return base64("untrusted comment: minisign public key\n" + base64(key) + "\n");
  }

  std::string sign_bytes(std::string_view message) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_key);
    return {reinterpret_cast<const char*>(signature), sizeof signature};
  }

  /// The manifest's form: the Base64 of the signature file. `prehashed` is minisign's default "ED" form.
  std::string signature_file(std::string_view content, bool prehashed = true,
                             std::string comment = "timestamp:1700000000\tfile:velmora") const {
    std::string signed_bytes(content);
    // The plain form signs the content itself, the prehashed one its 64-byte BLAKE2b digest.
    if (prehashed) {
      unsigned char digest[crypto_generichash_BYTES_MAX];
      crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                         nullptr, 0);
      signed_bytes.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    const std::string signature = sign_bytes(signed_bytes);
    // The second signature covers the 64 raw signature bytes followed by the comment's text,
    // without its label, which ties the comment to this one signature.
    const std::string global = sign_bytes(signature + comment);
    return base64("untrusted comment: signature from minisign secret key\n" +
                  base64((prehashed ? "ED" : "Ed") + id + signature) + "\ntrusted comment: " + comment + "\n" +
                  base64(global) + "\n");
  }
};

/// An HTTP/1.1 server on 127.0.0.1 that answers each path with a fixed response, one connection at a time.
class LoopbackServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    /// Sent in place of the body's real length, to cut a download short.
    std::optional<std::size_t> declared_length;
    std::string location;
  };

  // Port 0 lets the kernel pick a free port, which getsockname then reads back. The socket already
  // listens when the constructor returns, so a request made before the thread reaches accept4
  // waits in the backlog instead of being refused.
  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0) {
      std::abort();
    }
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~LoopbackServer() {
    ::shutdown(listener_, SHUT_RDWR);
    // The shutdown makes the blocked accept4 fail, which ends serve and lets the join return.
    // Closing comes last, so the descriptor's number cannot be reused while the thread might still
    // accept on it.
    thread_.join();
    ::close(listener_);
  }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  // A later call for the same path replaces the response, so a test can publish a good update and
  // then spoil one part of it.
  void set(const std::string& path, Response response) {
    const std::lock_guard lock(mutex_);
    responses_[path] = std::move(response);
  }

  int requests() const { return requests_; }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      std::string request;
      char buffer[4096];
      // A request may arrive in pieces, so reading goes on until the blank line that ends its
      // headers, or until the client closes or fails.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        request.append(buffer, static_cast<std::size_t>(count));
      }
      ++requests_;
      // "GET /velmora HTTP/1.1" gives start 4 and the next blank at 12, so the path is the 8
      // characters between.
      const std::size_t start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      Response response{.status = 404};
      {
        // The response is copied out so that the lock is not held during the sending.
        const std::lock_guard lock(mutex_);
        if (responses_.contains(path)) response = responses_.at(path);
      }
      std::string head = "HTTP/1.1 " + std::to_string(response.status) + " X\r\nConnection: close\r\n";
      if (!response.location.empty()) head += "Location: " + response.location + "\r\n";
      head += "Content-Length: " + std::to_string(response.declared_length.value_or(response.body.size())) + "\r\n\r\n";
      const std::string whole = head + response.body;
      ::send(connection, whole.data(), whole.size(), MSG_NOSIGNAL);
      ::shutdown(connection, SHUT_WR);
      // Waits for the client to close first: closing a socket that still has unread input can send
      // a reset, which may destroy response bytes the client has not read yet.
      while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(connection);
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Response> responses_;
  std::atomic<int> requests_ = 0;
};

const std::string kOldProgram = "#!/bin/sh\necho 0.1.3\n";
const std::string kNewProgram = "#!/bin/sh\necho 0.2.0\n" + std::string(300000, 'x');

std::string manifest(std::string_view version, std::string_view url, std::string_view signature) {
  return to_json_text(json::value{
      {"version", version},
      {"notes", "Novidades"},
      {"pub_date", "2026-12-01T00:00:00Z"},
      {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}},
  });
}

class UpdaterTest : public testing::Test {
 protected:
  // Mode 0751 is unlikely to arise by default, so a replacement that loses the mode shows.
  UpdaterTest() {
    executable_ = sandbox_.write("app/velmora", kOldProgram);
    ::chmod(executable_.c_str(), 0751);
  }

  // Each call builds a new Updater, so an install in these tests knows of the check only through
  // the offer passed to it.
  Updater updater(bool allow_loopback_http = true, std::string endpoint = "") const {
    return Updater({.settings = {.endpoints = {endpoint.empty() ? server_.url("/latest.json") : endpoint},
                                 .pubkey = keys_.public_file()},
                    .current_version = "0.1.3",
                    .executable = executable_,
                    .platform = "linux-x86_64",
                    .allow_loopback_http = allow_loopback_http});
  }

  /// Offers `artefact` under `version`, signed with `signature`.
  void publish(std::string_view version, const std::string& artefact, const std::string& signature) {
    server_.set("/velmora", {.body = artefact});
    server_.set("/latest.json", {.body = manifest(version, server_.url("/velmora"), signature)});
  }

  void expect_untouched() const {
    EXPECT_EQ(read_whole_file(executable_), kOldProgram);
    EXPECT_EQ(list_directory(sandbox_.path("app")).size(), 1u) << "a temporary file was left behind";
  }

  /// Checks and installs, and answers the failure's text.
  std::string refusal() const {
    try {
      const std::optional<UpdateOffer> offer = updater().check();
      // Rendered as text so that the cases of an older or equal version fit the same table as the
      // errors.
      if (!offer) return "no update";
      updater().install(*offer);
    } catch (const Error& failure) {
      return failure.text();
    }
    // Empty means that the install went through; it contains none of the expected texts and so
    // fails the case.
    return "";
  }

  test::Sandbox sandbox_;
  LoopbackServer server_;
  KeyPair keys_;
  std::string executable_;
};

TEST_F(UpdaterTest, ANewerSignedArtefactReplacesTheExecutableWhole) {
  for (const bool prehashed : {true, false}) {
    SCOPED_TRACE(prehashed ? "ED" : "Ed");
    // Without the reset, the second round would find the new program already in place and prove
    // nothing.
    write_whole_file(executable_, kOldProgram);
    publish("v0.2.0", kNewProgram, keys_.signature_file(kNewProgram, prehashed));

    const std::optional<UpdateOffer> offer = updater().check();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "0.2.0");
    EXPECT_EQ(offer->current_version, "0.1.3");
    EXPECT_EQ(offer->notes, "Novidades");
    updater().install(*offer);

    EXPECT_EQ(read_whole_file(executable_), kNewProgram);
    struct stat status {};
    ::stat(executable_.c_str(), &status);
    EXPECT_EQ(status.st_mode & ALLPERMS, 0751u);
    EXPECT_EQ(list_directory(sandbox_.path("app")).size(), 1u);
  }
}

TEST_F(UpdaterTest, BadUpdatesAreRefusedAndTheExecutableStaysAsItWas) {
  const KeyPair stranger;
  const KeyPair impostor(keys_.id);  // the right key id, another key
  std::string tampered = kNewProgram;
  // Index 100 lies among the x's and the length stays the same, so only the signature can give the
  // change away.
  tampered[100] = 'y';
  const std::string good = keys_.signature_file(kNewProgram);

  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {"tampered artefact", [&] { publish("0.2.0", tampered, good); }, "signature does not match"},
      {"signed by another key", [&] { publish("0.2.0", kNewProgram, stranger.signature_file(kNewProgram)); },
       "signed with another key"},
      {"same key id, another key", [&] { publish("0.2.0", kNewProgram, impostor.signature_file(kNewProgram)); },
       "signature does not match"},
      {"no signature", [&] { publish("0.2.0", kNewProgram, ""); }, "offers nothing signed"},
      {"garbage signature", [&] { publish("0.2.0", kNewProgram, "bm90IGEgc2lnbmF0dXJl"); }, "not a minisign file"},
      {"older version", [&] { publish("0.1.2", kNewProgram, good); }, "no update"},
      {"same version", [&] { publish("0.1.3", kNewProgram, good); }, "no update"},
      {"truncated download",
       [&] {
         publish("0.2.0", kNewProgram, good);
         // 1,000 bytes follow a header that promises 300,021, and then the connection closes.
         server_.set("/velmora", {.body = kNewProgram.substr(0, 1000), .declared_length = kNewProgram.size()});
       },
       "cut short"},
      {"missing artefact",
       [&] {
         publish("0.2.0", kNewProgram, good);
         server_.set("/velmora", {.status = 404});
       },
       "answered 404"},
      {"artefact over plain http elsewhere",
       [&] { server_.set("/latest.json", {.body = manifest("0.2.0", "http://example.com/velmora", good)}); },
       "does not use https"},
      {"redirect to plain http elsewhere",
       [&] {
         publish("0.2.0", kNewProgram, good);
         server_.set("/velmora", {.status = 302, .location = "http://example.com/velmora"});
       },
       "does not use https"},
      {"manifest not JSON", [&] { server_.set("/latest.json", {.body = "<html>"}); }, "not a JSON object"},
      {"manifest with a bad version", [&] { publish("latest", kNewProgram, good); }, "is not a version"},
  };
  // The cases share one server and one executable: responses persist until replaced, and each case
  // ends by checking that the executable still holds the old program.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    test.arrange();
    const std::string text = refusal();
    EXPECT_THAT(text, HasSubstr(test.refusal));
    expect_untouched();
  }
}

TEST_F(UpdaterTest, AnAlteredTrustedCommentIsRefused) {
  const std::string signature_file = keys_.signature_file(kNewProgram);
  std::string file(signature_file.size(), '\0');
  std::size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), signature_file.data(),
                    signature_file.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  file.resize(length);
  // Both stamps are 20 characters long, so only the comment's text changes. The artefact's own
  // signature stays valid, and the refusal has to come from the second signature, which covers the
  // comment.
  file.replace(file.find("timestamp:1700000000"), 20, "timestamp:1800000000");
  publish("0.2.0", kNewProgram, base64(file));
  EXPECT_THAT(refusal(), HasSubstr("trusted comment has been altered"));
  expect_untouched();
}

TEST_F(UpdaterTest, PlainHttpIsRefusedWithoutTheTestSeamAndUnreachableServersFail) {
  publish("0.2.0", kNewProgram, keys_.signature_file(kNewProgram));
  try {
    updater(false).check();
    ADD_FAILURE() << "a plain-http manifest was read";
  } catch (const Error& failure) {
    EXPECT_THAT(failure.text(), HasSubstr("does not use https"));
  }
  // No request reached the server, so the address was refused before anything was sent.
  EXPECT_EQ(server_.requests(), 0);

  int port = 0;
  {
    // Binding a port and giving it up at the end of the block yields one on which nothing is
    // expected to listen.
    LoopbackServer gone;
    port = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
  }
  EXPECT_THROW(updater(true, "http://127.0.0.1:" + std::to_string(port) + "/latest.json").check(), Error);

  // An offer that does not come from a check is checked again.
  UpdateOffer older{.version = "0.1.0", .url = server_.url("/velmora"), .signature = keys_.signature_file(kNewProgram)};
  // The signature fits the published artefact; what rules the offer out is its version, 0.1.0
  // against the running 0.1.3.
  EXPECT_THROW(updater().install(older), Error);
  expect_untouched();
}

TEST(CompareVersions, FollowsSemanticVersionPrecedence) {
  // Numbers compare by value, so 9 comes before 10; a pre-release comes before its release; a
  // numeric identifier comes before an alphabetic one; and when all shared identifiers are equal,
  // the longer list is the higher.
  const std::vector<std::pair<const char*, const char*>> ascending = {
      {"0.1.3", "0.1.4"},
      {"0.1.9", "0.1.10"},
      {"0.9.0", "1.0.0"},
      {"1.0.0-alpha", "1.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.2", "1.0.0-alpha.10"},
      {"1.0.0-2", "1.0.0-beta"},
      {"1.0.0-beta", "1.0.0-rc.1"},
  };
  for (const auto& [lower, higher] : ascending) {
    EXPECT_LT(compare_versions(lower, higher), 0) << lower << " < " << higher;
    EXPECT_GT(compare_versions(higher, lower), 0) << higher << " > " << lower;
  }
  // A leading v and the build metadata after the plus sign do not count in the order.
  EXPECT_EQ(compare_versions("v0.1.3", "0.1.3+build.7"), 0);
  for (const char* invalid : {"", "1.2", "1.2.3.4", "1.x.3", "1.2.3-", "latest"}) {
    EXPECT_THROW(compare_versions(invalid, "0.1.3"), Error) << invalid;
  }
}

TEST(ReplaceFileDurably, FollowsALinkAndKeepsTheMode) {
  const test::Sandbox sandbox;
  const std::string real = sandbox.write("real", "old");
  ::chmod(real.c_str(), 0700);
  const std::string link = sandbox.link("link", real);
  replace_file_durably(link, "new");
  EXPECT_EQ(read_whole_file(real), "new");
  // The rename must land on the link's target: renaming over the link itself would turn it into a
  // plain file and leave the target old.
  EXPECT_TRUE(is_symbolic_link(link));
  struct stat status {};
  ::stat(real.c_str(), &status);
  EXPECT_EQ(status.st_mode & ALLPERMS, 0700u);
}

}  // namespace
}  // namespace velmora::shell
