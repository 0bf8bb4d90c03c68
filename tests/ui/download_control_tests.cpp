/*
 * Runs a download control against local HTTP servers and checks the events it raises, the bytes it
 * delivers and the requests it sends. A test routes responses on the fixture's server, adjusts the
 * control or recorder, then starts a download. The control calls the free handler functions from a
 * worker thread, with the recorder as caller; they store what they get under the recorder's mutex,
 * and the test thread waits for the completion event before reading copies. Most tests compare a
 * short string of event letters and the joined body. A recorder must outlive the workers that
 * write to it, so the fixture waits for their threads to end before it replaces or frees one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/handles.h"
#include "support/http_server.h"
#include "ui/download.h"

namespace {

using Clock = std::chrono::steady_clock;
using vqtest::HttpServer;
using vqtest::Response;

// The directory part matters: relative redirect targets in the tests below are resolved against
// /khd/.
constexpr char kPackagePath[] = "/khd/vorlin_yun_quillo_toolbar.rbz";
// Longer than the timeouts the tests set (1 to 2 s) and than the slowest dripped body (5.5 s), so
// running into it means that the completion never came.
constexpr int kCompleteWaitMs = 20000;

// Bytes that tell their position: 7, 38, 69 and so on, repeating after 251. As 251 is prime and
// does not divide the buffer sizes, a chunk that is lost, doubled or swapped changes the joined
// body: the second 4096-byte chunk starts with 228, not with 7 again.
std::string Pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 31 + 7) % 251);
  return bytes;
}

// One record for all kinds of event, so the meaning of a field depends on kind. Fields a handler
// has nothing for keep their defaults. The first three members come without a default because the
// handlers fill them by brace initialisation in this order.
struct Event {
  char kind;  // 'S' status, 'H' headers, 'B' begin, 'C' chunk, 'X' error, 'E' complete
  void* caller;
  // The status line for 'S', the header block for 'H', the data for 'C' and the detail text for
  // 'X'.
  std::string bytes;
  // The running byte total for 'C', but the HTTP status code for 'S' and the WinINet error code
  // for 'X'.
  uint64_t received = 0;
  uint32_t contentLength = 0;
  // The pointer as it was passed, not a copy of what it points to, so it may be compared with
  // nullptr but not read once the handler has returned.
  const char* completeData = nullptr;
  size_t completeLength = 0;
};

// Collects the events the worker raises, in order.
struct Recorder {
  // Guards events, statuses and completedOn, which the worker writes while the test thread reads.
  // The two settings at the end are not written under it: a test sets them before it starts the
  // download.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Event> events;
  // Kept apart from events, so that status callbacks neither show up in Sequence() nor take the
  // last place that WaitForComplete() looks at.
  std::vector<uint32_t> statuses;
  std::vector<base::UniqueHandle> completedOn;  // the threads that raised DownloadComplete
  int stopAfterChunks = 0;  // 0: never ask the control to stop
  int chunkHandlerMs = 0;   // how long the page takes over each chunk

  // The lock ends before the notification, so that a woken waiter does not run straight into a
  // mutex that is still held.
  void Add(Event event) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      events.push_back(std::move(event));
    }
    changed.notify_all();
  }
  // Returns at once when the completion is already there, and false when ms pass without it. It
  // looks only at the last event, so an event stored after 'E' would hide the completion from a
  // later wait.
  bool WaitForComplete(int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
      return !events.empty() && events.back().kind == 'E';
    });
  }
  // Hands out a copy, so that callers can walk it without the lock while a worker adds more. The
  // copy is a temporary: take an element out of it by value, since a reference into Events().at(0)
  // would dangle after the statement.
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  // One letter per event in the order they came. A body of 10000 bytes read through a 4096-byte
  // buffer gives "HBCCCE".
  std::string Sequence() {
    std::string kinds;
    for (const auto& e : Events()) kinds += e.kind;
    return kinds;
  }
  std::vector<Event> Chunks() {
    std::vector<Event> chunks;
    for (const auto& e : Events()) {
      if (e.kind == 'C') chunks.push_back(e);
    }
    return chunks;
  }
  // Joins the chunks in the order of arrival, so comparing it with the body that was served checks
  // content, order and completeness at once.
  std::string Body() {
    std::string body;
    for (const auto& c : Chunks()) body += c.bytes;
    return body;
  }
  // The DownloadError event; kind '-' when none came.
  Event Error() {
    for (const auto& e : Events()) {
      if (e.kind == 'X') return e;
    }
    return Event{'-', nullptr, {}};
  }
};

// The caller pointer must be the Recorder* given to StartDownload, since nothing checks the cast.
Recorder& Of(void* caller) { return *static_cast<Recorder*>(caller); }

// The line comes without a length and is copied up to its NUL, unlike the header, chunk and error
// texts.
void OnResponseStatus(void* caller, uint32_t code, const char* line) {
  Event e{'S', caller, line};
  e.received = code;
  Of(caller).Add(e);
}
// Copies by length rather than up to a NUL, so that a terminator counted into the length would
// stay visible to the test that searches the block for one.
void OnHeaders(void* caller, const char* text, int length) {
  Of(caller).Add({'H', caller, std::string(text, static_cast<size_t>(length))});
}
void OnBegin(void* caller, uint32_t contentLength) {
  Event e{'B', caller, {}};
  e.contentLength = contentLength;
  Of(caller).Add(e);
}
// Returns 1 to ask the control to stop, 0 to go on. The chunk is recorded first and so counts
// itself: with stopAfterChunks at 1 the very first chunk already returns 1.
int OnChunk(void* caller, const char* chunk, int length, uint64_t received, uint32_t contentLength) {
  Event e{'C', caller, std::string(chunk, static_cast<size_t>(length))};
  e.received = received;
  e.contentLength = contentLength;
  Recorder& recorder = Of(caller);
  recorder.Add(e);
  // Sleeps without holding the mutex, so the test thread can still read the recorder during a slow
  // handler.
  if (recorder.chunkHandlerMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(recorder.chunkHandlerMs));
  // Taken only now because Add() locks the same mutex, which is not recursive; holding it across
  // that call would deadlock.
  std::lock_guard<std::mutex> lock(recorder.mutex);
  int chunks = 0;
  for (const auto& each : recorder.events) chunks += each.kind == 'C';
  return recorder.stopAfterChunks != 0 && chunks >= recorder.stopAfterChunks ? 1 : 0;
}
// Leaves a handle to its own thread before it records 'E', so a test that has seen the completion
// also finds the handle that WaitForWorkers() needs.
void OnComplete(void* caller, const char* data, size_t length) {
  Event e{'E', caller, {}};
  e.completeData = data;
  e.completeLength = length;
  Recorder& recorder = Of(caller);
  base::UniqueHandle self;
  // GetCurrentThread gives a pseudo handle that means whichever thread uses it. The test thread
  // has to wait on this one, so it needs a real handle; SYNCHRONIZE is all that a wait requires.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), self.put(), SYNCHRONIZE, FALSE, 0);
  {
    std::lock_guard<std::mutex> lock(recorder.mutex);
    recorder.completedOn.push_back(std::move(self));
  }
  recorder.Add(e);
}
void OnError(void* caller, uint32_t error, const char* detail, int length) {
  Event e{'X', caller, std::string(detail, static_cast<size_t>(length))};
  e.received = error;
  Of(caller).Add(e);
}
// Writes to statuses directly instead of through Add(), so it wakes no waiter.
void OnStatus(void* caller, uint32_t status, const void*, uint32_t) {
  Recorder& recorder = Of(caller);
  std::lock_guard<std::mutex> lock(recorder.mutex);
  recorder.statuses.push_back(status);
}

// Sets no ResponseStatus and no InternetStatus handler, so a plain download's sequence starts with
// 'H'. A test that expects an 'S' adds that handler itself before it starts the download.
ui::DownloadControl RecordingControl() {
  ui::DownloadControl control;
  ui::SetDownloadHandler(control, L"Headers", OnHeaders);
  ui::SetDownloadHandler(control, L"DownloadBegin", OnBegin);
  ui::SetDownloadHandler(control, L"FileDownload", OnChunk);
  ui::SetDownloadHandler(control, L"DownloadComplete", OnComplete);
  ui::SetDownloadHandler(control, L"DownloadError", OnError);
  return control;
}

// Owns one server, one recorder and one control per test. Tests that run several downloads call
// NewRecorder() between them, while the server and its list of requests go on for the whole test.
class DownloadTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against a server that did not start.
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  // Runs before the fixture's members are destroyed, which is the last moment to wait for threads
  // that still use the recorder.
  void TearDown() override { WaitForWorkers(); }

  // A worker still touches the recorder while it returns from DownloadComplete: every download
  // started must have raised it, and each thread that did must have ended.
  void WaitForWorkers() {
    // One deadline for both phases, the polling for completions and the waits for the threads, so
    // the whole call is bounded by about 30 s however many downloads were started.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::vector<HANDLE> threads;
    for (;;) {
      {
        // Copies the raw handles and leaves their ownership with the recorder. The waits below
        // then run without the lock, which a worker may still need in order to finish its handler.
        std::lock_guard<std::mutex> lock(recorder->mutex);
        threads.clear();
        for (const auto& thread : recorder->completedOn) threads.push_back(thread.get());
      }
      if (threads.size() >= started_ || Clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Tests for equality although the loop above left at "at least": a download that raised
    // DownloadComplete twice is a failure too.
    bool ended = threads.size() == started_;
    for (HANDLE thread : threads) {
      // Time left until the common deadline. It can be negative after a timeout and is clamped to
      // 0 below, because -5 cast to DWORD would become a wait of 4294967291 ms. A null handle,
      // from a duplication that failed, counts as a thread that did not end.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      ended = ended && thread && WaitForSingleObject(thread, static_cast<DWORD>(std::max<long long>(left, 0))) == WAIT_OBJECT_0;
    }
    if (!ended) {
      ADD_FAILURE() << "a download worker did not end: " << started_ << " started, " << threads.size()
                    << " raised DownloadComplete";
      recorder.release();  // a late event must not find it freed
    }
  }
  // Waits first, because the assignment frees the old recorder. The count starts again at 0 since
  // the new recorder has no completed threads yet, and WaitForWorkers() compares the two numbers.
  void NewRecorder() {
    WaitForWorkers();
    recorder = std::make_unique<Recorder>();
    started_ = 0;
  }

  void Start(const std::wstring& url, uint32_t rangeStart = 0, uint32_t rangeLength = 0,
             const std::wstring& referrer = L"") {
    // Must go up once for each StartDownload on this recorder. A test that calls StartDownload
    // itself has to do the same, or WaitForWorkers() reports a mismatch.
    ++started_;
    ui::StartDownload(control, url, recorder.get(), rangeStart, rangeLength, referrer, L"", L"");
  }
  // Downloads url and waits for DownloadComplete; the elapsed time in milliseconds.
  long long Download(const std::wstring& url) {
    const auto start = Clock::now();
    Start(url);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value; after a timeout the caller goes on with the events that did come.
    EXPECT_TRUE(recorder->WaitForComplete(kCompleteWaitMs)) << "no DownloadComplete; events " << recorder->Sequence();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  }
  std::wstring PackageUrl() const { return server.Url(kPackagePath); }

  HttpServer server;
  std::unique_ptr<Recorder> recorder = std::make_unique<Recorder>();
  size_t started_ = 0;  // downloads started on this recorder
  ui::DownloadControl control = RecordingControl();
};

TEST_F(DownloadTest, SendsTheRequestTheInstallPageMakes) {
  server.Route(kPackagePath, Response::Ok(Pattern(100)));
  Download(PackageUrl());

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.requestLine, "GET /khd/vorlin_yun_quillo_toolbar.rbz HTTP/1.1");
  ASSERT_NE(r.Header("User-Agent"), nullptr);
  EXPECT_EQ(*r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  ASSERT_NE(r.Header("Accept"), nullptr);
  EXPECT_EQ(*r.Header("Accept"), "*/*");
  ASSERT_NE(r.Header("Host"), nullptr);
  // The port belongs in the Host header because it is not the default one for http.
  EXPECT_EQ(*r.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
  ASSERT_NE(r.Header("Connection"), nullptr);
  EXPECT_EQ(*r.Header("Connection"), "Keep-Alive");
  EXPECT_EQ(r.Header("Range"), nullptr);
  EXPECT_EQ(r.Header("Referer"), nullptr);
  EXPECT_EQ(r.Header("Authorization"), nullptr);
  EXPECT_EQ(r.Header("If-Modified-Since"), nullptr) << "a reload never asks a cache's question";
  ASSERT_NE(r.Header("Accept-Encoding"), nullptr);
  EXPECT_EQ(*r.Header("Accept-Encoding"), "identity");
  // Puts the raw request into the test report.
  RecordProperty("request", r.raw);
}

