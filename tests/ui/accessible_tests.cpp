// What a screen reader reads of the three pages, read in-process the way one reads it (Wine carries
// no accessible object between processes): the page's client object with the drawn labels and
// frames after the child windows, the names of controls that show no text, the name-change event,
// hit testing, and objects that outlive their window.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "install/install_page.h"
#include "install/install_page_ids.h"
#include "maintenance/maintenance_page.h"
#include "maintenance/maintenance_page_ids.h"
#include "support/kit_environment.h"
#include "ui/dpi.h"
#include "ui/drawn.h"
#include "ui/form.h"
#include "windows/window_page.h"
#include "windows/window_page_ids.h"

namespace fs = std::filesystem;

namespace {

// Registered while statics are initialised, before the tests run. GoogleTest owns the object and
// deletes it, so nothing here may free it; the pointer exists to give the call a declaration to
// sit in.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new vqtest::KitEnvironment);

// Drains the message queue before asking done, so done sees the effect of messages already posted.
// With a predicate that is true at once this is a single drain of the queue, which is how the
// tests let deferred work run. False means the time ran out.
template <typename Done>
bool PumpUntil(Done done, DWORD timeoutMs = 5000) {
  DWORD end = GetTickCount() + timeoutMs;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    // The signed difference keeps this right when the tick count wraps: with end at 5 and the
    // clock at 0xFFFFFFF0 it is 21 ms left, where a plain comparison would give up at once.
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    // Sleeps until a message arrives, but 10 ms at the longest, so a condition that changes
    // without a message is noticed too.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Holds one reference to a COM object.
template <typename T>
class Ref {
 public:
  Ref() = default;
  // Takes over the caller's reference without an AddRef; the destructor's Release is the one that
  // balances it.
  explicit Ref(T* p) : p_(p) {}
  // Emptying the source keeps the reference from being released twice.
  Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p_) p_->Release();
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  // For calls that return an interface through a pointer. A pointer already held would be
  // overwritten without a Release, so use it on an empty Ref.
  T** out() { return &p_; }

 private:
  T* p_ = nullptr;
};

// An integer VARIANT owns nothing, so callers can pass it as a temporary without clearing it.
VARIANT Child(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

Ref<IAccessible> ClientObject(HWND window) {
  Ref<IAccessible> acc;
  // A failure is recorded but does not stop the test here, and the Ref stays empty; hence the
  // callers' ASSERT on get() before they use the object.
  EXPECT_EQ(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(acc.out())),
            S_OK);
  return acc;
}

std::wstring Name(IAccessible* acc, LONG child) {
  BSTR name = nullptr;
  // An object without a name may answer S_FALSE and a null string, which counts as success and
  // becomes an empty text. The marker keeps a failed call apart from that, since one label is
  // expected to be empty.
  if (FAILED(acc->get_accName(Child(child), &name))) return L"<failed>";
  std::wstring text = name ? name : L"";
  SysFreeString(name);
  return text;
}

LONG Role(IAccessible* acc, LONG child) {
  VARIANT role;
  VariantInit(&role);
  return SUCCEEDED(acc->get_accRole(Child(child), &role)) && role.vt == VT_I4 ? role.lVal : -1;
}

LONG State(IAccessible* acc, LONG child) {
  VARIANT state;
  VariantInit(&state);
  return SUCCEEDED(acc->get_accState(Child(child), &state)) && state.vt == VT_I4 ? state.lVal : -1;
}

// Left, top, right, bottom in screen pixels.
using Box = std::array<long, 4>;

// accLocation gives a width and a height; they become edges so that the result compares directly
// with OnScreen. At x 100 with width 40 the right edge is 140.
Box Location(IAccessible* acc, LONG child) {
  long x = 0, y = 0, w = 0, h = 0;
  if (FAILED(acc->accLocation(&x, &y, &w, &h, Child(child)))) return Box{-1, -1, -1, -1};
  return Box{x, y, x + w, y + h};
}

Box OnScreen(HWND window, RECT rect) {
  // A RECT is laid out as two POINTs, so both corners are mapped in one call; the null window
  // stands for the screen.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return Box{rect.left, rect.top, rect.right, rect.bottom};
}


// Every child the object lists, as AccessibleChildren hands them out.
std::vector<VARIANT> Children(IAccessible* acc) {
  long count = 0;
  EXPECT_EQ(acc->get_accChildCount(&count), S_OK);
  // The elements start zeroed, which is VT_EMPTY, so clearing one that was not filled does no
  // harm.
  std::vector<VARIANT> children(static_cast<size_t>(count));
  long got = 0;
  EXPECT_TRUE(SUCCEEDED(AccessibleChildren(acc, 0, count, children.data(), &got)));
  // Cut to what was really handed out, so a shortfall shows up in the callers' size checks.
  // Entries can hold object references, which the caller gives back with Clear.
  children.resize(static_cast<size_t>(got));
  return children;
}

void Clear(std::vector<VARIANT>& children) {
  for (VARIANT& v : children) VariantClear(&v);
}

int ChildWindowCount(HWND window) {
  int count = 0;
  // Counts direct children in sibling order, hidden ones included, and not the children's own
  // children.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++count;
  return count;
}

// The form keeps ownership, so the pointer is good while the page's form lives. An id the page
// does not have gives null, which the callers do not check.
ui::Drawn* DrawnOf(HWND page, int id) {
  for (const auto& drawn : ui::FormFromWindow(page)->drawn)
    if (drawn->id == id) return drawn.get();
  return nullptr;
}

// The child id under which the page lists a drawn control: after its windows, in drawn order.
LONG DrawnChildId(HWND page, int id) {
  // Ids are 1-based and the windows come first: on a page with 10 child windows the second drawn
  // control (i = 1) gets 10 + 1 + 1 = 12. The id therefore holds only while the number of child
  // windows stays the same.
  const auto& drawn = ui::FormFromWindow(page)->drawn;
  for (size_t i = 0; i < drawn.size(); ++i)
    if (drawn[i]->id == id) return ChildWindowCount(page) + 1 + static_cast<LONG>(i);
  return -1;
}

enum class Page { kInstall, kMaintenance, kWindows };

// One page on a hidden host form placed off the screen origin, loaded, as the program makes it;
// one version folder, so the version frames keep their captions. The test thread, like the
// program's, has not started COM: the kit has to, to answer.
class PageOnHost {
 public:
  explicit PageOnHost(Page which) {
    fs::path root = fs::temp_directory_path() / "accessible-pages";
    // Cleared first so that version folders left by an earlier page cannot add to the one made
    // here.
    fs::remove_all(root);
    fs::create_directories(root / "AppData" / "SketchUp" / "SketchUp 2021");
    fs::create_directories(root / "ProgramData");
    // The variables must point into the prepared tree before the page is created below, as it may
    // look for versions from then on. They stay set for the rest of the process.
    _putenv_s("APPDATA", (root / "AppData").string().c_str());
    _putenv_s("ALLUSERSPROFILE", (root / "ProgramData").string().c_str());
    ui::FormSpec design;
    design.name = L"Host";
    // With x and y away from zero, a location left in client pixels differs from the screen
    // position the tests expect.
    design.x = 37, design.y = 53, design.width = 430, design.height = 320;
    design.style = WS_POPUP;
    host_ = ui::CreateForm(design)->hwnd;
    switch (which) {
      case Page::kInstall: page = CreateInstallPage(host_); break;
      case Page::kMaintenance: page = CreateMaintenancePage(host_); break;
      case Page::kWindows: page = CreateWindowPage(host_); break;
    }
    EXPECT_NE(page, nullptr);
    PumpUntil([] { return true; });  // the deferred load step
  }
  ~PageOnHost() {
    // Close may have destroyed the host already.
    if (IsWindow(host_)) DestroyWindow(host_);
    // Handles what the destruction left in the queue, so it does not reach the next case's page.
    PumpUntil([] { return true; });
  }
  void Close() { DestroyWindow(host_); }
  // As the main window shows a page with its tab.
  void Show() {
    // Both calls are needed: a child window counts as visible when its parents are visible too.
    // Neither call activates anything.
    ShowWindow(host_, SW_SHOWNOACTIVATE);
    ShowWindow(page, SW_SHOWNA);
  }
  HWND Control(int id) const { return GetDlgItem(page, id); }

