/*
 * Maps a URL and box size to a weakly held texture and counts the bytes of those still alive.
 * Decode tries the table, then the budget, and only then decodes, wrapping the texture so that its
 * release gives the bytes back.
 */
#include "platform/core/image_cache.h"

#include <utility>

namespace kestrova {

ImageCache::ImageCache(size_t budgetBytes) : state_(std::make_shared<State>()) { state_->budget = budgetBytes; }

ImageCache& ImageCache::Shared() {
  static ImageCache cache;
  return cache;
}

std::string ImageCache::Key(const std::string& url, int w, int h) {
  return std::to_string(w) + "x" + std::to_string(h) + " " + url;
}

std::shared_ptr<Texture> ImageCache::Find(const std::string& url, int w, int h) {
  auto it = textures_.find(Key(url, w, h));
  if (it == textures_.end()) return nullptr;
  if (auto t = it->second.lock()) return t;
  textures_.erase(it);
  return nullptr;
}

DecodedImage ImageCache::Decode(const std::string& url, std::string_view bytes, int w, int h) {
  if (auto t = Find(url, w, h)) return {std::move(t), {}};
  DecodedImage out;
  // The largest result the box allows, at four bytes a pixel: 512 x 512 needs 1,048,576 bytes free
  // even if the image comes out smaller. Only the real size is charged afterwards.
  const size_t most = static_cast<size_t>(w > 0 ? w : 1) * static_cast<size_t>(h > 0 ? h : 1) * 4;
  if (w <= 0 || h <= 0 || state_->live + most > state_->budget) {
    out.error = "image budget reached";
    return out;
  }
  out = DecodeImageScaled(bytes, w, h, url);
  if (!out.texture) return out;
  // Drop entries whose images are gone, so the table does not grow with every URL ever seen.
  for (auto it = textures_.begin(); it != textures_.end();) it = it->second.expired() ? textures_.erase(it) : ++it;
  const size_t bytesHeld = out.texture->rgba.size();
  state_->live += bytesHeld;
  std::shared_ptr<Texture> inner = std::move(out.texture);
  Texture* raw = inner.get();
  // Held weakly, so a texture that outlives the cache just skips the subtraction. The deleter owns
  // the real texture through `inner`.
  std::weak_ptr<State> state = state_;
  out.texture = std::shared_ptr<Texture>(raw, [inner, state, bytesHeld](Texture*) mutable {
    if (auto s = state.lock()) s->live -= bytesHeld;
    inner.reset();
  });
  textures_[Key(url, w, h)] = out.texture;
  return out;
}

bool ImageCache::Pending(const std::string& url, int w, int h) const { return pending_.count(Key(url, w, h)) > 0; }

void ImageCache::SetPending(const std::string& url, int w, int h, bool pending) {
  if (pending)
    pending_.insert(Key(url, w, h));
  else
    pending_.erase(Key(url, w, h));
}

}  // namespace kestrova
