// search_workspace_grep against ripgrep on the same tree, with a warm page cache, each as a whole process: the program
// starts itself to search once, as ripgrep is started for each search.
// Usage: grep_bench [folder]; /usr/include by default.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "measure.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "workspace/grep.hpp"

namespace velmora::bench {
namespace {

constexpr int kRuns = 5;
constexpr std::string_view kSearchOnce = "search-once";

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

/// Both print their lines into the same pipe, which ends after 200 of them: ripgrep stops there, as we do by ourselves.
/// "$@" is the program and its arguments.
constexpr const char* kPrintFirstLines = "\"$@\" | head -n 200";

/// ripgrep reads the same files as we do.
std::vector<std::string> ripgrep(const Case& search, const std::string& folder) {
  return {"rg",
          "--no-config",
          "--fixed-strings",
          "--line-number",
          "--hidden",
          "--no-ignore",
          "--max-filesize",
          "2M",
          "--glob",
          "!{.git,dist,build,.next,target,node_modules}/",
          search.case_sensitive ? "--case-sensitive" : "--ignore-case",
          search.query,
          folder};
}

std::vector<std::string> ourselves(const Case& search, const std::string& folder) {
  return {canonical_path("/proc/self/exe"), std::string(kSearchOnce), folder, search.query,
          search.case_sensitive ? "1" : "0"};
}

double whole_process_seconds(std::vector<std::string> program) {
  std::vector<std::string> args{"-c", kPrintFirstLines, "sh"};
  args.insert(args.end(), program.begin(), program.end());
  return median_seconds(kRuns, [&] {
    const rt::Output output = rt::block_on(rt::run_command({.program = "sh", .args = args}));
    if (!output.err.empty()) throw Error(program.front() + ": " + output.err);
  });
}

void compare(const Case& search, const std::string& folder) {
  const double ours = whole_process_seconds(ourselves(search, folder));
  const double theirs = whole_process_seconds(ripgrep(search, folder));
  print_ratio(search.name, "ms", ours * 1000, "rg -F", theirs * 1000);
}

/// One search, its lines printed as ripgrep prints them.
void search_once(const std::string& folder, const std::string& query, bool case_sensitive) {
  for (const auto& match : rt::block_on(workspace::search_workspace_grep(folder, query, case_sensitive))) {
    std::printf("%s:%llu:%s\n", match.file.c_str(), static_cast<unsigned long long>(match.line_number),
                match.line_text.c_str());
  }
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == velmora::bench::kSearchOnce) {
    velmora::bench::search_once(args[1], args[2], args[3] == "1");
    return 0;
  }
  const std::string folder = args.empty() ? "/usr/include" : args[0];
  std::printf("searching %s, whole process against whole process\n", folder.c_str());
  for (const auto& search : velmora::bench::kCases) velmora::bench::compare(search, folder);
}
