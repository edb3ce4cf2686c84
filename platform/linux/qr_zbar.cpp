// QR reading with libzbar: the RGBA pixels turned to 8-bit grey and scanned for QR symbols only.
#include <zbar.h>

#include <cstdlib>

#include "platform/qr.h"

namespace kestrova {

using namespace zbar;

std::vector<std::string> DecodeQrCodes(const Texture& image) {
  std::vector<std::string> out;
  const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() < pixels * 4) return out;

  // zbar frees the buffer through the cleanup handler given with it.
  auto* grey = static_cast<unsigned char*>(std::malloc(pixels));
  if (!grey) return out;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &image.rgba[i * 4];
    // Transparent pixels count as the white background a QR code is printed on.
    const unsigned a = p[3];
    const unsigned lum = (p[0] * 299u + p[1] * 587u + p[2] * 114u) / 1000u;
    grey[i] = static_cast<unsigned char>((lum * a + 255u * (255u - a)) / 255u);
  }

  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  // The bytes as encoded, without a guess at their character set.
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
  zbar_image_t* zimage = zbar_image_create();
  zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(zimage, static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
  zbar_image_set_data(zimage, grey, pixels, zbar_image_free_data);

  if (zbar_scan_image(scanner, zimage) > 0) {
    for (const zbar_symbol_t* s = zbar_image_first_symbol(zimage); s; s = zbar_symbol_next(s)) {
      if (zbar_symbol_get_type(s) != ZBAR_QRCODE) continue;
      out.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
    }
  }
  zbar_image_destroy(zimage);
  zbar_image_scanner_destroy(scanner);
  return out;
}

bool QrEncodesExactly(const Texture& image, const std::string& text) {
  auto codes = DecodeQrCodes(image);
  if (codes.empty()) return false;
  for (const auto& c : codes)
    if (c != text) return false;
  return true;
}

}  // namespace kestrova
