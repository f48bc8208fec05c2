/*
 * Drives the commands read_dir, read_file and write_file as the user interface does, with JSON
 * arguments, against a fresh project folder in a sandbox. The tests then look at the disk
 * directly, to see what a command changed and what it left alone. Many of them end by listing the
 * folder, which would show a temporary file that a write forgot. System error texts are compared
 * literally, number included.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/files.hpp"
#include "base/uuid.hpp"
#include "support/test_app.hpp"

namespace velmora::workspace {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::UnorderedElementsAre;

class FileAccess : public test::TestApp, public testing::Test {
 protected:
  json::object at(std::string_view path) const { return {{"path", path}, {"root", root}}; }

  json::object writing(std::string_view path, std::string_view contents) const {
    json::object args = at(path);
    args["contents"] = contents;
    return args;
  }

  // Gives the names in the order of the listing, which is not sorted, so callers compare them
  // without regard to order.
  std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    const json::value listing = call("read_dir", at("."));
    for (const json::value& node : listing.as_array()) names.emplace_back(node.at("name").as_string());
    return names;
  }

  const std::string root = sandbox.make_directory("project");
};

TEST_F(FileAccess, EveryCommandIsConfinedToTheRoot) {
  const std::string outside = sandbox.write("outside.txt", "kept");
  // The same arguments serve the three commands, although only write_file needs `contents`.
  for (const char* command : {"read_dir", "read_file", "write_file"}) {
    EXPECT_EQ(refusal(command, writing(outside, "lost")), "Acesso negado fora do workspace") << command;
    // Without a `root` even the project folder itself is refused: a missing root does not mean
    // that every path is allowed.
    EXPECT_EQ(refusal(command, {{"path", root}, {"contents", ""}}), "Acesso negado fora do workspace") << command;
  }
  EXPECT_EQ(sandbox.read(outside), "kept");
}

TEST_F(FileAccess, ListsATreeOfNodes) {
  // E9 is "é" in Latin-1 but an incomplete sequence in UTF-8. The file must still be listed, with
  // U+FFFD in place of the byte, since JSON text has to be valid Unicode.
  sandbox.write("project/src/caf\xE9.c", "");
  EXPECT_EQ(to_json_text(call("read_dir", at(root))),
            R"([{"name":"src","path":")" + root + R"(/src","is_dir":true,"children":[{"name":"caf�.c","path":")" +
                root + R"(/src/caf�.c","is_dir":false,"children":null}]}])");
}

TEST_F(FileAccess, ListsBetweenOneAndTenLevels) {
  sandbox.make_directory("project/1/2/3/4/5/6/7/8/9/10/11/12");
  // Pairs the depth asked for with the levels expected: null takes the default of 10, 0 is raised
  // to 1, and 50 and the largest integer are lowered to 10.
  const std::pair<json::value, int> cases[] = {{nullptr, 10}, {0, 1}, {1, 1}, {3, 3}, {50, 10}, {UINT64_MAX, 10}};
  for (const auto& [depth, expected] : cases) {
    const json::value tree = call("read_dir", {{"path", "."}, {"root", root}, {"depth", depth}});
    // Each folder is named after its level, so the name of the last node reached tells how many
    // levels were listed. With 12 on disk, stopping at 10 is the limit's doing.
    const json::value* deepest = &tree.at(0);
    while (!deepest->at("children").is_null()) deepest = &deepest->at("children").at(0);
    EXPECT_EQ(deepest->at("name").as_string(), std::to_string(expected));
    EXPECT_TRUE(deepest->at("is_dir").as_bool());
  }
}

TEST_F(FileAccess, ListingLeavesOutBuildAndToolFolders) {
  // "Dist" differs from an unlisted name only in case and must stay visible.
  for (const std::string name : {".git", ".dist", "node_modules", ".velmora-backup", ".velmora-worktrees", "Dist"}) {
    sandbox.make_directory("project/" + name);
  }
  // Here "dist" and "target" are plain files: the name alone decides, not the type.
  for (const std::string name : {"dist", "target", ".env"}) sandbox.write("project/" + name, "");
  EXPECT_THAT(listed_names(), UnorderedElementsAre("Dist", ".env"));
}

TEST_F(FileAccess, ListingDoesNotFollowLinks) {
  // The link leads to a directory outside the project; following it would list the content of that
  // directory.
  sandbox.link("project/link", sandbox.home());
  const json::value link = call("read_dir", at(".")).at(0);
  EXPECT_FALSE(link.at("is_dir").as_bool());
  EXPECT_TRUE(link.at("children").is_null());
}

TEST_F(FileAccess, WhatCannotBeListedIsEmpty) {
  sandbox.write("project/file", "");
  ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
  for (const char* path : {"file", "pipe", "missing"}) EXPECT_EQ(call("read_dir", at(path)), json::array()) << path;
}

TEST_F(FileAccess, TextComesBackAsItWasWritten) {
  // A byte order mark, CRLF and a NUL byte must survive the round trip. The `s` suffix matters, as
  // a plain literal would end at the NUL.
  for (const std::string& text : {"\uFEFFação\r\n\0end"s, std::string(3'000'000, 'x'), ""s}) {
    EXPECT_EQ(call("write_file", writing("notes.md", text)), nullptr);
    EXPECT_TRUE(call_text("read_file", at("notes.md")) == text);
  }
  EXPECT_THAT(listed_names(), UnorderedElementsAre("notes.md"));
}

TEST_F(FileAccess, ReadingSaysWhyItFailed) {
  // The byte 89 can only continue a UTF-8 character, so a text cannot begin with it.
  sandbox.write("project/logo.png", "\x89PNG");
  ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
  EXPECT_EQ(refusal("read_file", at("logo.png")),
            "Não é possível ler o arquivo: contém dados binários ou codificação UTF-8 inválida");
  EXPECT_EQ(refusal("read_file", at("missing")), "No such file or directory (os error 2)");
  EXPECT_EQ(refusal("read_file", at(".")), "Is a directory (os error 21)");
  EXPECT_EQ(refusal("read_file", at("pipe")), "Invalid argument (os error 22)");

  // Its answer would be six times as long, and a sparse file of a terabyte costs its maker nothing.
  const std::string big = sandbox.write("project/zeros.txt", "");
  // The first size is one byte over the limit, the second 1 TiB; both must be refused with the
  // editor's message and not with the system's.
  for (const std::int64_t size : {(std::int64_t{64} << 20) + 1, std::int64_t{1} << 40}) {
    ASSERT_EQ(::truncate(big.c_str(), size), 0);
    EXPECT_EQ(refusal("read_file", at("zeros.txt")),
              "Não é possível ler o arquivo: ele tem mais de 64 MiB, o limite do editor");
  }
}

TEST_F(FileAccess, AFailedWriteLeavesNothingBehind) {
  // The folder `new` does not exist, and the empty listing below proves that the write did not
  // create it.
  EXPECT_EQ(refusal("write_file", writing("new/file.txt", "x")), "No such file or directory (os error 2)");
  EXPECT_EQ(refusal("write_file", writing(".", "x")), "Is a directory (os error 21)");
  EXPECT_THAT(listed_names(), testing::IsEmpty());
}

TEST_F(FileAccess, AnEditedFileKeepsItsModeButNoSpecialRights) {
  // Each pair is the mode before and after the write. Set-user-ID (04000) and set-group-ID (02000)
  // are dropped, so 06711 becomes 0711, while the sticky bit of 01640 stays.
  const std::pair<mode_t, mode_t> modes[] = {{0750, 0750}, {04755, 0755}, {02775, 0775}, {06711, 0711}, {01640, 01640}};
  for (const auto& [before, after] : modes) {
    const std::string file = sandbox.write("project/tool", "old");
    ASSERT_EQ(::chmod(file.c_str(), before), 0);
    call("write_file", writing("tool", "new"));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask 07777 cuts off the file type but keeps the three special bits, which 0777 would
    // hide.
    EXPECT_EQ(status.st_mode & 07777, after) << std::oct << before;
    EXPECT_EQ(sandbox.read("project/tool"), "new");
  }
}

TEST_F(FileAccess, OnlyARegularFileIsReplaced) {
  ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{.sun_family = AF_UNIX};
  const std::string socket_path = root + "/socket";
  // A socket address has room for a short path only. Being strictly shorter leaves a zero byte at
  // the end, as the address starts out zeroed.
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  for (const char* special : {"pipe", "socket"}) {
    EXPECT_EQ(refusal("write_file", writing(special, "x")), "Invalid argument (os error 22)") << special;
  }
  ::close(listening);
  // A write that renamed a new file over them would have turned both into regular files.
  EXPECT_TRUE(std::filesystem::is_fifo(root + "/pipe"));
  EXPECT_TRUE(std::filesystem::is_socket(socket_path));
  EXPECT_THAT(listed_names(), UnorderedElementsAre("pipe", "socket"));
}

TEST_F(FileAccess, WritesThroughALinkOnlyToAFileInside) {
  const std::string inward = sandbox.link("project/inward", sandbox.write("project/real.txt", "old"));
  call("write_file", writing("inward", "new"));
  // The write must reach the link's target; replacing the link itself would leave real.txt with
  // its old text.
  EXPECT_TRUE(is_symbolic_link(inward));
  EXPECT_EQ(sandbox.read("project/real.txt"), "new");

  // The target does not exist yet and lies beside the project folder, so a write that followed the
  // link would create a file outside the root.
  sandbox.link("project/dangling", sandbox.path("planted.txt"));
  call("write_file", writing("dangling", "new"));
  EXPECT_FALSE(sandbox.exists("planted.txt"));
}

TEST_F(FileAccess, AReaderNeverSeesAFileHalfWritten) {
  // The versions differ in length and letter, so a cut or mixed text equals neither of them.
  const std::string versions[] = {std::string(200'000, 'a'), std::string(300'000, 'b')};
  const std::string file = sandbox.write("project/busy.txt", versions[0]);
  for (int round = 0; round < 20; ++round) {
    // Both writes aim at one file at the same time, so they race with each other as well as with
    // the reads below.
    std::future<ipc::Answer> writes[] = {start_call("write_file", writing(file, versions[0])),
                                         start_call("write_file", writing(file, versions[1]))};
    for (auto& write : writes) {
      do {
        // The count is 1 only when the text read is exactly one of the two versions. The loop
        // reads before it asks whether the write is done, so a fast write is checked at least once
        // too.
        ASSERT_EQ(std::ranges::count(versions, sandbox.read(file)), 1);
      } while (write.wait_for(0s) != std::future_status::ready);
      EXPECT_TRUE(write.get().ok);
    }
  }
  EXPECT_THAT(listed_names(), UnorderedElementsAre("busy.txt"));
}

TEST_F(FileAccess, AWriteRemovesWhatAKilledWriteLeftInItsFolderAndNothingElse) {
  const std::string uuid = new_uuid();
  std::string upper = uuid;
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // A temporary is named `.tmp.`, a UUID, a dot and a file name. This one has content, so it goes
  // although it is new.
  const std::string leftover = sandbox.write("project/.tmp." + uuid + ".big.bin", std::string(100'000, 'x'));
  const std::string old_and_empty = sandbox.write("project/.tmp." + new_uuid() + ".empty", "");
  // Sets the empty file's times to 1000 seconds after the epoch. An empty temporary goes only when
  // it is old; `.just-made` below is as empty but new, and stays.
  const timespec long_ago[] = {{.tv_sec = 1000}, {.tv_sec = 1000}};
  ::utimensat(AT_FDCWD, old_and_empty.c_str(), long_ago, 0);
  // Each of these misses one condition: too new while empty, an upper-case UUID, no UUID, no
  // leading dot, no name after the UUID, a directory, a link, or another folder.
  const std::string kept[] = {
      sandbox.write("project/.tmp." + new_uuid() + ".just-made", ""),
      sandbox.write("project/.tmp." + upper + ".x", "x"),
      sandbox.write("project/.tmp.not-a-uuid.x", "x"),
      sandbox.write("project/tmp." + uuid + ".x", "x"),
      sandbox.write("project/.tmp." + uuid + ".", "x"),
      sandbox.make_directory("project/.tmp." + new_uuid() + ".folder"),
      sandbox.link("project/.tmp." + new_uuid() + ".link", sandbox.write("outside.txt", "x")),
      sandbox.write("project/sub/.tmp." + new_uuid() + ".elsewhere", "x"),
  };
  // A write under way in another process holds its temporary.
  const std::string writing_now = sandbox.write("project/.tmp." + new_uuid() + ".busy", "half");
  // The lock belongs to this open file, so `held` must live until the write below has finished. It
  // also holds against another open of the file within the same process.
  const UniqueFd held = open_file(writing_now, O_RDONLY);
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

  call("write_file", writing("notes.md", "text"));

  EXPECT_FALSE(path_exists(leftover));
  EXPECT_FALSE(path_exists(old_and_empty));
  for (const std::string& path : kept) EXPECT_TRUE(path_exists(path) || is_symbolic_link(path)) << path;
  EXPECT_TRUE(path_exists(writing_now));
  EXPECT_EQ(sandbox.read("outside.txt"), "x");
}

}  // namespace
}  // namespace velmora::workspace
