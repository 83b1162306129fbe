#include "plotfile/page.h"

#include <string>

#include "base/lines.h"
#include "plotfile/fit.h"
#include "plotfile/grace_blocks.h"
#include "plotfile/svg_page.h"
#include "plotfile/template.h"

namespace ferund {
namespace {

// The fixed page writes as the run goes: the template at the start, each
// message line and reaction label when it comes (the first four reactions
// are labelled, the first with the title), and at the end the level labels
// and one data row per stick.
class FixedPage final : public PlotPage {
 public:
  explicit FixedPage(std::ostream& out) : PlotPage(out) {}

  void start() override { write_template(out_); }
  void comment(std::string_view line) override { out_ << comment_line(line); }
  void reaction(std::string_view code, std::int32_t band, double beam_energy, double angle) override {
    out_ << reaction_label_block(code, band + 1, beam_energy, angle);
  }
  void finish(const std::vector<PageStick>& sticks, bool level_labels) override {
    if (level_labels)
      for (const PageStick& s : sticks) out_ << level_label_block(s.energy, s.band, s.residual_level);
    for (const PageStick& s : sticks) write_line(out_, data_row(s.energy, s.band));
  }
};

// The fitted page lays out the whole run at once: it keeps what the run
// hands it and writes the file at the end.
class FittedPage final : public PlotPage {
 public:
  explicit FittedPage(std::ostream& out) : PlotPage(out) {}

  void start() override {}
  void comment(std::string_view line) override { plot_.comments.emplace_back(line); }
  void reaction(std::string_view code, std::int32_t /*band*/, double beam_energy, double angle) override {
    if (plot_.reaction_codes.empty()) {
      // The title shows the first reaction's energy and angle.
      plot_.beam_energy = beam_energy;
      plot_.angle = angle;
    }
    plot_.reaction_codes.emplace_back(code);
  }
  void finish(const std::vector<PageStick>& sticks, bool level_labels) override {
    plot_.sticks = sticks;
    plot_.level_labels = level_labels;
    write_fitted_plot(out_, plot_);
  }

 private:
  FittedPlot plot_;
};

// The SVG page is the fitted page drawn for a browser: the same layout,
// and each stick's numbers in its hover text.
class SvgPage final : public PlotPage {
 public:
  explicit SvgPage(std::ostream& out) : PlotPage(out) {}

  void start() override {}
  void comment(std::string_view line) override { svg_.plot.comments.emplace_back(line); }
  void reaction(std::string_view code, std::int32_t /*band*/, double beam_energy, double angle) override {
    if (svg_.plot.reaction_codes.empty()) svg_.title = title_text(beam_energy, angle);
    svg_.plot.reaction_codes.emplace_back(code);
  }
  void finish(const std::vector<PageStick>& sticks, bool level_labels) override {
    svg_.plot.sticks = sticks;
    svg_.plot.level_labels = level_labels;
    svg_.x_caption = "Ejectile kinetic energy (MeV)";
    for (const PageStick& s : sticks) svg_.notes.push_back({s.rank, s.details});
    out_ << svg_document(svg_);
  }
  bool shows_details() const override { return true; }

 private:
  SvgPlot svg_;
};

}  // namespace

PageKind page_kind_for(std::string_view file_name, bool fit) {
  constexpr std::string_view kSvgSuffix = ".svg";
  if (file_name.size() > kSvgSuffix.size() && file_name.substr(file_name.size() - kSvgSuffix.size()) == kSvgSuffix)
    return PageKind::kSvg;
  return fit ? PageKind::kFitted : PageKind::kFixed;
}

std::unique_ptr<PlotPage> make_page(PageKind kind, std::ostream& out) {
  switch (kind) {
    case PageKind::kSvg:
      return std::make_unique<SvgPage>(out);
    case PageKind::kFitted:
      return std::make_unique<FittedPage>(out);
    case PageKind::kFixed:
      break;
  }
  return std::make_unique<FixedPage>(out);
}

}  // namespace ferund
