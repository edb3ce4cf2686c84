// Decoding straight to the size an image is shown at: PNG row by row (libpng), JPEG with the
// decoder's own 1/2, 1/4 or 1/8 scaling (libjpeg), then a box filter. A 4096 x 4096 image never
// needs its 64 MB of full-size pixels.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/core/image_decode.h"

namespace kestrova {
namespace {

// Accumulates full-size RGBA rows into k x k boxes of the output.
class BoxFilter {
 public:
  BoxFilter(int inW, int inH, int k) : inW_(inW), inH_(inH), k_(k) {
    outW_ = (inW + k - 1) / k;
    outH_ = (inH + k - 1) / k;
    sums_.assign(static_cast<size_t>(outW_) * 4, 0);
    counts_.assign(static_cast<size_t>(outW_), 0);
    out_.reserve(static_cast<size_t>(outW_) * outH_ * 4);
  }
  int width() const { return outW_; }
  int height() const { return outH_; }

  void AddRow(const uint8_t* rgba) {
    for (int x = 0; x < inW_; ++x) {
      const int ox = x / k_;
      for (int c = 0; c < 4; ++c) sums_[ox * 4 + c] += rgba[x * 4 + c];
      ++counts_[ox];
    }
    if (++row_ % k_ == 0 || row_ == inH_) Flush();
  }

  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  void Flush() {
    for (int ox = 0; ox < outW_; ++ox) {
      const uint32_t n = counts_[ox] ? counts_[ox] : 1;
      for (int c = 0; c < 4; ++c) out_.push_back(static_cast<uint8_t>((sums_[ox * 4 + c] + n / 2) / n));
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    std::fill(counts_.begin(), counts_.end(), 0);
  }

  int inW_, inH_, k_, outW_, outH_;
  int row_ = 0;
  std::vector<uint32_t> sums_;
  std::vector<uint32_t> counts_;
  std::vector<uint8_t> out_;
};

// The whole-number box size that brings w x h within maxW x maxH (1: no reduction).
int BoxFactor(long long w, long long h, int maxW, int maxH) {
  int k = 1;
  if (maxW > 0) k = std::max<long long>(k, (w + maxW - 1) / maxW);
  if (maxH > 0) k = std::max<long long>(k, (h + maxH - 1) / maxH);
  return k;
}

DecodedImage Finish(int w, int h, std::vector<uint8_t> rgba, std::string name) {
  DecodedImage out;
  auto tex = std::make_shared<Texture>();
  tex->width = w;
  tex->height = h;
  tex->name = std::move(name);
  tex->rgba = std::move(rgba);
  out.texture = std::move(tex);
  return out;
}

// ---------------------------------------------------------------- PNG

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "truncated image");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

void PngError(png_structp png, png_const_charp msg) {
  auto* why = static_cast<std::string*>(png_get_error_ptr(png));
  if (why) *why = msg ? msg : "decode failed";
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

struct PngState {
  std::string why;
  std::vector<uint8_t> row;
  std::vector<uint8_t> full;
  std::vector<png_bytep> rows;
  std::unique_ptr<BoxFilter> filter;
};

// Builds the text of a refusal for a size. Kept out of the functions that set a jump point, so that
// no string is made in a frame a decoder error may jump back into.
[[gnu::noinline]] void SizeRefused(std::string& why, const char* what, long long w, long long h) {
  why = std::string(what) + std::to_string(w) + "x" + std::to_string(h);
}

[[gnu::noinline]] void Unreadable(std::string& why, const char* message) { why = std::string("unreadable image: ") + message; }

// The part that may jump back from a decoder error: every object it fills lives in `st`, outside
// the jump, so none is skipped or left half made.
bool DecodePngInto(png_structp png, png_infop info, int maxW, int maxH, PngState& st) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, 1u << 16, 1u << 16);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || static_cast<long long>(w) * h > kMaxDecodedPixels) {
    SizeRefused(st.why, "image too large: ", w, h);
    return false;
  }
  // Every kind of PNG becomes 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  st.filter = std::make_unique<BoxFilter>(static_cast<int>(w), static_cast<int>(h), BoxFactor(w, h, maxW, maxH));
  if (passes > 1) {
    // An interlaced image comes in seven passes over the whole image: held full size, so only
    // when that is small.
    if (static_cast<long long>(w) * h > kMaxInterlacedPixels) {
      SizeRefused(st.why, "interlaced image too large: ", w, h);
      return false;
    }
    st.full.assign(static_cast<size_t>(w) * h * 4, 0);
    st.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) st.rows[y] = st.full.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, st.rows.data());
    for (png_uint_32 y = 0; y < h; ++y) st.filter->AddRow(st.rows[y]);
  } else {
    st.row.assign(static_cast<size_t>(w) * 4, 0);
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(png, st.row.data(), nullptr);
      st.filter->AddRow(st.row.data());
    }
  }
  return true;
}

