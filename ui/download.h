#pragma once
// The download control WinInet1: one HTTP GET per StartDownload, run on a detached worker thread
// of its own that reports through the handlers set on the control, and watched by a second one
// that ends a download which no longer makes progress.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace ui {

// Every handler receives the caller's value given to StartDownload, unchanged.
// The response's status when it has a status line (a code other than 0): the code and the line
// rebuilt from the version, code and reason, such as "HTTP/1.1 404 Not Found". It comes also when
// the header block is too large for Headers.
using ResponseStatusHandler = void (*)(void* caller, uint32_t statusCode, const char* statusLine);
using HeadersHandler = void (*)(void* caller, const char* text, int length);
using DownloadBeginHandler = void (*)(void* caller, uint32_t contentLength);
// Returns non-zero to stop the reading; DownloadComplete follows all the same.
using FileDownloadHandler = int (*)(void* caller, const char* chunk, int length, uint64_t received,
                                    uint32_t contentLength);
// The body is not kept besides FileDownload: data is always nullptr and length 0.
using DownloadCompleteHandler = void (*)(void* caller, const char* data, size_t length);
// WinINet's status notifications, as its status callback gives them.
using InternetStatusHandler = void (*)(void* caller, uint32_t status, const void* info, uint32_t infoLength);
// Comes at most once, just before DownloadComplete, when the download ended for a reason other
// than the end of its body: the Win32 or WinINet error of the step that failed (such as
// ERROR_INTERNET_NAME_NOT_RESOLVED, ERROR_INTERNET_CANNOT_CONNECT, ERROR_INTERNET_INVALID_CA, or
// a read's ERROR_INTERNET_TIMEOUT), ERROR_HTTP_REDIRECT_FAILED for one redirect more than
// kMaxRedirects, ERROR_INTERNET_TIMEOUT when progressTimeoutMs passed without progress, or
// kErrorDecodingFailed for a body in a content coding other than identity, which is not
// delivered; detail is then its Content-Encoding as sent (empty when longer than 63 bytes), else
// empty.
using DownloadErrorHandler = void (*)(void* caller, uint32_t error, const char* detail, int detailLength);

// Redirects (301, 302, 303, 307 and 308, to http or https) followed for one download: WinHTTP's
// default. One more ends the download.
constexpr int kMaxRedirects = 10;
// ERROR_INTERNET_DECODING_FAILED, which mingw-w64's wininet.h does not define.
constexpr uint32_t kErrorDecodingFailed = 12175;

struct DownloadControl {
  std::wstring httpVersion = L"HTTP/1.1";
  DWORD readBufferSize = 4096;
  // How long connecting, sending, or waiting for the next bytes may take before the download ends.
  DWORD timeoutMs = 30000;
  // How long the whole download, across its redirects, may go without a read that brings bytes of
  // the body before it ends: the timeouts above are per operation, and a server that drips its
  // header block, or a handshake that never ends, passes them all. A read waits to fill its
  // buffer, so with 64 KB reads a body slower than about 550 bytes a second counts as none.
  // The time in the handlers is not counted.
  DWORD progressTimeoutMs = 120000;
  ResponseStatusHandler onResponseStatus = nullptr;
  HeadersHandler onHeaders = nullptr;
  DownloadBeginHandler onDownloadBegin = nullptr;
  FileDownloadHandler onFileDownload = nullptr;
  DownloadCompleteHandler onDownloadComplete = nullptr;
  InternetStatusHandler onInternetStatus = nullptr;
  DownloadErrorHandler onDownloadError = nullptr;
};

// Sets the handler of the event named in any case ("ResponseStatus", "Headers", "DownloadBegin",
// "FileDownload", "DownloadComplete", "INTERNETSTATUS", "DownloadError"). False, and nothing set,
// when the name is not that of an event of the handler's kind.
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, ResponseStatusHandler handler);
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, HeadersHandler handler);
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, DownloadBeginHandler handler);
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, FileDownloadHandler handler);
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, DownloadCompleteHandler handler);
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, InternetStatusHandler handler);
bool SetDownloadHandler(DownloadControl& control, const std::wstring& eventName, DownloadErrorHandler handler);

// Copies the control and its arguments, starts the worker and returns at once. The worker raises
// ResponseStatus, Headers, DownloadBegin and FileDownload as the response comes, and DownloadComplete exactly
// once in every case, also when no request could be made or sent or the server went silent; no
// event comes after it. ResponseStatus and Headers describe the last response that came: the
// final one, or the redirect after which the download ended. Every request asks for the identity
// coding. The user name and password go only to the first request's scheme, host and port.
// A range start above 0 asks for "bytes=(start-1)-" and, for a length, "(start+length-1)".
void StartDownload(DownloadControl& control, const std::wstring& url, void* caller, uint32_t rangeStart,
                   uint32_t rangeLength, const std::wstring& referrer, const std::wstring& user,
                   const std::wstring& password);

}  // namespace ui