  HWND page = nullptr;

 private:
  HWND host_ = nullptr;
};

struct DrawnExpect {
  int id;
  const wchar_t* name;
  LONG role;
};

TEST(Accessible, PagesListTheirDrawnControlsAfterTheirWindows) {
  struct Case {
    Page page;
    std::vector<DrawnExpect> drawn;  // in the order the page adds them
  } cases[] = {
      {Page::kInstall,
       {{form2::kLabel2, L"安装/更新插件", ROLE_SYSTEM_STATICTEXT},
        {form2::kLabel1, L"", ROLE_SYSTEM_STATICTEXT},
        {form2::kFrame1, L"选择草图版本", ROLE_SYSTEM_GROUPING},
        {form2::kLabel3, L"启动草图大师", ROLE_SYSTEM_STATICTEXT}}},
      {Page::kMaintenance,
       {{form3::kFrame1, L"选择草图版本", ROLE_SYSTEM_GROUPING}, {form3::kFrame2, L"功能模块", ROLE_SYSTEM_GROUPING}}},
      // No SketchUp runs, so the window list's frame tells so.
      {Page::kWindows,
       {{form4::kFrame1, L"无可操作窗口", ROLE_SYSTEM_GROUPING}, {form4::kFrame2, L"窗口管理", ROLE_SYSTEM_GROUPING}}},
  };
  for (const Case& c : cases) {
    PageOnHost host(c.page);
    SCOPED_TRACE(testing::Message() << "page " << static_cast<int>(c.page));
    Ref<IAccessible> acc = ClientObject(host.page);
    ASSERT_NE(acc.get(), nullptr);
    const int windows = ChildWindowCount(host.page);
    std::vector<VARIANT> children = Children(acc.get());
    // An ASSERT, because the loops below index children by these counts.
    ASSERT_EQ(children.size(), windows + c.drawn.size());
    for (int i = 0; i < windows; ++i) EXPECT_EQ(children[i].vt, VT_DISPATCH) << "child window " << i;
    for (size_t i = 0; i < c.drawn.size(); ++i) {
      const VARIANT& child = children[windows + i];
      const DrawnExpect& want = c.drawn[i];
      SCOPED_TRACE(testing::Message() << "drawn id " << want.id);
      ASSERT_EQ(child.vt, VT_I4);
      // Windows take the ids 1 to windows, so the first drawn control is windows + 1.
      EXPECT_EQ(child.lVal, windows + 1 + static_cast<LONG>(i));
      EXPECT_EQ(Name(acc.get(), child.lVal), want.name);
      EXPECT_EQ(Role(acc.get(), child.lVal), want.role);
      EXPECT_EQ(Location(acc.get(), child.lVal), OnScreen(host.page, DrawnOf(host.page, want.id)->rect));
      EXPECT_TRUE(State(acc.get(), child.lVal) & STATE_SYSTEM_INVISIBLE) << "the host is hidden";
      // Reading on from one drawn control reaches the next, and nothing after the last.
      VARIANT next;
      HRESULT hr = acc->accNavigate(NAVDIR_NEXT, Child(child.lVal), &next);
      if (i + 1 < c.drawn.size()) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_TRUE(next.vt == VT_I4 && next.lVal == child.lVal + 1);
      } else {
        // After the last control the empty result is what counts; the return code is left
        // unchecked.
        EXPECT_EQ(next.vt, VT_EMPTY);
      }
    }
    VARIANT first;
    // Stepping on from the last child window has to cross over into the drawn controls.
    EXPECT_EQ(acc->accNavigate(NAVDIR_NEXT, Child(windows), &first), S_OK) << "from the last window";
    EXPECT_TRUE(first.vt == VT_I4 && first.lVal == windows + 1);
    Clear(children);
    host.Show();
    // The same object is asked again, so the state has to follow the window and not be fixed when
    // the object was made.
    EXPECT_FALSE(State(acc.get(), windows + 1) & STATE_SYSTEM_INVISIBLE) << "the host is shown";
  }
}