TEST_F(DownloadTest, RaisesTheEventsInOrderWithTheirArguments) {
  const std::string body = Pattern(10000);
  server.Route(kPackagePath, Response::Ok(body));
  Download(PackageUrl());

  // 10000 bytes through a 4096-byte buffer make two full chunks and one of 1808, hence three 'C's.
  EXPECT_EQ(recorder->Sequence(), "HBCCCE");
  const auto events = recorder->Events();
  for (const auto& e : events) EXPECT_EQ(e.caller, recorder.get()) << e.kind;

  const std::string& headers = events.at(0).bytes;
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
  EXPECT_NE(headers.find("\r\nContent-Length: 10000\r\n"), std::string::npos) << headers;
  // The block keeps the empty line that ends the headers.
  EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");
  EXPECT_EQ(headers.find('\0'), std::string::npos);

  EXPECT_EQ(events.at(1).contentLength, 10000u);
  const auto chunks = recorder->Chunks();
  ASSERT_EQ(chunks.size(), 3u);
  const size_t sizes[] = {4096, 4096, 1808};
  const uint64_t received[] = {4096, 8192, 10000};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chunks[i].bytes.size(), sizes[i]);
    EXPECT_EQ(chunks[i].received, received[i]);
    EXPECT_EQ(chunks[i].contentLength, 10000u);
  }
  EXPECT_EQ(recorder->Body(), body);
  EXPECT_EQ(events.back().completeData, nullptr);
  EXPECT_EQ(events.back().completeLength, 0u);
}

