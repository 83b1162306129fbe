#include "files/output_set.h"

#include "files/descriptor_stream.h"

namespace ferund {
namespace {

// Standard output as an output of the run: written through, finished when
// it is flushed.
class StandardOutput : public OutputFile {
 public:
  explicit StandardOutput(std::ostream& out) : out_(out) {}
  std::ostream& stream() override { return out_; }
  void check() override { check_output(out_); }
  void finish() override {
    out_.flush();
    check_output(out_);
  }
  void commit() override { committed_ = true; }
  bool replaces() const override { return false; }
  bool committed() const override { return committed_; }

 private:
  std::ostream& out_;
  bool committed_ = false;
};

}  // namespace

OutputSet::OutputSet(Disk& disk, std::ostream& standard_output) : disk_(disk), standard_output_(standard_output) {}

OutputSet::~OutputSet() = default;

OutputSet::Output& OutputSet::named(const std::string& name) {
  for (Output& output : outputs_)
    if (output.name == name) return output;
  outputs_.push_back({name, nullptr});
  return outputs_.back();
}

void OutputSet::expect(const std::string& name) { named(name); }

OutputFile& OutputSet::open(const std::string& name) {
  Output& output = named(name);
  if (!output.file) {
    if (name == "-")
      output.file = std::make_unique<StandardOutput>(standard_output_);
    else
      output.file = disk_.create_output(name);
  }
  return *output.file;
}

void OutputSet::commit() {
  std::vector<OutputFile*> files;
  for (Output& output : outputs_)
    if (output.file) files.push_back(output.file.get());
  disk_.commit_together(files);
}

void OutputSet::abandon() {
  // A file not in place goes with its temporary file; a stream written
  // through has sent what it sent.
  for (Output& output : outputs_)
    if (output.file && output.file->replaces() && !output.file->committed()) output.file.reset();
}

std::vector<std::string> OutputSet::unchanged() const {
  std::vector<std::string> names;
  for (const Output& output : outputs_) {
    if (output.name == "-") continue;
    // A file dropped or never opened, or one opened and not committed.
    if (!output.file || (output.file->replaces() && !output.file->committed())) names.push_back(output.name);
  }
  return names;
}

std::string unchanged_line(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string line = names[0];
  for (std::size_t i = 1; i < names.size(); ++i) line += (i + 1 == names.size() ? " and " : ", ") + names[i];
  return line + (names.size() == 1 ? " was" : " were") + " left unchanged";
}

}  // namespace ferund
