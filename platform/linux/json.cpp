/*
 * Parses JSON text without throwing and reads typed values out of the resulting tree. Two
 * converters, one to double and one to a bounded integer type, serve the numeric ReadField()
 * overloads, and JsonMember() does the lookup for all of them. A member that is missing, of
 * another type or out of range leaves the caller's variable untouched, so a default set beforehand
 * survives.
 */
#include <cmath>
#include <string>

#include "platform/json.h"

namespace kestrova {
namespace {

// Any JSON number as a double; nullopt for other types.
std::optional<double> NumberValue(const Json& v) {
  // is_number_integer() is also true for unsigned numbers, so the second test keeps values above
  // INT64_MAX from being read as negative.
  if (v.is_number_integer() && !v.is_number_unsigned()) return static_cast<double>(v.get<int64_t>());
  if (v.is_number_unsigned()) return static_cast<double>(v.get<uint64_t>());
  if (v.is_number_float()) return v.get<double>();
  return std::nullopt;
}

// An integral value in [lo, hi]: integer numbers, or floats with no fractional part.
template <class T>
std::optional<T> IntegralValue(const Json& v) {
  constexpr auto lo = std::numeric_limits<T>::min();
  constexpr auto hi = std::numeric_limits<T>::max();
  // Tested first because is_number_integer() also holds for unsigned numbers: with T = int64_t,
  // 9223372036854775808 read as signed would become the minimum and pass the range test.
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) return std::nullopt;
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i < static_cast<int64_t>(lo) || i > static_cast<int64_t>(hi)) return std::nullopt;
    return static_cast<T>(i);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // 5.0 is taken as 5, while 5.5 is refused rather than rounded.
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    // hi + 1 is a power of two, exact as a double, so the upper test has no rounding trap.
    if (d < static_cast<double>(lo) || d >= static_cast<double>(hi) + 1.0) return std::nullopt;
    // The range test has to come first, since converting a double outside T's range is undefined
    // behaviour.
    return static_cast<T>(d);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Json> ParseJson(std::string_view text) {
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a syntax error yields a discarded value. The text "null" is valid and
  // comes back as a null Json, not as nullopt.
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::optional<Json> ParseJsonObject(std::string_view text) {
  auto j = ParseJson(text);
  if (!j || !j->is_object()) return std::nullopt;
  return j;
}

std::string JsonNodeText(const Json& node) {
  if (node.is_string()) return node.get_ref<const std::string&>();
  if (node.is_boolean()) return node.get<bool>() ? "true" : "false";
  if (node.is_number_unsigned()) return std::to_string(node.get<uint64_t>());
  if (node.is_number_integer()) return std::to_string(node.get<int64_t>());
  if (node.is_number_float()) {
    double d = node.get<double>();
    if (!std::isfinite(d)) return "";
    return node.dump();  // shortest text that reads back as the same double
  }
  return "";
}

// The pointer leads into `node`, so it is good only while that object lives unchanged. A member
// holding null still gives a non-null pointer.
const Json* JsonMember(const Json& node, std::string_view name) {
  if (!node.is_object()) return nullptr;
  auto it = node.find(name);
  if (it == node.end()) return nullptr;
  return &*it;
}

void ReadField(const Json& obj, std::string_view name, std::string& out) {
  if (const Json* m = JsonMember(obj, name); m && m->is_string()) out = m->get_ref<const std::string&>();
}

void ReadField(const Json& obj, std::string_view name, bool& out) {
  if (const Json* m = JsonMember(obj, name); m && m->is_boolean()) out = m->get<bool>();
}

void ReadField(const Json& obj, std::string_view name, int32_t& out) {
  if (const Json* m = JsonMember(obj, name))
    if (auto v = IntegralValue<int32_t>(*m)) out = *v;
}

void ReadField(const Json& obj, std::string_view name, int64_t& out) {
  if (const Json* m = JsonMember(obj, name))
    if (auto v = IntegralValue<int64_t>(*m)) out = *v;
}

void ReadField(const Json& obj, std::string_view name, float& out) {
  const Json* m = JsonMember(obj, name);
  if (!m) return;
  auto d = NumberValue(*m);
  if (!d || !std::isfinite(*d)) return;
  // 1e39 is a finite double but becomes infinity here, so `out` keeps its old value.
  auto f = static_cast<float>(*d);
  if (std::isfinite(f)) out = f;  // a double beyond the float range is not a float
}

void ReadField(const Json& obj, std::string_view name, double& out) {
  const Json* m = JsonMember(obj, name);
  if (!m) return;
  if (auto d = NumberValue(*m); d && std::isfinite(*d)) out = *d;
}

}  // namespace kestrova
