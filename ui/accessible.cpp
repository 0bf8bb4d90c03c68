/*
 * Gives each window a record of what accessibility tools should read beyond the standard object,
 * and answers WM_GETOBJECT with an object built on that record. The record is made on first need,
 * found again through a window property and reached by messages through a subclass, which frees it
 * on WM_NCDESTROY. Names and parts are looked up at query time, so the setters may run before the
 * controls they refer to exist. Changes are announced by window event, under the same child ids
 * that the object gives out.
 */
#include "ui/accessible.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>

#include <exception>
#include <memory>
#include <new>

#include "ui/accessible_site.h"
#include "ui/control_record.h"
#include "ui/drawn.h"
#include "ui/form.h"

namespace ui {

namespace {
constexpr UINT_PTR kSiteSubclassId = 0x5654;
// comctl32 exports no GetWindowSubclass by name, so a property finds the site.
constexpr wchar_t kSiteProperty[] = L"VorlinQuillo.Accessible";

LRESULT CALLBACK SiteSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref);

AccessibleSite* FindSite(HWND window) {
  return window ? static_cast<AccessibleSite*>(GetPropW(window, kSiteProperty)) : nullptr;
}

// The window's site, made on first use and freed with the window.
AccessibleSite* SiteOf(HWND window) {
  // A window gets one site at most: every later call returns the one that the property holds.
  if (AccessibleSite* site = FindSite(window)) return site;
  std::unique_ptr<AccessibleSite> site(new (std::nothrow) AccessibleSite);
  if (!site) return nullptr;
  site->window = window;
  if (!SetPropW(window, kSiteProperty, site.get())) return nullptr;
  // Last step, since from here on WM_NCDESTROY frees the site. On failure the property has to go
  // too, or FindSite would hand out a freed pointer.
  if (!SetWindowSubclass(window, SiteSubclass, kSiteSubclassId, reinterpret_cast<DWORD_PTR>(site.get()))) {
    RemovePropW(window, kSiteProperty);
    return nullptr;
  }
  return site.release();
}

// Handing the object to a tool marshals it, which needs COM on the answering thread. The program
// has no other use for COM, so it starts at the first query and stays for the thread's life.
bool ComReady() {
  thread_local bool ready = false;
  if (!ready) {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE means the thread already has COM in another mode, which serves as well.
    // Other failures are not remembered, so the next query tries again.
    ready = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
  }
  return ready;
}

// False leaves the message to the window's default answer.
bool AnswerClientQuery(AccessibleSite& site, WPARAM wp, LPARAM lp, LRESULT& result) {
  // The object id is a negative 32-bit number that may arrive in a 64-bit lParam with or without
  // its sign extended, so both sides are cut to 32 bits.
  if (static_cast<DWORD>(lp) != static_cast<DWORD>(OBJID_CLIENT) || !ComReady()) return false;
  // One object serves all queries of the window; the site keeps its own reference until the window
  // goes.
  if (!site.object) site.object = NewSiteObject(site);
  if (!site.object) return false;
  result = LresultFromObject(__uuidof(IAccessible), wp, site.object);
  return true;
}

LRESULT CALLBACK SiteSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  auto* site = reinterpret_cast<AccessibleSite*>(ref);
  if (msg == WM_GETOBJECT) {
    LRESULT result = 0;
    if (AnswerClientQuery(*site, wp, lp, result)) return result;
  } else if (msg == WM_NCDESTROY) {
    // Subclass and property go before the site is freed, so no later message or lookup reaches it.
    RemoveWindowSubclass(hwnd, SiteSubclass, kSiteSubclassId);
    RemovePropW(hwnd, kSiteProperty);
    std::unique_ptr<AccessibleSite> owned(site);
    if (site->object) {
      // A tool may still hold references, so the object can outlive the site and must let go of it
      // first.
      DisconnectSiteObject(site->object);
      site->object->Release();
    }
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

// The record knows the form even when the control sits inside another window; a window without a
// record is taken for a child of the form.
Form* FormOfControl(HWND control) {
  if (ControlRecord* record = RecordOf(control)) return record->form;
  return FormFromWindow(GetParent(control));
}

const Drawn* FindDrawn(const Form* form, int id) {
  if (!form) return nullptr;
  for (const auto& drawn : form->drawn)
    if (drawn->id == id) return drawn.get();
  return nullptr;
}

// Keeps the order of form->drawn and skips nothing: NotifyDrawnNameChange turns an index in that
// list into a child id.
std::vector<AccessiblePart> DrawnParts(HWND window) {
  std::vector<AccessiblePart> parts;
  const Form* form = FormFromWindow(window);
  if (!form) return parts;
  for (const auto& drawn : form->drawn) {
    AccessiblePart part;
    part.name = drawn->caption;
    part.role = drawn->kind == DrawnKind::kLabel ? ROLE_SYSTEM_STATICTEXT : ROLE_SYSTEM_GROUPING;
    part.rect = drawn->rect;
    part.state = drawn->kind == DrawnKind::kLabel ? STATE_SYSTEM_READONLY : 0;
    parts.push_back(std::move(part));
  }
  return parts;
}

void NotifyNameChange(HWND window, LONG child) {
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, child);
}
}  // namespace

