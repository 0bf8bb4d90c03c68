// The client object handed to accessibility tools: the window's standard object answers for the
// window and its child windows; the site's parts follow them as simple elements (child ids after
// the standard ones), and the site may give the window its name.
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <new>
#include <vector>

#include "ui/accessible_site.h"

namespace ui {

namespace {

// A VT_I4 variant owns nothing, so it can be overwritten without VariantClear.
VARIANT IdVariant(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// The type is tested first, since lVal has a meaning only for VT_I4.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// A text property: S_FALSE with no text when it is empty, as the platform's objects answer.
HRESULT GiveText(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // The caller owns the string; null here means that the allocation failed.
  return *out ? S_OK : E_OUTOFMEMORY;
}

// For properties that a part does not have. The out pointer is still set to null, so the caller
// never frees a stray value.
HRESULT NoText(BSTR* out) { return GiveText(std::wstring(), out); }

// The usual path of a call: refuse it once site_ is null, answer it here if the child is one of
// the site's parts, else pass it to the standard object. site_ and standard_ are dropped together,
// so a non-null site_ also means that standard_ may be used. Tools hold references, so the object
// can outlive both window and site.
class SiteObject final : public IAccessible, public IEnumVARIANT, public IOleWindow {
 public:
  SiteObject(AccessibleSite& site, IAccessible* standard) : site_(&site), standard_(standard) {}

  // Can run twice, when the window goes and again at the last Release; the null test keeps the
  // second run from releasing standard_ again.
  void Disconnect() {
    site_ = nullptr;
    if (standard_) standard_->Release();
    standard_ = nullptr;
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Each base has its own vtable, so the cast decides which pointer goes out. IUnknown is always
    // given through IAccessible, because COM compares that pointer to tell whether two interfaces
    // belong to one object.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
    } else if (iid == __uuidof(IEnumVARIANT)) {
      *out = static_cast<IEnumVARIANT*>(this);
    } else if (iid == __uuidof(IOleWindow)) {
      *out = static_cast<IOleWindow*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local, since refs_ no longer exists after the delete.
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
      Disconnect();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  // IDispatch: tools use the IAccessible methods directly.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  STDMETHODIMP get_accParent(IDispatch** parent) override {
    if (!site_) return RPC_E_DISCONNECTED;
    return standard_->get_accParent(parent);
  }
  STDMETHODIMP get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    if (!site_) return RPC_E_DISCONNECTED;
    *count = StandardCount() + static_cast<long>(SiteParts(*site_).size());
    return S_OK;
  }
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    if (!site_) return RPC_E_DISCONNECTED;
    if (Part(child)) {
      *out = nullptr;
      return S_FALSE;  // a simple element: the caller asks this object about it
    }
    return standard_->get_accChild(child, out);
  }
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
    if (!site_) return RPC_E_DISCONNECTED;
    if (const AccessiblePart* part = Part(child)) return GiveText(part->name, name);
    std::wstring own;
    // The site can name only the window itself; when it has no name to give, the standard object
    // answers.
    if (IsSelf(child) && SiteName(*site_, own)) return GiveText(own, name);
    return standard_->get_accName(child, name);
  }
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override {
    if (!site_) return RPC_E_DISCONNECTED;
    if (Part(child)) return NoText(value);
    return standard_->get_accValue(child, value);
  }
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* text) override {
    if (!site_) return RPC_E_DISCONNECTED;
    if (Part(child)) return NoText(text);
    return standard_->get_accDescription(child, text);
  }
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    if (!site_) return RPC_E_DISCONNECTED;
    if (const AccessiblePart* part = Part(child)) {
      *role = IdVariant(part->role);
      return S_OK;
    }
    return standard_->get_accRole(child, role);
  }
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    if (!site_) return RPC_E_DISCONNECTED;
    if (const AccessiblePart* part = Part(child)) {
      *state = IdVariant(part->state | (IsWindowVisible(site_->window) ? 0 : STATE_SYSTEM_INVISIBLE));
      return S_OK;
    }
    return standard_->get_accState(child, state);
  }
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override {
    if (!site_) return RPC_E_DISCONNECTED;
    if (Part(child)) return NoText(help);
    return standard_->get_accHelp(child, help);
  }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    if (!site_) return RPC_E_DISCONNECTED;
    if (Part(child)) {
      if (topic) *topic = 0;
      return NoText(file);
    }
    return standard_->get_accHelpTopic(file, child, topic);
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    if (!site_) return RPC_E_DISCONNECTED;
    if (Part(child)) return NoText(keys);
    return standard_->get_accKeyboardShortcut(child, keys);
  }
  STDMETHODIMP get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    if (!site_) return RPC_E_DISCONNECTED;
    HRESULT hr = standard_->get_accFocus(focus);
    // The window itself has the focus: a part that shows it is the focused element.
    if (hr == S_OK && IsSelf(*focus)) {
      const std::vector<AccessiblePart> parts = SiteParts(*site_);
      // There is no early exit: if several parts claim the focus, the last one is reported.
      for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].state & STATE_SYSTEM_FOCUSED) *focus = IdVariant(PartId(i));
    }
    return hr;
  }
  STDMETHODIMP get_accSelection(VARIANT* selection) override {
    if (!site_) return RPC_E_DISCONNECTED;
    return standard_->get_accSelection(selection);
  }
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!site_) return RPC_E_DISCONNECTED;
    if (Part(child)) return NoText(action);
    return standard_->get_accDefaultAction(child, action);
  }
  STDMETHODIMP accSelect(long flags, VARIANT child) override {
    if (!site_) return RPC_E_DISCONNECTED;
    // A part can be neither selected nor focused through this call.
    if (Part(child)) return DISP_E_MEMBERNOTFOUND;
    return standard_->accSelect(flags, child);
  }
  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    if (!site_) return RPC_E_DISCONNECTED;
    if (const AccessiblePart* part = Part(child)) {
      // Part rectangles are in client pixels and the answer is in screen pixels. Only the corner
      // needs converting, as a shift leaves the size alone: with the client area at 300,400 a part
      // from 10,20 to 110,50 is reported at 310,420, sized 100 by 30.
      POINT origin{part->rect.left, part->rect.top};
      ClientToScreen(site_->window, &origin);
      *left = origin.x;
      *top = origin.y;
      *width = part->rect.right - part->rect.left;
      *height = part->rect.bottom - part->rect.top;
      return S_OK;
    }
    return standard_->accLocation(left, top, width, height, child);
  }
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    if (!site_) return RPC_E_DISCONNECTED;
    VariantInit(end);
    const long parts = static_cast<long>(SiteParts(*site_).size());
    // With 2 standard children and 3 parts, first is 3 and last is 5. Without parts last is first
    // - 1, so onPart stays false.
    const long first = StandardCount() + 1, last = first + parts - 1;
    const bool onPart = start.vt == VT_I4 && start.lVal >= first && start.lVal <= last;
    if (onPart) {
      // The parts follow one another after the child windows.
      if (direction == NAVDIR_NEXT && start.lVal < last) *end = IdVariant(start.lVal + 1);
      else if (direction == NAVDIR_PREVIOUS && start.lVal > first) *end = IdVariant(start.lVal - 1);
      else if (direction == NAVDIR_PREVIOUS) return standard_->accNavigate(NAVDIR_LASTCHILD, IdVariant(CHILDID_SELF), end);
      // end is still VT_EMPTY when there was nowhere to go: forward from the last part, or in a
      // direction that parts do not support.
      return end->vt == VT_EMPTY ? S_FALSE : S_OK;
    }
    // Asked before the standard object, which knows nothing of the parts and would name its own
    // last child.
    if (IsSelf(start) && direction == NAVDIR_LASTCHILD && parts > 0) {
      *end = IdVariant(last);
      return S_OK;
    }
    HRESULT hr = standard_->accNavigate(direction, start, end);
    // A window that the standard object finds comes first; the parts are reached only when it has
    // nothing more.
    if (hr == S_OK && end->vt != VT_EMPTY) return hr;
    // Two ways lead from the windows to the first part: the first child of a window without child
    // windows, and the step forward from the last standard child. The test first > 1 keeps id 0,
    // the window itself, from passing as that last child when there are none.
    const bool afterWindows = (IsSelf(start) && direction == NAVDIR_FIRSTCHILD) ||
                              (start.vt == VT_I4 && first > 1 && start.lVal == first - 1 && direction == NAVDIR_NEXT);
    if (afterWindows && parts > 0) {
      // Frees whatever the standard object may have left in end before it is overwritten.
      VariantClear(end);
      *end = IdVariant(first);
      return S_OK;
    }
    return hr;
  }
  STDMETHODIMP accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    if (!site_) return RPC_E_DISCONNECTED;
    HRESULT hr = standard_->accHitTest(x, y, hit);
    if (hr != S_OK || !IsSelf(*hit)) return hr;  // outside, or on a child window
    // x and y are screen coordinates, the part rectangles client ones.
    POINT pt{x, y};
    ScreenToClient(site_->window, &pt);
    // Parts may nest (a label inside a frame): the smallest one under the point wins.
    const std::vector<AccessiblePart> parts = SiteParts(*site_);
    long best = -1, bestArea = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      const RECT& r = parts[i].rect;
      long area = (r.right - r.left) * (r.bottom - r.top);
      // In a frame of 200 by 100 (area 20000) holding a label of 80 by 20 (area 1600), a point on
      // the label picks the label in either order. At equal areas the earlier part stays. PtInRect
      // leaves out the right and bottom edges.
      if (PtInRect(&r, pt) && (best < 0 || area < bestArea)) best = static_cast<long>(i), bestArea = area;
    }
    // Over no part, hit keeps naming the window itself.
    if (best >= 0) *hit = IdVariant(PartId(static_cast<size_t>(best)));
    return S_OK;
  }
  STDMETHODIMP accDoDefaultAction(VARIANT child) override {
    if (!site_) return RPC_E_DISCONNECTED;
    if (Part(child)) return DISP_E_MEMBERNOTFOUND;
    return standard_->accDoDefaultAction(child);
  }
  STDMETHODIMP put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  // IEnumVARIANT: the child windows as the standard object lists them, then the parts.
  STDMETHODIMP Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    // Set before anything can fail, so the caller never reads a stale count.
    if (fetched) *fetched = 0;
    if (!out) return E_POINTER;
    if (!site_) return RPC_E_DISCONNECTED;
    // The list is built afresh at each call and cursor_ is a plain position in it. With 5
    // children, cursor_ at 3 and a count of 4, the last two are given, cursor_ becomes 5 and the
    // answer is S_FALSE.
    std::vector<VARIANT> children = Children();
    ULONG given = 0;
    for (size_t i = 0; i < children.size(); ++i) {
      if (i >= cursor_ && given < count) {
        out[given++] = children[i];  // the caller owns it now
      } else {
        // Entries that are not handed out may hold references from the standard enumerator and are
        // released here.
        VariantClear(&children[i]);
      }
    }
    cursor_ += given;
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    if (!site_) return RPC_E_DISCONNECTED;
    long total = 0;
    get_accChildCount(&total);
    cursor_ += count;
    // Going past the end stops at the end: from 3 of 5, skipping 4 leaves cursor_ at 5 and returns
    // S_FALSE.
    if (cursor_ <= static_cast<ULONG>(total)) return S_OK;
    cursor_ = static_cast<ULONG>(total);
    return S_FALSE;
  }
  STDMETHODIMP Reset() override {
    if (!site_) return RPC_E_DISCONNECTED;
    cursor_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumVARIANT** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  // IOleWindow: how a tool finds the window of an object it was handed.
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    if (!site_) return RPC_E_DISCONNECTED;
    *window = site_->window;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

 private:
  // Needs standard_, so callers test site_ first. A failed count is taken as 0, and the parts then
  // start at id 1.
  long StandardCount() const {
    long count = 0;
    if (FAILED(standard_->get_accChildCount(&count)) || count < 0) count = 0;
    return count;
  }
  // The inverse of the index computed in Part; both must use the same numbering.
  LONG PartId(size_t index) const { return StandardCount() + 1 + static_cast<LONG>(index); }

  // The part that child names, or null for the window itself or one of the standard children.
  const AccessiblePart* Part(const VARIANT& child) {
    if (child.vt != VT_I4) return nullptr;
    // Replaces the previous list, so a returned pointer lasts only until the next call of Part.
    parts_ = SiteParts(*site_);
    // With 2 standard children, id 4 gives index 1. Ids 0 to 2 give a negative index and so null,
    // which sends the call to the standard object.
    long index = child.lVal - StandardCount() - 1;
    if (index < 0 || index >= static_cast<long>(parts_.size())) return nullptr;
    return &parts_[static_cast<size_t>(index)];
  }

  // The caller must clear each returned variant or pass it on.
  std::vector<VARIANT> Children() {
    long count = StandardCount();
    std::vector<VARIANT> children(static_cast<size_t>(count));
    for (VARIANT& v : children) VariantInit(&v);
    IEnumVARIANT* standardEnum = nullptr;
    ULONG got = 0;
    if (count > 0 && SUCCEEDED(standard_->QueryInterface(__uuidof(IEnumVARIANT), reinterpret_cast<void**>(&standardEnum)))) {
      // The standard enumerator has a position of its own, which an earlier use may have moved.
      standardEnum->Reset();
      standardEnum->Next(static_cast<ULONG>(count), children.data(), &got);
      standardEnum->Release();
    }
    // Slots that the enumerator did not fill get their plain child id, so the list keeps the
    // length that StandardCount promised and the parts keep their ids.
    for (ULONG i = got; i < children.size(); ++i) children[i] = IdVariant(static_cast<LONG>(i) + 1);
    const size_t parts = SiteParts(*site_).size();
    for (size_t i = 0; i < parts; ++i) children.push_back(IdVariant(static_cast<LONG>(count + 1 + i)));
    return children;
  }

  // Starts at the one reference that NewSiteObject returns to its caller.
  LONG refs_ = 1;
  AccessibleSite* site_;  // null once the window is gone
  // An owned reference, released in Disconnect.
  IAccessible* standard_;
  // QueryInterface gives out this same object as the enumerator, so all its holders share one
  // position.
  ULONG cursor_ = 0;
  std::vector<AccessiblePart> parts_;  // the last looked-up parts, so a returned part stays valid
};

}  // namespace

IAccessible* NewSiteObject(AccessibleSite& site) {
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(site.window, OBJID_CLIENT, __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&standard))) ||
      !standard)
    return nullptr;
  // The new object takes over the reference to standard; if the allocation fails, it is released
  // here instead.
  auto* object = new (std::nothrow) SiteObject(site, standard);
  if (!object) standard->Release();
  return object;
}

void DisconnectSiteObject(IAccessible* object) {
  if (!object) return;
  // The cast is unchecked, so object must come from NewSiteObject. Callers inside the process are
  // cut off by this step. The caller's own reference stays and still has to be released.
  static_cast<SiteObject*>(object)->Disconnect();
  // Tools in other processes hold stubs: they hear RPC_E_DISCONNECTED from now on.
  CoDisconnectObject(object, 0);
}

}  // namespace ui