TEST_F(DownloadTest, WithoutContentLengthDeliversTheWholeBodyAndBeginsWithZero) {
  const std::string body = Pattern(50000);
  server.Route(kPackagePath, Response::OkWithoutLength(body));
  Download(PackageUrl());

  const auto events = recorder->Events();
  // Makes sure that the two indexed events below exist. The number of chunks is left open; only
  // their joined bytes are compared.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].kind, 'H');
  EXPECT_EQ(events[1].kind, 'B');
  EXPECT_EQ(events[1].contentLength, 0u);
  EXPECT_EQ(recorder->Body(), body);
  for (const auto& c : recorder->Chunks()) EXPECT_EQ(c.contentLength, 0u);
}

// Each read fills the buffer the control is given, so a larger buffer means fewer events; the last
// chunk holds the rest.
TEST_F(DownloadTest, ReadsAsMuchAsItsBufferHoldsAtATime) {
  const std::string body = Pattern(300000);
  server.Route(kPackagePath, Response::Ok(body));
  for (DWORD bufferSize : {4096u, 65536u, 1048576u}) {
    SCOPED_TRACE(bufferSize);
    control.readBufferSize = bufferSize;
    NewRecorder();
    Download(PackageUrl());
    const auto chunks = recorder->Chunks();
    // The length divided by the buffer size, rounded up: 300000 bytes take 74 reads of 4096, 5 of
    // 65536 and 1 of 1048576.
    ASSERT_EQ(chunks.size(), (body.size() + bufferSize - 1) / bufferSize);
    // Written as i + 1 < size so that the last, partly filled chunk is left out and an empty list
    // cannot make the bound wrap around.
    for (size_t i = 0; i + 1 < chunks.size(); ++i) ASSERT_EQ(chunks[i].bytes.size(), bufferSize) << i;
    EXPECT_EQ(chunks.back().received, body.size());
    EXPECT_EQ(recorder->Body(), body);
  }
}

// Every request is fetched afresh, so nothing of it goes into the user's internet cache, where it
// would only take up space (and the time of writing the body twice).
TEST_F(DownloadTest, LeavesNothingInTheInternetCache) {
  server.Route(kPackagePath, Response::Ok(Pattern(100000)));
  const std::wstring url = PackageUrl();
  // Removes what an earlier run may have left under the same address, so that the lookup below
  // speaks of this download alone. There is usually nothing to delete, so the result is not
  // checked.
  DeleteUrlCacheEntryW(url.c_str());
  Download(url);
  // The worker goes on for a while after DownloadComplete. The cache is looked at only when its
  // thread has ended and can no longer add an entry.
  WaitForWorkers();

  ASSERT_EQ(recorder->Body().size(), 100000u);
  DWORD size = 0;
  EXPECT_FALSE(GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size));
  // The lookup passes no buffer, so it would fail for an existing entry too, with
  // ERROR_INSUFFICIENT_BUFFER. Only the error code tells that there is none.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << "the download left an entry in the cache";
}

TEST_F(DownloadTest, ChunkedBodyIsDeliveredDecoded) {
  const std::string body = Pattern(10000);
  server.Route(kPackagePath, Response::Chunked(body, 1000));
  Download(PackageUrl());

  // Only the start of the sequence is fixed here: a chunked reply announces no length, so
  // DownloadBegin gets 0, and the transfer chunks of 1000 bytes need not match the control's own.
  EXPECT_EQ(recorder->Sequence().substr(0, 2), "HB");
  EXPECT_EQ(recorder->Events().at(1).contentLength, 0u);
  EXPECT_EQ(recorder->Body(), body);
}

TEST_F(DownloadTest, HeaderBlockOverTheBufferRaisesNoHeadersButTheBodyComes) {
  const std::string body = Pattern(3000);
  server.Route(kPackagePath, Response::Ok(body).WithHeader("X-Padding", std::string(5000, 'p')));
  Download(PackageUrl());

  EXPECT_EQ(recorder->Sequence().substr(0, 1), "B");
  // The length still arrives although the block that carries it was too long to hand over.
  EXPECT_EQ(recorder->Events().at(0).contentLength, 3000u);
  EXPECT_EQ(recorder->Body(), body);
}

// The header buffer holds 4095 bytes of text and the NUL.
TEST_F(DownloadTest, HeaderBlockOf4095BytesFitsAnd4096DoesNot) {
  for (size_t blockSize : {4095u, 4096u}) {
    SCOPED_TRACE(blockSize);
    // The padding header goes in empty first, so that Head().size() counts everything except the
    // padding. The next line fills the gap: if the head were 100 bytes so far, 3995 letters would
    // bring it to 4095. It must be the last header, since back() picks it.
    Response response = Response::Ok("x").WithHeader("X-Padding", "");
    response.headers.back().second.assign(blockSize - response.Head().size(), 'p');
    ASSERT_EQ(response.Head().size(), blockSize);
    server.Route(kPackagePath, response);
    NewRecorder();
    Download(PackageUrl());
    const auto events = recorder->Events();
    ASSERT_FALSE(events.empty());
    if (blockSize == 4095) {
      ASSERT_EQ(events[0].kind, 'H');
      EXPECT_EQ(events[0].bytes, response.Head());
    } else {
      EXPECT_EQ(recorder->Sequence(), "BCE");
    }
    EXPECT_EQ(recorder->Body(), "x");
  }
}

