/*
 * Checks the splitting of a typed command line into words and the refusals that come before it is
 * accepted. Accepted lines are compared word by word, refused ones by their exact message, which
 * shows what was detected and for which program.
 */
#include "guards/shell_command.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "support/sandbox.hpp"

namespace velmora::guards {
namespace {

std::string metacharacter(const std::string& sequence) {
  return "Metacaractere inseguro de shell detectado no comando: '" + sequence + "'";
}

std::string inline_code(const std::string& interpreter) {
  return "Execução inline de código não permitida para o interpretador '" + interpreter + "'";
}

TEST(ShellCommand, SplitsAnAcceptedLineIntoWords) {
  // Quotes vanish but keep their content together, an empty pair yields no word, and an open quote
  // runs to the end. Wrappers stay in the answer: "env A=1 make -e" is looked through for the
  // check only, and "sudo -u" leaves no program behind it, so sudo itself is checked.
  const std::pair<std::string, std::string> cases[] = {
      {" npm\ttest ", "npm|test"},
      {"python  'my script.py'  -m x", "python|my script.py|-m|x"},
      {R"(echo "it's" a'"'b '' "open end)", R"(echo|it's|a"b|open end)"},
      {"pytest -x -c conf", "pytest|-x|-c|conf"},
      {"echo $HOME > out &", "echo|$HOME|>|out|&"},
      {"npx -ce foo", "npx|-ce|foo"},
      {"node --check a.js", "node|--check|a.js"},
      {"pwsh -Command x", "pwsh|-Command|x"},
      {"sh5 -c x", "sh5|-c|x"},
      {"env A=1 make -e", "env|A=1|make|-e"},
      {"sudo -u", "sudo|-u"},
  };
  for (const auto& [line, words] : cases) {
    const CommandLine command = validate_shell_command(line);
    // The bar makes word boundaries visible and cannot be ambiguous, since a line containing one
    // is refused.
    EXPECT_EQ(command.program + "|" + join(command.args, "|"), words);
  }
}

TEST(ShellCommand, RefusesChainingAndInlineCode) {
  // The sequence reported follows the order of the guard's list, not the position in the line: "a
  // || b ; c" names ";". Quoting does not exempt a bar. In the last case "-n" takes no value after
  // sudo, because "-E" follows, but takes the 5 after nice, which leads to python and its "-c".
  const std::pair<std::string, std::string> cases[] = {
      {"  ", "Comando vazio"},
      {"''", "Nenhum executável especificado no comando"},
      {"a || b ; c", metacharacter(";")},
      {"a || b", metacharacter("||")},
      {"echo 'a|b'", metacharacter("|")},
      {"npm test && rm -rf x", metacharacter("&&")},
      {"echo `id`", metacharacter("`")},
      {"echo $(id)", metacharacter("$(")},
      {"bash -c 'make'", inline_code("bash")},
      {"/usr/bin/Python3.12 script.py -c x", inline_code("python3.12")},
      {"nodejs --eval=1", inline_code("nodejs")},
      {"perl -ne 1", inline_code("perl")},
      {"ruby -rjson x.rb", inline_code("ruby")},
      {"npx -c foo", inline_code("npx")},
      {"cmd /C dir", inline_code("cmd")},
      {"sudo -u root bash -c x", inline_code("bash")},
      {"sudo -n -E env X=1 nice -n 5 python -c code", inline_code("python")},
  };
  for (const auto& refused : cases) {
    EXPECT_EQ(test::error_of([&] { validate_shell_command(refused.first); }), refused.second) << refused.first;
  }
}

TEST(ShellCommand, LooksThroughEveryWrapper) {
  // A wrapper added to the guard's list needs adding here as well.
  for (const char* wrapper : {"su", "env", "sudo", "doas", "nice", "time", "nohup", "xargs", "stdbuf", "chroot"}) {
    EXPECT_EQ(test::error_of([&] { validate_shell_command(concat(wrapper, " python -c code")); }),
              inline_code("python"))
        << wrapper;
  }
}

}  // namespace
}  // namespace velmora::guards
