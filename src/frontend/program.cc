#include "frontend/program.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>

#include "base/capacity.h"
#include "base/failure.h"
#include "base/lines.h"
#include "core/curves.h"
#include "core/identify.h"
#include "core/spectrograph.h"
#include "files/descriptor_stream.h"
#include "files/output_set.h"
#include "frontend/command_line.h"
#include "frontend/dialogue.h"
#include "frontend/session.h"
#include "input/reaction.h"
#include "input/values.h"
#include "render/curves.h"
#include "render/stick_page.h"
#include "render/tables.h"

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

// A file the run reads or writes, as a message names it.
struct RunFile {
  const char* what;  // "the plot file"
  std::string name;  // "-" for standard output
  bool output;
};

std::string shown(const RunFile& file) {
  return std::string(file.what) + (file.name == "-" ? " (standard output)" : " " + file.name);
}

// The outputs of the run, in the order they are opened.
std::vector<RunFile> output_files(const Options& options) {
  std::vector<RunFile> files;
  if (writes_plot(options)) files.push_back({"the plot file", options.files.plot, true});
  if (options.table) files.push_back({"the stick table", *options.table, true});
  if (options.reach) files.push_back({"the reach table", *options.reach, true});
  if (!options.identify.empty()) files.push_back({"the peak identification", "-", true});
  if (options.curves) files.push_back({"the curve file", *options.curves, true});
  return files;
}

// Why the files of the run cannot be used, when they cannot: an output
// that is an input would destroy what the run reads, and of two outputs in
// one file one would be lost. Names are one file when they name one
// directory entry or reach one file (links, "./", another path).
std::string same_file_reason(Disk& disk, const Options& options) {
  std::vector<RunFile> files = {{"the mass table", options.files.wallet, false},
                                {"the level file", options.files.levels, false}};
  for (RunFile& output : output_files(options)) files.push_back(std::move(output));
  std::vector<FilePlace> places;
  for (const RunFile& file : files)
    places.push_back(file.name == "-" ? disk.standard_output_place() : disk.place(file.name));
  for (std::size_t j = 0; j < files.size(); ++j) {
    if (!files[j].output) continue;
    for (std::size_t i = 0; i < j; ++i) {
      if (!same_file(places[i], places[j])) continue;
      if (!files[i].output)
        return shown(files[j]) + " is the same file as " + shown(files[i]) +
               ", which the run reads; no output may be an input";
      if (files[i].name == "-" && files[j].name == "-")
        return std::string(files[i].what) + " and " + files[j].what +
               " both go to standard output; each output needs a place of its own";
      return shown(files[i]) + " and " + shown(files[j]) + " are the same file; each output needs a place of its own";
    }
  }
  return {};
}

