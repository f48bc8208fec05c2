#include "guards/shell_command.hpp"

#include <algorithm>
#include <span>

#include "base/error.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"

namespace velmora::guards {
namespace {

using Words = std::span<const std::string>;

constexpr std::string_view kMetacharacters[] = {";", "&&", "||", "|", "`", "$("};
constexpr std::string_view kWrappers[] = {"su",   "env",   "sudo",  "doas",   "nice",
                                          "time", "nohup", "xargs", "stdbuf", "chroot"};
constexpr std::string_view kWrapperValueOptions[] = {"-n", "-u", "-g", "-p", "-o", "-s", "-a"};

constexpr std::string_view kInterpreterNames[] = {"sh", "deno", "bun", "awk", "gawk", "cmd"};
/// These come in versioned and dressed-up names too: python3.12, nodejs, luajit.
constexpr std::string_view kInterpreterPrefixes[] = {"python", "pypy", "node", "perl", "ruby", "lua",
                                                     "php",    "tcl",  "wish", "bash", "zsh",  "dash",
                                                     "ksh",    "fish", "csh",  "tcsh", "pwsh", "powershell"};
/// Package runners pass most options on to the package, so only the plain inline-code options count for them.
constexpr std::string_view kPackageRunners[] = {"npx", "bunx"};
constexpr std::string_view kInlineCodeOptions[] = {"-e", "-c", "/c", "-r", "-E"};

/// Quotes group and are dropped; there are no escapes, and an open quote runs to the end of the line.
std::vector<std::string> split_quoted_words(std::string_view line) {
  std::vector<std::string> words(1);
  char open_quote = 0;
  for (const char c : line) {
    if (open_quote == 0 && (c == '\'' || c == '"')) {
      open_quote = c;
    } else if (open_quote != 0 && c == open_quote) {
      open_quote = 0;
    } else if (open_quote == 0 && (c == ' ' || c == '\t')) {
      words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  std::erase(words, "");
  return words;
}

std::string program_name(const std::string& word) { return to_ascii_lower(file_name(word).value_or(word)); }

/// Drops a wrapper's options, their values and its environment assignments.
Words skip_wrapper_arguments(Words words) {
  while (!words.empty() && (words[0].starts_with('-') || contains(words[0], '='))) {
    const bool has_value = is_one_of(words[0], kWrapperValueOptions) && words.size() > 1 && !words[1].starts_with('-');
    words = words.subspan(has_value ? 2 : 1);
  }
  return words;
}

/// The words from the program that really runs onwards.
Words unwrap(Words words) {
  while (is_one_of(program_name(words[0]), kWrappers)) {
    const Words wrapped = skip_wrapper_arguments(words.subspan(1));
    if (wrapped.empty()) break;
    words = wrapped;
  }
  return words;
}

bool is_interpreter(std::string_view name) {
  return is_one_of(name, kInterpreterNames) || starts_with_any(name, kInterpreterPrefixes);
}

bool is_inline_code_option(std::string_view word) {
  return is_one_of(word, kInlineCodeOptions) || word.starts_with("--eval") || word.starts_with("--execute");
}

/// Also catches the option inside a cluster such as -pe or -rjson.
bool may_hold_inline_code_option(std::string_view word) {
  const bool is_cluster = word.starts_with('-') && !word.starts_with("--");
  return is_inline_code_option(word) || word == "/C" || (is_cluster && word.find_first_of("ceEr") != word.npos);
}

void refuse_inline_code(Words words) {
  const std::string name = program_name(words[0]);
  const Words args = words.subspan(1);
  if ((is_interpreter(name) && std::ranges::any_of(args, may_hold_inline_code_option)) ||
      (is_one_of(name, kPackageRunners) && std::ranges::any_of(args, is_inline_code_option))) {
    throw Error("Execução inline de código não permitida para o interpretador '" + name + "'");
  }
}

}  // namespace

CommandLine validate_shell_command(std::string_view line) {
  line = trim(line);
  if (line.empty()) throw Error("Comando vazio");
  for (const std::string_view sequence : kMetacharacters) {
    if (contains(line, sequence)) {
      throw Error(concat("Metacaractere inseguro de shell detectado no comando: '", sequence, "'"));
    }
  }
  const std::vector<std::string> words = split_quoted_words(line);
  if (words.empty()) throw Error("Nenhum executável especificado no comando");
  refuse_inline_code(unwrap(words));
  return {words.front(), {words.begin() + 1, words.end()}};
}

}  // namespace velmora::guards
