// Form bodies, percent-encoding and status-line texts.
#include <string>

#include "platform/http.h"

namespace kestrova {
namespace {

// The bytes that UrlEncode() copies through unchanged. The ranges are spelled out, so the result
// does not depend on the locale.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Takes either letter case. The -1 for a non-digit lets UrlDecode() check both characters before
// it combines them.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns null for a status without a listed phrase; HttpStatusError() then leaves the text out.
const char* ReasonPhrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return nullptr;
  }
}

}  // namespace

// Fields keep the order in which they were added, and a repeated name adds another pair instead of
// replacing the first. Returning the form lets calls be chained.
Form& Form::Add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
  return *this;
}

Form& Form::Add(std::string name, long long value) { return Add(std::move(name), std::to_string(value)); }

std::string Form::Encode() const {
  std::string out;
  for (const auto& [name, value] : fields_) {
    // Each field writes at least its '=', so the output is empty only before the first field, even
    // when a name and value are both empty.
    if (!out.empty()) out += '&';
    out += UrlEncode(name);
    out += '=';
    out += UrlEncode(value);
  }
  return out;
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes. A space becomes %20
// and a literal '+' becomes %2B, which keeps it from being read back as a space by UrlDecode().
std::string UrlEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Worst case: each byte turns into three characters.
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Where char is signed, a byte above 0x7F would be negative and the shift below would index
    // before the table. As unsigned, 0xE9 gives 14 and 9, so "%E9".
    auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Makes a single pass, so decoded text is not decoded again: "%2541" gives "%41". A '%' without
// two hex digits after it is kept as it stands.
std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits before decoding, so an escaped '&' or '=' stays inside its name or value. Order and
// repeated names are kept, and empty parts, as in "a=1&&b=2", are skipped.
std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view body) {
  std::vector<std::pair<std::string, std::string>> fields;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view part = body.substr(start, end - start);
    if (!part.empty()) {
      // Splits at the first '=' alone: "a=b=c" gives the name "a" and the value "b=c". A part
      // without '=' becomes a name with an empty value.
      size_t eq = part.find('=');
      if (eq == std::string_view::npos)
        fields.emplace_back(UrlDecode(part), std::string());
      else
        fields.emplace_back(UrlDecode(part.substr(0, eq)), UrlDecode(part.substr(eq + 1)));
    }
    // After the last part this is body.size() + 1, which ends the loop; an empty body takes one
    // pass and yields no fields.
    start = end + 1;
  }
  return fields;
}

// Gives "HTTP/1.1 404 Not Found" for 404 and just "HTTP/1.1 599" for 599. The version is fixed
// text, not the one the server used.
std::string HttpStatusError(long status) {
  std::string line = "HTTP/1.1 " + std::to_string(status);
  if (const char* reason = ReasonPhrase(status)) {
    line += ' ';
    line += reason;
  }
  return line;
}

}  // namespace kestrova
