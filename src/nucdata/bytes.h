#pragma once
// Whole-file reads for the data files, which are small enough to hold in
// memory and are read again on every reaction.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ferund {

// A buffer that lives as long as its loader and only grows, so a file read
// again on every reaction costs no allocation after the first read.
class FileBuffer {
 public:
  // The bytes of the file, valid until the next read into this buffer; or
  // nothing when the file cannot be opened or read (errno tells why).
  std::optional<std::string_view> read(const std::filesystem::path& path);

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

// A data file read again on every call, remembering the content its reader
// last accepted: two buffers take turns, so telling whether the file changed
// costs one comparison and no copy.
class RereadFile {
 public:
  std::optional<std::string_view> read(const std::filesystem::path& path) { return fresh_->read(path); }
  // Whether `bytes` (just read) is the content accepted last time.
  bool unchanged(std::string_view bytes) const { return accepted_ok_ && bytes == accepted_; }
  // The bytes just read become the accepted content.
  void accept(std::string_view bytes) {
    std::swap(fresh_, kept_);
    accepted_ = bytes;
    accepted_ok_ = true;
  }
  void forget() { accepted_ok_ = false; }
  std::string_view accepted() const { return accepted_; }

 private:
  FileBuffer a_, b_;
  FileBuffer* fresh_ = &a_;
  FileBuffer* kept_ = &b_;
  std::string_view accepted_;
  bool accepted_ok_ = false;
};

// The bytes of a file, or nothing when it cannot be opened.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace ferund
