// Command line of kestrova-backend:
//   kestrova-backend --settings FILE [--db FILE] [--listen HOST:PORT] [--seed FILE]
//                    [--tls-cert FILE --tls-key FILE] [--images DIR]
// The application key comes from the settings file's "app_key" (the same JSON file the app reads).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "backend/server.h"

namespace kestrova::backend {

inline constexpr const char* kDefaultDbPath = "kestrova-backend.sqlite";

struct CliResult {
  std::optional<ServerOptions> options;  // set when the command line is usable
  bool help = false;
  std::string error;  // one line when !options and !help
};

// Parses the arguments (without the program name) and reads the key from the settings file.
CliResult ParseCommandLine(const std::vector<std::string>& args);

// "app_key" of a settings file read by LoadBuildSettings; nullopt with `error` set when the file
// is unreadable or not valid build settings (which need backend_base_url, app_key, app_version).
std::optional<std::string> ReadAppKey(const std::string& settingsPath, std::string& error);

// "HOST:PORT" or "[V6]:PORT" -> host and port.
bool ParseListen(const std::string& text, std::string& host, int& port);

std::string Usage();

// --- simulate-transfer: a transfer arriving at a user's deposit address, for trying a deposit
//   kestrova-backend simulate-transfer --db FILE (--address ADDRESS | --email EMAIL) --amount AMOUNT
//                                      [--tx HASH]
// The amount is a decimal (a point or a comma, up to six decimals); the hash defaults to a random
// one. Returns the exit code (0 done, 2 refused) with one line for the person in `message`.
inline constexpr const char* kSimulateTransferCommand = "simulate-transfer";
int RunSimulateTransfer(const std::vector<std::string>& args, int64_t now, std::string& message);
// kestrova-backend draw --db FILE [--end daily|weekly|monthly]
// Runs a draw pass on the database now (a running backend may hold it open): with --end, the
// period's current raffle ends first, so it is drawn at once and the next one opens.
struct DrawCommand {
  std::string db_path = kDefaultDbPath;
  int end_rule = 0;  // 1 daily, 2 weekly, 3 monthly; 0 none
};
// Parses the arguments after "draw"; nullopt with `error` set when they are not usable.
std::optional<DrawCommand> ParseDrawCommand(const std::vector<std::string>& args, std::string& error);
// Runs it, writing one line per drawn raffle to `out` and failures to `err`; the exit code.
int RunDrawCommand(const DrawCommand& command, int64_t now, std::FILE* out, std::FILE* err);

}  // namespace kestrova::backend
