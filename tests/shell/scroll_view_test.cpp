// The scroll view: its range as the list grows and shrinks, the page buttons, the wheel and the
// drag through the router (a drag is not a click), the window that hides rows from the pointer
// and from the screen.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/shell/input_router.h"
#include "platform/shell/renderer.h"
#include "platform/shell/viewport.h"
#include "platform/ui.h"

namespace kestrova::shell {
namespace {

// A list of `rows` buttons 100 high in a window 300 high at (20, 200), with page buttons above it.
class ScrollFixture : public ::testing::Test {
 protected:
  GameObject* Obj(const std::string& name, GameObject* parent, UiRect r, bool filled = true) {
    GameObject* o = engine.CreateObject(name, parent);
    o->rect = r;
    if (filled) o->AddComponent<Image>()->color = Color::Rgb(200, 0, 0);
    return o;
  }
  Button* AddRow(int i) {
    GameObject* row = Obj("Row" + std::to_string(i), content, {0, i * 100.f, 400, 90});
    row->GetComponent<Image>()->color = Color::Rgb(0, 200, 0);
    auto* b = row->AddComponent<Button>();
    b->onClick.AddListener([this, i] { clicks.push_back(i); });
    return b;
  }
  void SetUp() override {
    canvas = Obj("Canvas", nullptr, {0, 0, 540, 960});
    canvas->GetComponent<Image>()->color = Color::Rgb(0, 0, 0);
    up = Obj("Up", canvas, {20, 140, 60, 50})->AddComponent<Button>();
    down = Obj("Down", canvas, {100, 140, 60, 50})->AddComponent<Button>();
    GameObject* viewObj = Obj("List", canvas, {20, 200, 400, 300}, false);
    view = viewObj->AddComponent<ScrollView>();
    content = Obj("Content", viewObj, {0, 0, 400, 0}, false);
    view->content = content;
    view->pageUpButton = up;
    view->pageDownButton = down;
    for (int i = 0; i < 10; ++i) AddRow(i);  // 1000 high: 700 to scroll
    engine.Tick();
  }

  void Click(float x, float y) {
    router.PointerDown({x, y});
    router.PointerUp({x, y});
  }
  void DragFrom(float x, float y0, float y1, int steps = 4) {
    router.PointerDown({x, y0});
    for (int k = 1; k <= steps; ++k) router.PointerMove({x, y0 + (y1 - y0) * k / steps});
    router.PointerUp({x, y1});
  }

