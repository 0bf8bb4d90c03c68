#include "ui/download.h"

#include <wininet.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "base/text.h"
#include "ui/download_url.h"
#include "ui/handles.h"

namespace ui {

namespace {

constexpr wchar_t kUserAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr DWORD kHeaderBufferSize = 4096;

struct DownloadJob {
  DownloadControl control;
  std::wstring url;
  void* caller;
  uint32_t rangeStart;
  uint32_t rangeLength;
  std::wstring referrer;
  std::wstring user;
  std::wstring password;
};

template <typename Handler>
bool SetIfNamed(const std::wstring& name, const wchar_t* eventName, Handler& slot, Handler handler) {
  if (!base::SameIgnoringCase(name, eventName)) return false;
  slot = handler;
  return true;
}

const wchar_t* NullWhenEmpty(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

void CALLBACK ForwardStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD infoLength) {
  const auto* job = reinterpret_cast<const DownloadJob*>(context);
  job->control.onInternetStatus(job->caller, status, info, infoLength);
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

std::string QueryText(HINTERNET request, DWORD info) {
  char text[256] = {};
  DWORD length = sizeof text;
  if (!::HttpQueryInfoA(request, info, text, &length, nullptr)) return {};
  return std::string(text, length);
}

// Wine answers a reset before the status line, or bytes that are no response, with status 0.
void RaiseResponseStatus(const DownloadJob& job, HINTERNET request) {
  if (!job.control.onResponseStatus) return;
  DWORD code = 0;
  DWORD size = sizeof code;
  if (!::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr) || code == 0)
    return;
  std::string line = QueryText(request, HTTP_QUERY_VERSION) + " " + std::to_string(code);
  const std::string reason = QueryText(request, HTTP_QUERY_STATUS_TEXT);
  if (!reason.empty()) line += " " + reason;
  job.control.onResponseStatus(job.caller, code, line.c_str());
}

void RaiseHeaders(const DownloadJob& job, HINTERNET request) {
  char text[kHeaderBufferSize] = {};
  DWORD length = sizeof text;  // the terminating NUL needs its byte: at most 4095 bytes of text
  if (!::HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, text, &length, nullptr)) return;
  if (job.control.onHeaders) job.control.onHeaders(job.caller, text, static_cast<int>(length));
}

uint32_t ContentLength(HINTERNET request) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (!::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr)) {
    return 0;
  }
  return value;
}

// Reads no further than an announced length: what a server sends beyond it is no part of the
// body. Without one the handler decides how much is enough.
void ReadBody(const DownloadJob& job, HINTERNET request, uint32_t contentLength) {
  std::vector<char> buffer(std::max<DWORD>(job.control.readBufferSize, 1));
  uint64_t received = 0;
  for (;;) {
    DWORD wanted = static_cast<DWORD>(buffer.size());
    if (contentLength != 0) {
      if (received >= contentLength) return;
      wanted = static_cast<DWORD>(std::min<uint64_t>(wanted, contentLength - received));
    }
    DWORD got = 0;
    if (!::InternetReadFile(request, buffer.data(), wanted, &got) || got == 0) return;
    received += got;
    if (job.control.onFileDownload &&
        job.control.onFileDownload(job.caller, buffer.data(), static_cast<int>(got), received, contentLength) != 0) {
      return;
    }
  }
}

// The request from connecting to the end of the body; its handles are closed when it returns.
void Fetch(const DownloadJob& job) {
  const auto target = SplitHttpUrl(job.url);
  if (!target) return;

  UniqueInternet internet(::InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!internet) return;
  SetTimeouts(internet.get(), job.control.timeoutMs);
  DWORD_PTR context = 0;  // WinINet reports status only for handles with a context
  if (job.control.onInternetStatus) {
    ::InternetSetStatusCallbackW(internet.get(), ForwardStatus);
    context = reinterpret_cast<DWORD_PTR>(&job);
  }

  UniqueInternet connection(::InternetConnectW(internet.get(), target->host.c_str(), target->port,
                                               NullWhenEmpty(job.user), NullWhenEmpty(job.password),
                                               INTERNET_SERVICE_HTTP, 0, context));
  if (!connection) return;

  const wchar_t* acceptTypes[] = {L"*/*", nullptr};
  // Every request is fetched afresh, so a copy in the user's internet cache would never be read:
  // writing one would only cost the time of writing the body twice and fill the cache.
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION;
  UniqueInternet request(::HttpOpenRequestW(connection.get(), L"GET", target->path.c_str(),
                                            job.control.httpVersion.c_str(), NullWhenEmpty(job.referrer),
                                            acceptTypes, flags, context));
  if (!request) return;
  SetTimeouts(request.get(), job.control.timeoutMs);
  if (job.rangeStart > 0) {
    const std::wstring range = RangeHeader(job.rangeStart, job.rangeLength);
    ::HttpAddRequestHeadersW(request.get(), range.c_str(), static_cast<DWORD>(range.size()),
                             HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
  }
  if (!::HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) return;

  RaiseResponseStatus(job, request.get());
  RaiseHeaders(job, request.get());
  const uint32_t contentLength = ContentLength(request.get());
  if (job.control.onDownloadBegin) job.control.onDownloadBegin(job.caller, contentLength);
  ReadBody(job, request.get(), contentLength);
}

// Every download ends with DownloadComplete, so the page always gets back to idle.
void Finish(const DownloadJob& job) {
  if (job.control.onDownloadComplete) job.control.onDownloadComplete(job.caller, nullptr, 0);
}

// Exceptions end here, at the thread's entry: the completion too runs inside a try.
void Run(const DownloadJob& job) {
  try {
    try {
      Fetch(job);
    } catch (const std::exception&) {
      // Out of memory inside the request: the download ends like a failed one.
    }
    Finish(job);
  } catch (const std::exception&) {
    // What the completion did not catch itself: the worker ends, the process goes on.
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

void StartDownload(DownloadControl& control, const std::wstring& url, void* caller, uint32_t rangeStart,
                   uint32_t rangeLength, const std::wstring& referrer, const std::wstring& user,
                   const std::wstring& password) {
  auto job = std::make_shared<const DownloadJob>(
      DownloadJob{control, url, caller, rangeStart, rangeLength, referrer, user, password});
  try {
    std::thread([job] { Run(*job); }).detach();
  } catch (const std::system_error&) {
    try {
      Finish(*job);  // no thread to be had: the download ends here as a failed one
    } catch (const std::exception&) {
    }
  }
}

}  // namespace ui