int run(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err, Disk& disk) {
  const Result<Options> parsed = parse_command_line(arguments);
  if (!parsed) return usage_error(err, parsed.error());
  const Options& options = *parsed;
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
  if (const std::string reason = same_file_reason(disk, options); !reason.empty()) return usage_error(err, reason);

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
    Result<std::unique_ptr<Spectrograph>> prepared =
        Spectrograph::prepare(options.spectrograph, reactions, options.codes, energies, angles, disk);
    if (!prepared) return usage_error(err, prepared.error());
    spectrograph = std::move(*prepared);
    for (const std::string& note : spectrograph->notes()) err << note << '\n';
  }
  const bool fit = options.fit || options.spectrograph.axis != SpectrographAxis::kEnergy;

  OutputSet outputs(disk, out);
  for (const RunFile& file : output_files(options)) outputs.expect(file.name);
  SessionSetup setup;
  setup.page = page_kind_for(options.files.plot, fit);
  setup.masses = options.nuclear_masses ? MassKind::kNuclear : MassKind::kAtomic;
  setup.charges = options.charges;
  if (spectrograph) {
    setup.spectrograph = spectrograph.get();
    const SpectrographOptions& o = spectrograph->options();
    setup.page_setup =
        page_setup_for(o.axis, o.field, spectrograph->target() ? &spectrograph->target()->text : nullptr, o.tilt);
  }
  // The dialogue's notes share the terminal with its prompts, which stay as
  // they are; a scripted run's go to standard error.
  setup.scripted = scripted;
  // Built on the heap: a run's state is no object for the stack.
  const auto owned = std::make_unique<Session>(disk, outputs, scripted ? err : out, options.files, std::move(setup));
  Session& session = *owned;
  // A table for "-" in the dialogue, whose questions are on standard
  // output, waits in memory until the last answer.
  std::ostringstream held_table, held_reach;
  try {
    // Each output is opened before the run computes anything, and all are
    // committed together at its end; the tables are written while the run
    // sweeps.
    OutputFile* table = options.table ? &outputs.open(*options.table) : nullptr;
    OutputFile* reach = options.reach ? &outputs.open(*options.reach) : nullptr;
    const auto held = [&](const std::optional<std::string>& name) { return !scripted && name && *name == "-"; };
    if (table) {
      if (held(options.table))
        session.write_stick_table(held_table, [] {});
      else
        session.write_stick_table(table->stream(), [table] { table->check(); });
    }
    if (reach) {
      if (held(options.reach))
        session.write_reach_table(held_reach, [] {});
      else
        session.write_reach_table(reach->stream(), [reach] { reach->check(); });
    }
    if (!scripted) {
      dialogue(in, out, session, [&] {
        if (held(options.table)) table->stream() << held_table.view();
        if (held(options.reach)) reach->stream() << held_reach.view();
      });
      return 0;
    }
    if (writes_plot(options)) session.open_plot();
    OutputFile* identify = options.identify.empty() ? nullptr : &outputs.open("-");
    OutputFile* curves = options.curves ? &outputs.open(*options.curves) : nullptr;
    for (const Reaction& reaction : reactions) {
      session.load_masses();
      session.add_reaction(reaction, energies, angles);
    }
    check_output(out);
    if (const std::uint64_t beyond = session.table_sticks_beyond_plot(); beyond > 0 && session.plot_open())
      err << "ferund: the stick table holds " << beyond << (beyond == 1 ? " stick" : " sticks") << " beyond the plot's "
          << kStickCapacity << '\n';
    session.finish(options.level_labels);
    if (identify) {
      // Through a target, or from rigidities or radii, the measured values
      // are taken back to the reaction point.
      const bool through =
          spectrograph && (spectrograph->target() || options.spectrograph.axis != SpectrographAxis::kEnergy);
      IdentifyRequest request;
      request.axis = options.spectrograph.axis;
      request.field = options.spectrograph.field.value_or(1);
      request.charges = options.charges;
      request.tolerance_kev = options.tolerance_kev.value_or(kDefaultToleranceKeV);
      write_identification(identify->stream(), session.reactions(), options.identify, Grid{energies, angles}, request,
                           through);
    }
    if (curves) {
      const RunCurves run =
          run_curves(session.reactions(), energies[0], options.angles.empty() ? default_curve_angles() : options.angles,
                     options.curve_levels);
      if (run.left_out > 0)
        err << "ferund: the curve file holds " << run.curves.size() << " curves (" << run.points << " points, at most "
            << kCurvePointCapacity << "); " << run.left_out << " more are left out\n";
      const CurvePlot plot = curve_plot(run, session.reactions(), energies[0]);
      curves->stream() << (curve_file_kind(*options.curves) == "svg" ? curves_svg(plot) : curves_grace(plot));
    }
    outputs.commit();
    return 0;
  } catch (const RunFailure& failure) {
    report_failure(in, out, err, failure, session);
    return 1;
  } catch (const std::bad_alloc&) {
    report_failure(in, out, err, RunFailure(kOutOfMemory), session);
    return 1;
  }
}

}  // namespace

int run_program(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err,
                Disk& disk) {
  try {
    return run(arguments, in, out, err, disk);
  } catch (const std::bad_alloc&) {
    // Before the run had outputs (reading the command line): nothing to drop.
    err << "ferund: " << kOutOfMemory << '\n';
    err.flush();
    return 1;
  }
}

}  // namespace ferund
