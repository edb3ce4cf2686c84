// JSON through nlohmann/json. Reply records are read by member name: a missing member, or one of
// another type, leaves the field's default. Nothing here throws.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrova {

using Json = nlohmann::json;

// Parses `text`; nullopt when it is not JSON.
std::optional<Json> ParseJson(std::string_view text);
// Parses `text`; nullopt unless it is a JSON object (the record readers read only objects).
std::optional<Json> ParseJsonObject(std::string_view text);

// The text of a tree node: a string's content, the literal of a number or boolean, "" otherwise.
std::string JsonNodeText(const Json& node);

// Member `name` of an object, or nullptr when `node` is not an object or lacks it.
const Json* JsonMember(const Json& node, std::string_view name);

// Field readers: assign `out` only when the member exists with a matching type.
void ReadField(const Json& obj, std::string_view name, std::string& out);
void ReadField(const Json& obj, std::string_view name, bool& out);
void ReadField(const Json& obj, std::string_view name, int32_t& out);  // integral numbers in range
void ReadField(const Json& obj, std::string_view name, int64_t& out);
void ReadField(const Json& obj, std::string_view name, float& out);  // any finite number
void ReadField(const Json& obj, std::string_view name, double& out);

// A record type R provides `static void ReadFrom(const Json&, R&)`.
template <class R>
void ReadField(const Json& obj, std::string_view name, R& out)
  requires requires(const Json& j, R& r) { R::ReadFrom(j, r); }
{
  if (const Json* m = JsonMember(obj, name); m && m->is_object()) R::ReadFrom(*m, out);
}

template <class R>
void ReadField(const Json& obj, std::string_view name, std::vector<R>& out) {
  const Json* m = JsonMember(obj, name);
  if (!m || !m->is_array()) return;
  out.clear();
  for (const Json& el : *m) {
    R r{};
    if constexpr (requires { R::ReadFrom(el, r); }) {
      if (el.is_object()) R::ReadFrom(el, r);
    } else {
      Json wrap = Json::object({{"v", el}});
      ReadField(wrap, "v", r);
    }
    out.push_back(std::move(r));
  }
}

// Reads `text` as a JSON object into record R; nullopt when the text is not a JSON object.
template <class R>
std::optional<R> ReadRecord(std::string_view text) {
  auto obj = ParseJsonObject(text);
  if (!obj) return std::nullopt;
  R r{};
  R::ReadFrom(*obj, r);
  return r;
}

}  // namespace kestrova
