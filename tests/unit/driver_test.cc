// The dialogue run against files held in memory: the same runs as the
// end-to-end cases (without their disk tricks) must give the same bytes, and
// the driver's own duties (reading the data files before every use, creating
// a missing level file, keeping an unfinished plot out of place) show here
// without touching the file system.
#include "frontend/dialogue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/memory_disk.h"
#include "support/run_outcome.h"

namespace ferund {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(FERUND_E2E_DIR) / "cases";

using testing_support::Outcome;
using testing_support::slurp;

Outcome run_in_memory(MemoryDisk& disk, const std::string& answers) {
  return testing_support::run_dialogue_with(disk, answers);
}

// Every end-to-end case that needs no file-system setup, run through the
// in-memory disk: terminal bytes, exit status and plot file as the built
// program gives them on real files.
TEST(Driver, EndToEndCasesGiveTheSameBytesInMemory) {
  const std::string head = slurp(fs::path(FERUND_E2E_DIR) / "template.agr");
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(kCases)) {
    const fs::path c = entry.path();
    if (fs::exists(c / "setup.sh") || fs::exists(c / "check.sh") || fs::exists(c / "args")) continue;
    fs::path data = c;
    if (fs::exists(c / "data")) {
      std::string name = slurp(c / "data");
      while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
      data = fs::path(FERUND_E2E_DIR) / "data" / name;
    }
    MemoryDisk disk;
    for (const char* f : {kWalletFile, kLevelFile})
      if (fs::exists(data / f)) disk.files[f] = slurp(data / f);
    const Outcome out = run_in_memory(disk, slurp(c / "stdin"));
    const std::string name = c.filename().string();
    EXPECT_EQ(slurp(c / "expected.stdout"), out.out) << name;
    const std::string status = slurp(c / "expected.status");
    if (status.rfind("nonzero", 0) == 0) {
      EXPECT_NE(0, out.status) << name;
    } else {
      EXPECT_EQ(std::stoi(status), out.status) << name;
    }
    if (fs::exists(c / "expected.agr")) {
      const std::string plot = out.status == 0 ? disk.files[kPlotFile] : disk.unfinished[kPlotFile];
      EXPECT_EQ(head + slurp(c / "expected.agr"), plot) << name;
    }
    ++compared;
  }
  EXPECT_GT(compared, 50);
}

const char* const kWallet =
    "  1   H       1        7.2889705\n"
    "  3   H       1       14.9498062\n"
    " 26   Si     14        -7.139507\n"
    " 28   Si     14       -21.492797\n";

const char* const kOneReaction = "35\n15\n28Si(p,t)\nn\nn\n";

// A disk that lets a test change a file between two readings.
class ScriptedDisk : public MemoryDisk {
 public:
  std::vector<std::string> reads;
  std::function<void(ScriptedDisk&)> after_read;
  void read(const std::string& name, std::size_t limit, FileBytes& bytes) override {
    reads.push_back(name);
    MemoryDisk::read(name, limit, bytes);
    if (after_read) after_read(*this);
  }
};

TEST(Driver, DataFilesAreReadOnceForEveryReactionAndEditsCount) {
  ScriptedDisk disk;
  disk.files[kWalletFile] = kWallet;
  disk.files[kLevelFile] = "26 14 0\n3 1 0\n";
  // After the first reading of the level file (residual and ejectile of the
  // first reaction) a second residual level appears.
  disk.after_read = [](ScriptedDisk& d) {
    if (d.reads.size() == 2) d.files[kLevelFile] = "26 14 0\n26 14 1795.9\n3 1 0\n";
  };
  const Outcome out = run_in_memory(disk, "35\n15\n28Si(p,t)\ny\n28Si(p,t)\nn\nn\n");
  ASSERT_EQ(0, out.status) << out.err;
  const std::vector<std::string> expected = {kWalletFile, kLevelFile, kWalletFile, kLevelFile};
  EXPECT_EQ(expected, disk.reads);
  // The first reaction got its levels from the old file: one stick; the
  // second from the new one: two.
  const std::string& plot = disk.files[kPlotFile];
  std::vector<std::string> bands;
  std::istringstream lines(plot);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 6 && line.compare(line.size() - 6, 6, ", 1, 0") == 0)
      bands.push_back(line.substr(line.find(", ") + 2, 1));
  EXPECT_EQ((std::vector<std::string>{"0", "1", "1"}), bands);
}

TEST(Driver, MissingLevelFileIsCreatedEmpty) {
  MemoryDisk disk;
  disk.files[kWalletFile] = kWallet;
  const Outcome out = run_in_memory(disk, kOneReaction);
  ASSERT_EQ(0, out.status) << out.err;
  ASSERT_TRUE(disk.files.count(kLevelFile));
  EXPECT_EQ("", disk.files[kLevelFile]);
}

TEST(Driver, FailuresEndTheRunWithTheirReason) {
  struct Case {
    const char* name;
    std::function<void(MemoryDisk&)> setup;
    const char* err;
  } cases[] = {
      {"wallet missing", [](MemoryDisk&) {}, "ferund: cannot open wallet.dat: No such file or directory\n"},
      {"level file unreadable",
       [](MemoryDisk& d) {
         d.files[kWalletFile] = kWallet;
         d.read_errors[kLevelFile] = EISDIR;
       },
       "ferund: cannot read level_energy.dat: Is a directory\n"},
      {"plot file cannot be created",
       [](MemoryDisk& d) {
         d.files[kWalletFile] = kWallet;
         d.outputs_creatable = false;
       },
       "ferund: cannot create ferund.agr: Permission denied\n"},
      {"bad wallet line", [](MemoryDisk& d) { d.files[kWalletFile] = " 2x   H       1        7.2889705\n"; },
       "ferund: wallet.dat line 1: mass number A (columns 1-3) is not a number: \" 2x\"\n"},
  };
  for (const Case& c : cases) {
    MemoryDisk disk;
    c.setup(disk);
    const Outcome out = run_in_memory(disk, kOneReaction);
    EXPECT_EQ(1, out.status) << c.name;
    EXPECT_EQ(std::string(c.err) + "ferund: ferund.agr was left unchanged\n", out.err) << c.name;
    EXPECT_FALSE(disk.files.count(kPlotFile)) << c.name;
  }
}

TEST(Driver, EndOfInputLeavesThePlotUnfinished) {
  MemoryDisk disk;
  disk.files[kWalletFile] = kWallet;
  disk.files[kLevelFile] = "26 14 0\n3 1 0\n";
  const Outcome out = run_in_memory(disk, "35\n15\n28Si(p,t)\n");
  EXPECT_EQ(1, out.status);
  EXPECT_EQ("ferund: end of input while waiting for a yes/no answer\nferund: ferund.agr was left unchanged\n", out.err);
  EXPECT_FALSE(disk.files.count(kPlotFile));
  EXPECT_NE(std::string::npos, disk.unfinished[kPlotFile].find("28Si(p,t)"));
  EXPECT_EQ(std::string::npos, disk.unfinished[kPlotFile].find(", 0, 1, 0"));
}

}  // namespace
}  // namespace ferund
