#pragma once
// A run as a magnetic spectrograph sees it, on the command line: the
// quantity the page's x axis shows (the ejectile's kinetic energy, its
// rigidity, or its orbit's radius at a field), the window of it that the
// page draws, the ejectile's charge states, and a target that the beam and
// the ejectile cross, with the stopping tables of its materials.
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "files/disk.h"
#include "input/reaction.h"
#include "input/values.h"
#include "render/page.h"
#include "core/optics.h"
#include "frontend/session.h"

namespace ferund {

// A material name bound to stopping tables (--stopping NAME=FILE[,FILE...]).
struct StoppingBinding {
  std::string material;
  std::vector<std::string> files;
};

// What the command line says of the spectrograph.
struct SpectrographOptions {
  SpectrographAxis axis = SpectrographAxis::kEnergy;
  bool axis_given = false;
  std::optional<double> field;  // tesla, above 0
  struct Window {
    double min = 0, max = 0;  // in the axis's unit, min < max
  };
  std::optional<Window> window;
  std::optional<std::string> target;  // as typed
  std::optional<TargetLayout> layout;
  std::optional<double> tilt;  // degrees, above -90 and below 90
  std::vector<StoppingBinding> stopping;

  // Whether anything here changes the run: without it the run is the one
  // it always was.
  bool in_use() const { return axis != SpectrographAxis::kEnergy || window || target; }
};

// Takes the value of the option `name` (without "--": axis, field, window,
// target, tilt, stopping) into `options`; the reason when it is unusable.
std::string apply_spectrograph_option(std::string_view name, const std::string& value, SpectrographOptions& options);
// The options together and against the reactions (`codes` as typed): the
// reason of a usage error, empty when they go together. Without reactions
// (the dialogue) every spectrograph option is refused.
std::string check_spectrograph_options(const SpectrographOptions& options, const std::vector<Reaction>& reactions,
                                       const std::vector<std::string>& codes);

// The unit an axis's values are in: "MeV", "T m", "cm".
const char* axis_unit(SpectrographAxis axis);

// A scripted run's spectrograph, its tables read.
class Spectrograph {
 public:
  struct Prepared {
    std::unique_ptr<Spectrograph> spectrograph;
    std::string error;  // a usage error: what was found unusable before the run
  };
  // Reads the stopping tables through `disk` (each at most
  // kStoppingFileLimit bytes) and checks what can be known before the run:
  // every layer's material has tables, every beam has a table in each layer
  // it crosses and reaches the reaction point from every incident energy,
  // every ejectile has a table in each layer on its way out at every angle.
  // `charges` are the ejectile's charge states as given (empty: its Z).
  static Prepared prepare(const SpectrographOptions& options, const std::vector<Reaction>& reactions,
                          const std::vector<std::string>& codes, const std::vector<double>& energies,
                          const std::vector<TypedAngle>& angles, std::vector<int> charges, Disk& disk);

  const SpectrographOptions& options() const { return options_; }
  const TargetSetup* target() const { return target_ ? &*target_ : nullptr; }
  // Notes of the preparation (a table filed under another material's name).
  const std::vector<std::string>& notes() const { return notes_; }

  // The x caption's quantity and the title's note: the target.
  PageSetup page_setup() const;

  // The notes of a reaction's target passage not given before: each table
  // taken scaled from another mass.
  std::vector<std::string> new_notes(const ReactionOptics& optics);

  // The charge states a reaction's sticks are drawn at on a rigidity or
  // radius axis: those given, else the ejectile's Z.
  std::vector<int> charges_of(const ReactionOptics& optics) const;

  // How the run's sticks fared on the page.
  struct Tally {
    std::vector<std::size_t> sticks, stopped;  // per band: the sweep's sticks, those that stop in the target
    std::size_t drawn = 0, outside = 0;        // page sticks drawn, and left out by the window
  };
  // The stick as the page draws it: at its energy after the target, or at
  // its rigidity or radius once per charge state, inside the window; none
  // when the ejectile stops in the target. `page` holds the stick's levels,
  // band and details; the details get the spectrograph's numbers in place
  // of the rigidity line of the stick table's.
  void place(const ReactionOptics& optics, const Stick& stick, const PageStick& page, std::vector<PageStick>& into,
             Tally& tally) const;
  // The lines a scripted run writes on standard error for the tally: the
  // sticks of each reaction that stop in the target, and those outside the
  // window. `names` are the reactions' codes by band.
  std::vector<std::string> tally_notes(const Tally& tally, const std::vector<std::string>& names) const;

  // The peak identification of values measured after the target on the
  // run's axis (at the first charge state): for every value and reaction
  // the energy at the reaction point, the residual excitation it means at
  // the first incident energy's beam at the reaction point and the first
  // angle, and the nearest level. Sorted as identify_peaks sorts.
  std::string identify(const std::vector<SweptReaction>& reactions, const std::vector<double>& measured,
                       double angle) const;

 private:
  explicit Spectrograph(SpectrographOptions options) : options_(std::move(options)) {}
  SpectrographOptions options_;
  std::vector<int> charges_;
  std::optional<TargetSetup> target_;
  std::vector<std::string> notes_;
  std::set<std::string> noted_;
};

// The stick table's details of a stick (their last "brho" line) with the
// spectrograph's lines in place of that line, or after the details when
// they have none.
std::string with_spectrograph_lines(const std::string& details, const std::string& lines);

}  // namespace ferund
