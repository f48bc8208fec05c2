/*
 * Ends the process at once, flushing standard output by hand because _Exit need not do it.
 */
#include "shell/process_exit.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace velmora::shell {

void end_process(int code) {
  std::fflush(stdout);
  std::_Exit(code);
}

void fail_fatally(std::string_view message) {
  std::cerr << message << '\n';
  end_process(kFatalExitCode);
}

}  // namespace velmora::shell
