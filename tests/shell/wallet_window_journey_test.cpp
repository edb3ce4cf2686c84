// The wallet screens as the shell draws them: the scene runs in-process against the stand-in
// backend and is drawn offscreen on SDL's software renderer at each step of a deposit and a
// withdrawal. Each screen must show its texts apart from one another, and the QR code drawn on
// screen must read back as the address. With KESTROVA_SCREENS_DIR set, the screens are written
// there as PNG (that is how docs/screens gets its wallet pictures).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backend/wallet_address.h"
#include "platform/qr.h"
#include "platform/shell/label_fit.h"
#include "platform/shell/renderer.h"
#include "platform/shell/screenshot.h"
#include "platform/shell/viewport.h"
#include "tests/journeys/backend_journey.h"

namespace kestrova::testing {
namespace {

constexpr const char* kEmail = "ayla@demo.kestrova.test";
constexpr const char* kLid = "a3f19c07d2e84b6f5c1e9a20";

bool Overlap(const UiRect& a, const UiRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class AppWindowJourneyWallet : public BackendJourney {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    ui = std::make_unique<shell::UiRenderer>(sdl);
    ASSERT_TRUE(ui->ok()) << ui->error();
    backend::ServerOptions o;
    const int64_t start = clock.UtcMicros() / 1000000;
    o.clock = [this, start] { return start + static_cast<int64_t>(clock.Now()); };
    o.seed_path = DemoSeed();
    StartBackend(o);
    settings.qr_service_url = "http://127.0.0.1:" + std::to_string(backend->port()) + "/qr/";
    prefs().SetString("email", kEmail);
    prefs().SetString("lid", kLid);
    prefs().SetInt("deposit_enabled", 1);
    prefs().SetInt("withdraw_enabled", 1);
  }
  void TearDown() override {
    ui.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    TTF_Quit();
  }

  // Draws the screen, checks that the shown texts under `root` stand apart, and keeps a copy
  // when asked to.
  Texture Screen(const std::string& name, const std::string& root) {
    SCOPED_TRACE(name);
    ui->Draw(*engine, shell::Viewport::Fit(false, 540, 960));
    SDL_RenderFlush(sdl);
    Texture shot;
    std::string why;
    EXPECT_TRUE(shell::ReadPixels(sdl, nullptr, shot, &why)) << why;
    if (const char* dir = std::getenv("KESTROVA_SCREENS_DIR"); dir && *dir) {
      EXPECT_TRUE(shell::WritePng(shot, (std::filesystem::path(dir) / ("wallet-" + name + ".png")).string(), &why)) << why;
    }
    std::vector<Text*> texts;
    Object(root)->GetComponentsInChildren(texts);
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t j = i + 1; j < texts.size(); ++j) {
        if (texts[i]->text.empty() || texts[j]->text.empty()) continue;
        EXPECT_FALSE(Overlap(WorldRect(texts[i]->gameObject()), WorldRect(texts[j]->gameObject())))
            << "\"" << texts[i]->text << "\" and \"" << texts[j]->text << "\"";
      }
    return shot;
  }
  // The part of a screenshot under an object, for the QR reader.
  static Texture Crop(const Texture& shot, const UiRect& r) {
    Texture out;
    out.width = static_cast<int>(r.w);
    out.height = static_cast<int>(r.h);
    for (int y = 0; y < out.height; ++y) {
      const auto* row = &shot.rgba[(static_cast<size_t>(r.y + y) * shot.width + static_cast<size_t>(r.x)) * 4];
      out.rgba.insert(out.rgba.end(), row, row + out.width * 4);
    }
    return out;
  }

  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<shell::UiRenderer> ui;
};

TEST_F(AppWindowJourneyWallet, EachWalletScreenIsReadableAndTheDrawnQrReadsBack) {
  LoadScene("wallletScene");
  ASSERT_TRUE(Settle());
  Screen("screen", "Canvas");

  ASSERT_TRUE(Press("Canvas/DepositButton"));
  ASSERT_TRUE(RunUntil([&] { return Shown("Canvas/DepositPopup/QrFrame/QrImage"); }));
  const std::string address = TextOf("Canvas/DepositPopup/AddressPanel/AddressInput");
  Texture shot = Screen("deposit", "Canvas/DepositPopup");
  Texture qr = Crop(shot, WorldRect(*Object("Canvas/DepositPopup/QrFrame")));
  EXPECT_EQ(DecodeQrCodes(qr), std::vector<std::string>{address});

  ASSERT_TRUE(backend->store().AddIncomingTransfer(address, 20 * backend::kMicrosPerUnit, "window-tx", backend->Now()).ok);
  ASSERT_TRUE(Press("Canvas/DepositPopup/NotifyButton"));
  ASSERT_TRUE(RunUntil([&] { return TextOf("Canvas/DepositPopup/NotifyStatusText") == "Deposit successful!"; }));
  Screen("deposit-found", "Canvas/DepositPopup");
  ASSERT_TRUE(Press("Canvas/DepositPopup/CloseButton"));

  ASSERT_TRUE(Press("Canvas/WithdrawButton"));
  Step();
  Get<InputField>("Canvas/WithdrawPopup/AmountInput")->SetText("5");
  Get<InputField>("Canvas/WithdrawPopup/AddressInput")->SetText(backend::NewWalletAddress());
  ASSERT_TRUE(Press("Canvas/WithdrawPopup/SubmitButton"));
  ASSERT_TRUE(RunUntil([&] { return TextOf("Canvas/WithdrawPopup/StatusText") == "Withdrawal request received."; }));
  Screen("withdraw", "Canvas/WithdrawPopup");
  ASSERT_TRUE(Press("Canvas/WithdrawPopup/CloseButton"));
  ASSERT_TRUE(RunUntil([&] { return Shown("Canvas/PendingPanel/WithdrawSection"); }));
  Screen("pending", "Canvas");

  ASSERT_TRUE(Press("Canvas/HistoryButton"));
  Step();
  ASSERT_TRUE(Settle());
  Step();
  Screen("history", "Canvas/HistoryPopup");
  ASSERT_TRUE(Press("Canvas/HistoryPopup/WithdrawTab"));
  Step();
  Screen("history-withdrawals", "Canvas/HistoryPopup");
}

// Every tab caption of the history, in the bold of the active tab, shows whole on one line of its
// tab: a caption too wide for it shrinks instead of breaking a word or losing its end.
TEST_F(AppWindowJourneyWallet, EveryHistoryTabCaptionFitsOnOneLineWhenActive) {
  std::map<int, TTF_Font*> fonts;
  auto bold = [&](int px) {
    TTF_Font*& f = fonts[px];
    if (!f) f = TTF_OpenFont((shell::DefaultFontDir() + "/DejaVuSans-Bold.ttf").c_str(), px);
    return f;
  };
  auto measure = [&](const std::string& s, int px) -> shell::TextExtent {
    int w = 0, h = 0;
    if (TTF_Font* f = bold(px)) TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
  };
  LoadScene("wallletScene");
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Press("Canvas/HistoryButton"));
  Step();
  for (const char* tab : {"DepositTab", "WithdrawTab", "TicketTab", "IncomeTab"}) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(Press(std::string("Canvas/HistoryPopup/") + tab));
    Step();
    Text* caption = Get<Text>(std::string("Canvas/HistoryPopup/") + tab + "/Text");
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(caption->fontStyle, FontStyle::Bold);
    EXPECT_FALSE(caption->wrap) << "a wrapping caption breaks inside the word";
    const int smallest = caption->minFontSize > 0 ? caption->minFontSize : caption->fontSize;
    const UiRect box = WorldRect(caption->gameObject());
    shell::LabelFit fit = shell::FitLabel(caption->text, caption->fontSize, smallest, box.w, box.h, measure);
    EXPECT_EQ(fit.text, caption->text) << "shown at " << fit.pixelSize << " px";
    EXPECT_TRUE(fit.fits);
    EXPECT_GE(fit.pixelSize, 10) << "still readable";
  }
  for (auto& [px, f] : fonts)
    if (f) TTF_CloseFont(f);
}

