// Downloaded images, decoded at the size they are shown at and shared by URL, within one total
// budget of decoded pixels for the whole app.
//
// A texture stays shared while anything (a sprite on screen) holds it; it counts against the
// budget until the last holder lets go. A decode that would take the live total past the budget is
// refused, so a list of hundreds of large images costs a bounded amount of memory, whatever the
// server sends.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/image_decode.h"

namespace kestrova {

class ImageCache {
 public:
  static constexpr size_t kDefaultBudgetBytes = 16u << 20;

  explicit ImageCache(size_t budgetBytes = kDefaultBudgetBytes);
  // The app's one cache.
  static ImageCache& Shared();

  // The texture of `url` decoded for a box of w x h, while something still holds it.
  std::shared_ptr<Texture> Find(const std::string& url, int w, int h);
  // Decodes `bytes` for a box of w x h and shares the result under `url`.
  DecodedImage Decode(const std::string& url, std::string_view bytes, int w, int h);

  // A download of `url` for w x h is on its way (a second card of the same image waits for it
  // instead of fetching again).
  bool Pending(const std::string& url, int w, int h) const;
  void SetPending(const std::string& url, int w, int h, bool pending);

  // Downloads of image bytes at a time: each body is held whole until decoded, so they count
  // against memory too.
  static constexpr int kMaxDownloads = 4;
  bool CanStartDownload() const { return downloads_ < kMaxDownloads; }
  void DownloadStarted() { ++downloads_; }
  void DownloadEnded() { --downloads_; }

  size_t liveBytes() const { return state_->live; }
  size_t budgetBytes() const { return state_->budget; }

 private:
  struct State {
    size_t budget = 0;
    size_t live = 0;
  };
  static std::string Key(const std::string& url, int w, int h);

  std::shared_ptr<State> state_;
  std::map<std::string, std::weak_ptr<Texture>> textures_;
  std::set<std::string> pending_;
  int downloads_ = 0;
};

}  // namespace kestrova