  VirtualClock clock;
  Engine engine{clock};
  InputRouter router{engine};
  GameObject* canvas = nullptr;
  GameObject* content = nullptr;
  ScrollView* view = nullptr;
  Button* up = nullptr;
  Button* down = nullptr;
  std::vector<int> clicks;
};

TEST_F(ScrollFixture, RangeFollowsTheContentAndStaysClamped) {
  EXPECT_FLOAT_EQ(view->ContentHeight(), 990);
  EXPECT_FLOAT_EQ(view->maxScroll(), 690);
  struct Case {
    float to, expected;
  };
  for (Case c : {Case{100, 100}, Case{-50, 0}, Case{5000, 690}, Case{345, 345}}) {
    view->ScrollTo(c.to);
    EXPECT_FLOAT_EQ(view->scrollY(), c.expected) << c.to;
    EXPECT_FLOAT_EQ(content->rect.y, -c.expected) << "the content moves with the offset";
  }
  // The list shrinks to three rows (reloaded): the offset comes back in range on the next frame.
  view->ScrollTo(690);
  for (size_t i = 3; i < content->children().size(); ++i) content->children()[i]->SetActive(false);
  engine.Tick();
  EXPECT_FLOAT_EQ(view->scrollY(), 0);
  EXPECT_FALSE(view->canScrollDown());
}

TEST_F(ScrollFixture, PageButtonsScrollAndAreUsableOnlyTowardsMore) {
  EXPECT_FALSE(up->interactable);
  EXPECT_TRUE(down->interactable);
  std::vector<float> seen;
  for (int i = 0; i < 4 && down->interactable; ++i) {
    Click(130, 165);
    engine.Tick();
    seen.push_back(view->scrollY());
  }
  EXPECT_EQ(seen, (std::vector<float>{270, 540, 690}));
  EXPECT_FALSE(down->interactable);
  EXPECT_TRUE(up->interactable);
  Click(50, 165);
  engine.Tick();
  EXPECT_FLOAT_EQ(view->scrollY(), 420);
}

TEST_F(ScrollFixture, WheelScrollsTheListUnderThePointerOnly) {
  router.Wheel({200, 300}, 2);
  EXPECT_FLOAT_EQ(view->scrollY(), 128);
  router.Wheel({200, 300}, -1);
  EXPECT_FLOAT_EQ(view->scrollY(), 64);
  router.Wheel({200, 700}, 3);  // below the list
  EXPECT_FLOAT_EQ(view->scrollY(), 64);
  // A popup over the list takes the wheel.
  Obj("Popup", canvas, {0, 0, 540, 960});
  router.Wheel({200, 300}, 3);
  EXPECT_FLOAT_EQ(view->scrollY(), 64);
}

TEST_F(ScrollFixture, DraggingMovesTheListAndIsNotAClick) {
  DragFrom(200, 450, 250);  // starts on row 2, pulls the list up 200
  EXPECT_FLOAT_EQ(view->scrollY(), 200);
  EXPECT_TRUE(clicks.empty()) << "the row under the drag was not pressed";
  DragFrom(200, 250, 300);
  EXPECT_FLOAT_EQ(view->scrollY(), 150);
  // A press that moves less than the slop is still a click, on what is now under the pointer.
  DragFrom(200, 260, 260 + InputRouter::kDragSlop - 2, 2);
  EXPECT_FLOAT_EQ(view->scrollY(), 150);
  EXPECT_EQ(clicks, (std::vector<int>{2})) << "row 2 sits at 200..290 of the content, 50..140 on screen + 200";
}

TEST_F(ScrollFixture, RowsOutsideTheWindowCannotBePressed) {
  // Row 4 is at 400..490 in the content: below the window until the list scrolls.
  Click(200, 645);
  EXPECT_TRUE(clicks.empty());
  view->ScrollTo(300);
  engine.Tick();
  Click(200, 345);
  EXPECT_EQ(clicks, (std::vector<int>{4}));
  // Row 0 has scrolled above the window; the page buttons there still take their own clicks.
  Click(50, 165);
  EXPECT_EQ(clicks, (std::vector<int>{4}));
  EXPECT_FLOAT_EQ(view->scrollY(), 30);
}

TEST_F(ScrollFixture, ScrollIntoViewMovesOnlyAsFarAsNeeded) {
  view->ScrollIntoView(*content->children()[5]);  // 500..590
  EXPECT_FLOAT_EQ(view->scrollY(), 290);
  view->ScrollIntoView(*content->children()[4]);  // already in view
  EXPECT_FLOAT_EQ(view->scrollY(), 290);
  view->ScrollIntoView(*content->children()[1]);
  EXPECT_FLOAT_EQ(view->scrollY(), 100);
}

TEST_F(ScrollFixture, AHiddenListTakesNoWheelOrDrag) {
  view->gameObject().SetActive(false);
  EXPECT_FALSE(view->Wheel(1));
  EXPECT_FALSE(view->Drag(-50));
  EXPECT_FLOAT_EQ(view->scrollY(), 0);
}

TEST_F(ScrollFixture, OnlyTheWindowOfTheListIsDrawn) {
  ASSERT_EQ(TTF_Init(), 0);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    UiRenderer ui(sdl);
    view->ScrollTo(150);
    ui.Draw(engine, Viewport::Fit(false, 540, 960));
    SDL_RenderFlush(sdl);
    auto green = [&](int x, int y) {
      const auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
      return p[0] < 20 && p[1] > 180 && p[2] < 20;
    };
    EXPECT_FALSE(green(200, 195)) << "row 1 is cut at the window's top";
    EXPECT_TRUE(green(200, 205));
    EXPECT_TRUE(green(200, 495));
    EXPECT_FALSE(green(200, 505)) << "row 4 is cut at the window's bottom";
    EXPECT_FALSE(green(200, 800));
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  TTF_Quit();
}

TEST(VerticalLayoutTest, StacksTheShownRowsAgainWheneverTheyChange) {
  VirtualClock clock;
  Engine engine{clock};
  GameObject* list = engine.CreateObject("List");
  list->rect = {0, 0, 300, 100};
  auto* view = list->AddComponent<ScrollView>();
  GameObject* content = engine.CreateObject("Content", list);
  view->content = content;
  content->AddComponent<VerticalLayout>()->spacing = 10;
  std::vector<GameObject*> rows;
  for (float h : {40.f, 60.f, 20.f}) {
    rows.push_back(engine.CreateObject("Row", content));
    rows.back()->rect.h = h;
  }
  auto tops = [&] {
    std::vector<float> out;
    for (GameObject* r : rows) out.push_back(r->activeSelf() ? r->rect.y : -1);
    return out;
  };
  engine.Tick();
  EXPECT_EQ(tops(), (std::vector<float>{0, 50, 120}));
  EXPECT_FLOAT_EQ(view->maxScroll(), 40);
  rows[1]->SetActive(false);
  engine.Tick();
  EXPECT_EQ(tops(), (std::vector<float>{0, -1, 50}));
  EXPECT_FLOAT_EQ(view->maxScroll(), 0);
  rows[0]->rect.h = 100;
  engine.Tick();
  EXPECT_EQ(tops(), (std::vector<float>{0, -1, 110}));
  EXPECT_FLOAT_EQ(view->maxScroll(), 30);
}

}  // namespace
}  // namespace kestrova::shell
