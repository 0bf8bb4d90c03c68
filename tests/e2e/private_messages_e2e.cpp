// The kit's private window messages, sent and posted to every form of the running program from
// this other process with junk parameters: the program must go on running and answering, and show
// exactly what it showed before. Its load steps must not run again either, so the versions they
// would list are gone from the registry before the messages come.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include "driver/driver.h"
#include "ui/drawn.h"
#include "ui/form.h"
#include "ui/handed_position.h"
#include "ui/ui_thread.h"

namespace driver {
namespace {

const wchar_t kTitle[] = L"VorlinQuillo安装器";
const wchar_t kMainClass[] = L"VorlinQuillo安装器_Form1";
const wchar_t* const kPageClasses[] = {L"VorlinQuillo安装器_Form2", L"VorlinQuillo安装器_Form3",
                                       L"VorlinQuillo安装器_Form4"};
constexpr int kTabControlId = 102, kStatusId = 103;
constexpr int kInstallListId = 110, kMaintenanceListId = 105;
// Drawn controls have small ids next to the controls'; every id in this range is asked.
constexpr int kFirstDrawnId = 100, kLastDrawnId = 130;

// The kit's, and the main window's own step that builds the hidden pages after the first paint.
constexpr UINT kMsgBuildHiddenPage = WM_APP + 0x140;
const UINT kPrivateMessages[] = {ui::kMsgDeferredLoad, ui::kMsgQueryDrawnCaption, ui::kMsgRunOnUiThread,
                                 ui::kMsgPositionHanded, kMsgBuildHiddenPage};

// What a person sees of one form, and what the kit's caption query tells of its drawn controls.
struct FormView {
  std::wstring text;
  bool shown = false;
  std::map<int, std::vector<std::wstring>> lists;
  std::map<int, int> selections;
  std::map<int, std::wstring> captions;
  std::map<int, LRESULT> progress;  // each progress bar's position
  bool operator==(const FormView& other) const {
    return text == other.text && shown == other.shown && lists == other.lists && selections == other.selections &&
           captions == other.captions && progress == other.progress;
  }
};

struct ProgramView {
  std::vector<FormView> forms;
  std::vector<std::wstring> panels;
  int tab = -1;
  bool operator==(const ProgramView& other) const {
    return forms == other.forms && panels == other.panels && tab == other.tab;
  }
};

FormView ViewOf(HWND form) {
  FormView view;
  view.text = WindowText(form);
  view.shown = IsShown(form);
  for (HWND list : DescendantsByClass(form, L"ListBox")) {
    view.lists[ControlId(list)] = ListItems(list);
    view.selections[ControlId(list)] = ListSelection(list);
  }
  for (int id = kFirstDrawnId; id <= kLastDrawnId; ++id)
    if (std::optional<std::wstring> caption = DrawnCaption(form, id)) view.captions[id] = *caption;
  for (HWND bar : DescendantsByClass(form, PROGRESS_CLASSW)) view.progress[ControlId(bar)] = Send(bar, PBM_GETPOS);
  return view;
}

void PrintTo(const ProgramView& view, std::ostream* out) {
  *out << view.forms.size() << " forms, tab " << view.tab << ", panels:";
  for (const std::wstring& panel : view.panels) *out << " [" << panel.size() << " units]";
  for (const FormView& form : view.forms) {
    *out << "\n  form, " << form.lists.size() << " lists, " << form.captions.size() << " captions:";
    for (const auto& [id, caption] : form.captions) *out << " " << id << "(" << caption.size() << ")";
    for (const auto& [id, items] : form.lists) *out << " list " << id << "=" << items.size();
    for (const auto& [id, position] : form.progress) *out << " bar " << id << "=" << position;
  }
}

// A window whose thread stops taking messages: a reply sent to it never comes back.
class DeafWindow {
 public:
  DeafWindow() : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, made] {
      window_ = CreateWindowExW(0, L"STATIC", L"deaf", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      SetEvent(made);
      WaitForSingleObject(release_.get(), INFINITE);
      DestroyWindow(window_);
    });
    WaitForSingleObject(made, INFINITE);
    CloseHandle(made);
  }
  ~DeafWindow() {
    SetEvent(release_.get());
    thread_.join();
  }
  HWND get() const { return window_; }

 private:
  base::UniqueHandle release_;
  HWND window_ = nullptr;
  std::thread thread_;
};

bool replyArrived = false;
LRESULT CALLBACK ReplyProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) replyArrived = true;
  return msg == WM_COPYDATA ? TRUE : DefWindowProcW(window, msg, wp, lp);
}

bool PostedQueryAnswered(HWND form, int drawnId) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ReplyProc;
  wc.lpszClassName = L"VqPostedReply";
  RegisterClassW(&wc);
  HWND reply = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  replyArrived = false;
  PostMessageW(form, ui::kMsgQueryDrawnCaption, drawnId, reinterpret_cast<LPARAM>(reply));
  bool arrived = WaitUntil([] { return replyArrived; });
  DestroyWindow(reply);
  return arrived;
}

class PrivateMessagesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RemoveDemoVersions());
    ASSERT_FALSE(InstallDemoVersion(L"SketchUp 2021").empty());
    ASSERT_FALSE(InstallDemoVersion(L"SketchUp 2022").empty());
    program_ = StartProgram(ProgramPath());
    ASSERT_TRUE(program_.Started()) << "cannot start " << ProgramPath();
    main_ = WaitForTopWindow(kMainClass, kTitle, program_.Id());
    ASSERT_NE(main_, nullptr);
    tabs_ = ChildById(main_, kTabControlId);
    status_ = ChildById(main_, kStatusId);
    ASSERT_TRUE(WaitUntil([&] { return !StatusPanelText(status_, 4).empty(); })) << "the load steps never ran";
    forms_.push_back(main_);
    for (const wchar_t* cls : kPageClasses) {
      HWND page = WaitForPage(tabs_, cls);  // the hidden pages come after the first paint
      ASSERT_NE(page, nullptr) << "a hidden page was never built";
      ASSERT_EQ(ChildrenByClass(tabs_, cls).size(), 1u);
      forms_.push_back(page);
    }
    HWND installList = ChildById(forms_[1], kInstallListId);
    ASSERT_EQ(ListCount(installList), 2);
    ASSERT_TRUE(ClickListItem(installList, 1));
    ASSERT_TRUE(WaitUntil([&] { return ListSelection(ChildById(forms_[2], kMaintenanceListId)) == 1; }));
    // A load step run again would now find no version and say so.
    ASSERT_TRUE(RemoveDemoVersions());
  }
  void TearDown() override {
    if (!program_.IsRunning()) return;
    PostMessageW(main_, WM_CLOSE, 0, 0);
    EXPECT_EQ(program_.WaitForExit(), std::optional<DWORD>(0));
  }

  ProgramView View() {
    ProgramView view;
    for (HWND form : forms_) view.forms.push_back(ViewOf(form));
    for (int i = 0; i < StatusPanelCount(status_); ++i) view.panels.push_back(StatusPanelText(status_, i));
    view.tab = static_cast<int>(Send(tabs_, 0x130B /* TCM_GETCURSEL */));
    return view;
  }

  bool Answers() {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kDefaultTimeoutMs, &result) != 0;
  }

  Program program_;
  HWND main_ = nullptr, tabs_ = nullptr, status_ = nullptr;
  std::vector<HWND> forms_;
};

TEST_F(PrivateMessagesE2E, ForeignPostsAndSendsWithJunkChangeNothing) {
  const ProgramView before = View();
  ASSERT_EQ(before.forms.size(), 4u);
  ASSERT_FALSE(before.forms[1].captions.empty()) << "the caption query must work for the check to mean anything";
  ASSERT_EQ(before.forms[1].lists.at(kInstallListId).size(), 2u);

  DeafWindow deaf;
  const LPARAM junk = static_cast<LPARAM>(0x4141414141414141);
  for (size_t i = 0; i < forms_.size(); ++i) {
    HWND form = forms_[i];
    const WPARAM drawnId = before.forms[i].captions.empty() ? 104 : before.forms[i].captions.begin()->first;
    const std::pair<WPARAM, LPARAM> parameters[] = {
        {0, 0},
        {ui::kDeferredLoadTag, 0},
        {ui::kDeferredLoadTag, 1},
        {ui::kDeferredLoadTag, junk},
        {~WPARAM(0), ~LPARAM(0)},
        {drawnId, junk},
        {drawnId, reinterpret_cast<LPARAM>(form)},        // the form answering itself
        {drawnId, reinterpret_cast<LPARAM>(deaf.get())},  // a window that never answers
    };
    for (UINT message : kPrivateMessages) {
      for (const auto& [wp, lp] : parameters) {
        SCOPED_TRACE(testing::Message() << "form " << i << " message 0x" << std::hex << message << " wParam 0x" << wp
                                        << " lParam 0x" << lp);
        EXPECT_TRUE(PostMessageW(form, message, wp, lp));
        DWORD_PTR result = 0;
        EXPECT_NE(SendMessageTimeoutW(form, message, wp, lp, SMTO_ABORTIFHUNG, kDefaultTimeoutMs, &result), 0)
            << "no answer";
        ASSERT_TRUE(program_.IsRunning());
      }
    }
  }
  // Posted messages are handled in order, after any sent one: a posted caption query answered
  // means every post before it has been handled.
  ASSERT_TRUE(PostedQueryAnswered(forms_[1], before.forms[1].captions.begin()->first));
  ASSERT_TRUE(Answers());
  ASSERT_TRUE(program_.IsRunning());
  WaitUntil([] { return false; }, 100);  // a repaint timer the messages might have started
  EXPECT_EQ(View(), before);
  EXPECT_TRUE(Answers());
}

}  // namespace
}  // namespace driver
