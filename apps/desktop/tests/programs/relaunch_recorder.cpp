// Stands in for the desktop executable of a staged tree: when the update helper starts it, it writes down
// which executable ran and with what arguments, one line in the file NORVANE_TEST_RELAUNCH_RECORD names,
// put in place by a rename so that a reader never sees half of it.

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  const char* record = ::getenv("NORVANE_TEST_RELAUNCH_RECORD");
  if (record == nullptr) return 2;
  std::error_code error;
  std::string line = std::filesystem::canonical("/proc/self/exe", error).native();
  for (int index = 1; index < argc; ++index) line += std::string("\t") + argv[index];
  const std::string temporary = std::string(record) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << line << '\n';
    if (!out) return 1;
  }
  return std::rename(temporary.c_str(), record) == 0 ? 0 : 1;
}
