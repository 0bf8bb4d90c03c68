#include "support/http_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace vqtest {

namespace {

constexpr size_t kMaxRequestBytes = 64 * 1024;
constexpr int kPollMs = 50;

std::string WithLength(size_t length) { return std::to_string(length); }

// The size check comes first because std::equal reads as many characters from b as a has. The
// casts matter because tolower is undefined for negative char values.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// For " 42 " the first kept index is 1 and the last is 2, so 2 - 1 + 1 = 2 characters remain. Text
// of blanks only gives an empty string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SendAll(SOCKET s, const char* data, size_t length) {
  while (length > 0) {
    // One send may take only part of the data, hence the loop. The 1 MiB cap keeps the length
    // within the int that send takes.
    const int sent = ::send(s, data, static_cast<int>(std::min<size_t>(length, 1 << 20)), 0);
    if (sent <= 0) return false;
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

void SetTimeouts(SOCKET s, int ms) {
  // Winsock takes these timeouts as a DWORD of milliseconds, not as a timeval.
  DWORD value = static_cast<DWORD>(ms);
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
}

void CloseGracefully(SOCKET s) {
  ::shutdown(s, SD_SEND);
  ::closesocket(s);
}

void CloseWithReset(SOCKET s) {
  // Linger switched on with zero seconds makes closesocket drop unsent data and send RST instead
  // of the normal FIN.
  linger abortive{1, 0};
  ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
  ::closesocket(s);
}

RecordedRequest ParseRequest(const std::string& raw) {
  RecordedRequest request;
  request.raw = raw;
  size_t lineStart = 0;
  bool first = true;
  while (lineStart < raw.size()) {
    const size_t lineEnd = raw.find("\r\n", lineStart);
    // An empty line ends the head; a last line without CRLF is ignored.
    if (lineEnd == std::string::npos || lineEnd == lineStart) break;
    const std::string line = raw.substr(lineStart, lineEnd - lineStart);
    if (first) {
      request.requestLine = line;
      first = false;
    } else {
      const size_t colon = line.find(':');
      if (colon != std::string::npos) request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
    lineStart = lineEnd + 2;
  }
  return request;
}

// "/a?b=1" becomes "/a". Without a question mark find returns npos, and substr then keeps the
// whole target.
std::string RoutePath(const std::string& target) { return target.substr(0, target.find('?')); }

}  // namespace

// --- Response ---

Response Response::Ok(std::string body, std::string contentType) {
  Response r;
  r.WithHeader("Content-Type", std::move(contentType)).WithHeader("Content-Length", WithLength(body.size()));
  r.WithHeader("Connection", "close");
  // Moved only now, because the Content-Length above needed the size of the full body.
  r.body = std::move(body);
  return r;
}

Response Response::OkWithoutLength(std::string body) {
  Response r;
  r.WithHeader("Content-Type", "application/octet-stream").WithHeader("Connection", "close");
  r.body = std::move(body);
  return r;
}

Response Response::Endless(std::string body) {
  Response r = OkWithoutLength(std::move(body));
  // Play repeats the whole body while this is set; an empty body is not repeated, and the
  // connection just closes.
  r.endless = true;
  return r;
}

Response Response::Status(int code, const std::string& reason, std::string html) {
  Response r = Ok(std::move(html), "text/html; charset=utf-8");
  r.statusLine = "HTTP/1.1 " + std::to_string(code) + " " + reason;
  return r;
}

Response Response::Redirect(const std::string& location, int code) {
  const char* reason = code == 301   ? "Moved Permanently"
                       : code == 303 ? "See Other"
                       : code == 307 ? "Temporary Redirect"
                       : code == 308 ? "Permanent Redirect"
                                     : "Found";
  Response r = Status(code, reason, "<html><body>moved</body></html>");
  r.WithHeader("Location", location);
  return r;
}

Response Response::Gzip(const std::string& body) {
  Response r = Ok(GzipEncoded(body));
  r.WithHeader("Content-Encoding", "gzip");
  return r;
}

Response Response::Raw(std::string bytes) {
  Response r;
  r.sendHead = false;
  r.body = std::move(bytes);
  return r;
}

// Ten bytes with a chunkSize of 4 become chunks of 4, 4 and 2, then the zero chunk that ends the
// body. chunkSize must be above zero, or the loop would not advance.
Response Response::Chunked(const std::string& body, size_t chunkSize) {
  Response r;
  r.WithHeader("Content-Type", "application/octet-stream").WithHeader("Transfer-Encoding", "chunked");
  r.WithHeader("Connection", "close");
  char size[32];
  for (size_t at = 0; at < body.size(); at += chunkSize) {
    const size_t n = std::min(chunkSize, body.size() - at);
    // Chunk sizes are hexadecimal, so 16 bytes are announced as "10".
    snprintf(size, sizeof size, "%zx\r\n", n);
    r.body += size;
    r.body.append(body, at, n);
    r.body += "\r\n";
  }
  r.body += "0\r\n\r\n";
  return r;
}

Response Response::ShortBody(std::string body, size_t declaredLength) {
  Response r = Ok(std::move(body));
  for (auto& header : r.headers) {
    // The header is changed in place, since WithHeader would append a second Content-Length.
    if (header.first == "Content-Length") header.second = WithLength(declaredLength);
  }
  return r;
}

Response Response::ResetAfter(std::string body, size_t bytesBeforeReset) {
  Response r = Ok(std::move(body));
  // Content-Length still states the full size, so the client can tell that the body was cut off.
  // Play caps a value beyond the body's size.
  r.sendBytes = bytesBeforeReset;
  r.ending = Ending::Reset;
  return r;
}

Response Response::StallAfter(std::string body, size_t bytesBeforeStall) {
  Response r = Ok(std::move(body));
  r.sendBytes = bytesBeforeStall;
  r.ending = Ending::Stall;
  return r;
}

Response Response::Silent() {
  Response r;
  // With no head and an empty body, Play goes straight to the stall.
  r.sendHead = false;
  r.ending = Ending::Stall;
  return r;
}

Response Response::Drip(std::string body, size_t bytesPerStep, int intervalMs) {
  Response r = Ok(std::move(body));
  r.stepBytes = bytesPerStep;
  r.stepIntervalMs = intervalMs;
  return r;
}

Response Response::Held(std::string body, std::vector<size_t> holdAt) {
  Response r = Ok(std::move(body));
  r.holdAt = std::move(holdAt);
  return r;
}

Response& Response::WithHeader(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string Response::Head() const {
  std::string head = statusLine + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  return head + "\r\n";
}

std::string GzipEncoded(const std::string& body) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : body) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  const auto little = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);  // deflate, no name, unknown system
  size_t at = 0;
  do {  // a stored block holds at most 65535 bytes; the last one has its first bit set
    const size_t n = std::min<size_t>(body.size() - at, 65535);
    gz += static_cast<char>(at + n == body.size() ? 1 : 0);
    little(gz, static_cast<uint32_t>(n), 2);
    little(gz, static_cast<uint32_t>(~n & 0xFFFF), 2);
    gz.append(body, at, n);
    at += n;
  } while (at < body.size());
  little(gz, crc, 4);
  little(gz, static_cast<uint32_t>(body.size()), 4);
  return gz;
}

