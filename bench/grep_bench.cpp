// search_workspace_grep against ripgrep on the same tree, with a warm page cache.
// Usage: grep_bench [folder]; /usr/include by default.

#include <cstdio>
#include <string>
#include <vector>

#include "measure.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "support/test_app.hpp"

namespace velmora::bench {
namespace {

constexpr int kRuns = 5;

struct Case {
  const char* name;
  const char* query;
  bool case_sensitive;
};

constexpr Case kCases[] = {
    {"no match", "renderWidgetTree", true},
    {"no match, any case", "renderWidgetTree", false},
    {"no match, any case, accents", "configuração", false},
    {"no match, any case, Cyrillic", "настройки", false},
    {"many matches (first 200)", "return", false},
};

/// ripgrep reads the same files as we do and, as we do, stops after 200 lines. "$@" is its further arguments.
constexpr const char* kRipgrep =
    "rg --no-config --fixed-strings --line-number --hidden --no-ignore --max-filesize 2M"
    " --glob '!{.git,dist,build,.next,target,node_modules}/' \"$@\" | head -n 200";

void run_ripgrep(const Case& search, const std::string& folder, const char* threads) {
  const rt::Output output = rt::block_on(
      rt::run_command({.program = "sh",
                       .args = {"-c", kRipgrep, "sh", threads,
                                search.case_sensitive ? "--case-sensitive" : "--ignore-case", search.query, folder}}));
  if (!output.err.empty()) throw Error("ripgrep: " + output.err);
}

void compare(test::TestApp& app, const Case& search, const std::string& folder) {
  const json::object args{{"folder", folder}, {"query", search.query}, {"caseSensitive", search.case_sensitive}};
  const double ours = median_seconds(kRuns, [&] { app.call("search_workspace_grep", args); });
  const double one_thread = median_seconds(kRuns, [&] { run_ripgrep(search, folder, "--threads=1"); });
  const double all_threads = median_seconds(kRuns, [&] { run_ripgrep(search, folder, "--threads=0"); });
  print_ratio(search.name, "ms", ours * 1000, "rg -F, one thread", one_thread * 1000);
  print_ratio(search.name, "ms", ours * 1000, "rg -F", all_threads * 1000);
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/usr/include";
  std::printf("searching %s\n", folder.c_str());
  velmora::test::TestApp app;
  for (const auto& search : velmora::bench::kCases) velmora::bench::compare(app, search, folder);
}
