#include "files/file_bytes.h"

#include <algorithm>
#include <cstring>

namespace ferund {
namespace {

// Small enough to stay in the processor's cache while it is compared.
constexpr std::size_t kPiece = std::size_t{1} << 16;

}  // namespace

FileBytes::FileBytes() = default;
FileBytes::~FileBytes() = default;

void FileBytes::start(std::size_t limit, std::size_t size_hint) {
  matching_ = known_;
  old_used_ = known_ ? used_ : 0;
  known_ = false;
  used_ = 0;  // until the reading is finished
  limit_ = limit;
  // One byte more than the limit tells whether the file goes on.
  wanted_ = std::min(size_hint, limit) + 1;
  seen_ = 0;
}

std::span<char> FileBytes::room() {
  const std::size_t left = limit_ + 1 - seen_;
  if (left == 0) return {};
  if (matching_) {
    if (!piece_) piece_ = std::make_unique<char[]>(kPiece);
    return {piece_.get(), std::min(left, kPiece)};
  }
  if (capacity_ <= seen_) grow(seen_ + 1);
  return {buffer_.get() + seen_, std::min(left, capacity_ - seen_)};
}

void FileBytes::received(std::size_t count) {
  if (matching_) {
    // Only the bytes up to the limit are the file's; one past it only says
    // that more follows.
    const std::size_t content = std::min(count, limit_ - std::min(limit_, seen_));
    const bool same = seen_ + content <= old_used_ && std::memcmp(piece_.get(), buffer_.get() + seen_, content) == 0;
    if (!same) {
      // From here on the bytes go straight into place.
      matching_ = false;
      if (capacity_ < seen_ + count) grow(seen_ + count);
      std::memcpy(buffer_.get() + seen_, piece_.get(), count);
    }
  }
  seen_ += count;
}

void FileBytes::finish() {
  truncated_ = seen_ > limit_;
  used_ = std::min(seen_, limit_);
  changed_ = !matching_ || used_ != old_used_;
  known_ = true;
}

void FileBytes::receive(std::string_view file, std::size_t limit) {
  start(limit, file.size());
  std::size_t at = 0;
  for (std::span<char> r = room(); !r.empty() && at < file.size(); r = room()) {
    const std::size_t n = std::min(r.size(), file.size() - at);
    std::memcpy(r.data(), file.data() + at, n);
    received(n);
    at += n;
  }
  finish();
}

void FileBytes::grow(std::size_t at_least) {
  // Geometric growth, at once to the size the file is thought to have; the
  // bytes before seen_ are kept.
  const std::size_t size = std::min(limit_ + 1, std::max({at_least, wanted_, 2 * capacity_, std::size_t{4096}}));
  if (size <= capacity_) return;
  // new char[] leaves the memory as the system gives it: no zeros written.
  std::unique_ptr<char[]> grown(new char[size]);
  const std::size_t kept = std::min(capacity_, std::max({used_, old_used_, seen_}));
  if (kept > 0) std::memcpy(grown.get(), buffer_.get(), kept);
  buffer_ = std::move(grown);
  capacity_ = size;
}

}  // namespace ferund