// --- RecordedRequest ---

const std::string* RecordedRequest::Header(const std::string& name) const {
  // The pointer leads into this object's own headers. Requests returns copies, so a caller must
  // keep its copy alive while using the result.
  for (const auto& header : headers) {
    if (SameIgnoringCase(header.first, name)) return &header.second;
  }
  return nullptr;
}

std::string RecordedRequest::Path() const {
  const size_t first = requestLine.find(' ');
  if (first == std::string::npos) return {};
  const size_t second = requestLine.find(' ', first + 1);
  // In "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, giving the 6 characters "/a?x=1". The
  // query stays here; RoutePath removes it for the lookup.
  return requestLine.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

// --- HttpServer ---

HttpServer::HttpServer(ServerOptions options) : options_(options), listener_(INVALID_SOCKET) {
  WSADATA data;
  // Each successful WSAStartup needs one WSACleanup, so the destructor checks this flag, and Start
  // refuses to run without it.
  winsockStarted_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

HttpServer::~HttpServer() {
  Stop();
  if (winsockStarted_) ::WSACleanup();
}

void HttpServer::Route(const std::string& path, Response response) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(response);
}

bool HttpServer::Start() {
  // A running server cannot be started again; after Stop it can, with its routes and recorded
  // requests kept.
  if (!winsockStarted_ || listener_ != INVALID_SOCKET) return false;
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(options_.port);
  int length = sizeof address;
  // With port 0 the system chooses the port during bind, and getsockname reads back which one it
  // was.
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, SOMAXCONN) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(s);
    return false;
  }
  // Set before the accept thread exists, so that thread can read the listener without the lock.
  listener_ = s;
  port_ = ntohs(address.sin_port);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void HttpServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The accept thread goes first: once it has ended, no new connection thread can be added behind
  // the swap below.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapped out so the joins run without the lock. Connection threads take the same mutex in
    // Stopping and Pause, so joining while holding it would deadlock.
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
  if (listener_ != INVALID_SOCKET) {
    ::closesocket(listener_);
    listener_ = INVALID_SOCKET;
  }
}

