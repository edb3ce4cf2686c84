// Errors are values: every fallible backend operation returns a Status (or a value beside one).
#pragma once

#include <string>
#include <utility>

namespace kestrova::backend {

struct Status {
  bool ok = true;
  std::string error;  // one line; empty when ok

  static Status Ok() { return {}; }
  static Status Error(std::string text) { return {false, std::move(text)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace kestrova::backend