// Both are called from the object's COM methods, which no exception may leave.
bool SiteName(const AccessibleSite& site, std::wstring& name) {
  try {
    // A fixed name wins over a drawn caption; false lets the standard object's name stand.
    if (!site.name.empty()) {
      name = site.name;
      return true;
    }
    if (!site.drawnId) return false;
    const Drawn* drawn = FindDrawn(FormOfControl(site.window), site.drawnId);
    if (!drawn) return false;
    name = drawn->caption;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<AccessiblePart> SiteParts(const AccessibleSite& site) {
  try {
    return site.parts ? site.parts(site.window) : std::vector<AccessiblePart>();
  } catch (const std::exception&) {
    return {};
  }
}

LRESULT AnswerFormObject(HWND form, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (static_cast<DWORD>(lp) == static_cast<DWORD>(OBJID_CLIENT)) {
    // From now on the site answers before the form's procedure sees the message.
    AccessibleSite* site = SiteOf(form);
    if (site) site->parts = DrawnParts;
    if (site && AnswerClientQuery(*site, wp, lp, result)) return result;
  }
  return DefWindowProcW(form, WM_GETOBJECT, wp, lp);
}

void SetAccessibleName(HWND control, const std::wstring& name) {
  AccessibleSite* site = SiteOf(control);
  // An unchanged name raises no event. An empty one drops the fixed name, so the drawn caption or
  // the standard name applies again.
  if (!site || site->name == name) return;
  site->name = name;
  NotifyNameChange(control, CHILDID_SELF);
}

void NameAfterDrawn(HWND control, int drawnId) {
  if (AccessibleSite* site = SiteOf(control)) site->drawnId = drawnId;
}

void SetAccessibleParts(HWND control, AccessiblePartsOf parts) {
  if (AccessibleSite* site = SiteOf(control)) site->parts = parts;
}

LONG AccessiblePartId(HWND window, size_t index) {
  // The parts follow the standard object's children, which it counts afresh at every query.
  long count = 0;
  IAccessible* standard = nullptr;
  if (SUCCEEDED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&standard))) &&
      standard) {
    if (FAILED(standard->get_accChildCount(&count)) || count < 0) count = 0;
    standard->Release();
  }
  // Id 0 is the window itself, so with 3 standard children the part at index 0 has id 4. Must
  // agree with SiteObject::PartId.
  return count + 1 + static_cast<LONG>(index);
}

void NotifyDrawnNameChange(const Drawn& drawn) {
  const Form* form = drawn.form;
  if (!form || !form->hwnd) return;
  for (size_t i = 0; i < form->drawn.size(); ++i)
    if (form->drawn[i].get() == &drawn) NotifyNameChange(form->hwnd, AccessiblePartId(form->hwnd, i));
  for (HWND child = GetWindow(form->hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const AccessibleSite* site = FindSite(child);
    // A control with a fixed name is passed over, as its name does not follow the caption.
    if (site && site->name.empty() && site->drawnId == drawn.id) NotifyNameChange(child, CHILDID_SELF);
  }
}

}  // namespace ui
