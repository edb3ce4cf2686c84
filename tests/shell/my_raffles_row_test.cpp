// The rows of the user's raffles: every result the list writes fits its column whole, in the font
// the renderer draws it with, so none is cut short.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <string>

#include "Scripts/raffles/MyRafflesScript.h"
#include "platform/shell/renderer.h"
#include "tests/support/app_fixture.h"

namespace kestrova::shell {
namespace {

class MyRafflesRow : public testing::AppFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(MyRafflesRow, EveryResultFitsItsColumn) {
  LoadScene(GetParam());
  auto* mine = engine->FindObjectOfType<MyRafflesScript>();
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(mine->raffleItemPrefab);
  GameObject* row = nullptr;
  engine->Build([&] { row = mine->raffleItemPrefab(*engine, mine->contentParent.get()); });
  ASSERT_NE(row, nullptr);
  GameObject* column = row->FindChild("ResultTxt");
  ASSERT_NE(column, nullptr);
  const Text* label = column->GetComponent<Text>();
  ASSERT_NE(label, nullptr);

  ASSERT_EQ(TTF_Init(), 0);
  const char* face = label->fontStyle == FontStyle::Bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf";
  TTF_Font* font = TTF_OpenFont((DefaultFontDir() + face).c_str(), label->fontSize);
  ASSERT_NE(font, nullptr);
  for (const char* result : {"processing", "won", "lose"}) {
    const std::string text = MyRafflesScript::GetResultText(result);
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeUTF8(font, text.c_str(), &w, &h), 0);
    EXPECT_LE(w, column->rect.w) << '"' << text << "\" is wider than its column";
  }
  TTF_CloseFont(font);
  TTF_Quit();
}

INSTANTIATE_TEST_SUITE_P(Scenes, MyRafflesRow, ::testing::Values("ticketScene", "profileScene"));

}  // namespace
}  // namespace kestrova::shell
