#include "ui/page.h"

namespace ui {

HWND CreatePage(const FormSpec& design, const wchar_t* iconResource, PageBuild build, bool show) {
  Form* form = CreateForm(design);
  if (!form) return nullptr;
  if (iconResource) SetFormIcons(*form, iconResource);
  if (!build(*form)) {
    DestroyWindow(form->hwnd);  // frees the form's record and, through its handler, the page's
    return nullptr;
  }
  PostDeferredLoad(*form);
  if (show) ShowModeless(*form, SW_SHOWNORMAL);
  return form->hwnd;
}

}  // namespace ui