DecodedImage DecodePng(std::string_view bytes, int maxW, int maxH, std::string name) {
  DecodedImage out;
  PngState st;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st.why, &PngError, &PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    out.error = "out of memory";
    return out;
  }
  PngSource src{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
  png_set_read_fn(png, &src, &PngRead);
  const bool ok = DecodePngInto(png, info, maxW, maxH, st);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    out.error = st.why.rfind("image too large", 0) == 0 || st.why.rfind("interlaced", 0) == 0
                    ? st.why
                    : "unreadable image: " + st.why;
    return out;
  }
  return Finish(st.filter->width(), st.filter->height(), st.filter->Take(), std::move(name));
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

struct JpegState {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  std::vector<uint8_t> line;
  std::vector<uint8_t> rgba;
  std::unique_ptr<BoxFilter> filter;
  std::string why;
};

bool DecodeJpegInto(std::string_view bytes, int maxW, int maxH, JpegState& st) {
  jpeg_decompress_struct& cinfo = st.cinfo;
  if (setjmp(st.err.jump)) {
    Unreadable(st.why, st.err.message);
    return false;
  }
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  const long long w = cinfo.image_width, h = cinfo.image_height;
  if (w <= 0 || h <= 0 || w * h > kMaxDecodedPixels) {
    SizeRefused(st.why, "image too large: ", w, h);
    return false;
  }
  // The decoder's own scaling (1/2, 1/4, 1/8), as far as the box filter after it still ends
  // within a quarter of the size one box filter on the full image would give.
  const int k = BoxFactor(w, h, maxW, maxH);
  const long long oneW = (w + k - 1) / k, oneH = (h + k - 1) / k;
  unsigned denom = 1;
  for (unsigned d = 2; d <= 8 && static_cast<int>(d) <= k; d *= 2) {
    const long long sw = (w + d - 1) / d, sh = (h + d - 1) / d;
    const int k2 = BoxFactor(sw, sh, maxW, maxH);
    if (4 * ((sw + k2 - 1) / k2) >= 3 * oneW && 4 * ((sh + k2 - 1) / k2) >= 3 * oneH) denom = d;
  }
  cinfo.scale_num = 1;
  cinfo.scale_denom = denom;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int sw = static_cast<int>(cinfo.output_width), sh = static_cast<int>(cinfo.output_height);
  st.filter = std::make_unique<BoxFilter>(sw, sh, BoxFactor(sw, sh, maxW, maxH));
  st.line.assign(static_cast<size_t>(sw) * 3, 0);
  st.rgba.assign(static_cast<size_t>(sw) * 4, 255);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {st.line.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (int x = 0; x < sw; ++x) std::memcpy(&st.rgba[x * 4], &st.line[x * 3], 3);
    st.filter->AddRow(st.rgba.data());
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

DecodedImage DecodeJpeg(std::string_view bytes, int maxW, int maxH, std::string name) {
  DecodedImage out;
  JpegState st;
  st.cinfo.err = jpeg_std_error(&st.err.mgr);
  st.err.mgr.error_exit = &JpegExit;
  st.err.mgr.emit_message = &JpegQuiet;
  jpeg_create_decompress(&st.cinfo);
  const bool ok = DecodeJpegInto(bytes, maxW, maxH, st);
  jpeg_destroy_decompress(&st.cinfo);
  if (!ok) {
    out.error = st.why;
    return out;
  }
  return Finish(st.filter->width(), st.filter->height(), st.filter->Take(), std::move(name));
}

}  // namespace

DecodedImage DecodeImageScaled(std::string_view bytes, int maxWidth, int maxHeight, std::string name) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0)
    return DecodePng(bytes, maxWidth, maxHeight, std::move(name));
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
      static_cast<unsigned char>(bytes[1]) == 0xd8 && static_cast<unsigned char>(bytes[2]) == 0xff)
    return DecodeJpeg(bytes, maxWidth, maxHeight, std::move(name));
  DecodedImage out;
  out.error = bytes.empty() ? "empty image data" : "unreadable image: not a PNG or JPEG";
  return out;
}

}  // namespace kestrova
