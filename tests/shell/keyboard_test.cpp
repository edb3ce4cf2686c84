// The desktop's keys in a form: Enter presses the form's main button, Ctrl+A selects all of an
// input, Ctrl+C / Ctrl+X / Ctrl+V copy, cut and paste (never out of a password field).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/shell/input_router.h"
#include "platform/ui.h"

namespace kestrova::shell {
namespace {

// Sends pointer presses, keys and clipboard commands through the router to a form of three inputs
// and one button, then checks the texts, the copied values and a log of what ran. Email and
// password name the button as their submit button and the note has none, which shows both outcomes
// of Enter. An input has to be focused first, since typing, selecting and pasting go to the
// focused one. The system clipboard is not touched: Copy and Cut return the text and Paste takes
// it as an argument.
class FormKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->rect = {0, 0, 540, 960};
    auto input = [&](const std::string& name, float y) {
      GameObject* o = engine.CreateObject(name, canvas);
      o->rect = {20, y, 500, 60};
      o->AddComponent<Image>();
      auto* f = o->AddComponent<InputField>();
      // Finished edits and button presses go into the same log, so their order can be checked as
      // well as their number.
      f->onEndEdit.AddListener([this, name](const std::string& t) { events.push_back("end " + name + "=" + t); });
      return f;
    };
    email = input("Email", 100);
    password = input("Password", 200);
    password->contentType = InputField::ContentType::Password;
    note = input("Note", 300);  // no main button
    GameObject* b = engine.CreateObject("Ok", canvas);
    b->rect = {20, 400, 200, 60};
    ok = b->AddComponent<Button>();
    ok->onClick.AddListener([this] { events.push_back("ok"); });
    email->submitButton = ok;
    password->submitButton = ok;
  }
  // Presses 10 below the input's top edge, at an x inside all three. The press alone moves the
  // focus, so no release is sent.
  void Focus(InputField* f) { router.PointerDown({100, WorldRect(f->gameObject()).y + 10}); }

  VirtualClock clock;
  Engine engine{clock};
  InputRouter router{engine};
  InputField* email = nullptr;
  InputField* password = nullptr;
  InputField* note = nullptr;
  Button* ok = nullptr;
  std::vector<std::string> events;
};

TEST_F(FormKeys, EnterEndsEditingThenPressesTheMainButton) {
  Focus(email);
  router.TextInput("ann@example.com");
  // The repeat must neither press the button nor end the edit: the real press after it still finds
  // the input focused and logs its end.
  router.KeyDown(Key::Return, /*repeat=*/true);
  EXPECT_TRUE(events.empty()) << "the keyboard's repeat is no new press";
  router.KeyDown(Key::Return);
  EXPECT_EQ(events, (std::vector<std::string>{"end Email=ann@example.com", "ok"}));
  EXPECT_FALSE(email->isFocused());

  events.clear();
  Focus(note);
  router.TextInput("x");
  router.KeyDown(Key::Return);
  EXPECT_EQ(events, (std::vector<std::string>{"end Note=x"})) << "no main button: editing just ends";

  events.clear();
  router.KeyDown(Key::Return);
  EXPECT_TRUE(events.empty()) << "nothing focused: nothing pressed";

  ok->interactable = false;
  Focus(email);
  router.KeyDown(Key::Return);
  // The edit still ends, with the text kept from the first round, and only the press is left out.
  EXPECT_EQ(events, (std::vector<std::string>{"end Email=ann@example.com"})) << "a button that cannot be used stays so";
}

TEST_F(FormKeys, ClipboardKeys) {
  struct Case {
    const char* name;
    bool password;
    std::vector<std::string> keys;  // "A", "C", "X", "V:<text>", "T:<typed>", "B" (backspace)
    std::string text;               // the field afterwards
    // nullopt means that nothing was handed over for the clipboard, which is different from an
    // empty text.
    std::optional<std::string> clipboard;
  };
  const Case cases[] = {
      {"copy without a selection copies nothing", false, {"C"}, "hello", std::nullopt},
      {"select all and copy", false, {"A", "C"}, "hello", "hello"},
      {"select all and cut", false, {"A", "X"}, "", "hello"},
      {"typing replaces the selection", false, {"A", "T:bye"}, "bye", std::nullopt},
      {"backspace deletes the selection", false, {"A", "B"}, "", std::nullopt},
      {"paste replaces the selection, without line breaks", false, {"A", "V:new\r\nline"}, "newline", std::nullopt},
      {"paste appends at the caret", false, {"V:!"}, "hello!", std::nullopt},
      {"a password is never copied", true, {"A", "C"}, "hello", std::nullopt},
      {"nor cut", true, {"A", "X"}, "hello", std::nullopt},
      {"but it can be replaced", true, {"A", "V:s3cret"}, "s3cret", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputField* f = c.password ? password : email;
    f->SetText("hello");
    Focus(f);
    // Starts without a value in each case, so a copy from an earlier case cannot pass for a new
    // one.
    std::optional<std::string> clipboard;
    for (const std::string& k : c.keys) {
      if (k == "A") {
        // Holds for the password too: its text can be selected and replaced, and only Copy and Cut
        // refuse it.
        EXPECT_TRUE(router.SelectAll());
      }
      if (k == "C") clipboard = router.Copy();
      if (k == "X") clipboard = router.Cut();
      if (k == "B") router.KeyDown(Key::Backspace);
      // rfind with position 0 tests for a prefix, and substr(2) leaves what follows "V:" or "T:".
      if (k.rfind("V:", 0) == 0) router.Paste(k.substr(2));
      if (k.rfind("T:", 0) == 0) router.TextInput(k.substr(2));
    }
    // Matters most for the password's refused cut, which must also leave the text in place.
    EXPECT_EQ(f->text(), c.text);
    EXPECT_EQ(clipboard, c.clipboard);
  }
}

TEST_F(FormKeys, TheSelectionGoesWithTheFocusAndRespectsTheLimit) {
  email->characterLimit = 4;
  email->SetText("abcd");
  EXPECT_FALSE(email->SelectAll()) << "not focused";
  Focus(email);
  EXPECT_TRUE(router.SelectAll());
  EXPECT_TRUE(email->hasSelection());
  Focus(password);
  EXPECT_FALSE(email->hasSelection());
  Focus(email);
  router.SelectAll();
  router.Paste("123456");
  // The four selected characters are removed before the limit of 4 is applied, so the first four
  // pasted ones fit. Counted the other way round, there would be no room for any.
  EXPECT_EQ(email->text(), "1234");
  // An integer field keeps its selection when nothing typed fits it.
  note->contentType = InputField::ContentType::IntegerNumber;
  note->SetText("42");
  Focus(note);
  router.SelectAll();
  // The letter is rejected before the selection is deleted, otherwise "42" would be lost to a key
  // that types nothing.
  router.TextInput("x");
  EXPECT_EQ(note->text(), "42");
  EXPECT_TRUE(note->hasSelection());
  router.TextInput("7");
  // The selection was still there, so the digit replaces "42"; without it the result would be
  // "427".
  EXPECT_EQ(note->text(), "7");
}

}  // namespace
}  // namespace kestrova::shell
