#include "support/stopping_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "base/failure.h"
#include "energyloss/stopping_table.h"

namespace ferund {

std::string read_stopping_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RunFailure("cannot open " + path + ": " + std::strerror(errno));
  std::string bytes;
  char buf[1 << 16];
  while (in) {
    in.read(buf, sizeof buf);
    bytes.append(buf, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kStoppingFileLimit)
      throw RunFailure(path + ": longer than " + std::to_string(kStoppingFileLimit >> 20) +
                       " MiB, which no stopping table is");
  }
  if (in.bad()) throw RunFailure("cannot read " + path);
  return bytes;
}

}  // namespace ferund
