// Downloaded image bytes, decoded to a card icon's size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)kestrova::DecodeImageScaled(bytes, 72, 72);
  return 0;
}