TEST_F(DownloadTest, ErrorResponsesDeliverTheirBodyAndStatusLine) {
  struct ErrorCase {
    int code;
    const char* reason;
  };
  for (const ErrorCase& c : {ErrorCase{404, "Not Found"}, ErrorCase{500, "Internal Server Error"}}) {
    SCOPED_TRACE(c.code);
    // The 6000 dots take the page past one 4096-byte read, so an error body has to arrive over
    // several chunks as well.
    const std::string html = "<html><body><h1>" + std::to_string(c.code) + "</h1>" + std::string(6000, '.') + "</body></html>";
    server.Route(kPackagePath, Response::Status(c.code, c.reason, html));
    NewRecorder();
    Download(PackageUrl());
    const auto events = recorder->Events();
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events[0].kind, 'H');
    EXPECT_EQ(events[0].bytes.rfind("HTTP/1.1 " + std::to_string(c.code) + " " + c.reason + "\r\n", 0), 0u);
    EXPECT_EQ(recorder->Body(), html);
  }
}

// The status reaches the page also when the header block does not fit; a reply without a status
// line (Wine reports status 0 for it) raises none.
TEST_F(DownloadTest, ResponseStatusComesFirstWheneverAStatusLineCame) {
  ASSERT_TRUE(ui::SetDownloadHandler(control, L"ResponseStatus", OnResponseStatus));
  // Sends nothing at all before it resets the connection.
  Response resetBeforeHead;
  resetBeforeHead.sendHead = false;
  resetBeforeHead.ending = Response::Ending::Reset;
  // Sends body bytes where a status line should come.
  Response bytesWithoutHead;
  bytesWithoutHead.sendHead = false;
  bytesWithoutHead.body = "PK\x03\x04 and no status line";
  struct StatusCase {
    const char* name;
    Response response;
    const char* statusLine;  // nullptr: no ResponseStatus
    const char* sequenceStart;
  } cases[] = {
      {"200", Response::Ok("x"), "HTTP/1.1 200 OK", "SHB"},
      {"404 with a header block over the buffer",
       Response::Status(404, "Not Found", "<html/>").WithHeader("X-Padding", std::string(5000, 'p')),
       "HTTP/1.1 404 Not Found", "SB"},
      {"reset before the status line", resetBeforeHead, nullptr, ""},
      {"bytes without a status line", bytesWithoutHead, nullptr, ""},
  };
  for (StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.Route(kPackagePath, c.response);
    NewRecorder();
    Download(PackageUrl());
    const std::string sequence = recorder->Sequence();
    // Both sides are booleans: an 'S' must be missing exactly in the cases that expect no status
    // line.
    EXPECT_EQ(sequence.find('S') == std::string::npos, c.statusLine == nullptr) << sequence;
    // A prefix check. The two cases without a status line give no prefix to match, so what follows
    // in them is left open.
    EXPECT_EQ(sequence.rfind(c.sequenceStart, 0), 0u) << sequence;
    if (!c.statusLine) continue;
    const Event status = recorder->Events().at(0);
    EXPECT_EQ(status.bytes, c.statusLine);
    // "HTTP/1.1 " is nine characters long, so the three digits of the code start at index 9.
    EXPECT_EQ(status.received, std::stoul(std::string(c.statusLine).substr(9, 3)));
  }
}

TEST_F(DownloadTest, BodyShorterThanItsLengthEndsWithWhatCame) {
  const std::string body = Pattern(3000);
  server.Route(kPackagePath, Response::ShortBody(body, 10000));
  Download(PackageUrl());

  EXPECT_EQ(recorder->Events().at(1).contentLength, 10000u);
  EXPECT_EQ(recorder->Body(), body);
  // The download must end, but the test does not say whether an error is raised before that.
  EXPECT_EQ(recorder->Sequence().back(), 'E');
}

// What a server sends past its announced length is no part of the body.
TEST_F(DownloadTest, BodyLongerThanItsLengthEndsAtTheLength) {
  const std::string body = Pattern(30000);
  // Here the helper gets more than it announces: 30000 bytes under a length of 10000. The surplus
  // stays on the connection, which is why the response also tells the client not to use it again.
  server.Route(kPackagePath, Response::ShortBody(body, 10000).WithHeader("Connection", "close"));
  Download(PackageUrl());

  EXPECT_EQ(recorder->Body(), body.substr(0, 10000));
  EXPECT_EQ(recorder->Sequence().back(), 'E');
}

TEST_F(DownloadTest, ConnectionResetInTheMiddleEndsTheDownload) {
  const std::string body = Pattern(200000);
  server.Route(kPackagePath, Response::ResetAfter(body, 50000));
  Download(PackageUrl());

  const std::string got = recorder->Body();
  // How much arrives is not fixed, since a reset may discard bytes that were already received.
  // What was delivered must be a true beginning of the body.
  EXPECT_LT(got.size(), body.size());
  EXPECT_EQ(got, body.substr(0, got.size()));
  EXPECT_EQ(recorder->Sequence().back(), 'E');
}

TEST_F(DownloadTest, StalledBodyEndsAfterTheTimeout) {
  control.timeoutMs = 1500;
  const std::string body = Pattern(10000);
  server.Route(kPackagePath, Response::StallAfter(body, 1000));
  const long long elapsed = Download(PackageUrl());

  // A read waits to fill its buffer, so what came before the silence may be lost with it.
  const std::string got = recorder->Body();
  EXPECT_EQ(got, body.substr(0, got.size()));
  EXPECT_LE(got.size(), 1000u);
  EXPECT_EQ(recorder->Sequence().substr(0, 2), "HB");
  // 100 ms below the timeout, to allow for coarse timers. The upper bound shows that the 1500 ms
  // set above ended the wait and not some longer limit.
  EXPECT_GE(elapsed, 1400);
  EXPECT_LT(elapsed, 10000);
}

TEST_F(DownloadTest, ServerThatNeverAnswersEndsAfterTheTimeoutWithNoData) {
  control.timeoutMs = 1500;
  server.Route(kPackagePath, Response::Silent());
  const long long elapsed = Download(PackageUrl());

  EXPECT_EQ(recorder->Sequence(), "XE");
  // Windows' WinINet says that the wait timed out; Wine's that the connection was aborted.
  EXPECT_THAT(recorder->Error().received,
              testing::AnyOf(uint64_t{ERROR_INTERNET_TIMEOUT}, uint64_t{ERROR_INTERNET_CONNECTION_ABORTED}));
  EXPECT_GE(elapsed, 1400);
  EXPECT_LT(elapsed, 10000);
}

