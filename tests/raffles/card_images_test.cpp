// Card images: decoded at the size they are shown at, shared by URL, within a total budget.
#include <png.h>
#include <stb_image_write.h>

#include "platform/core/image_cache.h"
#include "platform/core/image_decode.h"
#include "tests/raffles/raffle_screen.h"

namespace kestrova::testing {
namespace {

// Encodes raw pixels into an in-memory PNG or JPEG. The encoder may hand its output over in
// pieces, so the callback appends to the string passed as context instead of replacing it. PNG
// takes the byte length of a row, w * channels for tightly packed pixels; JPEG takes a quality,
// here 95.
std::string Sink(bool png, int w, int h, int channels, const std::vector<unsigned char>& px) {
  std::string out;
  auto sink = [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); };
  if (png)
    stbi_write_png_to_func(sink, &out, w, h, channels, px.data(), w * channels);
  else
    stbi_write_jpg_to_func(sink, &out, w, h, channels, px.data(), 95);
  return out;
}

// Left half black, right half white (RGB).
std::string Halves(bool png, int w, int h) {
  // Widened before multiplying, so the byte count is computed in size_t and not in int.
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
  // Columns below w / 2 are black: for w = 4 that is 0 and 1, leaving 2 and 3 white.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) px[(static_cast<size_t>(y) * w + x) * 3 + c] = x < w / 2 ? 0 : 255;
  return Sink(png, w, h, 3, px);
}

// Other PNG kinds through libpng's simple writer: 16-bit grey, grey with alpha, a palette.
std::string PngOfFormat(png_uint_32 format, int w, int h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = format;
  // PNG_IMAGE_SIZE works from the width, height and format set above, so it must come after them.
  // A 100 x 100 linear grey image takes two bytes per sample, 20000 in all; in a palette image the
  // fill makes each pixel index 128, inside the 256 entries.
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image), 0x80);
  std::vector<uint8_t> colormap(256 * 4, 0x80);
  png_alloc_size_t size = 0;
  const void* map = (format & PNG_FORMAT_FLAG_COLORMAP) ? colormap.data() : nullptr;
  if (map) image.colormap_entries = 256;
  // Without a buffer this call only reports the needed bytes in size; the second call encodes into
  // a string of that length. The zero after size keeps 16-bit samples at 16 bits, and the zero row
  // stride means rows without padding.
  png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, map);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, map);
  return out;
}

TEST(ScaledDecode, FitsTheBoxKeepsTheAspectAndAveragesPixels) {
  struct Case {
    std::string what;
    std::string bytes;
    int boxW, boxH;
    int w, h;
    // Cleared for the grey and alpha case, whose samples, alpha included, are filled with 0x80.
    bool opaque = true;
  } cases[] = {
      {"wide png", Halves(true, 400, 200), 72, 72, 67, 34},
      {"small png is not enlarged", Halves(true, 6, 4), 72, 72, 6, 4},
      {"large jpeg", Halves(false, 800, 800), 72, 72, 67, 67},
      {"tall jpeg", Halves(false, 64, 640), 72, 72, 6, 54},
      {"16-bit grey png", PngOfFormat(PNG_FORMAT_LINEAR_Y, 100, 100), 50, 50, 50, 50},
      {"grey and alpha png", PngOfFormat(PNG_FORMAT_GA, 30, 30), 72, 72, 30, 30, false},
      {"palette png", PngOfFormat(PNG_FORMAT_RGB_COLORMAP, 144, 144), 72, 72, 72, 72},
  };
  // The expected 67 x 34 is 400 x 200 in sixths, rounded up; six is the smallest whole divisor
  // that brings 400 within 72. The tall JPEG expects twelfths, 6 x 54, though ninths would fit
  // too, so a JPEG need not come out as large as the box allows.
  for (const Case& c : cases) {
    DecodedImage d = DecodeImageScaled(c.bytes, c.boxW, c.boxH);
    ASSERT_NE(d.texture, nullptr) << c.what << ": " << d.error;
    EXPECT_EQ(d.texture->width, c.w) << c.what;
    EXPECT_EQ(d.texture->height, c.h) << c.what;
    // Four bytes per pixel whatever channels the source had, with no padding between rows.
    EXPECT_EQ(d.texture->rgba.size(), static_cast<size_t>(c.w) * c.h * 4) << c.what;
    if (c.opaque) { EXPECT_EQ(d.texture->rgba[3], 255) << c.what; }  // opaque alpha added
  }
  // 4 x 2 halves into a 2 x 1 box: one black and one white box, no colour bleeding across.
  DecodedImage d = DecodeImageScaled(Halves(true, 4, 2), 2, 1);
  ASSERT_NE(d.texture, nullptr);
  ASSERT_EQ(d.texture->width, 2);
  EXPECT_EQ(d.texture->rgba[0], 0);
  // Byte 4 is the red of the second pixel. Each output pixel covers a 2 x 2 block lying wholly in
  // one half, so a grey value here would mean the blocks are out of line.
  EXPECT_EQ(d.texture->rgba[4], 255);
}

