#include "ui/download.h"

#include <wininet.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/text.h"
#include "ui/download_url.h"
#include "ui/download_watch.h"
#include "ui/handles.h"

namespace ui {

namespace {

constexpr wchar_t kUserAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr DWORD kHeaderBufferSize = 4096;
constexpr DWORD kEncodingBufferSize = 64;
constexpr wchar_t kIdentityOnly[] = L"Accept-Encoding: identity\r\n";

struct DownloadJob {
  DownloadJob(const DownloadControl& control, const std::wstring& url, void* caller, uint32_t rangeStart,
              uint32_t rangeLength, const std::wstring& referrer, const std::wstring& user,
              const std::wstring& password)
      : control(control), url(url), caller(caller), rangeStart(rangeStart), rangeLength(rangeLength),
        referrer(referrer), user(user), password(password), watch(control.progressTimeoutMs) {}

  const DownloadControl control;
  const std::wstring url;
  void* const caller;
  const uint32_t rangeStart;
  const uint32_t rangeLength;
  const std::wstring referrer;
  const std::wstring user;
  const std::wstring password;
  DownloadWatch watch;
};

// How a download ended: 0 at the end of its body, else why (DownloadErrorHandler).
struct Ending {
  uint32_t error = 0;
  std::string detail;
};

// Where one request goes.
struct Target {
  std::wstring host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  std::wstring path;
  bool secure = false;
};

// What ResponseStatus and Headers report of one response.
struct ResponseHead {
  uint32_t code = 0;  // 0: no status line
  std::string statusLine;
  std::optional<std::string> headers;  // none when the block does not fit the buffer
};

template <typename Handler>
bool SetIfNamed(const std::wstring& name, const wchar_t* eventName, Handler& slot, Handler handler) {
  if (!base::SameIgnoringCase(name, eventName)) return false;
  slot = handler;
  return true;
}

const wchar_t* NullWhenEmpty(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

void CALLBACK ForwardStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD infoLength) {
  auto* job = reinterpret_cast<DownloadJob*>(context);
  job->watch.Raise([&] { job->control.onInternetStatus(job->caller, status, info, infoLength); }, false);
}

// Without these WinINet waits for a silent server for ever: a stalled body would never end.
void SetTimeouts(HINTERNET handle, DWORD ms) {
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
    ::InternetSetOptionW(handle, option, &ms, sizeof ms);
  }
}

std::wstring RangeHeader(uint32_t start, uint32_t length) {
  std::wstring header = L"Range: bytes=" + std::to_wstring(uint64_t{start} - 1) + L"-";
  if (length != 0) header += std::to_wstring(uint64_t{start} + length - 1);
  return header + L"\r\n";
}

void AddHeader(HINTERNET request, const std::wstring& header) {
  ::HttpAddRequestHeadersW(request, header.c_str(), static_cast<DWORD>(header.size()),
                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
}

std::string QueryText(HINTERNET request, DWORD info) {
  char text[256] = {};
  DWORD length = sizeof text;
  if (!::HttpQueryInfoA(request, info, text, &length, nullptr)) return {};
  return std::string(text, length);
}

// Wine answers a reset before the status line, or bytes that are no response, with status 0.
ResponseHead ReadHead(HINTERNET request) {
  ResponseHead head;
  DWORD code = 0;
  DWORD size = sizeof code;
  if (::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr) && code != 0) {
    head.code = code;
    head.statusLine = QueryText(request, HTTP_QUERY_VERSION) + " " + std::to_string(code);
    const std::string reason = QueryText(request, HTTP_QUERY_STATUS_TEXT);
    if (!reason.empty()) head.statusLine += " " + reason;
  }
  char text[kHeaderBufferSize] = {};
  DWORD length = sizeof text;  // the terminating NUL needs its byte: at most 4095 bytes of text
  if (::HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, text, &length, nullptr)) head.headers.emplace(text, length);
  return head;
}

void RaiseHead(DownloadJob& job, const ResponseHead& head) {
  const DownloadControl& control = job.control;
  if (control.onResponseStatus && head.code != 0)
    job.watch.Raise([&] { control.onResponseStatus(job.caller, head.code, head.statusLine.c_str()); });
  if (control.onHeaders && head.headers)
    job.watch.Raise([&] { control.onHeaders(job.caller, head.headers->data(), static_cast<int>(head.headers->size())); });
}

uint32_t ContentLength(HINTERNET request) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (!::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr)) {
    return 0;
  }
  return value;
}

