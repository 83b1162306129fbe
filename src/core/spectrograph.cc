#include "core/spectrograph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/decimal.h"
#include "base/fields.h"
#include "base/failure.h"
#include "base/units.h"
#include "energyloss/stopping_table.h"
#include "files/file_bytes.h"
#include "input/nuclide.h"
#include "kinematics/observables.h"
#include "kinematics/rigidity.h"

namespace ferund {
namespace {

constexpr std::string_view kNames[] = {"axis", "field", "window", "target", "tilt", "stopping"};

std::string reaction_text(std::size_t i, const std::string& code) {
  return "reaction " + std::to_string(i + 1) + " \"" + code + "\"";
}

std::optional<double> number(std::string_view text) { return decimal_to_double(text); }

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

double radians(double degrees) { return degrees * kPi / 180; }

}  // namespace

std::string apply_spectrograph_option(std::string_view name, const std::string& value, SpectrographOptions& options) {
  const std::string option = "--" + std::string(name);
  if (name == "axis") {
    if (value == "energy") {
      options.axis = SpectrographAxis::kEnergy;
    } else if (value == "brho") {
      options.axis = SpectrographAxis::kRigidity;
    } else if (value == "rho") {
      options.axis = SpectrographAxis::kRadius;
    } else {
      return option + ": \"" + value + "\" is none of energy, brho and rho";
    }
    options.axis_given = true;
    return {};
  }
  if (name == "field") {
    const auto b = number(value);
    if (!b || !(*b > 0) || !std::isfinite(*b)) return option + ": \"" + value + "\" is no field above 0 tesla";
    options.field = *b;
    return {};
  }
  if (name == "window") {
    const std::vector<std::string> ends = split(value, ':');
    const auto lo = ends.size() == 2 ? number(ends[0]) : std::nullopt;
    const auto hi = ends.size() == 2 ? number(ends[1]) : std::nullopt;
    if (!lo || !hi || !std::isfinite(*lo) || !std::isfinite(*hi))
      return option + ": \"" + value + "\" is not MIN:MAX, two numbers in the axis's unit";
    if (!(*lo < *hi)) return option + ": \"" + value + "\" needs MIN below MAX";
    options.window = SpectrographOptions::Window{*lo, *hi};
    return {};
  }
  if (name == "target") {
    ParsedTarget parsed = parse_target(value);
    if (!parsed.target) return "--" + parsed.error;
    options.target = value;
    options.layout = std::move(parsed.target);
    return {};
  }
  if (name == "tilt") {
    const auto t = number(value);
    if (!t || !(std::abs(*t) < 90)) return option + ": \"" + value + "\" is no angle above -90 and below 90 degrees";
    options.tilt = *t;
    return {};
  }
  if (name == "stopping") {
    const std::size_t equals = value.find('=');
    StoppingBinding binding;
    if (equals != std::string::npos) {
      binding.material = value.substr(0, equals);
      binding.files = split(value.substr(equals + 1), ',');
    }
    const bool empty_file =
        std::any_of(binding.files.begin(), binding.files.end(), [](const std::string& f) { return f.empty(); });
    if (equals == std::string::npos || binding.material.empty() || binding.files.empty() || empty_file)
      return option + ": \"" + value + "\" is not NAME=FILE[,FILE...]";
    options.stopping.push_back(std::move(binding));
    return {};
  }
  return option + ": not an option of the spectrograph";
}

std::string check_spectrograph_options(const SpectrographOptions& options, const std::vector<Reaction>& reactions,
                                       const std::vector<std::string>& codes) {
  const bool given[] = {options.axis_given,         options.field.has_value(), options.window.has_value(),
                        options.target.has_value(), options.tilt.has_value(),  !options.stopping.empty()};
  if (codes.empty()) {
    for (std::size_t k = 0; k < std::size(kNames); ++k)
      if (given[k]) return "--" + std::string(kNames[k]) + " needs reactions on the command line";
    return {};
  }
  if (options.axis == SpectrographAxis::kRadius && !options.field)
    return "--axis rho needs --field TESLA, the field that bends the ejectile";
  if (options.field && options.axis != SpectrographAxis::kRadius) return "--field goes with --axis rho";
  if (options.tilt && !options.target) return "--tilt needs --target";
  if (!options.stopping.empty() && !options.target) return "--stopping needs --target";
  if (options.axis != SpectrographAxis::kEnergy) {
    for (std::size_t i = 0; i < reactions.size(); ++i)
      if (reactions[i].ejectile.z == 0)
        return std::string("--axis ") + (options.axis == SpectrographAxis::kRadius ? "rho" : "brho") + ": " +
               reaction_text(i, codes[i]) + " has a neutral ejectile, which a magnet does not bend";
  }
  return {};
}

Spectrograph::Prepared Spectrograph::prepare(const SpectrographOptions& options, const std::vector<Reaction>& reactions,
                                             const std::vector<std::string>& codes, const std::vector<double>& energies,
                                             const std::vector<TypedAngle>& angles,
                                             Disk& disk) {
  Prepared out;
  std::unique_ptr<Spectrograph> s(new Spectrograph(options));
  if (!options.target || !options.layout) {
    out.spectrograph = std::move(s);
    return out;
  }
  TargetSetup setup;
  setup.text = *options.target;
  setup.layout = *options.layout;
  setup.tilt = radians(options.tilt.value_or(0));
  for (std::size_t j = 0; j < setup.layout.layers.size(); ++j) {
    const std::string& material = setup.layout.layers[j].material;
    const bool bound = std::any_of(options.stopping.begin(), options.stopping.end(),
                                   [&](const StoppingBinding& b) { return b.material == material; });
    if (!bound) {
      out.error = "--target: layer " + std::to_string(j + 1) + " (" + material +
                  ") has no stopping tables (give them with --stopping " + material + "=FILE)";
      return out;
    }
  }
  FileBytes bytes;
  for (const StoppingBinding& binding : options.stopping) {
    for (const std::string& file : binding.files) {
      try {
        disk.read(file, kStoppingFileLimit, bytes);
        if (bytes.truncated())
          throw RunFailure(file + ": longer than " + std::to_string(kStoppingFileLimit >> 20) +
                           " MiB, which no stopping table is");
        StoppingTable table = parse_stopping_table(bytes.view(), file);
        if (table.material.name != binding.material)
          s->notes_.push_back("ferund: --stopping " + binding.material + "=" + file + ": a table of " + table.ion_name +
                              " in " + table.material.name + ", taken for " + binding.material);
        setup.library.add(binding.material, std::move(table));
      } catch (const RunFailure& failure) {
        out.error = "--stopping: " + failure.reason;
        return out;
      }
    }
  }
  // Each reaction with masses of A u, which choose the same tables as the
  // mass table's masses will (a table is its ion's when their mass numbers
  // agree): what the run can meet, known before it starts.
  for (std::size_t i = 0; i < reactions.size(); ++i) {
    const Reaction& r = reactions[i];
    const std::string where = "--target: " + reaction_text(i, codes[i]) + ": ";
    const Particle beam{nuclide_name(r.projectile, NameStyle::kParticle), r.projectile.z,
                        static_cast<double>(std::max(r.projectile.a, 0))};
    const Particle ejectile{nuclide_name(r.ejectile, NameStyle::kParticle), r.ejectile.z,
                            static_cast<double>(std::max(r.ejectile.a, 0))};
    const auto built = TargetPassage::build(setup.layout, setup.library, beam, ejectile, setup.tilt);
    if (!built.passage) {
      out.error = where + built.error;
      return out;
    }
    for (double e : energies) {
      const Passage p = built.passage->beam_at_reaction(e);
      if (p.status != PassageStatus::kOk) {
        out.error = where + "the beam of " + shortest(e) + " MeV on its way to the reaction point: " + p.message;
        return out;
      }
    }
    for (const TypedAngle& a : angles) {
      const std::string problem = built.passage->angle_problem(a.radians);
      if (!problem.empty()) {
        out.error = where + problem;
        return out;
      }
    }
  }
  s->target_ = std::move(setup);
  out.spectrograph = std::move(s);
  return out;
}

std::vector<std::string> Spectrograph::new_notes(const ReactionOptics& optics) {
  std::vector<std::string> lines;
  if (!optics.target) return lines;
  for (const std::string& note : optics.target->notes())
    if (noted_.insert(note).second) lines.push_back("ferund: " + note);
  return lines;
}

}  // namespace ferund
