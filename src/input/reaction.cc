#include "input/reaction.h"

#include "input/freeform.h"
#include "plotfile/lines.h"
#include "run/failure.h"

namespace ferund {

bool tokenize(const std::string& code, Tokens& tokens) {
  for (auto& f : tokens.field) f.fill(' ');
  tokens.length.fill(0);
  static constexpr char kEnds[4] = {'(', ',', ')', ' '};
  int stage = 0;
  for (int i = 0; i < kCodeWidth && i < static_cast<int>(code.size()); ++i) {
    const char c = code[static_cast<std::size_t>(i)];
    if (c == kEnds[stage]) {
      if (stage == 3) return true;  // the blank after the residual ends the scan
      ++stage;
      continue;
    }
    int& n = tokens.length[static_cast<std::size_t>(stage)];
    if (n == 5) return false;
    tokens.field[static_cast<std::size_t>(stage)][static_cast<std::size_t>(n++)] = c;
  }
  return false;  // a padded 25-character line cannot get here; reject if it does
}

void decifr(CodeTable& mass, CodeTable& charge, int row, std::string& code, std::istream& in, std::ostream& term,
            std::ostream& plot) {
  write_free(term, "Input reaction in the form - 28Si(p,t):");
  auto& a = mass[static_cast<std::size_t>(row)];
  auto& z = charge[static_cast<std::size_t>(row)];
  for (;;) {
    term.flush();
    auto line = read_code_line(in);
    if (!line) throw run_failure("end of input while reading a reaction code");
    code = *line;
    Tokens t;
    bool accepted = tokenize(code, t);
    if (accepted) {
      // Target, projectile, ejectile, in this order; stop at the first failure.
      static constexpr Column kCols[3] = {kColTarget, kColProjectile, kColEjectile};
      for (int k = 0; k < 3 && accepted; ++k) {
        int ierr = 0;
        az(t.field[static_cast<std::size_t>(k)], t.length[static_cast<std::size_t>(k)], a[kCols[k]], z[kCols[k]], ierr,
           term, plot);
        accepted = ierr == 0;
      }
    }
    if (accepted) {
      if (t.length[3] == 0) {
        // Residual by conservation of mass number and charge.
        a[kColResidual] = a[kColProjectile] + a[kColTarget] - a[kColEjectile];
        z[kColResidual] = z[kColProjectile] + z[kColTarget] - z[kColEjectile];
      } else {
        int ierr = 0;
        az(t.field[3], t.length[3], a[kColResidual], z[kColResidual], ierr, term, plot);
        accepted = ierr == 0;
      }
    }
    if (accepted) return;
    term << kRetype;
    plot << '#' << kRetype << '\n';
  }
}

}  // namespace ferund
