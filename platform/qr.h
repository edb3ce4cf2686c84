// Reading QR codes in an image (the platform's barcode reader).
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"

namespace kestrova {

// The texts of every QR code found in the image, as raw bytes; empty when there is none or the
// image is empty.
std::vector<std::string> DecodeQrCodes(const Texture& image);

// The image holds at least one QR code and every QR code in it encodes exactly `text`.
bool QrEncodesExactly(const Texture& image, const std::string& text);

}  // namespace kestrova
