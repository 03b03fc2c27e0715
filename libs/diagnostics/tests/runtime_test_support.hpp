/*
 * Gives tests a scratch directory that lives as long as its object, and helpers that read, write
 * and split whole files. The helpers report no failure themselves: a file that cannot be opened
 * reads as empty text.
 */
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace norvane_diagnostics::testing {

// A private scratch directory, removed with everything in it.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "norvane-diag-XXXXXX").string();
    // mkdtemp fills in the trailing X's in place, so it needs a writable buffer, and creates the
    // directory.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TemporaryDirectory() {
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  ::chmod(path.c_str(), 0600);
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  // A final newline adds no empty line: "a\nb\n" and "a\nb" both give two.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace norvane_diagnostics::testing
