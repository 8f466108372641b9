// The store and the uploader against an HTTP server of the test's own on the
// loopback interface, which accepts, refuses or never answers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "services/analytics_store.h"
#include "services/analytics_uploader.h"
#include "tests/services/loopback_socket.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

// Hang reads the request but never replies, so the client has to run into its own timeout.
enum class Answer { Accept, Refuse, Hang };

// Serves one connection at a time on its own thread. The maps are shared under the mutex and the
// switches and counters are atomic, so a test may change the answer or read the counts while
// requests arrive.
class LoopbackServer {
 public:
  LoopbackServer() {
    // The port is filled in here, before the thread starts and before url() can be asked for.
    fd_ = testing::ListenOnLoopback(16, port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    // The shutdown that follows wakes an accept that is still waiting; without it the join could
    // block for good.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/events"; }
  void Set(Answer a) { answer_ = a; }
  int requests() const { return requests_; }
  // How often each report id came in a batch that was acknowledged, and in any batch.
  std::map<long, int> acknowledged() {
    std::lock_guard l(mutex_);
    return acked_;
  }
  std::map<long, int> received() {
    std::lock_guard l(mutex_);
    return received_;
  }

 private:
  void Serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string req = ReadRequest(c);
      // Read once per request, so the bookkeeping and the reply agree even if the test switches
      // the answer in between.
      Answer a = answer_;
      ++requests_;
      {
        std::lock_guard l(mutex_);
        static const std::regex id("\"id\":([0-9]+)");
        for (auto it = std::sregex_iterator(req.begin(), req.end(), id); it != std::sregex_iterator(); ++it) {
          long v = std::stol((*it)[1]);
          ++received_[v];
          // Counted before the reply is written. Once the client has seen the 200 and removed its
          // reports, the map already holds them, so a test may look as soon as the file is empty.
          if (a == Answer::Accept) ++acked_[v];
        }
      }
      if (a == Answer::Hang) {
        hung_.push_back(c);  // never answered; closed with the server
        continue;
      }
      std::string reply = a == Answer::Accept ? "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                                              : "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      (void)!::write(c, reply.data(), reply.size());
      ::close(c);
    }
    for (int c : hung_) ::close(c);
  }
  // Reads until the headers and the announced body are in, since a request may arrive in several
  // pieces. A connection that ends early gives back what came so far.
  static std::string ReadRequest(int c) {
    std::string req;
    char buf[4096];
    std::size_t want = std::string::npos;
    while (req.size() < want) {
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      req.append(buf, static_cast<std::size_t>(n));
      auto head = req.find("\r\n\r\n");
      if (head != std::string::npos && want == std::string::npos) {
        std::smatch m;
        static const std::regex len("Content-Length: ([0-9]+)", std::regex::icase);
        std::string h = req.substr(0, head);
        // With 150 bytes before the blank line and a length of 40, the request is complete at 150
        // + 4 + 40 = 194 bytes. Without a length the body counts as empty.
        want = std::regex_search(h, m, len) ? head + 4 + std::stoul(m[1]) : head + 4;
      }
    }
    return req;
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<Answer> answer_{Answer::Accept};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::map<long, int> acked_, received_;
  std::vector<int> hung_;
};

class AnalyticsUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running side by side out of each other's files.
    dir_ = fs::temp_directory_path() /
           ("rf-upload-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path file() const { return dir_ / "analytics.db"; }

  // Writes n reports whose level_name is their index, so a test can tell which ones survived. A
  // failed assertion here leaves only this helper, not the calling test.
  void Store(int n, std::int64_t limit = 10000) {
    std::string error;
    auto s = AnalyticsStore::Open(file(), &error, limit);
    ASSERT_TRUE(s) << error;
    for (int i = 0; i < n; ++i) s->Append({"level_start", {{"level_name", std::to_string(i)}}});
    s->Flush();
  }
  std::int64_t Left() {
    auto db = AnalyticsDb::Open(file(), nullptr, false);
    // -1 keeps a file that cannot be opened apart from an empty one, so waiting for zero cannot
    // succeed by mistake.
    return db ? db->Count() : -1;
  }
  // Short timeouts and retry delays let several failed attempts fit well inside the ten-second
  // waits. A batch size of 50 splits 120 reports into 50, 50 and 20.
  UploadOptions Options(const LoopbackServer& server) {
    UploadOptions o;
    o.url = server.url();
    o.batchSize = 50;
    o.timeoutSeconds = 0.3;
    o.backoffFirst = 0.05;
    o.backoffMax = 0.2;
    o.idlePoll = 0.05;
    return o;
  }
  template <class P>
  static bool Within(double seconds, P&& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, in case the condition came true during the final sleep. The condition is
    // called many times, so it should only observe.
    return done();
  }

  fs::path dir_;
};

// Every report reaches the endpoint in acknowledged batches exactly once, and
// none is sent again after its batch was acknowledged, whatever came before.
TEST_F(AnalyticsUpload, RefusedOrHungBatchesAreKeptAndAcknowledgedOnesNeverSentAgain) {
  for (Answer first : {Answer::Accept, Answer::Refuse, Answer::Hang}) {
    SCOPED_TRACE(static_cast<int>(first));
    // All three rounds share the test's folder, so each has to start without the reports of the
    // one before.
    fs::remove(file());
    LoopbackServer server;
    server.Set(first);
    Store(120);
    std::vector<std::string> results;
    std::mutex m;
    {
      // The inner block ends the uploader before the results are examined, while the server, the
      // list and the mutex its callback needs outlive it.
      AnalyticsUploader up(file(), Options(server), [&](UploadResult r) {
        std::lock_guard l(m);
        results.push_back(r.result);
      });
      if (first != Answer::Accept) {
        // A second request means that the first batch was given up and tried again, so the count
        // that follows is taken after a real failure.
        ASSERT_TRUE(Within(10, [&] { return server.requests() >= 2; }));
        EXPECT_EQ(Left(), 120);  // nothing leaves the file unacknowledged
        server.Set(Answer::Accept);
      }
      ASSERT_TRUE(Within(10, [&] { return Left() == 0; }));
    }
    auto acked = server.acknowledged();
    // 120 different ids, each counted once, rule out both lost and repeated reports.
    ASSERT_EQ(acked.size(), 120u);
    for (const auto& [id, n] : acked) EXPECT_EQ(n, 1) << "report " << id;
    std::lock_guard l(m);
    EXPECT_EQ(results.back(), "ok");
    // A 503 is reported as refused, whereas a timeout with no reply is reported as failed.
    const char* firstResult = first == Answer::Accept ? "ok" : first == Answer::Refuse ? "refused" : "failed";
    EXPECT_EQ(results.front(), firstResult);
  }
}

TEST_F(AnalyticsUpload, BoundDropsTheOldestAndCountsThem) {
  // 30 reports against a bound of 25: the five oldest make room for the newest.
  Store(30, 25);
  auto db = AnalyticsDb::Open(file(), nullptr, false);
  ASSERT_TRUE(db);
  EXPECT_EQ(db->Count(), 25);
  EXPECT_EQ(db->Dropped(), 5);
  auto rows = db->All();
  EXPECT_EQ(rows.front().level, 5);  // reports 0..4 went
  EXPECT_EQ(rows.back().level, 29);
}

TEST_F(AnalyticsUpload, UnusableFileFailsTheOpenWithAReason) {
  std::string error;
  EXPECT_FALSE(AnalyticsStore::Open(dir_, &error));  // a folder
  EXPECT_FALSE(error.empty());
  std::ofstream(file()) << "this is not a database, just some bytes that go on and on........";
  // Cleared so that the next check cannot pass on the folder's message.
  error.clear();
  EXPECT_FALSE(AnalyticsStore::Open(file(), &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(AnalyticsUpload, KillDuringUploadLosesNothingStored) {
  // An endpoint that takes the connection and never answers. The test takes
  // it on its own thread, so no other thread is running when it forks (a
  // fork from a threaded process can leave the child's allocator locked).
  int port = 0;
  int fd = testing::ListenOnLoopback(4, port);
  ASSERT_GE(fd, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/events";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    auto s = AnalyticsStore::Open(file(), &error);
    // Leaves without running the exit handlers and buffers copied from the parent test process.
    if (!s) ::_exit(2);
    for (int i = 0; i < 40; ++i) s->Append({"level_start", {{"level_name", std::to_string(i)}}});
    s->Flush();
    UploadOptions o;
    o.url = url;
    o.batchSize = 50;
    // Far longer than the test waits, so the first batch is still unanswered when the kill comes.
    o.timeoutSeconds = 60;
    o.idlePoll = 0.05;
    AnalyticsUploader up(file(), o, nullptr);
    // These 20 are stored while the uploader is running, so the test covers writing during an
    // upload as well as reports stored beforehand.
    for (int i = 40; i < 60; ++i) s->Append({"post_score", {{"level", std::int64_t{i}}}});
    s->Flush();
    for (;;) ::pause();
  }
  pollfd waiting{fd, POLLIN, 0};
  // Bounds the wait to ten seconds; a plain accept would block for good if the child never
  // connected.
  const int ready = ::poll(&waiting, 1, 10000);
  const int connection = ready > 0 ? ::accept(fd, nullptr, nullptr) : -1;
  // Gives the child time to store its later reports before it is killed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child is reaped and the sockets closed before the assertions, so a failed one leaves
  // nothing behind.
  if (connection >= 0) ::close(connection);
  ::close(fd);
  ASSERT_GT(ready, 0) << "the upload never began";
  ASSERT_TRUE(WIFSIGNALED(status));
  // 40 stored before the upload and 20 during it. The batch in flight was never acknowledged, so
  // it still counts.
  EXPECT_EQ(Left(), 60);
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
  for (const char* ok : {"http://a.example/x", "https://example.org", "https://127.0.0.1:8080/p?q=1"})
    EXPECT_TRUE(IsWebAddress(ok)) << ok;
  // Covers other schemes, missing hosts, spaces and line breaks, text before the scheme, and an
  // upper-case scheme, which is refused too.
  for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "http://", "https:///x", "ftp://x",
                          "http://a b", "http://x\n", "HTTP://x", "-x http://y", "/bin/sh"})
    EXPECT_FALSE(IsWebAddress(bad)) << bad;
}

}  // namespace
}  // namespace rf
