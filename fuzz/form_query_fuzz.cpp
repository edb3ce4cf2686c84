// The form and query decoding the backend and the app share, the backend's number and listen
// address readers: decoding must undo encoding, and nothing may crash on the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backend/api_common.h"
#include "backend/cli.h"
#include "platform/http.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The readers see the fuzzer's own buffer, so a read one past its end is caught.
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::string text(raw);
  auto fields = ParseForm(raw);
  (void)UrlDecode(raw);
  (void)backend::ParseInt(raw);
  std::string host;
  int port = 0;
  (void)backend::ParseListen(text, host, port);
  // Encoding then decoding gives the text back.
  if (UrlDecode(UrlEncode(text)) != text) std::abort();
  Form form;
  for (auto& [k, v] : fields) form.Add(k, v);
  (void)ParseForm(form.Encode());
  return 0;
}
