#include "render/stick_page.h"

#include "base/fields.h"
#include "base/format.h"
#include "base/units.h"
#include "kinematics/rigidity.h"

namespace ferund {
namespace {

constexpr double kDegreesPerRadian = 180 / kPi;

std::string fixed(double value, int decimals) { return fixed_decimals(value, decimals); }

std::string rigidity_line(const PageView& view, int charge, const std::optional<double>& rigidity) {
  if (!view.spectrograph) return "brho " + (rigidity ? fixed(*rigidity, 6) + " T m" : std::string("none (neutral)"));
  if (!rigidity) return "brho none (neutral)";
  std::string line = "charge " + std::to_string(charge) + "\nbrho " + fixed(*rigidity, 6) + " T m";
  if (view.field) line += "\nrho " + fixed(orbit_radius_cm(*rigidity, *view.field), 4) + " cm";
  return line;
}

}  // namespace

std::string stick_details(const ResolvedReaction& r, const LineTable& lines, std::size_t stick, const PageView& view,
                          std::size_t row) {
  const Stick& s = lines.sticks[stick];
  std::string text = r.code + (s.rank == 2 ? ", solution 2" : "") + '\n';
  const auto spin = [](const std::string& jpi) { return jpi.empty() ? std::string() : ", Jpi " + jpi; };
  text += "residual_Ex " + fixed(s.residual_level, 5) + " MeV" + spin(r.residual_spin(s.residual_level)) + '\n';
  text += "ejectile_Ex " + fixed(s.ejectile_level, 5) + " MeV" + spin(r.ejectile_spin(s.ejectile_level)) + '\n';
  text += "T_lab " + fixed(s.energy, 5) + " MeV\n";
  text += "theta_cm " + fixed(s.cm_angle * kDegreesPerRadian, 5) + " deg\n";
  if (view.target) {
    const StickPassage& p = lines.passages[stick];
    text += "beam_at_reaction " + fixed(p.beam_at_reaction, 6) + " MeV\nT_out " + fixed(p.t_out.value_or(0), 6) +
            " MeV\nloss " + fixed(p.loss_kev.value_or(0), 4) + " keV\nstraggling " +
            fixed(p.straggling_kev.value_or(0), 4) + " keV\n";
  }
  text += rigidity_line(view, lines.row_charge[row], lines.row_rigidity[row]);
  return text;
}

void place_stick(const ResolvedReaction& r, const LineTable& lines, std::size_t stick, const PageView& view,
                 bool details, std::vector<PageStick>& into, PageTally& tally) {
  const Stick& s = lines.sticks[stick];
  const auto band = static_cast<std::size_t>(s.band);
  if (tally.sticks.size() <= band) {
    tally.sticks.resize(band + 1);
    tally.stopped.resize(band + 1);
  }
  ++tally.sticks[band];
  const StickPassage& passage = lines.passages[stick];
  if (!passage.t_out) {
    ++tally.stopped[band];
    return;
  }
  const auto add = [&](double x, std::size_t row) {
    if (view.window && !(x >= view.window->min && x <= view.window->max)) {
      ++tally.outside;
      return;
    }
    PageStick& drawn = into.emplace_back();
    drawn.energy = x;
    drawn.band = s.band;
    drawn.residual_level = s.residual_level;
    drawn.ejectile_level = s.ejectile_level;
    drawn.rank = s.rank;
    drawn.residual_spin = r.residual_spin(s.residual_level);
    drawn.charge = view.label_charges ? lines.row_charge[row] : 0;
    if (details) drawn.details = stick_details(r, lines, stick, view, row);
    ++tally.drawn;
  };
  const std::size_t first = lines.rows_begin(stick);
  if (view.axis == SpectrographAxis::kEnergy) {
    add(*passage.t_out, first);
    return;
  }
  for (std::size_t row = first; row < lines.rows_end(stick); ++row) {
    const std::optional<double>& rigidity = lines.row_rigidity[row];
    if (!rigidity) continue;  // a neutral ejectile is refused before the run
    add(view.axis == SpectrographAxis::kRigidity ? *rigidity : orbit_radius_cm(*rigidity, view.field.value_or(1)), row);
  }
}

const char* axis_unit(SpectrographAxis axis) {
  switch (axis) {
    case SpectrographAxis::kRigidity:
      return "T m";
    case SpectrographAxis::kRadius:
      return "cm";
    case SpectrographAxis::kEnergy:
      break;
  }
  return "MeV";
}

std::vector<std::string> tally_notes(const PageTally& tally, const std::vector<std::string>& names,
                                     const PageView& view) {
  std::vector<std::string> lines;
  for (std::size_t b = 0; b < tally.stopped.size(); ++b) {
    if (tally.stopped[b] == 0) continue;
    const std::string name = b < names.size() ? names[b] : "band " + std::to_string(b);
    lines.push_back(name + ": " + std::to_string(tally.stopped[b]) + " of " + std::to_string(tally.sticks[b]) +
                    " sticks stop in the target and are not drawn");
  }
  if (tally.outside > 0 && view.window)
    lines.push_back(std::to_string(tally.outside) + " of " + std::to_string(tally.outside + tally.drawn) +
                    " sticks lie outside the window " + shortest(view.window->min) + ":" + shortest(view.window->max) +
                    " " + axis_unit(view.axis) + " and are not drawn");
  return lines;
}

PageSetup page_setup_for(SpectrographAxis axis, std::optional<double> field, const std::string* target_text,
                         std::optional<double> tilt_degrees) {
  PageSetup setup;
  switch (axis) {
    case SpectrographAxis::kEnergy:
      if (target_text) setup.x_words = "kinetic energy after the target";
      break;
    case SpectrographAxis::kRigidity:
      setup.x_words = "magnetic rigidity";
      break;
    case SpectrographAxis::kRadius:
      setup.x_words = "orbit radius at " + shortest(field.value_or(0)) + " T";
      break;
  }
  setup.x_unit = axis_unit(axis);
  if (target_text) {
    setup.title_note = "on " + *target_text;
    if (tilt_degrees && *tilt_degrees != 0) setup.title_note += " tilted " + shortest(*tilt_degrees) + " deg";
  }
  return setup;
}

}  // namespace ferund