TEST(Accessible, ControlsAreNamedByTheirTextsCaptionsOrFrames) {
  struct Case {
    Page page;
    int control;
    const wchar_t* name;
  } cases[] = {
      {Page::kInstall, form2::kCommand1, L"下载最新版插件并安装"},  // the icon buttons: their tooltips' text
      {Page::kInstall, form2::kCommand2, L"启动对应版本的草图大师"},
      {Page::kInstall, form2::kList1, L"选择草图版本"},  // the frame around the list
      {Page::kMaintenance, form3::kList1, L"选择草图版本"},
      {Page::kWindows, form4::kList1, L"无可操作窗口"},
      {Page::kMaintenance, form3::kCommand1Check, L"环境检测"},  // a button's own text stays its name
  };
  for (const Case& c : cases) {
    PageOnHost host(c.page);
    SCOPED_TRACE(testing::Message() << "control " << c.control);
    Ref<IAccessible> acc = ClientObject(host.Control(c.control));
    ASSERT_NE(acc.get(), nullptr);
    EXPECT_EQ(Name(acc.get(), CHILDID_SELF), c.name);
  }
  // The icon buttons carry it as their own text, which a screen reader reads without asking the
  // kit, while their icon alone shows.
  PageOnHost host(Page::kInstall);
  for (int id : {form2::kCommand1, form2::kCommand2}) {
    HWND button = host.Control(id);
    wchar_t text[64] = {};
    GetWindowTextW(button, text, 64);
    EXPECT_EQ(std::wstring(text), id == form2::kCommand1 ? L"下载最新版插件并安装" : L"启动对应版本的草图大师");
    EXPECT_TRUE(GetWindowLongW(button, GWL_STYLE) & BS_ICON);
  }
}

