// Reads replies whose top level is a bare JSON array of records.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace kestrova {

class JsonHelper {
 public:
  template <class T>
  struct Wrapper {
    std::vector<T> array;
    static void ReadFrom(const Json& j, Wrapper& w) { ReadField(j, "array", w.array); }
  };

  // The records of the array that `json` holds at its top level, in the text's order; nullopt
  // when the text is not JSON (an error page, an empty body): the caller decides what then.
  template <class T>
  static std::optional<std::vector<T>> FromJson(std::string_view json) {
    std::string wrapped = "{ \"array\": " + std::string(json) + "}";
    auto w = ReadRecord<Wrapper<T>>(wrapped);
    if (!w) return std::nullopt;
    return std::move(w->array);
  }
};

}  // namespace kestrova
