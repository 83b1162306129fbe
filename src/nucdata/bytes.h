#pragma once
// Whole-file reads for the data files, which are small enough to hold in
// memory and are read again on every reaction.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// The bytes of a file, or nothing when it cannot be opened.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace ferund
