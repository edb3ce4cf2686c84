// Command line of kestrova-backend:
//   kestrova-backend --settings FILE [--db FILE] [--listen HOST:PORT] [--seed FILE]
//                    [--tls-cert FILE --tls-key FILE] [--images DIR]
// The application key comes from the settings file's "app_key" (the same JSON file the app reads).
#pragma once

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

}  // namespace kestrova::backend