// A window event callback gets no context argument, so the window to watch for is kept outside the
// test.
HWND focusedGroup = nullptr;

TEST(Accessible, IconGroupItemIsAButtonNamedByItsTooltip) {
  PageOnHost host(Page::kInstall);
  HWND group = host.Control(form2::kIconGroup1);
  Ref<IAccessible> acc = ClientObject(group);
  ASSERT_NE(acc.get(), nullptr);
  std::vector<VARIANT> children = Children(acc.get());
  ASSERT_EQ(children.size(), 1u);
  ASSERT_EQ(children[0].vt, VT_I4);
  const LONG item = children[0].lVal;
  EXPECT_EQ(Name(acc.get(), item), L"切换识别已安装草图的方式");
  EXPECT_EQ(Role(acc.get(), item), ROLE_SYSTEM_PUSHBUTTON);
  RECT client{};
  GetClientRect(group, &client);
  client.right = client.bottom;  // the items are squares in a row
  EXPECT_EQ(Location(acc.get(), item), OnScreen(group, client));

  // Focus on the group is focus on its first item, which is where a screen reader lands.
  static std::vector<LONG> focused;
  // Out-of-context events arrive through this thread's message queue, so the callback runs while
  // PumpUntil pumps. The list it fills is static because a lambda with captures cannot be passed
  // as the callback.
  HWINEVENTHOOK hook = SetWinEventHook(
      EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr,
      [](HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
        if (object == OBJID_CLIENT && window == focusedGroup) focused.push_back(child);
      },
      GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  focusedGroup = group;
  host.Show();
  SetForegroundWindow(GetAncestor(group, GA_ROOT));
  // Focus goes to another control first, so that moving it to the group is a real change and
  // raises the event.
  SetFocus(host.Control(form2::kCommand1));
  SetFocus(group);
  EXPECT_TRUE(PumpUntil([&] { return std::find(focused.begin(), focused.end(), item) != focused.end(); }));
  VARIANT focus;
  VariantInit(&focus);
  EXPECT_EQ(acc->get_accFocus(&focus), S_OK);
  EXPECT_TRUE(focus.vt == VT_I4 && focus.lVal == item) << "vt " << focus.vt;
  VariantClear(&focus);
  UnhookWinEvent(hook);
}

TEST(Accessible, CaptionChangesAreAnnouncedAsNameChanges) {
  struct Case {
    int drawn;
    const wchar_t* caption;
    int follower;  // a control named after it, or 0
  } cases[] = {
      {form2::kLabel1, L"正在下载。。。", 0},  // the status label as a download starts
      {form2::kFrame1, L"请先安装草图大师", form2::kList1},
  };
  struct Event {
    HWND window;
    LONG object, child;
  };
  static std::vector<Event> events;
  HWINEVENTHOOK hook = SetWinEventHook(
      EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
      [](HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
        events.push_back({window, object, child});
      },
      GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  auto seen = [](HWND window, LONG child) {
    for (const Event& e : events)
      if (e.window == window && e.object == OBJID_CLIENT && e.child == child) return true;
    return false;
  };
  for (const Case& c : cases) {
    PageOnHost host(Page::kInstall);
    SCOPED_TRACE(testing::Message() << "drawn id " << c.drawn);
    Ref<IAccessible> acc = ClientObject(host.page);
    ASSERT_NE(acc.get(), nullptr);
    const LONG child = DrawnChildId(host.page, c.drawn);
    // Drops what building the page announced, so the waits below can be met just by the caption
    // change.
    events.clear();
    ui::SetDrawnCaption(*DrawnOf(host.page, c.drawn), c.caption);
    EXPECT_TRUE(PumpUntil([&] { return seen(host.page, child); }));
    EXPECT_EQ(Name(acc.get(), child), c.caption);
    if (c.follower) {
      HWND follower = host.Control(c.follower);
      // The follower's event may have been collected during the first wait; it is still in the
      // list, so the order of the two does not matter.
      EXPECT_TRUE(PumpUntil([&] { return seen(follower, CHILDID_SELF); }));
      EXPECT_EQ(Name(ClientObject(follower).get(), CHILDID_SELF), c.caption);
    }
  }
  UnhookWinEvent(hook);
}

TEST(Accessible, HitTestFindsTheDrawnControlUnderThePoint) {
  PageOnHost host(Page::kInstall);
  host.Show();  // hit tests pass over hidden windows
  Ref<IAccessible> acc = ClientObject(host.page);
  ASSERT_NE(acc.get(), nullptr);
  auto centre = [](RECT r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  const RECT frame = DrawnOf(host.page, form2::kFrame1)->rect;
  // Cannot be mistaken for CHILDID_SELF, which is 0, or for a drawn control's positive id.
  constexpr LONG kAWindow = -1;
  struct Case {
    const char* what;
    POINT at;    // client pixels of the page
    LONG child;  // or kAWindow: one of the page's child windows
  } cases[] = {
      {"label", centre(DrawnOf(host.page, form2::kLabel2)->rect), DrawnChildId(host.page, form2::kLabel2)},
      {"frame edge, beside the list", POINT{frame.left + 2, (frame.top + frame.bottom) / 2},
       DrawnChildId(host.page, form2::kFrame1)},
      {"list inside the frame", centre(frame), kAWindow},
      {"page background", POINT{ui::ScaleX(250), ui::ScaleY(5)}, CHILDID_SELF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    POINT pt = c.at;
    // accHitTest takes screen coordinates, while the cases are in client pixels of the page.
    ClientToScreen(host.page, &pt);
    VARIANT hit;
    VariantInit(&hit);
    ASSERT_EQ(acc->accHitTest(pt.x, pt.y, &hit), S_OK);
    if (c.child == kAWindow) {
      // An object may answer for a child window with the child's own object or with its id, so
      // both forms pass; an id must lie in the range the windows take.
      EXPECT_TRUE(hit.vt == VT_DISPATCH || (hit.vt == VT_I4 && hit.lVal > 0 && hit.lVal <= ChildWindowCount(host.page)))
          << "vt " << hit.vt << " id " << hit.lVal;
    } else {
      EXPECT_TRUE(hit.vt == VT_I4 && hit.lVal == c.child) << "vt " << hit.vt << " id " << hit.lVal;
    }
    VariantClear(&hit);
  }
}

TEST(Accessible, ObjectsHeldPastTheirWindowAnswerDisconnected) {
  PageOnHost host(Page::kInstall);
  Ref<IAccessible> page = ClientObject(host.page);
  Ref<IAccessible> list = ClientObject(host.Control(form2::kList1));  // named after its frame
  Ref<IAccessible> group = ClientObject(host.Control(form2::kIconGroup1));
  ASSERT_TRUE(page.get() && list.get() && group.get());
  const LONG label = DrawnChildId(host.page, form2::kLabel2);
  host.Close();
  PumpUntil([] { return true; });
  for (IAccessible* acc : {page.get(), list.get(), group.get()}) {
    long count = 0;
    EXPECT_EQ(acc->get_accChildCount(&count), RPC_E_DISCONNECTED);
    BSTR name = nullptr;
    EXPECT_EQ(acc->get_accName(Child(CHILDID_SELF), &name), RPC_E_DISCONNECTED);
    EXPECT_EQ(acc->get_accName(Child(label), &name), RPC_E_DISCONNECTED);
    EXPECT_EQ(name, nullptr);
  }
}

}  // namespace