// The Content-Encoding of a body that is not delivered as it came: any but none and "identity".
// The control asks for identity, yet a server may send gzip all the same (nginx's gzip_static
// always); WinINet would hand over the compressed bytes as the body.
std::optional<std::string> RefusedEncoding(HINTERNET request) {
  char text[kEncodingBufferSize] = {};
  DWORD length = sizeof text;
  if (!::HttpQueryInfoA(request, HTTP_QUERY_CONTENT_ENCODING, text, &length, nullptr))
    return ::GetLastError() == ERROR_HTTP_HEADER_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
  std::string value(text, length);
  value.erase(0, value.find_first_not_of(" \t"));
  value.erase(value.find_last_not_of(" \t") + 1);
  if (value.empty() || base::SameIgnoringCase(std::wstring(value.begin(), value.end()), L"identity")) return std::nullopt;
  return value;
}

bool IsRedirect(uint32_t code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

std::optional<Target> SplitTarget(const std::wstring& url) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = 1;  // non-zero lengths ask for pointers into url
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!::InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  if (!parts.lpszHostName || parts.dwHostNameLength == 0) return std::nullopt;
  Target target;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target.port = parts.nPort;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (parts.lpszUrlPath) target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  target.path.erase(std::min(target.path.find(L'#'), target.path.size()));  // a fragment is the client's own
  if (target.path.empty() || target.path[0] != L'/') target.path.insert(0, L"/");
  return target;
}

// Where a redirect leads: its Location resolved against the address it answered, as WinINet
// resolves one (a relative one too). Nothing when it has none, or leads to another scheme than
// http or https: the redirect is then the final response.
std::optional<std::pair<std::wstring, Target>> RedirectTarget(HINTERNET request, const std::wstring& from) {
  std::vector<wchar_t> location(INTERNET_MAX_URL_LENGTH + 1);
  DWORD size = static_cast<DWORD>(location.size() * sizeof(wchar_t));
  if (!::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location.data(), &size, nullptr)) return std::nullopt;
  std::vector<wchar_t> url(INTERNET_MAX_URL_LENGTH + 1);
  DWORD length = static_cast<DWORD>(url.size());
  if (!::InternetCombineUrlW(from.c_str(), location.data(), url.data(), &length, 0)) return std::nullopt;
  std::wstring next(url.data(), length);
  std::optional<Target> target = SplitTarget(next);
  if (!target) return std::nullopt;
  return std::make_pair(std::move(next), std::move(*target));
}

bool SameOrigin(const Target& a, const Target& b) {
  return a.secure == b.secure && a.port == b.port && base::SameIgnoringCase(a.host, b.host);
}

// Reads no further than an announced length: what a server sends beyond it is no part of the
// body. Without one the handler decides how much is enough.
Ending ReadBody(DownloadJob& job, HINTERNET request, uint32_t contentLength) {
  std::vector<char> buffer(std::max<DWORD>(job.control.readBufferSize, 1));
  uint64_t received = 0;
  for (;;) {
    DWORD wanted = static_cast<DWORD>(buffer.size());
    if (contentLength != 0) {
      if (received >= contentLength) return {};
      wanted = static_cast<DWORD>(std::min<uint64_t>(wanted, contentLength - received));
    }
    DWORD got = 0;
    if (!::InternetReadFile(request, buffer.data(), wanted, &got)) return {::GetLastError()};
    if (got == 0 || job.watch.Ended()) return {};
    job.watch.Advance();
    received += got;
    int stop = 0;
    if (job.control.onFileDownload) {
      job.watch.Raise([&] {
        stop = job.control.onFileDownload(job.caller, buffer.data(), static_cast<int>(got), received, contentLength);
      });
    }
    if (stop != 0) return {};
  }
}