TEST(ScaledDecode, BrokenOrHugeImagesAreRefused) {
  std::string png = Halves(true, 64, 64);
  std::string jpeg = Halves(false, 64, 64);
  // An IHDR claiming 65535 x 65535 (its CRC is not checked before the size is).
  std::string huge = png;
  // The width starts at byte 16 and the height at byte 20, both big-endian, so this overwrites
  // their upper halves and leaves the rest of the file as encoded.
  for (int i : {16, 17, 20, 21}) huge[i] = '\xff';
  struct Case {
    std::string what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"html", "<html>moved</html>"},
      {"truncated png", png.substr(0, png.size() / 2)},
      {"truncated jpeg", jpeg.substr(0, 40)},
      {"png signature only", png.substr(0, 8)},
      {"huge png", huge},
  };
  for (const Case& c : cases) {
    DecodedImage d = DecodeImageScaled(c.bytes, 72, 72);
    // A refusal shows in two ways, no texture and a reason the caller can log; both are required
    // of each case.
    EXPECT_EQ(d.texture, nullptr) << c.what;
    EXPECT_FALSE(d.error.empty()) << c.what;
  }
}

TEST(ImageCacheTest, SharesByUrlAndSizeAndKeepsWithinTheBudget) {
  // 288 x 288 into a 72 x 72 box: 72 x 72, 20736 bytes each; room for three.
  ImageCache cache(3 * 72 * 72 * 4);
  const std::string bytes = Halves(true, 288, 288);
  DecodedImage a = cache.Decode("http://x/a.png", bytes, 72, 72);
  ASSERT_NE(a.texture, nullptr) << a.error;
  EXPECT_EQ(cache.Decode("http://x/a.png", bytes, 72, 72).texture, a.texture);
  EXPECT_EQ(cache.Find("http://x/a.png", 72, 72), a.texture);
  EXPECT_EQ(cache.Find("http://x/a.png", 36, 36), nullptr);  // another size is another image
  // The repeated Decode and the Find added nothing: one texture, counted once.
  EXPECT_EQ(cache.liveBytes(), 72u * 72 * 4);

  DecodedImage b = cache.Decode("http://x/b.png", bytes, 72, 72);
  DecodedImage c = cache.Decode("http://x/c.png", bytes, 72, 72);
  ASSERT_NE(c.texture, nullptr);
  // The bytes are the same, but a new URL needs its own texture. The locals a, b and c hold 3 x
  // 20736 = 62208 bytes, exactly the budget, so a fourth would exceed it.
  DecodedImage d = cache.Decode("http://x/d.png", bytes, 72, 72);
  EXPECT_EQ(d.texture, nullptr);
  EXPECT_EQ(d.error, "image budget reached");
  EXPECT_LE(cache.liveBytes(), cache.budgetBytes());

  // Once no one shows an image it stops counting, and room is made.
  a = {};
  EXPECT_EQ(cache.Find("http://x/a.png", 72, 72), nullptr);
  EXPECT_EQ(cache.liveBytes(), 2u * 72 * 72 * 4);
  EXPECT_NE(cache.Decode("http://x/d.png", bytes, 72, 72).texture, nullptr);
}

TEST_F(RaffleScreenTest, CardsOfOneImageShareOneDownloadAndOneIconSizedTexture) {
  Reply big = Reply::Text(Halves(true, 1024, 1024));
  big.contentType = "image/png";
  server.On("GET", "/img/big.png", big);
  const std::string url = server.base() + "img/big.png";
  Open(ListReply(json::array({Raffle(1, "A", {{"image_url", url}}), Raffle(2, "B", {{"image_url", url}}),
                              Raffle(3, "C", {{"image_url", url}})})));
  ASSERT_TRUE(Settle());
  std::shared_ptr<Texture> first;
  // Cards are found by title because the list shuffles its raffles.
  for (const char* title : {"A", "B", "C"}) {
    GameObject* card = Card(title);
    ASSERT_NE(card, nullptr);
    auto* icon = card->FindChild("IconImg")->GetComponent<Image>();
    ASSERT_NE(icon->sprite, nullptr) << title;
    if (!first) first = icon->sprite->texture;
    EXPECT_EQ(icon->sprite->texture, first) << title;
    // Adding 0.5 before the cast rounds the icon's edge to the nearest pixel: an edge of 71.6
    // would allow 72.
    EXPECT_LE(icon->sprite->texture->width, static_cast<int>(icon->gameObject().rect.w + 0.5f));
    EXPECT_LE(icon->sprite->texture->height, static_cast<int>(icon->gameObject().rect.h + 0.5f));
  }
  EXPECT_EQ(server.RequestsTo("/img/big.png").size(), 1u);
}

}  // namespace
}  // namespace kestrova::testing
