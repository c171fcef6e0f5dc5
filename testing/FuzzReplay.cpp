// The main of a fuzzer's replay program: the fuzzer's own unit (its
// LLVMFuzzerTestOneInput) linked with this instead of libFuzzer, so the test
// suite runs every input a fuzzer was ever given or found through the entry
// the fuzzer calls, in the normal build.
//
//   <fuzzer>_replay [--timeout=SECONDS] FOLDER...
//
// Each file of the folders is one input, run in a child process of its own:
// a crash, an abort (a fuzzer's own check), a sanitizer report or an input
// still running after SECONDS (default 10) is named, the rest still run, and
// the program fails. A folder without inputs fails too, since a replay that
// runs nothing would pass for ever.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

enum class Outcome { Passed, Failed, TimedOut };

// Runs one input in a child; reports what went wrong on stderr.
Outcome replayOne(const std::string &name, const std::vector<uint8_t> &input, double seconds)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return Outcome::Failed;
    }
    if (child == 0) {
        LLVMFuzzerTestOneInput(input.data(), input.size());
        // exit, not _exit: a leak checker of a sanitizer build runs at exit.
        std::exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return Outcome::Passed;
            if (WIFSIGNALED(status))
                std::fprintf(stderr, "FAILED %s: ended by signal %d (%s)\n", name.c_str(),
                             WTERMSIG(status), strsignal(WTERMSIG(status)));
            else
                std::fprintf(stderr, "FAILED %s: exit status %d\n", name.c_str(),
                             WEXITSTATUS(status));
            return Outcome::Failed;
        }
        if (done < 0) {
            std::perror("waitpid");
            return Outcome::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            std::fprintf(stderr, "FAILED %s: still running after %g s (a hang?)\n", name.c_str(),
                         seconds);
            return Outcome::TimedOut;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 10;
    std::vector<std::filesystem::path> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--timeout=", 0) == 0)
            seconds = std::atof(arg.c_str() + 10);
        else
            folders.emplace_back(arg);
    }
    if (folders.empty() || seconds <= 0) {
        std::fprintf(stderr, "usage: %s [--timeout=SECONDS] FOLDER...\n", argv[0]);
        return 2;
    }
    int run = 0, failed = 0;
    for (const auto &folder : folders) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        if (error || files.empty()) {
            std::fprintf(stderr, "FAILED %s: no inputs to replay%s%s\n", folder.c_str(),
                         error ? ": " : "", error ? error.message().c_str() : "");
            ++failed;
            continue;
        }
        std::sort(files.begin(), files.end());
        for (const auto &file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            ++run;
            if (replayOne(file.string(), input, seconds) != Outcome::Passed)
                ++failed;
        }
    }
    std::printf("replayed %d inputs from %zu folders, %d failures\n", run, folders.size(), failed);
    return failed ? 1 : 0;
}
