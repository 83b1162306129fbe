#include "run/program.h"

#include "base/failure.h"
#include "base/lines.h"
#include "files/descriptor_stream.h"
#include "input/reaction.h"
#include "input/values.h"
#include "run/command_line.h"
#include "run/curves_output.h"
#include "run/driver.h"
#include "run/session.h"
#include "run/spectrograph.h"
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
  const std::vector<double> energies =
      options.beam_energies.empty() ? std::vector<double>{kStartBeamEnergy} : options.beam_energies;
  const std::vector<TypedAngle> angles =
      options.angles.empty() ? std::vector<TypedAngle>{kStartTypedAngle} : options.angles;

  // The spectrograph: its tables read and checked against every reaction
  // before any file is written. A rigidity or radius axis needs a fitted page.
  std::unique_ptr<Spectrograph> spectrograph;
  if (options.spectrograph.in_use()) {
    Spectrograph::Prepared prepared =
        Spectrograph::prepare(options.spectrograph, reactions, options.codes, energies, angles, options.charges, disk);
    if (!prepared.spectrograph) return usage_error(err, prepared.error);
    spectrograph = std::move(prepared.spectrograph);
    for (const std::string& note : spectrograph->notes()) write_free(err, note);
  }
  const bool fit = options.fit || options.spectrograph.axis != SpectrographAxis::kEnergy;

  Session session(disk, scripted ? err : out, options.files);
  session.choose_page(page_kind_for(options.files.plot, fit));
  if (spectrograph) {
    session.use_spectrograph(spectrograph.get());
    session.set_page_setup(spectrograph->page_setup());
  }
  session.set_rigidity_charge(options.table_charge());
  session.use_nuclear_masses(options.nuclear_masses);
  // The dialogue's notes share the terminal with its prompts, which stay as
  // they are; a scripted run's go to standard error.
  session.note_left_out_labels(scripted);
  // The stick table, when asked for, once the plot file is complete.
  auto write_table = [&] {
    if (options.table)
      write_output(disk, out, *options.table,
                   stick_table(session.reactions(), session.sticks(), session.angles(), options.table_charge()));
  };
  try {
    if (!scripted) {
      dialogue(in, out, session, write_table);
      return 0;
    }
    session.open_plot();
    for (const Reaction& reaction : reactions) {
      session.load_masses();
      session.add_reaction(reaction, energies, angles);
    }
    check_output(out);
    session.finish(options.level_labels);
    write_table();
    if (!options.identify.empty()) {
      // Through a target, or from rigidities or radii: the spectrograph's
      // identification (the measured values taken back to the reaction point).
      const bool through =
          spectrograph && (spectrograph->target() || options.spectrograph.axis != SpectrographAxis::kEnergy);
      write_output(disk, out, "-",
                   through ? spectrograph->identify(session.reactions(), options.identify, angles[0].radians)
                           : identify_peaks(session.reactions(), options.identify, energies[0], angles[0].radians));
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