std::wstring HttpServer::Url(const std::string& path) const {
  const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
  // Widens byte by byte, which suits ASCII paths only. The port is known once Start has succeeded.
  return std::wstring(url.begin(), url.end());
}

std::vector<RecordedRequest> HttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool HttpServer::WaitForRequests(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Counts requests since construction, not since this call. A request counts before its response
  // is played, so that response may still be under way.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

bool HttpServer::WaitForClientsGone(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return clientsGone_ >= count; });
}

void HttpServer::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++releases_;
  }
  changed_.notify_all();
}

void HttpServer::AcceptLoop() {
  int accepted = 0;
  for (;;) {
    if (Stopping()) return;
    // select overwrites the set, so it is rebuilt each round. Its first argument is ignored by
    // Winsock.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener_, &readable);
    timeval tick{0, kPollMs * 1000};
    if (::select(0, &readable, nullptr, nullptr, &tick) <= 0) continue;
    SOCKET client = ::accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    // With maxConnections 2, the third client is accepted and closed at once, without a response
    // or a recorded request.
    if (++accepted > options_.maxConnections) {
      ::closesocket(client);
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.emplace_back([this, client] { Serve(client); });
  }
}

void HttpServer::Serve(uintptr_t socket) {
  const SOCKET s = socket;
  SetTimeouts(s, options_.ioTimeoutMs);
  const std::string raw = ReadRequestHead(s);
  // No complete head came: the client left, time ran out, the head was too long or the server is
  // stopping. Nothing is recorded.
  if (raw.empty()) {
    ::closesocket(s);
    return;
  }
  RecordedRequest request = ParseRequest(raw);
  Response response = Response::Status(404, "Not Found", "<html><body>not found</body></html>");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto route = routes_.find(RoutePath(request.Path()));
    // Copied under the lock, so Route may replace the entry while this response plays. Play must
    // run after the lock is released, since it takes the mutex itself.
    if (route != routes_.end()) response = route->second;
    requests_.push_back(std::move(request));
  }
  changed_.notify_all();
  Play(s, response);
}