// The server's text for a wallet feature it has turned off shows whole beside its button, at a
// readable size and clear of the History button below, also when it runs to a few sentences.
TEST_F(AppWindowJourneyWallet, TheServersDisabledTextsShowWholeBesideTheirButtons) {
  TTF_Font* regular = nullptr;
  int openPx = 0;
  auto measure = [&](int wrapWidth) {
    return [&, wrapWidth](const std::string& s, int px) -> shell::TextExtent {
      if (px != openPx) {
        if (regular) TTF_CloseFont(regular);
        regular = TTF_OpenFont((shell::DefaultFontDir() + "/DejaVuSans.ttf").c_str(), px);
        openPx = px;
      }
      if (!regular) return {1e9f, 1e9f};
      SDL_Surface* drawn = TTF_RenderUTF8_Blended_Wrapped(regular, s.c_str(), SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(wrapWidth));
      if (!drawn) return {1e9f, 1e9f};
      shell::TextExtent e{static_cast<float>(drawn->w), static_cast<float>(drawn->h)};
      SDL_FreeSurface(drawn);
      return e;
    };
  };
  prefs().SetInt("deposit_enabled", 0);
  prefs().SetInt("withdraw_enabled", 0);
  prefs().SetString("deposit_disabled_message",
                    "Deposits are paused while we move to a new network; your address stays the same and nothing is lost.");
  prefs().SetString("withdraw_disabled_message",
                    "Withdrawals are paused for a short check of the payout service. Please come back soon.");
  LoadScene("wallletScene");
  ASSERT_TRUE(Settle());
  ASSERT_NE(Object("Canvas/HistoryButton"), nullptr);
  const UiRect history = WorldRect(*Object("Canvas/HistoryButton"));
  for (const char* name : {"Canvas/DepositText", "Canvas/WithdrawText"}) {
    SCOPED_TRACE(name);
    Text* label = Get<Text>(name);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->fontStyle, FontStyle::Normal);
    const UiRect box = WorldRect(label->gameObject());
    const int smallest = label->minFontSize > 0 ? label->minFontSize : (label->fontSize * 3) / 4;
    shell::LabelFit fit = shell::FitLabel(label->text, label->fontSize, smallest, box.w, box.h,
                                          measure(static_cast<int>(box.w)));
    EXPECT_EQ(fit.text, label->text) << "shown at " << fit.pixelSize << " px";
    EXPECT_GE(fit.pixelSize, 14) << "still readable";
    EXPECT_FALSE(Overlap(box, history));
  }
  if (regular) TTF_CloseFont(regular);
}

}  // namespace
}  // namespace kestrova::testing