TEST_F(DownloadTest, SlowButSteadyServerIsWaitedFor) {
  control.timeoutMs = 1500;
  const std::string body = Pattern(1200);
  // Twelve pieces with eleven pauses of 500 ms. Each pause is a third of the timeout while the
  // total is more than three times as long, so a timeout counted over the whole download would
  // fail here.
  server.Route(kPackagePath, Response::Drip(body, 100, 500));  // 5.5 s in all, never 1.5 s silent
  const long long elapsed = Download(PackageUrl());

  EXPECT_EQ(recorder->Body(), body);
  EXPECT_GE(elapsed, 5000);
}

TEST_F(DownloadTest, RedirectToAnotherPathIsFollowed) {
  const std::string body = Pattern(5000);
  server.Route(kPackagePath, Response::Redirect("/elsewhere/package.rbz"));
  server.Route("/elsewhere/package.rbz", Response::Ok(body));
  Download(PackageUrl());

  EXPECT_EQ(recorder->Body(), body);
  const auto events = recorder->Events();
  ASSERT_EQ(events.at(0).kind, 'H');
  EXPECT_EQ(events[0].bytes.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << "the headers are the final response's";
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Path(), "/elsewhere/package.rbz");
}

TEST_F(DownloadTest, RedirectToAnotherServerIsFollowed) {
  HttpServer other;
  ASSERT_TRUE(other.Start());
  const std::string body = Pattern(5000);
  other.Route("/p.rbz", Response::Ok(body));
  const std::wstring target = other.Url("/p.rbz");
  // The address is plain ASCII, so copying it character by character loses nothing.
  server.Route(kPackagePath, Response::Redirect(std::string(target.begin(), target.end())));
  Download(PackageUrl());

  EXPECT_EQ(recorder->Body(), body);
  const auto requests = other.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto* agent = requests[0].Header("User-Agent");
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(*agent, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
}

TEST_F(DownloadTest, UnreachableServerEndsWithCompleteAlone) {
  HttpServer gone;
  ASSERT_TRUE(gone.Start());
  // Starting and stopping a server yields a port that was free a moment ago, so the connection is
  // refused instead of reaching some other service.
  const std::wstring url = gone.Url(kPackagePath);
  gone.Stop();  // nothing listens on that port any more
  Download(url);

  // The error with its reason comes first and the completion follows it, as in the other downloads
  // that fail.
  EXPECT_EQ(recorder->Sequence(), "XE");
  EXPECT_EQ(recorder->Error().received, uint64_t{ERROR_INTERNET_CANNOT_CONNECT});
  EXPECT_EQ(recorder->Events().at(1).caller, recorder.get());
  EXPECT_EQ(recorder->Events().at(1).completeData, nullptr);
}

TEST_F(DownloadTest, AddressThatIsNotHttpEndsWithCompleteAlone) {
  for (const wchar_t* url : {L"ftp://127.0.0.1/p", L"", L"http:///p"}) {
    NewRecorder();
    Download(url);
    // Even an address that is refused without any connection must complete on another thread than
    // the caller's: WaitForWorkers() waits for the completing thread to end and would otherwise
    // wait for itself.
    EXPECT_EQ(recorder->Sequence(), "XE") << url;
    EXPECT_EQ(recorder->Error().received, uint64_t{ERROR_INTERNET_INVALID_URL}) << url;
  }
}

TEST_F(DownloadTest, NonZeroFromFileDownloadStopsAndCompleteFollows) {
  // Set before the download starts, as the worker reads it. Unstopped, 100000 bytes would come in
  // 25 chunks.
  recorder->stopAfterChunks = 1;
  server.Route(kPackagePath, Response::Ok(Pattern(100000)));
  Download(PackageUrl());

  // A stop that the page asked for is no error, so no 'X' comes before the completion.
  EXPECT_EQ(recorder->Sequence(), "HBCE");
}

TEST_F(DownloadTest, RangeAndReferrerGoIntoTheRequest) {
  struct RangeCase {
    uint32_t start, length;
    const wchar_t* referrer;
    const char* range;  // nullptr: no Range header
    const char* referer;
  };
  // The start counts from 1 and 0 means no range, even when a length is given. The header counts
  // from 0: start 101 becomes 100, and a length of 50 is added to that to give the end, 150.
  // Without a length the end stays open.
  const RangeCase cases[] = {
      {0, 0, L"", nullptr, nullptr},
      {0, 50, L"", nullptr, nullptr},
      {1, 0, L"", "bytes=0-", nullptr},
      {101, 0, L"", "bytes=100-", nullptr},
      {101, 50, L"http://ref.example/page", "bytes=100-150", "http://ref.example/page"},
  };
  server.Route(kPackagePath, Response::Ok(Pattern(10)));
  // The server's list of requests grows over all cases, so case number index must find index + 1
  // requests, and its own is the last.
  size_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index);
    NewRecorder();
    Start(PackageUrl(), c.start, c.length, c.referrer);
    ASSERT_TRUE(recorder->WaitForComplete(kCompleteWaitMs));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), index + 1);
    const auto& r = requests[index++];
    if (c.range) {
      ASSERT_NE(r.Header("Range"), nullptr);
      EXPECT_EQ(*r.Header("Range"), c.range);
    } else {
      EXPECT_EQ(r.Header("Range"), nullptr);
    }
    if (c.referer) {
      ASSERT_NE(r.Header("Referer"), nullptr);
      EXPECT_EQ(*r.Header("Referer"), c.referer);
    } else {
      EXPECT_EQ(r.Header("Referer"), nullptr);
    }
  }
}

TEST_F(DownloadTest, TheWorkerUsesCopiesOfTheControlAndArguments) {
  const std::string body = Pattern(3000);
  // Three pieces with 100 ms between them keep the worker busy while the lines below take away
  // everything it was started with.
  server.Route(kPackagePath, Response::Drip(body, 1000, 100));
  {
    std::wstring url = PackageUrl();
    Start(url);
    // Overwrites the text before the string is freed. A worker that had kept the pointer would
    // then request an address of x's, instead of finding the old characters by luck.
    url.assign(url.size(), L'x');
  }
  control = ui::DownloadControl{};  // the page's record may go while the worker runs
  ASSERT_TRUE(recorder->WaitForComplete(kCompleteWaitMs));
  EXPECT_EQ(recorder->Body(), body);
}

