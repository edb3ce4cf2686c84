// The wallet scene: the balance, the deposit and withdraw buttons with their gates, the pending
// panel, the deposit popup (address, QR image, copy, deposit notice), the withdraw popup and the
// four-tab history popup.
#include "Scripts/session/userDataScript.h"
#include "Scripts/startup/buttonScript.h"
#include "Scripts/wallet/DepositManager.h"
#include "Scripts/wallet/DepositNotifier.h"
#include "Scripts/wallet/PendingTransactionDisplay.h"
#include "Scripts/wallet/TransactionHistoryManager.h"
#include "Scripts/wallet/WalletUIManager.h"
#include "Scripts/wallet/WithdrawRequest.h"
#include "scenes/RowStack.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

constexpr float kRowWidth = 440;
constexpr float kRowHeight = 72;
constexpr float kRowGap = 6;
constexpr int kRowsInView = 6;
const Color kRow = Color::Rgb(44, 52, 84);
const Color kSection = Color::Rgb(44, 52, 84);

// Blank label for a row or a pending section. With wrapping off the text stays on one line, since
// the labels sit in fixed slots 22 to 30 high and a second line would run into the label below.
Text* RowLabel(Engine& e, GameObject* row, const char* name, UiRect rect, int size, Color color,
               FontStyle style = FontStyle::Normal, TextAlign align = TextAlign::Left) {
  Text* t = Label(e, row, name, "", rect, size, color, style, align);
  t->wrap = false;
  return t;
}

GameObject* RowBase(Engine& e, GameObject* parent, const char* name) {
  return Panel(e, parent, name, {0, 0, kRowWidth, kRowHeight}, kRow);
}

// The upper line splits between 274 and 280: the amount ends at 14 + 260, the status runs from 280
// to 426. That keeps 14 free at both edges of the 440 wide row; the other templates keep the same
// margins.
GameObject* DepositRow(Engine& e, GameObject* parent) {
  GameObject* row = RowBase(e, parent, "DepositItem");
  RowLabel(e, row, "AmountText", {14, 8, 260, 30}, 22, palette::kAccent, FontStyle::Bold);
  RowLabel(e, row, "StatusText", {280, 8, 146, 28}, 18, palette::kText, FontStyle::Normal, TextAlign::Right);
  RowLabel(e, row, "DateText", {14, 40, 412, 24}, 16, palette::kMuted);
  return row;
}

