#include "run/program.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "base/capacity.h"
#include "base/failure.h"
#include "files/descriptor_stream.h"
#include "input/reaction.h"
#include "input/values.h"
#include "run/command_line.h"
#include "run/curves_output.h"
#include "run/driver.h"
#include "run/session.h"
#include "run/stick_table.h"

#ifndef FERUND_VERSION
#define FERUND_VERSION "unknown"
#endif

namespace ferund {
namespace {

int usage_error(std::ostream& err, const std::string& reason) {
  err << "ferund: " << printable(reason) << "\nTry 'ferund --help' for more information.\n";
  err.flush();
  return 2;
}

// Where a table goes while the run sweeps: into its file (written under a
// temporary name and put in place when complete), to standard output for
// "-", or, for "-" in the dialogue, whose questions are on standard output,
// into a buffer written out before "Done".
class TableStream {
 public:
  TableStream(Disk& disk, std::ostream& out, const std::string& name, bool buffered) : out_(out) {
    if (name != "-")
      file_ = disk.create_output(name);
    else if (buffered)
      buffer_.emplace();
  }
  std::ostream& stream() {
    if (file_) return file_->stream();
    if (buffer_) return *buffer_;
    return out_;
  }
  std::function<void()> check() {
    if (file_) return [this] { file_->check(); };
    if (buffer_) return [] {};
    return [this] { check_output(out_); };
  }
  void finish() {
    if (file_) {
      file_->commit();
      return;
    }
    if (buffer_) out_ << buffer_->view();
    out_.flush();
    check_output(out_);
  }

 private:
  std::ostream& out_;
  std::unique_ptr<OutputFile> file_;
  std::optional<std::ostringstream> buffer_;
};

// The table goes to standard output for "-", else into its file.
void write_output(Disk& disk, std::ostream& out, const std::string& name, const std::string& text) {
  if (name == "-") {
    out << text;
    out.flush();
    check_output(out);
    return;
  }
  auto file = disk.create_output(name);
  file->stream() << text;
  file->commit();
}

}  // namespace

int run_program(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err,
                Disk& disk) {
  const ParsedCommandLine parsed = parse_command_line(arguments);
  if (!parsed.options) return usage_error(err, parsed.error);
  const Options& options = *parsed.options;
  if (options.help) {
    out << usage_text();
    out.flush();
    return 0;
  }
  if (options.version) {
    out << "ferund " << FERUND_VERSION << '\n';
    out.flush();
    return 0;
  }

  // Every code was checked with the options, before any file is touched.
  const std::vector<Reaction>& reactions = options.reactions;

  const bool scripted = !reactions.empty();
  Session session(disk, scripted ? err : out, options.files);
  session.choose_page(page_kind_for(options.files.plot, options.fit));
  session.set_rigidity_charge(options.table_charge());
  session.use_nuclear_masses(options.nuclear_masses);
  // The dialogue's notes share the terminal with its prompts, which stay as
  // they are; a scripted run's go to standard error.
  session.note_left_out_labels(scripted);
  session.merge_notes(scripted);
  std::optional<TableStream> table, reach;
  // The tables, complete once the plot file is.
  auto finish_tables = [&] {
    if (table) table->finish();
    if (reach) reach->finish();
  };
  try {
    if (options.table) {
      table.emplace(disk, out, *options.table, !scripted);
      session.write_stick_table(table->stream(), table->check());
    }
    if (options.reach) {
      reach.emplace(disk, out, *options.reach, !scripted);
      session.write_reach_table(reach->stream(), reach->check());
    }
    if (!scripted) {
      dialogue(in, out, session, finish_tables);
      return 0;
    }
    const std::vector<double> energies =
        options.beam_energies.empty() ? std::vector<double>{kStartBeamEnergy} : options.beam_energies;
    const std::vector<TypedAngle> angles =
        options.angles.empty() ? std::vector<TypedAngle>{kStartTypedAngle} : options.angles;
    session.open_plot();
    for (const Reaction& reaction : reactions) {
      session.load_masses();
      session.add_reaction(reaction, energies, angles);
    }
    check_output(out);
    if (const std::uint64_t beyond = session.table_sticks_beyond_plot(); beyond > 0)
      err << "ferund: the stick table holds " << beyond << (beyond == 1 ? " stick" : " sticks") << " beyond the plot's "
          << kStickCapacity << '\n';
    session.finish(options.level_labels);
    finish_tables();
    if (!options.identify.empty()) {
      write_identification(out, session.reactions(), options.identify, energies, angles,
                           options.tolerance_kev.value_or(kDefaultToleranceKeV));
      out.flush();
      check_output(out);
    }
    if (options.curves) {
      const CurvePlot curves =
          run_curves(session.reactions(), energies[0], options.angles.empty() ? default_curve_angles() : options.angles,
                     options.curve_levels);
      write_output(disk, out, *options.curves,
                   curve_file_kind(*options.curves) == "svg" ? curves_svg(curves) : curves_grace(curves));
    }
    return 0;
  } catch (const RunFailure& failure) {
    report_failure(in, out, err, failure, session);
    return 1;
  }
}

}  // namespace ferund
