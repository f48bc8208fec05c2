/*
 * Runs the file helpers against real files in a sandbox. The tests check what the calls report as
 * well as what they leave behind. The last one instead sets environment variables and checks where
 * app_data_directory() then points.
 */
#include "base/files.hpp"

#include <gtest/gtest.h>

#include "base/directories.hpp"
#include "base/environment.hpp"
#include "support/sandbox.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;

class Files : public test::Sandbox, public testing::Test {};

TEST_F(Files, APathWithAZeroByteNeverNamesTheFileBeforeIt) {
  // The s suffix keeps the zero byte; a plain literal would end there and name the real file.
  const std::string cut = write("real", "kept") + "\0tail"s;
  EXPECT_FALSE(path_exists(cut));
  EXPECT_THROW(read_whole_file(cut), OsError);
  EXPECT_THROW(replace_file(cut, "lost"), OsError);
  EXPECT_THROW(create_directories(path("new") + "\0tail"s), OsError);
  EXPECT_EQ(read("real"), "kept");
  EXPECT_FALSE(exists("new"));
}

TEST_F(Files, ReplacingWorksForTheLongestNameAndLeavesNoTemporaryEvenWhenItFails) {
  // 255 bytes is the usual Linux limit for one name, so a temporary name made by lengthening this
  // one would be refused.
  const std::string longest = write("folder/" + std::string(255, 'n'), "old");
  replace_file(longest, "new");
  EXPECT_EQ(read(longest), "new");

  EXPECT_EQ(test::error_of([&] { replace_file(make_directory("folder/taken"), "new"); }),
            "Is a directory (os error 21)");
  // The long-named file and the directory; a third entry would be a leftover temporary.
  EXPECT_EQ(list_directory(path("folder")).size(), 2U);
}

TEST_F(Files, ARegularFileIsReadToItsEndWhateverSizeItReportsAndADeviceNotAtAll) {
  // Files under /proc report size zero, so a read that relied on the size would return nothing.
  EXPECT_EQ(read_regular_file("/proc/self/cmdline"), read_whole_file("/proc/self/cmdline"));
  EXPECT_THROW(read_regular_file("/dev/zero"), OsError);
}

TEST_F(Files, TheDataDirectoryIsUnderAnAbsoluteDataHomeOrElseUnderHome) {
  set_env("XDG_DATA_HOME", "/data/");
  EXPECT_EQ(app_data_directory("app.id"), "/data/app.id");
  for (const char* unusable : {"", "relative"}) {
    set_env("XDG_DATA_HOME", unusable);
    EXPECT_EQ(app_data_directory("app.id"), home() + "/.local/share/app.id");
  }
  set_env("HOME", "");
  const auto account = current_user_account();
  EXPECT_EQ(app_data_directory("app.id"), account ? account->home + "/.local/share/app.id" : ".");
}

}  // namespace
}  // namespace velmora
