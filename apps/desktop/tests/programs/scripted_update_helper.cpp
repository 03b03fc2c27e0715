// A stand-in for the update helper in the installer's tests: started as the helper is, with
// "--finish-upgrade <handoff path>", it runs the steps that the handoff file names, one a line:
//   args           writes its arguments to "arguments", one a line
//   pid            writes its process id to "pid"
//   started        writes the started line to "started"; "started+" adds one byte
//   failed <text>  writes <text> to "failed.json"
//   log <text>     writes <text> and a newline to standard error
//   await <name>   waits until <name> exists in the handoff's directory (ends, status 5, once the
//                  directory itself is gone)
//   wait           waits until it is killed
//   kill           ends itself with SIGKILL
//   exit <n>       exits with status n
// Files are put in place by a rename, so that the desktop never reads half of one.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

void put(const fs::path& target, const std::string& bytes) {
  const fs::path temporary = target.parent_path() / (".scripted-" + target.filename().native());
  {
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream << bytes;
  }
  fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write);
  fs::rename(temporary, target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 3;
  const fs::path handoff = argv[2];
  const fs::path directory = handoff.parent_path();
  std::ifstream script(handoff);
  std::string line;
  while (std::getline(script, line)) {
    const std::string step = line.substr(0, line.find(' '));
    const std::string rest = line.size() > step.size() ? line.substr(step.size() + 1) : "";
    if (step == "args") {
      put(directory / "arguments", std::string(argv[1]) + "\n" + argv[2] + "\n");
    } else if (step == "pid") {
      put(directory / "pid", std::to_string(::getpid()));
    } else if (step == "started" || step == "started+") {
      put(directory / "started",
          std::string("norvane.upgrade-installer-started/v1\n") + (step == "started+" ? "x" : ""));
    } else if (step == "failed") {
      put(directory / "failed.json", rest);
    } else if (step == "log") {
      const std::string text = rest + "\n";
      if (::write(STDERR_FILENO, text.data(), text.size()) < 0) return 4;
    } else if (step == "await") {
      // A test that ended without putting the file in place took the directory with it: nothing will come.
      while (!fs::exists(directory / rest)) {
        if (!fs::exists(directory)) return 5;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    } else if (step == "wait") {
      while (true) ::pause();
    } else if (step == "kill") {
      ::raise(SIGKILL);
    } else if (step == "exit") {
      return std::stoi(rest);
    }
  }
  return 0;
}
