#pragma once
// The bytes of a file as the run read it last, in memory kept from one
// reading to the next. A reading compares what comes with those bytes while
// they match and overwrites them only from the first byte that differs, so
// a file read again unchanged costs no copy, and changed() says whether it
// changed: the one place where that is decided.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace ferund {

class FileBytes {
 public:
  FileBytes();
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // What the last reading gave: at most its limit of bytes.
  std::string_view view() const { return {buffer_.get(), used_}; }
  // The file held more than the limit of the last reading.
  bool truncated() const { return truncated_; }
  // Whether the last reading gave other bytes than the one before it. The
  // first reading, and a reading after forget(), always did.
  bool changed() const { return changed_; }
  // The next reading counts as changed, whatever it gives: for bytes that
  // could not be used.
  void forget() { known_ = false; }

  // A reading in pieces, as a disk does it: start(), then room() and
  // received() until the file ends or room() is empty (the limit and one
  // byte more have come, which tells that the file goes on), then finish().
  // `size_hint`, the size the file is thought to have, lets the memory grow
  // once. A reading that stops before finish() leaves nothing known.
  void start(std::size_t limit, std::size_t size_hint = 0);
  std::span<char> room();
  // `count` bytes were put at the start of the last room().
  void received(std::size_t count);
  void finish();

  // A whole reading of a file that is `file`.
  void receive(std::string_view file, std::size_t limit);

 private:
  void grow(std::size_t at_least);

  // Its size is its high-water mark, so that memory is never filled twice
  // (nor filled with zeros first: only read bytes are ever looked at);
  // used_ bytes of it are the file's.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  bool known_ = false;  // buffer_[0, used_) is what a finished reading gave
  bool truncated_ = false;
  bool changed_ = false;
  // The reading under way.
  std::size_t limit_ = 0, wanted_ = 0, seen_ = 0, old_used_ = 0;
  bool matching_ = false;          // every byte so far is the one the last reading gave
  std::unique_ptr<char[]> piece_;  // where bytes go while they match
};

}  // namespace ferund
