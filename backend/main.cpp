// kestrova-backend: the stand-in backend on loopback. See backend/cli.h for the command line.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "backend/cli.h"
#include "backend/server.h"

// The first argument picks the mode: the transfer simulation and "draw" run once and return their
// own exit code, while anything else is parsed as server options. Exit code 2 covers a rejected
// command line as well as a server that does not start.
int main(int argc, char** argv) {
  using namespace kestrova::backend;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == kSimulateTransferCommand) {
    std::string message;
    int code = RunSimulateTransfer({args.begin() + 1, args.end()}, static_cast<int64_t>(std::time(nullptr)), message);
    std::fprintf(code == 0 ? stdout : stderr, "%s%s\n", code == 0 ? "" : "kestrova-backend: ", message.c_str());
    return code;
  }
  if (!args.empty() && args[0] == "draw") {
    std::string error;
    auto draw = ParseDrawCommand({args.begin() + 1, args.end()}, error);
    if (!draw) {
      std::fprintf(stderr, "kestrova-backend: %s\n", error.c_str());
      return 2;
    }
    return RunDrawCommand(*draw, static_cast<int64_t>(std::time(nullptr)), stdout, stderr);
  }
  CliResult cli = ParseCommandLine(args);
  if (cli.help) {
    std::printf("%s\n", Usage().c_str());
    return 0;
  }
  if (!cli.options) {
    std::fprintf(stderr, "kestrova-backend: %s\n", cli.error.c_str());
    return 2;
  }

  // Signals are taken by a waiting thread of our own, not by an asynchronous handler, so the
  // listener is stopped from ordinary code.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before the Server exists because a new thread inherits the signal mask of the thread
  // that creates it. If this came after Start, a thread already running could take SIGINT or
  // SIGTERM with the default action and end the process without Stop. A signal that arrives during
  // Start stays pending and makes the sigwait below return at once.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  Server server(*cli.options);
  if (Status st = server.Start(); !st) {
    std::fprintf(stderr, "kestrova-backend: %s\n", st.error.c_str());
    return 2;
  }
  std::fprintf(stderr, "kestrova-backend: listening on %s\n", server.base_url().c_str());

  int sig = 0;
  sigwait(&stopSignals, &sig);
  std::fprintf(stderr, "kestrova-backend: stopping\n");
  server.Stop();
  return 0;
}