TEST_F(DownloadTest, InternetStatusIsForwardedWhenAHandlerIsSet) {
  ASSERT_TRUE(ui::SetDownloadHandler(control, L"INTERNETSTATUS", OnStatus));
  server.Route(kPackagePath, Response::Ok(Pattern(10)));
  Download(PackageUrl());
  // Statuses can still arrive after DownloadComplete, so the list is read only when the worker has
  // ended.
  WaitForWorkers();

  std::lock_guard<std::mutex> lock(recorder->mutex);
  // A set, because a status may be reported more than once and their order is not the point here.
  const std::set<uint32_t> seen(recorder->statuses.begin(), recorder->statuses.end());
  EXPECT_TRUE(seen.count(INTERNET_STATUS_REQUEST_SENT)) << recorder->statuses.size();
  EXPECT_TRUE(seen.count(INTERNET_STATUS_RESPONSE_RECEIVED));
}

TEST(SetDownloadHandler, MatchesEventNamesInAnyCaseAndRefusesOtherKinds) {
  // Needs no server: it only checks which field a name and a function type lead to.
  ui::DownloadControl control;
  EXPECT_TRUE(ui::SetDownloadHandler(control, L"responsestatus", OnResponseStatus));
  EXPECT_TRUE(ui::SetDownloadHandler(control, L"headers", OnHeaders));
  EXPECT_TRUE(ui::SetDownloadHandler(control, L"DOWNLOADBEGIN", OnBegin));
  EXPECT_TRUE(ui::SetDownloadHandler(control, L"fileDownload", OnChunk));
  EXPECT_TRUE(ui::SetDownloadHandler(control, L"downloadcomplete", OnComplete));
  EXPECT_TRUE(ui::SetDownloadHandler(control, L"InternetStatus", OnStatus));
  EXPECT_TRUE(ui::SetDownloadHandler(control, L"downloaderror", OnError));
  EXPECT_EQ(control.onResponseStatus, OnResponseStatus);
  EXPECT_EQ(control.onHeaders, OnHeaders);
  EXPECT_EQ(control.onDownloadBegin, OnBegin);
  EXPECT_EQ(control.onFileDownload, OnChunk);
  EXPECT_EQ(control.onDownloadComplete, OnComplete);
  EXPECT_EQ(control.onInternetStatus, OnStatus);
  EXPECT_EQ(control.onDownloadError, OnError);

  ui::DownloadControl untouched;
  // The name alone is not enough: the handler must also have the signature of that event.
  // OnHeaders takes a text and an int where DownloadBegin wants a single number. Near misses such
  // as OnComplete, which differs from OnHeaders only in size_t for int, must be told apart as
  // well.
  EXPECT_FALSE(ui::SetDownloadHandler(untouched, L"DownloadBegin", OnHeaders));
  EXPECT_FALSE(ui::SetDownloadHandler(untouched, L"Headers", OnBegin));
  EXPECT_FALSE(ui::SetDownloadHandler(untouched, L"DownloadComplete", OnChunk));
  EXPECT_FALSE(ui::SetDownloadHandler(untouched, L"FileDownload", OnComplete));
  EXPECT_FALSE(ui::SetDownloadHandler(untouched, L"Headers", OnResponseStatus));
  // The whole name has to match: a shortened one or one with a trailing space is refused, although
  // case does not matter.
  EXPECT_FALSE(ui::SetDownloadHandler(untouched, L"Header", OnHeaders));
  EXPECT_FALSE(ui::SetDownloadHandler(untouched, L"Headers ", OnHeaders));
  EXPECT_FALSE(ui::SetDownloadHandler(untouched, L"", OnComplete));
  EXPECT_FALSE(ui::SetDownloadHandler(untouched, L"DownloadError", OnStatus));
  EXPECT_FALSE(ui::SetDownloadHandler(untouched, L"Headers", OnError));
  // A refused call must leave the record as it was, so none of the fields may be set after all the
  // attempts above.
  EXPECT_EQ(untouched.onResponseStatus, nullptr);
  EXPECT_EQ(untouched.onHeaders, nullptr);
  EXPECT_EQ(untouched.onDownloadBegin, nullptr);
  EXPECT_EQ(untouched.onFileDownload, nullptr);
  EXPECT_EQ(untouched.onDownloadComplete, nullptr);
  EXPECT_EQ(untouched.onInternetStatus, nullptr);
  EXPECT_EQ(untouched.onDownloadError, nullptr);
}

// A control as made, without a timeout of the test's: the request line and the 4096-byte chunks
// above come from it too. Against a server that never answers it must still give up.
TEST_F(DownloadTest, ADefaultControlGivesUpOnAServerThatNeverAnswers) {
  server.Route(kPackagePath, Response::Silent());
  Start(PackageUrl());
  // Waits here itself with two minutes, as the control's own timeout applies and kCompleteWaitMs
  // could be too short for it.
  EXPECT_TRUE(recorder->WaitForComplete(120000)) << "still waiting; events " << recorder->Sequence();
  EXPECT_EQ(recorder->Sequence(), "XE");
}


// Keeps the low byte of each character, so it is meant for ASCII text such as the addresses here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Every redirect code, to a path, a name beside the package, another server, with or without its
// scheme, leads to the package: Wine's WinINet follows no 308 itself. The headers are the final
// response's, and every request asks for the identity coding.
TEST_F(DownloadTest, EveryKindOfRedirectIsFollowed) {
  HttpServer other;
  ASSERT_TRUE(other.Start());
  const std::string body = Pattern(5000);
  server.Route("/khd/elsewhere.rbz", Response::Ok(body));
  other.Route("/p.rbz", Response::Ok(body));
  const std::string otherHost = "127.0.0.1:" + std::to_string(other.Port());
  // Locations are resolved against /khd/ on the first server. In "../khd/./elsewhere.rbz#part" the
  // two dots lead up to the root, khd/ leads back down, the single dot drops out, and the fragment
  // is not sent, which leaves /khd/elsewhere.rbz. One that starts with // takes over the scheme of
  // the request.
  struct RedirectCase {
    int code;
    std::string location;
    HttpServer* answers;
    const char* path;  // of the request that brought the package
  } cases[] = {
      {301, "/khd/elsewhere.rbz", &server, "/khd/elsewhere.rbz"},
      {302, "elsewhere.rbz", &server, "/khd/elsewhere.rbz"},
      {303, "../khd/./elsewhere.rbz#part", &server, "/khd/elsewhere.rbz"},
      {307, "http://" + otherHost + "/p.rbz", &other, "/p.rbz"},
      {308, "//" + otherHost + "/p.rbz", &other, "/p.rbz"},
  };
  for (const RedirectCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " to " + c.location);
    server.Route(kPackagePath, Response::Redirect(c.location, c.code));
    const size_t before = server.Requests().size() + other.Requests().size();
    NewRecorder();
    Download(PackageUrl());
    EXPECT_EQ(recorder->Body(), body);
    EXPECT_EQ(recorder->Error().kind, '-');
    const auto events = recorder->Events();
    ASSERT_EQ(events.at(0).kind, 'H');
    EXPECT_EQ(events[0].bytes.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << "the headers are the final response's";
    // One request that is answered by the redirect and one that brings the package.
    EXPECT_EQ(server.Requests().size() + other.Requests().size(), before + 2);
    EXPECT_EQ(c.answers->Requests().back().Path(), c.path);
  }
  // Looks at the requests of the whole loop, the first ones as well as those made after a
  // redirect.
  for (const HttpServer* each : {&server, &other}) {
    for (const auto& request : each->Requests()) {
      const std::string* coding = request.Header("Accept-Encoding");
      ASSERT_NE(coding, nullptr) << request.raw;
      EXPECT_EQ(*coding, "identity");
    }
  }
}