GameObject* WithdrawRow(Engine& e, GameObject* parent) {
  GameObject* row = RowBase(e, parent, "WithdrawItem");
  RowLabel(e, row, "AmountText", {14, 8, 260, 30}, 22, palette::kAccent, FontStyle::Bold);
  RowLabel(e, row, "StatusText", {280, 8, 146, 28}, 18, palette::kText, FontStyle::Normal, TextAlign::Right);
  RowLabel(e, row, "WalletText", {14, 40, 200, 24}, 16, palette::kText);
  RowLabel(e, row, "DateText", {226, 40, 200, 24}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  return row;
}

// The amount slot is 60 narrower than in the deposit and withdrawal rows, which lets the type
// begin at 220. Description and date share the lower line, with a gap of 6 between 304 and 310.
GameObject* TicketRow(Engine& e, GameObject* parent) {
  GameObject* row = RowBase(e, parent, "TicketItem");
  RowLabel(e, row, "AmountText", {14, 8, 200, 30}, 22, palette::kAccent, FontStyle::Bold);
  RowLabel(e, row, "TypeText", {220, 8, 206, 28}, 18, palette::kText, FontStyle::Normal, TextAlign::Right);
  RowLabel(e, row, "DescText", {14, 40, 290, 24}, 16, palette::kText);
  RowLabel(e, row, "DateText", {310, 40, 116, 24}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  return row;
}

GameObject* IncomeRow(Engine& e, GameObject* parent) {
  GameObject* row = RowBase(e, parent, "IncomeItem");
  RowLabel(e, row, "AmountText", {14, 8, 260, 30}, 22, palette::kAccent, FontStyle::Bold);
  RowLabel(e, row, "SourceText", {14, 40, 290, 24}, 16, palette::kText);
  RowLabel(e, row, "DateText", {310, 40, 116, 24}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  return row;
}

// Stacks the shown sections of the pending panel from `top` down, one below the other, shows the
// panel's empty text in their place while neither section is shown, and ends the panel `gap`
// below what it shows.
class PendingLayout : public Component {
 public:
  Ref<GameObject> panel, emptyText, depositSection, withdrawSection;
  float top = 0, gap = 0;
  // Repeating the layout on updates also catches changes that enable or disable nothing, such as a
  // new section height. Relayout starts from `top` each time, so running it again with nothing
  // changed gives the same positions.
  void Update() override { Relayout(); }
  // Walks a cursor down the panel. With top 44, gap 10 and sections 92 high, a deposit goes to 44
  // and moves the cursor to 146, where a withdrawal follows; with the deposit hidden, the
  // withdrawal itself goes to 44.
  void Relayout() {
    float y = top;
    bool any = false;
    // The order of this list is the order on screen. A hidden section is passed over without
    // moving the cursor, so it leaves no hole.
    for (GameObject* section : {depositSection.get(), withdrawSection.get()}) {
      if (!section || !section->activeSelf()) continue;
      section->rect.y = y;
      y += section->rect.h + gap;
      any = true;
    }
    // SetActive runs only when the text's state is out of step: visible while a section shows, or
    // hidden while none does. Without the test it would be called on each update.
    if (emptyText && emptyText->activeSelf() == any) emptyText->SetActive(!any);
    // The empty text takes up height but is not moved here, so it has to be created at the same y
    // as `top`; BuildWalletScene puts both at 44.
    if (!any && emptyText) y += emptyText->rect.h + gap;
    if (panel) panel->rect.h = y + gap;
  }
};

// On a pending section: lays the panel out again as soon as the section is shown or hidden, so
// that no frame shows two sections on one another.
class PendingStackMember : public Component {
 public:
  Ref<PendingLayout> layout;
  // The layout is assigned after the component is added, so an enable that comes before that finds
  // the Ref empty and must do nothing.
  void OnEnable() override {
    if (layout) layout->Relayout();
  }
  void OnDisable() override {
    if (layout) layout->Relayout();
  }
};

// One section of the pending panel: a caption and the status, amount and date labels.
struct Section {
  GameObject* root;
  Text* status;
  Text* amount;
  Text* date;
};

// `PendingLayout` moves the section; `y` is where it starts, the top of the stack.
Section PendingSection(Engine& e, GameObject* panel, const char* name, const char* caption, float y) {
  GameObject* root = Panel(e, panel, name, {16, y, 468, 92}, kSection);
  Label(e, root, "Caption", caption, {14, 6, 220, 26}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Text* status = RowLabel(e, root, "StatusText", {240, 6, 214, 26}, 18, palette::kText, FontStyle::Bold, TextAlign::Right);
  Text* amount = RowLabel(e, root, "AmountText", {14, 36, 300, 30}, 24, palette::kAccent, FontStyle::Bold);
  Text* date = RowLabel(e, root, "DateText", {14, 66, 440, 22}, 16, palette::kMuted);
  // Both sections are created at the same y, so they start hidden; shown without the layout they
  // would lie on one another.
  root->SetActive(false);
  return {root, status, amount, date};
}

}  // namespace

// Wires the scene in the order its parts depend on each other. The navigation bar comes early
// because its button script is captured by the History button and the popups' close buttons; the
// pending display comes before the popups because the deposit notifier and the withdraw request
// both receive it.
void BuildWalletScene(Engine& e) {
  GameObject* canvas = Panel(e, nullptr, "Canvas", {0, 0, kWidth, kHeight}, palette::kBackground);
  GameObject* header = Panel(e, canvas, "Header", {0, 0, kWidth, 110}, palette::kPanel);
  Label(e, header, "Title", "Wallet", {20, 30, 240, 56}, 34, palette::kAccent, FontStyle::Bold, TextAlign::Left);
  Label(e, header, "BalanceCaption", "USDT", {280, 16, 240, 26}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  Text* balance = Label(e, header, "BalanceText", "0", {280, 42, 240, 50}, 34, palette::kText, FontStyle::Bold,
                        TextAlign::Right);
  auto* profile = Node(e, canvas, "UserData", {})->AddComponent<userDataScript>();
  profile->balanceTexts = {balance};

  // The handlers below capture this pointer as it is, without a check, so the script has to live
  // as long as the buttons that call it.
  buttonScript* buttons = AddNavigationBar(e, canvas);

  Button* depositButton = MakeButton(e, canvas, "DepositButton", "Deposit", {40, 130, 220, 64});
  Button* withdrawButton = MakeButton(e, canvas, "WithdrawButton", "Withdraw", {280, 130, 220, 64});
  // Room for a few lines: the server's text for a feature it turned off may be a sentence or two.
  Text* depositText = Label(e, canvas, "DepositText", "", {40, 198, 220, 88}, 15, palette::kAccent);
  Text* withdrawText = Label(e, canvas, "WithdrawText", "", {280, 198, 220, 88}, 15, palette::kAccent);
  MakeButton(e, canvas, "HistoryButton", "History", {40, 294, 460, 56}, palette::kPanel)->onClick.Bind([buttons] {
    buttons->myHistoryOpen();
  });

  auto* gates = Node(e, canvas, "WalletUIManager", {})->AddComponent<WalletUIManager>();
  gates->depositButton = depositButton;
  gates->depositText = depositText;
  gates->withdrawButton = withdrawButton;
  gates->withdrawText = withdrawText;

  // --- pending panel
  GameObject* pendingPanel = Panel(e, canvas, "PendingPanel", {20, 370, 500, 254}, palette::kPanel);
  Label(e, pendingPanel, "Title", "PENDING", {16, 8, 300, 30}, 22, palette::kAccent, FontStyle::Bold, TextAlign::Left);
  Text* emptyText = Label(e, pendingPanel, "EmptyText", "No pending transactions.", {16, 44, 468, 30}, 18, palette::kMuted);
  constexpr float kSectionsTop = 44;
  Section dep = PendingSection(e, pendingPanel, "DepositSection", "Deposit", kSectionsTop);
  Section wd = PendingSection(e, pendingPanel, "WithdrawSection", "Withdrawal", kSectionsTop);
  // The layout has a node of its own, not one of the sections, so hiding a section or the empty
  // text does not stop its updates.
  auto* layout = Node(e, pendingPanel, "EmptyState", {})->AddComponent<PendingLayout>();
  layout->panel = pendingPanel;
  layout->emptyText = &emptyText->gameObject();
  layout->depositSection = dep.root;
  layout->withdrawSection = wd.root;
  layout->top = kSectionsTop;
  layout->gap = 10;
  // Attached only once the layout's fields are set, so a relayout set off by a section finds its
  // references, `top` and `gap` in place.
  for (GameObject* section : {dep.root, wd.root}) section->AddComponent<PendingStackMember>()->layout = layout;
  auto* pending = Node(e, pendingPanel, "PendingTransactionDisplay", {})->AddComponent<PendingTransactionDisplay>();
  pending->depositStatusText = dep.status;
  pending->depositAmountText = dep.amount;
  pending->depositDateText = dep.date;
  pending->depositSection = dep.root;
  pending->withdrawStatusText = wd.status;
  pending->withdrawAmountText = wd.amount;
  pending->withdrawDateText = wd.date;
  pending->withdrawSection = wd.root;
  pending->emptyText = emptyText;

  // --- deposit popup
  GameObject* deposit = SimplePopup(e, canvas, "DepositPopup", "Deposit", [buttons] { buttons->closeDepositPopup(); });
  buttons->depositPopup = deposit;
  Label(e, deposit, "Hint", "Your personal USDT deposit address:", {30, 80, 440, 28}, 18, palette::kMuted,
        FontStyle::Normal, TextAlign::Left);
  Text* depositStatus = Label(e, deposit, "StatusText", "", {30, 110, 440, 56}, 17, palette::kAccent);
  GameObject* qrFrame = Node(e, deposit, "QrFrame", {150, 170, 200, 200});
  GameObject* qr = Node(e, qrFrame, "QrImage", {0, 0, 200, 200});
  auto* qrImage = qr->AddComponent<RawImage>();
  // The image, the address panel and the copy button start hidden, so the popup shows no blank
  // picture or empty field while they have no content.
  qr->SetActive(false);
  // Low enough that a whole address fits the field's width.
  GameObject* addressPanel = Node(e, deposit, "AddressPanel", {30, 388, 440, 38});
  InputField* addressField = MakeInput(e, addressPanel, "AddressInput", "", {0, 0, 440, 38});
  Button* copy = MakeButton(e, deposit, "CopyButton", "Copy address", {30, 442, 440, 56}, palette::kButton);
  Label(e, deposit, "NoticeHint", "Sent USDT to this address? Tell us, and we look for it:", {30, 510, 440, 44}, 16,
        palette::kMuted);
  Button* notify = MakeButton(e, deposit, "NotifyButton", "DEPOSIT", {30, 558, 440, 56}, palette::kButton);
  Text* notifyStatus = Label(e, deposit, "NotifyStatusText", "", {30, 622, 440, 60}, 17, palette::kAccent);
  addressPanel->SetActive(false);
  copy->gameObject().SetActive(false);

  auto* depositManager = Node(e, deposit, "DepositManager", {})->AddComponent<DepositManager>();
  depositManager->depositPopup = deposit;
  depositManager->statusText = depositStatus;
  depositManager->addressInputField = addressField;
  depositManager->addressPanel = addressPanel;
  depositManager->copyButton = copy;
  depositManager->notifyButton = notify;
  depositManager->qrImage = qrImage;
  // The deposit handlers hold a Ref and test it at the click, so they do nothing when it no longer
  // points to a manager.
  Ref<DepositManager> dm = depositManager;
  depositButton->onClick.Bind([dm] {
    if (dm) dm->OpenDepositPopup();
  });
  copy->onClick.Bind([dm] {
    if (dm) dm->CopyAddressToClipboard();
  });
  // Both the deposit manager and the notifier hold this button, so look at both before changing
  // when it can be pressed. It starts disabled, and no handler is bound to it here.
  notify->interactable = false;
  auto* notifier = notify->gameObject().AddComponent<DepositNotifier>();
  notifier->depositButton = notify;
  notifier->statusText = notifyStatus;
  notifier->PendingTransactionDisplay = pending;

  // --- withdraw popup
  GameObject* withdraw = SimplePopup(e, canvas, "WithdrawPopup", "Withdraw", [buttons] { buttons->closeWithdrawPopup(); });
  buttons->amountInput = MakeInput(e, withdraw, "AmountInput", "Amount (USDT)", {30, 100, 440, 56},
                                   InputField::ContentType::DecimalNumber);
  buttons->addressInput = MakeInput(e, withdraw, "AddressInput", "Wallet address", {30, 176, 440, 38});
  // The paste button fills the destination address; this screen has no address of its own to edit.
  buttons->walletAddrTxt = buttons->addressInput;
  MakeButton(e, withdraw, "PasteButton", "Paste address", {30, 232, 440, 52}, Color::Rgb(54, 64, 100))
      ->onClick.Bind([buttons] { buttons->pasteWalletAddress(); });
  // No click handler is bound here; the button goes to WithdrawRequest, which sits on the same
  // object and holds it as withdrawButton.
  Button* submit = MakeButton(e, withdraw, "SubmitButton", "WITHDRAW", {30, 300, 440, 60});
  buttons->statusText = Label(e, withdraw, "StatusText", "", {30, 376, 440, 90}, 19, palette::kAccent);
  buttons->withdrawPopup = withdraw;
  withdrawButton->onClick.Bind([buttons] { buttons->withdrawPopupOpen(); });
  auto* withdrawRequest = submit->gameObject().AddComponent<WithdrawRequest>();
  // The request and the button script work on the same fields and status label. Replacing an input
  // on one side only would leave, for instance, the paste button filling a field the request does
  // not hold.
  withdrawRequest->amountInput = buttons->amountInput;
  withdrawRequest->walletInput = buttons->addressInput;
  withdrawRequest->withdrawButton = submit;
  withdrawRequest->statusText = buttons->statusText;
  withdrawRequest->buttonText = ButtonLabel(submit);
  withdrawRequest->PendingTransactionDisplay = pending;

  // --- history popup
  GameObject* history = SimplePopup(e, canvas, "HistoryPopup", "History", [buttons] { buttons->closeMyHistory(); });
  buttons->myHistory = history;
  auto* historyManager = Node(e, history, "TransactionHistoryManager", {})->AddComponent<TransactionHistoryManager>();
  // White bold captions need a dark active tab to stay readable.
  historyManager->activeColor = palette::kButton;
  historyManager->inactiveColor = Color::White();
  Ref<TransactionHistoryManager> hm = historyManager;
  // One entry per history tab: what to build, the handler to call, and pointers to the manager's
  // own fields, which the loop below fills.
  struct Tab {
    const char* button;
    const char* caption;
    const char* page;
    Template prefab;
    void (TransactionHistoryManager::*onClick)();
    Template* prefabSlot;
    Ref<GameObject>* content;
    Ref<GameObject>* panel;
    Ref<Button>* tabButton;
    Ref<Text>* tabText;
    Ref<Text>* emptyText;
  };
  // Entries are matched to Tab by position. Content and panel share a type, as do the tab text and
  // the empty text, so swapping two of these still compiles and only shows up at run time.
  Tab tabs[] = {
      {"DepositTab", "Deposits", "DepositPage", DepositRow, &TransactionHistoryManager::OnClickDepositTab,
       &historyManager->depositItemPrefab, &historyManager->depositContent, &historyManager->depositPanel,
       &historyManager->depositButton, &historyManager->depositButtonText,
       &historyManager->depositEmptyText},
      {"WithdrawTab", "Withdrawals", "WithdrawPage", WithdrawRow, &TransactionHistoryManager::OnClickWithdrawTab,
       &historyManager->withdrawItemPrefab, &historyManager->withdrawContent, &historyManager->withdrawPanel,
       &historyManager->withdrawButton, &historyManager->withdrawButtonText,
       &historyManager->withdrawEmptyText},
      {"TicketTab", "Tickets", "TicketPage", TicketRow, &TransactionHistoryManager::OnClickTicketTab,
       &historyManager->ticketItemPrefab, &historyManager->ticketContent, &historyManager->ticketPanel,
       &historyManager->ticketButton, &historyManager->ticketButtonText,
       &historyManager->ticketEmptyText},
      {"IncomeTab", "Income", "IncomePage", IncomeRow, &TransactionHistoryManager::OnClickIncomeTab,
       &historyManager->incomeItemPrefab, &historyManager->incomeContent, &historyManager->incomePanel,
       &historyManager->incomeButton, &historyManager->incomeButtonText,
       &historyManager->incomeEmptyText},
  };
  // Tabs are 106 wide with a step of 112, so they start at 30, 142, 254 and 366, and the last ends
  // at 472 inside the 500 wide popup. A fifth would not fit.
  float x = 30;
  for (Tab& t : tabs) {
    Button* b = MakeButton(e, history, t.button, t.caption, {x, 86, 106, 48}, Color::White());
    Text* caption = ButtonLabel(b);
    caption->fontSize = 15;
    // One line; a caption too long for its tab (the bold active one) shrinks to fit.
    caption->wrap = false;
    caption->minFontSize = 10;
    // Copied out of the table because `tabs` is a local array: the handler runs after this
    // function has returned, when a captured `t` would refer to nothing.
    auto onClick = t.onClick;
    b->onClick.Bind([hm, onClick] {
      if (hm) ((*hm).*onClick)();
    });
    x += 112;
    GameObject* page = Node(e, history, t.page, {30, 146, 440, 540});
    // Six rows of 72 + 6 make the view 468 high, which ends 12 above the page buttons at 480.
    GameObject* content =
        ScrollingRows(e, page, "List", {0, 0, kRowWidth, kRowsInView * (kRowHeight + kRowGap)}, kRowHeight, kRowGap);
    // ScrollingRows returns the content, and the ScrollView is on its parent. The page buttons do
    // not exist yet at the call above, so they are attached here.
    auto* list = content->parent()->GetComponent<ScrollView>();
    list->pageUpButton = MakeButton(e, page, "PageUpButton", "▲", {0, 480, 80, 48}, Color::Rgb(54, 64, 100));
    list->pageDownButton = MakeButton(e, page, "PageDownButton", "▼", {360, 480, 80, 48}, Color::Rgb(54, 64, 100));
    Text* empty = Label(e, page, "EmptyText", "No entries yet.", {0, 180, kRowWidth, 40}, 18, palette::kMuted);
    content->GetComponent<RowStack>()->emptyText = &empty->gameObject();
    page->SetActive(false);
    *t.prefabSlot = t.prefab;
    *t.content = content;
    *t.panel = page;
    *t.tabButton = b;
    *t.tabText = caption;
    *t.emptyText = empty;
  }
}

}  // namespace kestrova::scenes
