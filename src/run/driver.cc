#include "run/driver.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "input/freeform.h"
#include "input/reaction.h"
#include "input/values.h"
#include "kinematics/sweep.h"
#include "nucdata/levels.h"
#include "nucdata/wallet.h"
#include "plotfile/labels.h"
#include "plotfile/lines.h"
#include "plotfile/template.h"
#include "run/failure.h"
#include "run/records.h"

namespace ferund {
namespace {

// The records of a run: one instance with static storage, set to its
// start-up values at the start of every run.
struct RunState {
  blkst setup;
  points pts;
  masses table;
  ctol last;
  CodeTable mass_numbers{};
  CodeTable charge_numbers{};
  bool wallet_reported = false;
  bool levels_reported = false;
};

RunState state;

bool accepted(char c) { return c == 'y' || c == 'Y' || c == 'n' || c == 'N'; }
bool yes(char c) { return c == 'y' || c == 'Y'; }

// One yes/no answer: the first character of the first word; a lone comma or
// a slash leaves the answer as it was. The end of the input ends the run.
void read_answer(std::istream& in, std::ostream& term, char& answer) {
  term.flush();
  Item item = read_item(in);
  if (item.status == ItemStatus::kEnd) throw run_failure("end of input while waiting for a yes/no answer");
  if (item.status == ItemStatus::kValue) answer = item.word[0];
}

void ask_until_accepted(std::istream& in, std::ostream& term, char& answer) {
  read_answer(in, term, answer);
  while (!accepted(answer)) {
    write_free(term, "Invalid input");
    read_answer(in, term, answer);
  }
}

void check_plot(std::ofstream& plot) {
  if (!plot.good()) throw run_failure("cannot write ferund.agr");
}

int session(std::istream& in, std::ostream& term, const std::filesystem::path& dir, std::ofstream& plot) {
  RunState& s = state;
  startup(s.setup, s.pts);
  s.table = masses{};
  s.last = ctol{};
  s.mass_numbers = {};
  s.charge_numbers = {};
  s.wallet_reported = s.levels_reported = false;
  blkst& b = s.setup;

  char ans = 'y';
  bool first = true;
  std::string code(kCodeWidth, ' ');
  write_empty(term);
  while (yes(ans)) {
    if (first) {
      first = false;
      const std::filesystem::path path = dir / "ferund.agr";
      plot.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
      if (!plot.is_open()) throw run_failure("cannot create ferund.agr: " + std::string(std::strerror(errno)));
      initdat(plot);
      check_plot(plot);
    }
    loadmass(dir, s.table, term, s.wallet_reported);
    if (s.pts.nreac == 0) {
      ebeam(b.nebm, b.ebm, in, term);
      theta(b.nang, b.ang, in, term);
    }
    decifr(s.mass_numbers, s.charge_numbers, 0, code, in, term, plot);
    // Table columns: projectile, target, ejectile, residual.
    const auto& a = s.mass_numbers[0];
    const auto& z = s.charge_numbers[0];
    b.ia = {a[kColTarget], a[kColProjectile], a[kColEjectile], a[kColResidual]};
    b.iz = {z[kColTarget], z[kColProjectile], z[kColEjectile], z[kColResidual]};
    loaden(dir, b.ia[kResidual], b.iz[kResidual], b.nex4, b.ex4, term, s.levels_reported);
    loaden(dir, b.ia[kEjectile], b.iz[kEjectile], b.nex3, b.ex3, term, s.levels_reported);
    go(b, s.table, s.pts, s.last, term, plot);
    if (s.pts.nreac <= 3) lbl(code, s.pts.nreac + 1, b.ebm[0], b.ang[0], plot);
    check_plot(plot);
    ++s.pts.nreac;
    write_free(term, "Do you want to enter another reaction? (y/n)");
    ask_until_accepted(in, term, ans);
  }

  char ansl = ' ';
  write_free(term, "Would you like data labels to be displayed? (y/n)");
  ask_until_accepted(in, term, ansl);
  const points& p = s.pts;
  if (yes(ansl))
    for (std::int32_t i = 0; i < p.npts; ++i)
      datalbl(p.epts[static_cast<std::size_t>(i)], p.ipts[static_cast<std::size_t>(i)],
              p.expts[static_cast<std::size_t>(i)], plot);
  for (std::int32_t i = 0; i < p.npts; ++i)
    write_line(plot, data_row(p.epts[static_cast<std::size_t>(i)], p.ipts[static_cast<std::size_t>(i)]));
  plot.flush();
  check_plot(plot);
  write_free(term, "Done");
  term.flush();
  return 0;
}

}  // namespace

int run(std::istream& in, std::ostream& term, std::ostream& err, const std::filesystem::path& dir) {
  std::ofstream plot;
  try {
    return session(in, term, dir, plot);
  } catch (const run_failure& failure) {
    term.flush();
    if (plot.is_open()) plot.flush();  // everything written so far stays in the file
    err << "ferund: " << failure.what() << '\n';
    err.flush();
    return 1;
  }
}

}  // namespace ferund
