// Test helper: takes over a standard stream's buffer and records what reached it at each flush.
#ifndef TESTS_STREAM_CAPTURE_H
#define TESTS_STREAM_CAPTURE_H

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

class stream_capture : public std::stringbuf {
 public:
  explicit stream_capture(std::ostream& stream) : stream_(stream), saved_(stream.rdbuf(this)) {}
  stream_capture(const stream_capture&) = delete;
  stream_capture& operator=(const stream_capture&) = delete;
  stream_capture(stream_capture&&) = delete;
  stream_capture& operator=(stream_capture&&) = delete;
  ~stream_capture() override { stream_.rdbuf(saved_); }

  // What each flush found written since the flush before it, in order.
  [[nodiscard]] const std::vector<std::string>& flushes() const { return flushes_; }

 protected:
  int sync() override {
    const std::string all = str();
    flushes_.push_back(all.substr(flushed_));
    flushed_ = all.size();
    return 0;
  }

 private:
  std::ostream& stream_;
  std::streambuf* saved_;
  std::vector<std::string> flushes_;
  std::size_t flushed_ = 0;
};

#endif  // TESTS_STREAM_CAPTURE_H
