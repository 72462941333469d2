// SPDX-License-Identifier: Apache-2.0
// A child for the Windows process runner's tests. The first argument picks what it does:
//   args          print every argument after "args" as "LENGTH:BYTES\n" (UTF-8)
//   exit N        end with exit code N (decimal or 0x-hexadecimal)
//   crash         write through a null pointer
//   flood N       print N bytes of a repeating pattern, and as much to stderr
//   stdin         print how many bytes standard input holds

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = recompose::commandLineArguments(argc, argv);
  std::string mode = args.size() > 1 ? args[1] : "";
  if (mode == "args") {
    std::string out;
    for (std::size_t i = 2; i < args.size(); ++i)
      out += std::to_string(args[i].size()) + ":" + args[i] + "\n";
    recompose::writeStdout(out);
  } else if (mode == "exit" && args.size() > 2) {
    ExitProcess(static_cast<UINT>(std::strtoul(args[2].c_str(), nullptr, 0)));
  } else if (mode == "crash") {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (mode == "flood" && args.size() > 2) {
    std::string out(std::strtoul(args[2].c_str(), nullptr, 10), '\0');
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<char>('a' + i % 26);
    recompose::writeStderr(out);
    recompose::writeStdout(out);
  } else if (mode == "stdin") {
    std::size_t total = 0;
    char buffer[4096];
    DWORD count;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) &&
           count > 0)
      total += count;
    recompose::writeStdout(std::to_string(total) + "\n");
  } else {
    return 100;
  }
  return 0;
}
