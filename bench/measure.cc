// zelto-bench-measure: runs one program as a child and reports its wall time and peak memory, the
// same way for every program the benchmark compares.
//
//   zelto-bench-measure [--stdout FILE] -- PROGRAM [ARGS...]
//
// The child inherits this process's environment, reads standard input from /dev/null and writes
// standard output to FILE (default /dev/null). Prints one line:
//   <wall seconds> <peak resident KiB (ru_maxrss of the child)> <exit status> <cpu seconds>
// Exit code 0 when the child ran (whatever its status), 1 when it could not be started.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::string out = "/dev/null";
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (std::strcmp(argv[i], "--stdout") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else {
      std::fprintf(stderr, "usage: zelto-bench-measure [--stdout FILE] -- PROGRAM [ARGS...]\n");
      return 2;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "zelto-bench-measure: no program\n");
    return 2;
  }
  std::vector<char*> args(argv + i, argv + argc);
  args.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("zelto-bench-measure: fork");
    return 1;
  }
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || to < 0) _exit(126);
    dup2(in, 0);
    dup2(to, 1);
    close(in);
    close(to);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("zelto-bench-measure: wait4");
    return 1;
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (code == 127) {
    std::fprintf(stderr, "zelto-bench-measure: cannot run %s\n", args[0]);
    return 1;
  }
  std::printf("%.6f %ld %d %.6f\n", wall, usage.ru_maxrss, code, cpu);
  return 0;
}
