#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for tests, benches and the end-to-end driver. It runs on
// threads of its own inside the calling process, plays one canned response per path, and records
// every request it receives. One request per connection; every wait is bounded and ends on Stop.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vqtest {

struct Response {
  enum class Ending {
    Close,  // graceful close once everything is sent
    Reset,  // an abortive close (RST) once the bytes to send are out
    Stall,  // keep the connection open and send nothing more
  };

  std::string statusLine = "HTTP/1.1 200 OK";
  std::vector<std::pair<std::string, std::string>> headers;
  bool sendHead = true;    // false: not even the status line goes out
  std::string body;        // exactly the bytes sent after the head (chunk framing included)
  size_t sendBytes = SIZE_MAX;  // how much of the body goes out before the ending
  size_t stepBytes = 0;    // 0: the body in one send; else this many bytes per send...
  int stepIntervalMs = 0;  // ...with this pause after each one
  Ending ending = Ending::Close;
  bool endless = false;    // the body sent again and again until the client goes or Stop
  // Offsets into the body, ascending, where sending stops until the test lets it go on
  // (HttpServer::Release): a download then runs for as long as the test needs it to, however slow
  // the machine. While held, a byte goes out now and then, short of the next hold and of the end,
  // so that the client's receive timeout does not end the download.
  std::vector<size_t> holdAt;

  static Response Ok(std::string body, std::string contentType = "application/octet-stream");
  static Response OkWithoutLength(std::string body);  // the body ends with the connection
  static Response Status(int code, const std::string& reason, std::string html);
  static Response Redirect(const std::string& location, int code = 302);  // 301, 302, 303, 307 or 308
  // The body gzip-encoded (GzipEncoded), with Content-Encoding: gzip and its length, as nginx's
  // gzip_static always sends a package whatever the client asks for.
  static Response Gzip(const std::string& body);
  // Exactly these bytes, with no head of the server's own: a head held or cut where a test needs it.
  static Response Raw(std::string bytes);
  static Response Chunked(const std::string& body, size_t chunkSize);
  // Declares declaredLength in Content-Length and sends only the body, then closes.
  static Response ShortBody(std::string body, size_t declaredLength);
  // Declares the whole body, sends its first bytesBeforeReset bytes, then resets the connection.
  static Response ResetAfter(std::string body, size_t bytesBeforeReset);
  // Declares the whole body, sends its first bytesBeforeStall bytes, then goes silent.
  static Response StallAfter(std::string body, size_t bytesBeforeStall);
  // No Content-Length, and the body sent over and over without end.
  static Response Endless(std::string body);
  // Reads the request and never answers.
  static Response Silent();
  // The whole body with Content-Length, bytesPerStep bytes every intervalMs.
  static Response Drip(std::string body, size_t bytesPerStep, int intervalMs);
  // The whole body with Content-Length, held at each offset until released.
  static Response Held(std::string body, std::vector<size_t> holdAt);

  Response& WithHeader(std::string name, std::string value);
  // The status line, the header lines and the empty line, as they go out.
  std::string Head() const;
};

// The body in gzip's format (RFC 1952), its data in stored deflate blocks.
std::string GzipEncoded(const std::string& body);

struct RecordedRequest {
  std::string requestLine;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string raw;                                           // up to and including the empty line

  // The value of the first header of that name in any case; nullptr when there is none.
  const std::string* Header(const std::string& name) const;
  std::string Path() const;  // the request target of the request line
};

struct ServerOptions {
  uint16_t port = 0;          // 0: the system picks a free one
  int maxConnections = 256;   // accepted over the server's life; later ones are closed at once
  int ioTimeoutMs = 10000;    // for reading a request and for each send
  int maxStallMs = 60000;     // a stalled or silent response gives up after this
  int maxHoldMs = 600000;     // a held response goes on after this without a release
};

class HttpServer {
 public:
  explicit HttpServer(ServerOptions options = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Paths without a route get a 404 page. Routes may change while the server runs.
  void Route(const std::string& path, Response response);
  bool Start();  // false when the socket cannot be bound or listened on
  void Stop();   // ends every connection and returns once all its threads are done
  uint16_t Port() const { return port_; }
  std::wstring Url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path

  std::vector<RecordedRequest> Requests() const;
  // True once at least count requests have come, false after timeoutMs.
  bool WaitForRequests(size_t count, int timeoutMs) const;
  // True once the clients of at least count stalled responses have closed their connection, false
  // after timeoutMs: a client that is done with a response shows it so.
  bool WaitForClientsGone(size_t count, int timeoutMs) const;
  // Lets a held response go on past its next hold; a release that comes first is kept for it.
  void Release();

 private:
  void AcceptLoop();
  void Serve(uintptr_t socket);
  void Play(uintptr_t socket, const Response& response);
  bool Pause(int ms);
  // Waits for a release, calling keepAlive every few seconds without one. False on Stop or after
  // the longest hold allowed.
  bool WaitForRelease(const std::function<void()>& keepAlive);
  bool Stopping() const;
  enum class Wait { Ready, TimedOut, Stopped };
  Wait WaitReadable(uintptr_t socket, std::chrono::steady_clock::time_point deadline) const;
  std::string ReadRequestHead(uintptr_t socket) const;
  // True when the client went.
  bool WaitWhileClientStays(uintptr_t socket) const;

  ServerOptions options_;
  bool winsockStarted_ = false;
  uintptr_t listener_;
  uint16_t port_ = 0;
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string, Response> routes_;
  std::vector<RecordedRequest> requests_;
  int releases_ = 0;  // given by Release and not yet used by a hold
  size_t clientsGone_ = 0;
  std::vector<std::thread> connections_;
};

}  // namespace vqtest