// A redirect loop never ends by itself, and Wine's WinINet follows one for ever: the control stops
// at one redirect more than kMaxRedirects, with that redirect's status and headers, so that the
// page can say what the server does. A chain as long as the limit still brings the package.
TEST_F(DownloadTest, RedirectsEndOneAfterTheLimit) {
  ASSERT_TRUE(ui::SetDownloadHandler(control, L"ResponseStatus", OnResponseStatus));
  HttpServer other;
  ASSERT_TRUE(other.Start());
  const std::string body = Pattern(3000);
  const int codes[] = {301, 302, 303, 307, 308};
  // /chain<n>/0 redirects to /chain<n>/1 and on; /chain<n>/<n> is the package.
  const auto chain = [&](int redirects) {
    // Lays out a chain and returns its first address. chain(2) routes /chain2/0 to /chain2/1, that
    // to /chain2/2, and the package on /chain2/2. The codes take turns, so that redirects WinINet
    // follows and any the control follows itself count against one limit.
    const std::string prefix = "/chain" + std::to_string(redirects) + "/";
    for (int i = 0; i < redirects; ++i)
      server.Route(prefix + std::to_string(i), Response::Redirect(prefix + std::to_string(i + 1), codes[i % 5]));
    server.Route(prefix + std::to_string(redirects), Response::Ok(body));
    return server.Url(prefix + "0");
  };
  // The loop between two ports needs both addresses: the package's path sends to /loop on the
  // other server, and /loop sends back.
  const std::wstring toOther = other.Url("/loop");
  const std::wstring back = PackageUrl();
  struct LimitCase {
    const char* name;
    std::wstring url;
    // Plays no part in the two chain cases, which start at their own address.
    Response first;  // what the package's address answers
    bool brings;
  } cases[] = {
      {"a redirect to itself", PackageUrl(), Response::Redirect(kPackagePath), false},
      {"a 308 to itself", PackageUrl(), Response::Redirect(kPackagePath, 308), false},
      {"between two ports", PackageUrl(), Response::Redirect(Narrow(toOther), 307), false},
      {"a chain one longer than the limit", chain(ui::kMaxRedirects + 1), Response::Ok("unused"), false},
      {"a chain as long as the limit", chain(ui::kMaxRedirects), Response::Ok("unused"), true},
  };
  other.Route("/loop", Response::Redirect(Narrow(back), 302));
  for (LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.Route(kPackagePath, c.first);
    const size_t before = server.Requests().size() + other.Requests().size();
    NewRecorder();
    Download(c.url);
    // The same number in every case. At the limit it is kMaxRedirects redirects plus the package;
    // beyond it, kMaxRedirects + 1 redirects of which the last is not followed.
    EXPECT_EQ(server.Requests().size() + other.Requests().size(), before + ui::kMaxRedirects + 1)
        << "the requests are bounded";
    if (c.brings) {
      EXPECT_EQ(recorder->Body(), body);
      EXPECT_EQ(recorder->Error().kind, '-');
      continue;
    }
    // Only the last redirect shows up, with one 'S' and one 'H'; those followed on the way raise
    // nothing. Without a 'B' the page never begins a file.
    ASSERT_EQ(recorder->Sequence(), "SHXE");
    EXPECT_EQ(recorder->Error().received, uint64_t{ERROR_HTTP_REDIRECT_FAILED});
    const auto events = recorder->Events();
    // Eleven characters cover "HTTP/1.1 30", which fits each of the redirect codes in use.
    EXPECT_EQ(events[0].bytes.substr(0, 11), "HTTP/1.1 30") << events[0].bytes;
    EXPECT_NE(events[1].bytes.find("\r\nLocation: "), std::string::npos) << events[1].bytes;
  }
}

