/*
 * Swaps the entries for the two conversion functions in the executable's own import table for
 * functions that apply the code-page rules first. A refused call sets the last error and returns 0
 * without reaching the system; any other goes on with its arguments unchanged through the saved
 * pointers. The swap is made during static initialization. Only narrowing calls are counted, which
 * lets a test prove that a conversion passed through here.
 */
#include "utf8/windows_conversion_rules.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace utf8test {
namespace {

using Narrowing = int(WINAPI*)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL);
using Widening = int(WINAPI*)(UINT, DWORD, LPCCH, int, LPWSTR, int);

// These pointers and counters have constant initializers, so they are ready before kInForce is
// computed and are not reset afterwards.
Narrowing realNarrowing = nullptr;
Widening realWidening = nullptr;
std::atomic<long> narrowings{0};
std::atomic<long> refusedNarrowings{0};

constexpr UINT kGb18030 = 54936;

// The page a call converts to: Windows applies the rules of the page that CP_ACP stands for.
UINT Resolved(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return GetACP();
    case CP_OEMCP:
      return GetOEMCP();
    default:
      return codePage;
  }
}

// These pages accept the invalid-character flag and no other; the remaining pages refuse exactly
// that flag.
bool TakesOnlyInvalidCharFlag(UINT page) { return page == CP_UTF8 || page == kGb18030; }

int WINAPI CheckedNarrowing(UINT codePage, DWORD flags, LPCWCH text, int length, LPSTR out, int size,
                            LPCCH defaultChar, LPBOOL usedDefault) {
  // Counted before the checks, so the total includes refused calls.
  ++narrowings;
  const UINT page = Resolved(codePage);
  DWORD refusal = ERROR_SUCCESS;
  if (page == CP_UTF7 && flags != 0) refusal = ERROR_INVALID_FLAGS;
  if (TakesOnlyInvalidCharFlag(page) && (flags & ~DWORD{WC_ERR_INVALID_CHARS}) != 0) refusal = ERROR_INVALID_FLAGS;
  if (!TakesOnlyInvalidCharFlag(page) && (flags & WC_ERR_INVALID_CHARS) != 0) refusal = ERROR_INVALID_FLAGS;
  // Later rules overwrite earlier ones: a UTF-8 call with both a best-fit flag and a default
  // character reports ERROR_INVALID_PARAMETER.
  if ((page == CP_UTF8 || page == CP_UTF7) && (defaultChar || usedDefault)) refusal = ERROR_INVALID_PARAMETER;
  if (refusal != ERROR_SUCCESS) {
    ++refusedNarrowings;
    SetLastError(refusal);
    return 0;
  }
  return realNarrowing(codePage, flags, text, length, out, size, defaultChar, usedDefault);
}

int WINAPI CheckedWidening(UINT codePage, DWORD flags, LPCCH text, int length, LPWSTR out, int size) {
  const UINT page = Resolved(codePage);
  if ((page == CP_UTF7 && flags != 0) ||
      (TakesOnlyInvalidCharFlag(page) && (flags & ~DWORD{MB_ERR_INVALID_CHARS}) != 0)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  return realWidening(codePage, flags, text, length, out, size);
}

// Points this program's import slots for name at replacement; gives the function they held.
// The program links everything statically, so its own import table is the only way in.
void* Redirect(const char* name, void* replacement) {
  auto* image = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(image);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  void* original = nullptr;
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + imports.VirtualAddress); dll->Name; ++dll) {
    // Once loaded, the slots hold addresses, so the names can be read only from this parallel
    // table.
    if (dll->OriginalFirstThunk == 0) continue;  // names unknown once bound
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(image + dll->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(image + dll->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal carries no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(image + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
      DWORD old = 0;
      // The slots may lie in read-only memory, so they are opened for the write and then get their
      // old protection back.
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) continue;
      // The search goes on after a match, so further slots for the same name are redirected too.
      original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
    }
  }
  return original;
}

// Before main, so that no test converts a text ahead of the checks.
const bool kInForce = [] {
  realNarrowing = reinterpret_cast<Narrowing>(Redirect("WideCharToMultiByte", reinterpret_cast<void*>(CheckedNarrowing)));
  realWidening = reinterpret_cast<Widening>(Redirect("MultiByteToWideChar", reinterpret_cast<void*>(CheckedWidening)));
  // The narrowing alone decides. If the program does not import the widening function,
  // realWidening stays null, but then no slot leads to CheckedWidening either.
  return realNarrowing != nullptr;
}();

}  // namespace

long NarrowingCalls() { return narrowings; }
long RefusedNarrowings() { return refusedNarrowings; }
bool WindowsRulesInForce() { return kInForce; }

}  // namespace utf8test
