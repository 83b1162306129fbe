#include "support/memory_disk.h"

#include <cerrno>
#include <sstream>

namespace ferund {
namespace {

class MemoryOutput : public OutputFile {
 public:
  MemoryOutput(MemoryDisk& disk, std::string name) : disk_(disk), name_(std::move(name)) {}
  ~MemoryOutput() override {
    if (!committed_) disk_.unfinished[name_] = out_.str();
  }
  std::ostream& stream() override { return out_; }
  void check() override {
    if (!out_.good()) throw FileError(FileFault::kFailed, "write", name_, 0);
  }
  void finish() override {
    check();
    if (auto e = disk_.finish_errors.find(name_); e != disk_.finish_errors.end())
      throw FileError(FileFault::kFailed, "write", name_, e->second);
  }
  void commit() override {
    disk_.files[name_] = out_.str();
    disk_.commits.push_back(name_);
    committed_ = true;
  }
  bool replaces() const override { return true; }
  bool committed() const override { return committed_; }

 private:
  MemoryDisk& disk_;
  std::string name_;
  std::ostringstream out_;
  bool committed_ = false;
};

}  // namespace

void MemoryDisk::read(const std::string& name, std::size_t limit, FileBytes& bytes) {
  if (auto e = read_errors.find(name); e != read_errors.end())
    throw FileError(FileFault::kFailed, "read", name, e->second);
  auto f = files.find(name);
  if (f == files.end()) throw FileError(FileFault::kMissing, "open", name, ENOENT);
  bytes.receive(f->second, limit);
}

void MemoryDisk::create_empty(const std::string& name) { files[name].clear(); }

FilePlace MemoryDisk::place(const std::string& name) {
  return {"entry " + name, files.count(name) ? "file " + name : ""};
}

std::unique_ptr<OutputFile> MemoryDisk::create_output(const std::string& name) {
  if (!outputs_creatable) throw FileError(FileFault::kFailed, "create", name, EACCES);
  return std::make_unique<MemoryOutput>(*this, name);
}

}  // namespace ferund