// The requests from the first to the end of the body, following redirects; every handle is closed
// when it returns.
Ending Fetch(DownloadJob& job) {
  const std::optional<HttpTarget> split = SplitHttpUrl(job.url);
  if (!split) return {ERROR_INTERNET_INVALID_URL};
  const Target first{split->host, split->port, split->path, false};

  UniqueInternet internet(::InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!internet) return {::GetLastError()};
  SetTimeouts(internet.get(), job.control.timeoutMs);
  DWORD_PTR context = 0;  // WinINet reports status only for handles with a context
  if (job.control.onInternetStatus) {
    ::InternetSetStatusCallbackW(internet.get(), ForwardStatus);
    context = reinterpret_cast<DWORD_PTR>(&job);
  }

  std::wstring url = job.url;
  Target target = first;
  std::optional<ResponseHead> redirect;  // the last redirect followed, reported when the next request fails
  const auto failed = [&](DWORD error) {
    if (redirect) RaiseHead(job, *redirect);
    return Ending{error};
  };
  for (int redirects = 0;; ++redirects) {
    const bool credentials = SameOrigin(target, first);
    UniqueInternet connection(::InternetConnectW(
        internet.get(), target.host.c_str(), target.port, credentials ? NullWhenEmpty(job.user) : nullptr,
        credentials ? NullWhenEmpty(job.password) : nullptr, INTERNET_SERVICE_HTTP, 0, context));
    if (!connection) return failed(::GetLastError());

    const wchar_t* acceptTypes[] = {L"*/*", nullptr};
    // Every request is fetched afresh, so a copy in the user's internet cache would never be read:
    // writing one would only cost the time of writing the body twice and fill the cache. Wine's
    // WinINet follows redirects itself without a limit, and not a 308: each is followed here.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                        INTERNET_FLAG_NO_AUTO_REDIRECT | (target.secure ? INTERNET_FLAG_SECURE : 0);
    TrackedRequest request(job.watch, ::HttpOpenRequestW(connection.get(), L"GET", target.path.c_str(),
                                                         job.control.httpVersion.c_str(), NullWhenEmpty(job.referrer),
                                                         acceptTypes, flags, context));
    if (!request) return failed(::GetLastError());
    SetTimeouts(request.get(), job.control.timeoutMs);
    AddHeader(request.get(), kIdentityOnly);
    if (job.rangeStart > 0) AddHeader(request.get(), RangeHeader(job.rangeStart, job.rangeLength));
    if (!::HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) return failed(::GetLastError());
    if (job.watch.Ended()) return {};

    ResponseHead head = ReadHead(request.get());
    if (IsRedirect(head.code)) {
      if (auto next = RedirectTarget(request.get(), url)) {
        if (redirects == kMaxRedirects) {
          RaiseHead(job, head);
          return {ERROR_HTTP_REDIRECT_FAILED};
        }
        redirect = std::move(head);
        url = std::move(next->first);
        target = std::move(next->second);
        continue;
      }
    }

    RaiseHead(job, head);
    if (std::optional<std::string> encoding = RefusedEncoding(request.get())) return {kErrorDecodingFailed, *encoding};
    const uint32_t contentLength = ContentLength(request.get());
    if (job.control.onDownloadBegin) job.watch.Raise([&] { job.control.onDownloadBegin(job.caller, contentLength); });
    return ReadBody(job, request.get(), contentLength);
  }
}

// The last events: every download ends with DownloadComplete, so the page always gets back to idle.
void RaiseEnding(const DownloadJob& job, const Ending& ending) {
  if (ending.error != 0 && job.control.onDownloadError)
    job.control.onDownloadError(job.caller, ending.error, ending.detail.data(), static_cast<int>(ending.detail.size()));
  if (job.control.onDownloadComplete) job.control.onDownloadComplete(job.caller, nullptr, 0);
}

// Exceptions end here, at the thread's entry: the completion too runs inside a try.
void Work(DownloadJob& job) {
  try {
    Ending ending;
    try {
      ending = Fetch(job);
    } catch (const std::exception&) {
      ending = {ERROR_NOT_ENOUGH_MEMORY};  // inside the request: the download ends like a failed one
    }
    if (job.watch.End()) RaiseEnding(job, ending);
  } catch (const std::exception&) {
    // What the completion did not catch itself: the worker ends, the process goes on.
  }
}

void Watch(DownloadJob& job) {
  try {
    if (job.watch.WaitForStall()) RaiseEnding(job, {ERROR_INTERNET_TIMEOUT});
  } catch (const std::exception&) {
  }
}

}  // namespace

bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, ResponseStatusHandler handler) {
  return SetIfNamed(eventName, L"ResponseStatus", control.onResponseStatus, handler);
}
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, HeadersHandler handler) {
  return SetIfNamed(eventName, L"Headers", control.onHeaders, handler);
}
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, DownloadBeginHandler handler) {
  return SetIfNamed(eventName, L"DownloadBegin", control.onDownloadBegin, handler);
}
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, FileDownloadHandler handler) {
  return SetIfNamed(eventName, L"FileDownload", control.onFileDownload, handler);
}
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, DownloadCompleteHandler handler) {
  return SetIfNamed(eventName, L"DownloadComplete", control.onDownloadComplete, handler);
}
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, InternetStatusHandler handler) {
  return SetIfNamed(eventName, L"INTERNETSTATUS", control.onInternetStatus, handler);
}
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, DownloadErrorHandler handler) {
  return SetIfNamed(eventName, L"DownloadError", control.onDownloadError, handler);
}

void StartDownload(DownloadControl& control, const std::wstring& url, void* caller, uint32_t rangeStart,
                   uint32_t rangeLength, const std::wstring& referrer, const std::wstring& user,
                   const std::wstring& password) {
  auto job = std::make_shared<DownloadJob>(control, url, caller, rangeStart, rangeLength, referrer, user, password);
  try {
    std::thread([job] { Work(*job); }).detach();
  } catch (const std::system_error&) {
    try {
      if (job->watch.End()) RaiseEnding(*job, {});  // no thread to be had: the download ends here as a failed one
    } catch (const std::exception&) {
    }
    return;
  }
  try {
    std::thread([job] { Watch(*job); }).detach();
  } catch (const std::system_error&) {
    // Without the watch the timeouts per operation still end a server that goes silent.
  }
}

}  // namespace ui
