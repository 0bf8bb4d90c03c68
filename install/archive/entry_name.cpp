#include "install/archive/entry_name.h"

#include <windows.h>

#include <cstring>

#include "base/text.h"

namespace {

// The stored bytes as UTF-16; nothing when they are not valid in their encoding. A name without
// the UTF-8 flag is in the ANSI code page and must come back byte for byte, or the file system
// would be handed a different name than the one checked here.
std::optional<std::wstring> Decoded(const std::string& raw, bool utf8) {
  UINT codePage = utf8 ? CP_UTF8 : CP_ACP;
  int size = static_cast<int>(raw.size());
  int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, raw.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(n, L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, raw.data(), size, wide.data(), n) != n) return std::nullopt;
  if (!utf8 && base::ToAnsi(wide) != raw) return std::nullopt;
  return wide;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsRefusedCharacter(wchar_t c) { return c < 0x20 || std::wcschr(L"<>:\"|?*", c) != nullptr; }

bool SameAscii(const std::wstring& text, const wchar_t* upper) {
  if (text.size() != std::wcslen(upper)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// Windows opens the device, not a file, for these names with any extension ("nul.rb", "Con .txt").
bool IsDeviceName(const std::wstring& part) {
  std::wstring base = part.substr(0, part.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (SameAscii(base, name)) return true;
  if (base.size() != 4) return false;
  std::wstring prefix = base.substr(0, 3);
  if (!SameAscii(prefix, L"COM") && !SameAscii(prefix, L"LPT")) return false;
  wchar_t digit = base[3];
  return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

// One part as the file system will name it; nothing when it is refused.
std::optional<std::wstring> CheckedPart(std::wstring part) {
  for (wchar_t c : part)
    if (IsRefusedCharacter(c)) return std::nullopt;
  // Windows drops trailing dots and spaces, so "..", "... " and " " all mean the parent or nothing.
  while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.pop_back();
  if (part.empty() || IsDeviceName(part)) return std::nullopt;
  return part;
}

template <typename Text>
Text JoinedParts(const std::vector<Text>& parts, typename Text::value_type separator) {
  Text joined;
  for (const Text& part : parts) {
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

}  // namespace

std::string EntryPath::Joined() const { return JoinedParts(parts, '\\'); }

std::wstring EntryPath::WideJoined() const { return JoinedParts(wideParts, L'\\'); }

std::optional<EntryPath> CheckedEntryPath(const std::string& rawName, bool utf8Flag) {
  if (rawName.empty() || rawName.size() > kMaxEntryNameBytes) return std::nullopt;
  if (std::memchr(rawName.data(), '\0', rawName.size()) != nullptr) return std::nullopt;
  std::optional<std::wstring> wide = Decoded(rawName, utf8Flag);
  if (!wide) return std::nullopt;

  // A leading separator is an absolute path, and with it every UNC, "\\?\" and "\\.\" form.
  if (IsSeparator(wide->front())) return std::nullopt;
  EntryPath path;
  if (IsSeparator(wide->back())) {
    path.isFolder = true;
    wide->pop_back();
  }

  size_t start = 0;
  while (true) {
    size_t end = start;
    while (end < wide->size() && !IsSeparator((*wide)[end])) ++end;
    std::optional<std::wstring> part = CheckedPart(wide->substr(start, end - start));
    if (!part) return std::nullopt;
    std::optional<std::string> narrow = base::ToAnsi(*part);
    if (!narrow) return std::nullopt;
    path.wideParts.push_back(std::move(*part));
    path.parts.push_back(std::move(*narrow));
    if (end == wide->size()) break;
    start = end + 1;
  }
  return path;
}
