/*
 * Runs the two name predicates of the full-text index over lists of sample names, without touching
 * the disk. Names to leave out stand against near misses to keep, so a rule that grows too wide
 * fails as surely as one that grows too narrow, and the failing name is printed.
 */
#include "workspace/index_rules.hpp"

#include <gtest/gtest.h>

namespace velmora::workspace {
namespace {

TEST(IndexRules, LeaveOutSecrets) {
  for (const char* name :
       {".env", "env", "env.production", "prod.env", "app.env.local", "config.secret.json", "SECRET_NOTES.md",
        "server.pem", "server.key.bak", "ca.cer", "id_rsa", "id_rsa.pub", "id_ecdsa", "my_password.txt", "Auth.json",
        "aws-credentials.ini", "service_account.json", "known_hosts"}) {
    EXPECT_TRUE(is_ignored_index_file(name)) << name;
  }
}

TEST(IndexRules, LeaveOutHiddenGeneratedAndBinaryFiles) {
  for (const char* name : {".gitignore", "app.min.js", "site.MIN.css", "Yarn.lock", "package-lock.json",
                           "pnpm-lock.yaml", "Photo.PNG", "libz.a", "source.tar.gz", "bundle.js.map"}) {
    EXPECT_TRUE(is_ignored_index_file(name)) << name;
  }
}

// "png.h" and "map" hold an extension's letters but do not end in that extension, and "auth.ts"
// shares only its stem with the refused "Auth.json".
TEST(IndexRules, KeepSourceFilesWhoseNamesOnlyComeClose) {
  for (const char* name : {"README.md", "main.rs", "Makefile", "package.json", "environment.ts", "keyboard.c",
                           "admin.js", "auth.ts", "map", "png.h", "logo.svg"}) {
    EXPECT_FALSE(is_ignored_index_file(name)) << name;
  }
}

TEST(IndexRules, StayOutOfHiddenDependencyAndBuildFolders) {
  for (const char* name : {".git", ".venv", "node_modules", "Build", "OUT", "__pycache__"}) {
    EXPECT_TRUE(is_ignored_index_dir(name)) << name;
  }
  for (const char* name : {"src", "builder", "output", "v1.2"}) EXPECT_FALSE(is_ignored_index_dir(name)) << name;
}

}  // namespace
}  // namespace velmora::workspace