void HttpServer::Play(uintptr_t socket, const Response& response) {
  const SOCKET s = socket;
  bool connected = true;
  if (response.sendHead) {
    const std::string head = response.Head();
    connected = SendAll(s, head.data(), head.size());
  }
  const size_t total = std::min(response.sendBytes, response.body.size());
  const size_t step = response.stepBytes == 0 ? std::max<size_t>(total, 1) : response.stepBytes;
  auto hold = response.holdAt.begin();
  for (size_t at = 0; connected && at < total;) {
    while (hold != response.holdAt.end() && *hold <= at) {
      const size_t limit = std::min(std::next(hold) == response.holdAt.end() ? total : *std::next(hold), total);
      connected = WaitForRelease([&] {
        if (connected && at + 1 < limit) connected = SendAll(s, response.body.data() + at++, 1);
      }) && connected;
      ++hold;
    }
    if (!connected) break;
    size_t end = std::min(at + step, total);
    if (hold != response.holdAt.end()) end = std::min(end, std::max(*hold, at + 1));
    connected = SendAll(s, response.body.data() + at, end - at);
    at = end;
    if (connected && response.stepIntervalMs > 0 && at < total) connected = Pause(response.stepIntervalMs);
  }
  while (response.endless && connected && total > 0 && !Stopping()) connected = SendAll(s, response.body.data(), total);
  switch (response.ending) {
    case Response::Ending::Close:
      CloseGracefully(s);
      break;
    case Response::Ending::Reset:
      CloseWithReset(s);
      break;
    case Response::Ending::Stall:
      if (connected && WaitWhileClientStays(s)) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++clientsGone_;
        }
        changed_.notify_all();
      }
      ::closesocket(s);
      break;
  }
}

bool HttpServer::Pause(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // True when the full time passed, false when the server is stopping. The predicate matters
  // because each recorded request also notifies this condition.
  return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
}

bool HttpServer::WaitForRelease(const std::function<void()>& keepAlive) {
  constexpr auto kKeepAlive = std::chrono::milliseconds(5000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.maxHoldMs);
  std::unique_lock<std::mutex> lock(mutex_);
  while (std::chrono::steady_clock::now() < deadline) {
    if (changed_.wait_for(lock, kKeepAlive, [&] { return stopping_ || releases_ > 0; })) {
      if (stopping_) return false;
      --releases_;
      return true;
    }
    lock.unlock();
    keepAlive();
    lock.lock();
  }
  return false;
}

bool HttpServer::Stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

// Ready: the socket has bytes or the client has closed. Polled so that Stop need not wait.
HttpServer::Wait HttpServer::WaitReadable(uintptr_t socket, std::chrono::steady_clock::time_point deadline) const {
  while (std::chrono::steady_clock::now() < deadline) {
    if (Stopping()) return Wait::Stopped;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(socket), &readable);
    timeval tick{0, kPollMs * 1000};
    const int ready = ::select(0, &readable, nullptr, nullptr, &tick);
    // A failed select is reported as Stopped, so callers give up instead of retrying.
    if (ready < 0) return Wait::Stopped;
    if (ready > 0) return Wait::Ready;
  }
  return Wait::TimedOut;
}

// Reads up to the empty line that ends the head; empty when the client sends none in time.
std::string HttpServer::ReadRequestHead(uintptr_t socket) const {
  // One deadline covers the whole head, so a client trickling bytes cannot extend it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.ioTimeoutMs);
  std::string head;
  char buffer[4096];
  while (head.size() < kMaxRequestBytes) {
    if (WaitReadable(socket, deadline) != Wait::Ready) return {};
    const int got = ::recv(static_cast<SOCKET>(socket), buffer, sizeof buffer, 0);
    if (got <= 0) return {};
    head.append(buffer, static_cast<size_t>(got));
    // Searches all the text so far, because the empty line may be split across two reads. Bytes
    // received after it are dropped.
    const size_t end = head.find("\r\n\r\n");
    if (end != std::string::npos) return head.substr(0, end + 4);
  }
  return {};
}

// Holds the connection open without sending until the client goes, the server stops, or the
// longest stall allowed has passed.
bool HttpServer::WaitWhileClientStays(uintptr_t socket) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.maxStallMs);
  char discard[1024];
  while (WaitReadable(socket, deadline) == Wait::Ready) {
    if (::recv(static_cast<SOCKET>(socket), discard, sizeof discard, 0) <= 0) return true;
  }
  return false;
}

}  // namespace vqtest
