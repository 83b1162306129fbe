/*
 * Moves bytes between fixed buffers and descriptors with raw read and write calls, keeping the
 * errno of a failure so that stream_error can fetch it and check_output can throw it.
 */
#include "files/descriptor_stream.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <stdexcept>

#include "files/file_error.h"

namespace ferund {

DescriptorWriter::int_type DescriptorWriter::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  // A call with eof only drains; not_eof keeps that success from looking like failure.
  return traits_type::not_eof(c);
}

bool DescriptorWriter::drain() {
  const char* p = pbase();
  while (p < pptr()) {
    const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      setp(buffer_, buffer_ + sizeof buffer_);  // what could not be written is dropped
      return false;
    }
    // write may take fewer bytes than asked: if 60 of 100 went out, the loop offers the other 40.
    p += n;
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  // An earlier failure sticks, even when these bytes went out.
  return error_ == 0;
}

DescriptorReader::int_type DescriptorReader::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n > 0) {
      setg(buffer_, buffer_, buffer_ + n);
      return traits_type::to_int_type(*gptr());
    }
    if (n == 0) return traits_type::eof();
    if (errno == EINTR) continue;
    error_ = errno;
    // The stream turns this into its bad state: a failed read, not the end.
    throw std::runtime_error("read error");
  }
}

int stream_error(const std::ios& stream) {
  // A cast across to a sibling base: null for other buffers or none, hence 0.
  if (const auto* reporting = dynamic_cast<const ReportingBuffer*>(stream.rdbuf())) return reporting->error();
  return 0;
}

void check_output(std::ostream& out) {
  if (out.good()) return;
  throw FileError(FileFault::kFailed, "write", "standard output", stream_error(out));
}

}  // namespace ferund
