/*
 * Turns a typed code such as 28Si(p,t) into a Reaction with its residual worked out.
 * read_reaction() asks until a code passes; check_code() pads the line, has tokenize() cut it into
 * four fields, looks each typed one up and applies conservation of A and Z. A refusal travels back
 * as a CodeCheck with terminal lines and a short reason; only the end of the input throws.
 */
#include "input/reaction.h"

#include "base/failure.h"
#include "base/lines.h"
#include "input/freeform.h"

namespace ferund {
namespace {

constexpr int kTarget = 0, kProjectile = 1, kEjectile = 2, kResidual = 3;

std::string padded_code(std::string_view code) {
  std::string text(code.substr(0, kCodeWidth));
  text.resize(kCodeWidth, ' ');
  return text;
}

// The token as typed, without the blanks that fill its field.
std::string token_text(const Tokens& t, int k) {
  const auto& f = t.field[static_cast<std::size_t>(k)];
  return std::string(f.data(), static_cast<std::size_t>(t.length[static_cast<std::size_t>(k)]));
}

// The reaction stays unset, which is how read_reaction() tells a refusal from an accepted code.
CodeCheck refused(std::vector<std::string> message, std::string reason) {
  CodeCheck check;
  check.message = std::move(message);
  check.reason = std::move(reason);
  return check;
}

}  // namespace

std::optional<Tokens> tokenize(std::string_view code) {
  Tokens tokens;
  for (auto& f : tokens.field) f.fill(' ');
  static constexpr char kEnds[4] = {'(', ',', ')', ' '};
  int stage = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kCodeWidth); ++i) {
    const char c = i < code.size() ? code[i] : ' ';
    // Only the end of the current stage counts; any other character, a blank included, goes into
    // the token. So 28Si without a parenthesis takes in the blanks after it, and the sixth
    // character refuses the code.
    if (c == kEnds[stage]) {
      if (stage == 3) return tokens;  // the blank after the residual ends the scan
      ++stage;
      continue;
    }
    int& n = tokens.length[static_cast<std::size_t>(stage)];
    if (n == 5) return std::nullopt;
    tokens.field[static_cast<std::size_t>(stage)][static_cast<std::size_t>(n++)] = c;
  }
  // Not reached: 25 characters end the residual or overflow a token.
  return std::nullopt;
}

CodeCheck check_code(std::string_view raw) {
  const std::string code = padded_code(raw);
  const std::optional<Tokens> t = tokenize(code);
  if (!t)
    return refused({}, "malformed reaction code: not of the form 28Si(p,t) with nuclides of at most 5 characters");

  // Target, projectile, ejectile and a typed residual, in this order; the
  // first token that does not resolve refuses the code.
  Nuclide nuclide[4];
  const int tokens = t->length[kResidual] == 0 ? 3 : 4;
  for (int k = 0; k < tokens; ++k) {
    const auto& field = t->field[static_cast<std::size_t>(k)];
    const NuclideLookup lookup = lookup_nuclide(field, t->length[static_cast<std::size_t>(k)]);
    if (lookup.status != LookupStatus::kFound)
      return refused(lookup_message(lookup, field),
                     lookup_reason(lookup, field, t->length[static_cast<std::size_t>(k)]));
    nuclide[k] = lookup.nuclide;
  }

  // The residual by conservation of mass number and charge; a typed one
  // must be that nuclide.
  const Nuclide conserved{nuclide[kProjectile].a + nuclide[kTarget].a - nuclide[kEjectile].a,
                          nuclide[kProjectile].z + nuclide[kTarget].z - nuclide[kEjectile].z};
  // 28Si(p,t) gives A = 1 + 28 - 3 = 26 and Z = 1 + 14 - 1 = 14, so a typed residual must be 26Si;
  // with none typed, the conserved values are used unasked.
  if (tokens == 4 && (nuclide[kResidual].a != conserved.a || nuclide[kResidual].z != conserved.z)) {
    const std::string field(t->field[kResidual].data(), t->field[kResidual].size());
    const std::string expected = "A = " + std::to_string(conserved.a) + ", Z = " + std::to_string(conserved.z);
    return refused({"", " Residual " + field + " does not conserve A and Z; expected " + expected + ".", ""},
                   "residual " + token_text(*t, kResidual) + " does not conserve A and Z (expected " + expected + ")");
  }

  CodeCheck check;
  check.reaction = Reaction{code, nuclide[kTarget], nuclide[kProjectile], nuclide[kEjectile], conserved};
  return check;
}

Reaction read_reaction(std::istream& in, std::ostream& term, const CommentSink& plot_comment) {
  write_free(term, "Input reaction in the form - 28Si(p,t):");
  for (;;) {
    // The read below may wait for the user, so the prompt or the request to retype must be out
    // before it.
    term.flush();
    const std::optional<std::string> line = read_code_line(in);
    // No further line can come, so asking again would loop for ever.
    if (!line) throw RunFailure("end of input while reading a reaction code");
    CodeCheck check = check_code(*line);
    if (check.reaction) return std::move(*check.reaction);
    // A malformed code has no message lines, so only the request to retype is shown for it.
    for (const std::string& text : check.message) term << text << '\n';
    for (const std::string& text : check.message) plot_comment(text);
    term << kRetype;
    plot_comment(kRetype);
  }
}

// Target and residual are named as nuclei, the two in parentheses as particles: d(d,p) comes out
// as 2H(d,p)3H.
std::string reaction_name(const Reaction& r) {
  return nuclide_name(r.target, NameStyle::kNucleus) + '(' + nuclide_name(r.projectile, NameStyle::kParticle) + ',' +
         nuclide_name(r.ejectile, NameStyle::kParticle) + ')' + nuclide_name(r.residual, NameStyle::kNucleus);
}

}  // namespace ferund
