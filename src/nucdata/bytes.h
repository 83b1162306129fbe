#pragma once
// Whole-file reads for the data files, which are small enough to hold in
// memory and are read again on every reaction.
#include <filesystem>
#include <optional>
#include <string>

namespace ferund {

// The bytes of a file, or nothing when it cannot be opened.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace ferund
