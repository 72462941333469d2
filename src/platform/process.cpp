// SPDX-License-Identifier: Apache-2.0
#include "platform/process.h"

#include "platform/process_core.h"

namespace recompose {

namespace runner {

namespace {

// Checks the arguments of a child process and words the errors of its lookup and start, leaving
// the start itself to startAndWait. runCommand resolves a name with findExecutable and hands the
// resulting path to runProgram, which goes on to the start only when its check passes.
Error lookupError(std::string_view name, std::string_view reason) {
  return errorIn("exec: \"" + std::string(name) + "\"", reason);
}

}  // namespace

Error notFound(std::string_view name, std::string_view searchPath) {
  return lookupError(name, "executable file not found in " + std::string(searchPath));
}

Error relativeMatch(std::string_view name) {
  return lookupError(name, "cannot run executable found relative to current directory");
}

Error startFailure(std::string_view program, std::string_view reason) {
  return errorIn("fork/exec " + std::string(program), reason);
}

std::string argumentReason(std::size_t index, std::string_view what) {
  // `index` counts from 0 and the text from 1: index 0 reads "argument 1".
  return "argument " + std::to_string(index + 1) + " " + std::string(what);
}

}  // namespace runner

Status runProgram(std::string_view program, const std::vector<std::string>& args,
                  std::string& out) {
  // The child would see an argument only up to its first NUL byte: another argument than given.
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The first offending argument ends the call before a child starts, with `out` unchanged.
    if (args[i].find('\0') != std::string::npos) {
      return runner::startFailure(program, runner::argumentReason(i, "holds a NUL byte"));
    }
  }
  return runner::startAndWait(program, args, out);
}

Status runCommand(std::string_view name, const std::vector<std::string>& args, std::string& out) {
  Result<std::string> program = findExecutable(name);
  // A failed lookup is returned as it is, without the "fork/exec" prefix.
  if (!program.ok()) return program.error();
  return runProgram(program.value(), args, out);
}

}  // namespace recompose
