#pragma once
// Stream buffers over file descriptors that remember why a read or a write
// failed, so that a full disk, a closed pipe or a directory given as input
// is reported with its reason instead of passing as the end of the input or
// as success.
#include <ios>
#include <ostream>
#include <streambuf>

namespace ferund {

class ReportingBuffer {
 public:
  virtual ~ReportingBuffer() = default;
  // errno of the failure, 0 when nothing failed.
  virtual int error() const = 0;
};

class DescriptorWriter : public std::streambuf, public ReportingBuffer {
 public:
  explicit DescriptorWriter(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  int error() const override { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain();
  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

class DescriptorReader : public std::streambuf, public ReportingBuffer {
 public:
  explicit DescriptorReader(int fd) : fd_(fd) {}
  int error() const override { return error_; }

 protected:
  int_type underflow() override;

 private:
  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

// The errno a stream's buffer recorded, 0 when none or unknown.
int stream_error(const std::ios& stream);

// Throws FileError ("cannot write standard output: ...") when the stream
// has failed.
void check_output(std::ostream& out);

}  // namespace ferund
