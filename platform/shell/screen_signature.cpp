/*
 * Folds the widget tree into one 64-bit hash, walking the roots depth first and adding values in a
 * fixed order. An active object adds its rectangle, then its live, enabled components, then its
 * children. One Fold carries the running hash through the whole walk, so the order of siblings
 * counts as well as their content.
 */
#include "platform/shell/screen_signature.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kestrova::shell {

namespace {

// FNV-1a over the bytes of each value.
struct Fold {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <class T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
  // The length goes in first so that neighbouring strings cannot run together: "ab" then "c" folds
  // differently from "a" then "bc". Without this overload the template would hash the string
  // object's own bytes instead of its characters.
  void Add(const std::string& s) {
    Add(s.size());
    Bytes(s.data(), s.size());
  }
  void Add(const Color& c) {
    Add(c.r);
    Add(c.g);
    Add(c.b);
    Add(c.a);
  }
};

void FoldNode(Fold& f, const GameObject& o, const Selectable* pressed, bool caretOn) {
  if (!o.alive() || !o.activeSelf()) return;
  f.Add(o.rect.x);
  f.Add(o.rect.y);
  f.Add(o.rect.w);
  f.Add(o.rect.h);
  for (const auto& c : o.components()) {
    if (!c->alive() || !c->enabled()) continue;
    const Component* p = c.get();
    f.Add(p);
    if (auto* x = dynamic_cast<const Image*>(p)) {
      f.Add(x->color);
      f.Add(x->fillAmount);
      f.Add(x->sprite ? x->sprite->texture.get() : nullptr);
      // Only the buffer's address is folded, not the pixels, which keeps the walk cheap; pixels
      // edited in place leave the hash as it was.
      if (x->sprite && x->sprite->texture) f.Add(x->sprite->texture->rgba.data());
    } else if (auto* x = dynamic_cast<const RawImage*>(p)) {
      f.Add(x->color);
      f.Add(x->texture.get());
      if (x->texture) f.Add(x->texture->rgba.data());
    } else if (auto* x = dynamic_cast<const Text*>(p)) {
      f.Add(x->text);
      f.Add(x->color);
      f.Add(x->fontSize);
      f.Add(x->minFontSize);
      f.Add(static_cast<int>(x->fontStyle));
      f.Add(static_cast<int>(x->alignment));
      f.Add(x->wrap);
    } else if (auto* x = dynamic_cast<const CanvasGroup*>(p)) {
      f.Add(x->alpha);
    } else if (auto* x = dynamic_cast<const ScrollView*>(p)) {
      f.Add(x->scrollY());
    }
    if (auto* s = dynamic_cast<const Selectable*>(p)) {
      f.Add(s->IsInteractable());
      f.Add(s == pressed);
      if (auto* in = dynamic_cast<const InputField*>(s)) {
        f.Add(in->text());
        f.Add(in->placeholder);
        f.Add(static_cast<int>(in->contentType));
        f.Add(in->isFocused());
        f.Add(in->hasSelection());
        // Folded only under focus, so the blink does not change the hash while no field has it.
        if (in->isFocused()) f.Add(caretOn);
      } else if (auto* t = dynamic_cast<const Toggle*>(s)) {
        f.Add(t->isOn());
      } else if (auto* sl = dynamic_cast<const Slider*>(s)) {
        f.Add(sl->value());
      }
    }
  }
  // The count marks where a subtree ends: A holding B which holds C differs from A holding both B
  // and C. Inactive children are counted too, though they add nothing else.
  f.Add(o.children().size());
  for (const GameObject* child : o.children()) FoldNode(f, *child, pressed, caretOn);
}

}  // namespace

uint64_t ScreenSignature(const Engine& engine, const Selectable* pressed, double unscaledTime) {
  Fold f;
  // The caret blinks as the renderer draws it: on for the first 0.55 s of every second.
  const bool caretOn = std::fmod(unscaledTime, 1.0) < 0.55;
  for (GameObject* root : engine.Roots()) FoldNode(f, *root, pressed, caretOn);
  f.Add(static_cast<int>(engine.orientation()));
  return f.h;
}

}  // namespace kestrova::shell