// A request that cannot be sent ends with its own error, not with one word for all; after a
// redirect, that redirect's status and headers come first, as the last response that came.
TEST_F(DownloadTest, ARequestThatCannotBeSentEndsWithItsError) {
  ASSERT_TRUE(ui::SetDownloadHandler(control, L"ResponseStatus", OnResponseStatus));
  HttpServer gone;
  ASSERT_TRUE(gone.Start());
  const std::wstring refused = gone.Url(kPackagePath);
  gone.Stop();
  // A server that speaks no TLS: it drops a handshake as bytes that are no request.
  vqtest::ServerOptions quick;
  // Shortens the server's wait for the rest of a request, so that the failing handshake is dropped
  // soon.
  quick.ioTimeoutMs = 500;
  HttpServer plain(quick);
  ASSERT_TRUE(plain.Start());
  const std::string https = "https://127.0.0.1:" + std::to_string(plain.Port()) + "/p.rbz";
  struct SendCase {
    const char* name;
    std::wstring url;
    std::string location;  // "": the address itself fails
    DWORD error;
  } cases[] = {
      {"a refused connection", refused, "", ERROR_INTERNET_CANNOT_CONNECT},
      {"a name that does not resolve", L"http://no-such-host.invalid/p.rbz", "", ERROR_INTERNET_NAME_NOT_RESOLVED},
      {"a redirect to a refused connection", PackageUrl(), Narrow(refused), ERROR_INTERNET_CANNOT_CONNECT},
      {"a redirect to a name that does not resolve", PackageUrl(), "http://no-such-host.invalid/p.rbz",
       ERROR_INTERNET_NAME_NOT_RESOLVED},
      {"a redirect to https on a server without TLS", PackageUrl(), https, ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a location the download goes straight to the failing address and the fixture's
    // server is not asked, so its old route does not matter.
    if (!c.location.empty()) server.Route(kPackagePath, Response::Redirect(c.location));
    NewRecorder();
    Download(c.url);
    // A failure at the first address has no response to show. After a redirect, the redirect's own
    // status and headers precede the error.
    EXPECT_EQ(recorder->Sequence(), c.location.empty() ? "XE" : "SHXE");
    EXPECT_EQ(recorder->Error().received, uint64_t{c.error});
    if (!c.location.empty()) {
      EXPECT_EQ(recorder->Events()[0].bytes, "HTTP/1.1 302 Found");
    }
  }
}

// The control asks for identity, yet a server may compress all the same (nginx's gzip_static
// always, Apache's forced DEFLATE, chunked). WinINet hands over the compressed bytes as if they
// were the body, so such a body is not delivered, and its coding is named as the server sent it.
TEST_F(DownloadTest, ABodyInAnotherCodingIsNotDeliveredAndNamed) {
  ASSERT_TRUE(ui::SetDownloadHandler(control, L"ResponseStatus", OnResponseStatus));
  const std::string body = Pattern(20000);
  struct CodingCase {
    const char* name;
    Response response;
    // Otherwise the detail text that DownloadError must carry. It is the value with surrounding
    // blanks removed, as the deflate case shows.
    const char* named;  // nullptr: delivered
  } cases[] = {
      {"gzip with its length", Response::Gzip(body), "gzip"},
      {"gzip, chunked", Response::Chunked(vqtest::GzipEncoded(body), 4000).WithHeader("Content-Encoding", "gzip"),
       "gzip"},
      {"deflate", Response::Ok(body).WithHeader("Content-Encoding", " deflate "), "deflate"},
      {"br", Response::Ok(body).WithHeader("Content-Encoding", "br"), "br"},
      {"a coding too long to name", Response::Ok(body).WithHeader("Content-Encoding", std::string(100, 'z')), ""},
      {"identity", Response::Ok(body).WithHeader("Content-Encoding", "Identity"), nullptr},
  };
  for (CodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.Route(kPackagePath, c.response);
    NewRecorder();
    Download(PackageUrl());
    if (!c.named) {
      EXPECT_EQ(recorder->Body(), body);
      EXPECT_EQ(recorder->Error().kind, '-');
      continue;
    }
    // The status and headers still come, but neither DownloadBegin nor a chunk, so no compressed
    // byte can reach the page's file.
    EXPECT_EQ(recorder->Sequence(), "SHXE");
    EXPECT_EQ(recorder->Error().received, uint64_t{ui::kErrorDecodingFailed});
    EXPECT_EQ(recorder->Error().bytes, c.named);
  }
}

// The timeouts are per operation: a header block that trickles in, a byte every few seconds,
// passes them all. The limit on time without progress ends the download; the worker still in
// WinINet's call, let go on by its server, raises nothing more.
TEST_F(DownloadTest, ADownloadThatMakesNoProgressEndsAtTheLimit) {
  ASSERT_TRUE(ui::SetDownloadHandler(control, L"ResponseStatus", OnResponseStatus));
  control.progressTimeoutMs = 2000;
  // The cut lies inside a header's value, so while the server holds there the header block is
  // never complete and no 'S' or 'H' can be raised.
  const std::string start = "HTTP/1.1 200 OK\r\nX-Slow: ";
  Response trickle =
      Response::Raw(start + std::string(100, 'a') + "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
  trickle.holdAt = {start.size()};  // while held, a byte of the header's value every 5 s
  trickle.ending = Response::Ending::Stall;
  server.Route(kPackagePath, trickle);
  const long long elapsed = Download(PackageUrl());

  EXPECT_EQ(recorder->Sequence(), "XE");
  EXPECT_EQ(recorder->Error().received, uint64_t{ERROR_INTERNET_TIMEOUT});
  EXPECT_GE(elapsed, 1900);
  EXPECT_LT(elapsed, 15000);
  // Lets the server send the rest. The abandoned request can then return with a complete answer,
  // which is the moment when a late event would come.
  server.Release();
  // The order matters: first the connection has to be gone, then the worker threads, and only then
  // does a second look at the sequence prove that nothing was added.
  ASSERT_TRUE(server.WaitForClientsGone(1, kCompleteWaitMs)) << "the request was never let go";
  WaitForWorkers();
  EXPECT_EQ(recorder->Sequence(), "XE") << "an event came after DownloadComplete";
}

// The time the page takes over a chunk is not the server's: a slow disk is no stall.
TEST_F(DownloadTest, TimeInTheHandlersIsNoTimeWithoutProgress) {
  control.progressTimeoutMs = 1000;
  // Two and a half times the limit. If the handler's time counted, the download would end with a
  // timeout error while the page was still busy with its only chunk.
  recorder->chunkHandlerMs = 2500;
  const std::string body = Pattern(3000);  // one chunk
  server.Route(kPackagePath, Response::Ok(body));
  Download(PackageUrl());

  EXPECT_EQ(recorder->Body(), body);
  EXPECT_EQ(recorder->Error().kind, '-');
}

// The user name and password go to the address they were given for; a redirect to another server
// asks it without them.
TEST_F(DownloadTest, CredentialsStayWithTheirServer) {
  HttpServer other;
  ASSERT_TRUE(other.Start());
  Response challenge = Response::Status(401, "Unauthorized", "<html/>");
  challenge.WithHeader("WWW-Authenticate", "Basic realm=\"vq\"");
  // Both servers ask for credentials, so the second one would receive them if the control were
  // ready to give them.
  for (HttpServer* each : {&server, &other}) each->Route("/ask", challenge);
  server.Route(kPackagePath, Response::Redirect(Narrow(other.Url("/ask"))));
  // Counts the requests that carried credentials. A client may first ask without them and repeat
  // the request after the 401, so the total number of requests would say nothing.
  const auto authorizations = [](const HttpServer& answering) {
    size_t count = 0;
    for (const auto& request : answering.Requests()) count += request.Header("Authorization") != nullptr;
    return count;
  };
  // Counted by hand, because Start() passes no user name or password and so cannot be used here.
  ++started_;
  ui::StartDownload(control, server.Url("/ask"), recorder.get(), 0, 0, L"", L"user", L"secret");
  ASSERT_TRUE(recorder->WaitForComplete(kCompleteWaitMs));
  // Shows that the credentials do get sent when their own server asks. Without this, the zero at
  // the end could also mean that they never work at all.
  ASSERT_GE(authorizations(server), 1u) << "the server never got the credentials it asked for";

  NewRecorder();
  ++started_;
  ui::StartDownload(control, PackageUrl(), recorder.get(), 0, 0, L"", L"user", L"secret");
  ASSERT_TRUE(recorder->WaitForComplete(kCompleteWaitMs));
  // Shows that the redirect was followed, so the count of zero below is about requests that really
  // arrived.
  EXPECT_GE(other.Requests().size(), 1u);
  EXPECT_EQ(authorizations(other), 0u) << "another server got the credentials";
}

}  // namespace
