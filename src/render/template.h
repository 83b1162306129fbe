#pragma once
// The 356-line head of the Grace project file "ferund.agr".
#include <array>
#include <ostream>
#include <string>
#include <string_view>

namespace ferund {

struct TemplateLine {
  std::string_view text;  // the line's text, without its six leading blanks
  int trailing;           // blanks after the text
};

inline constexpr int kTemplateLines = 356;
extern const std::array<TemplateLine, kTemplateLines> kTemplate;

// The lines a page may write its own in place of, by their number in the
// file (1-based, as template.cc counts them), with the text they hold.
inline constexpr int kColourMapLastLine = 50;     // "@map color 15 to (0, 139, 0), \"green4\""
inline constexpr int kWorldLine = 117;            // "@    world 4, 0, 20, 4"
inline constexpr int kViewLine = 120;             // "@    view 0.150000, ..."
inline constexpr int kXTickMajorLine = 148;       // "@    xaxis  tick major 1"
inline constexpr int kXTickMinorTicksLine = 149;  // "@    xaxis  tick minor ticks 1"
inline constexpr int kXTickInOutLine = 152;       // "@    xaxis  tick in"
inline constexpr int kXTickMajorSizeLine = 153;   // "@    xaxis  tick major size 1.000000"
inline constexpr int kXTickMinorSizeLine = 162;   // "@    xaxis  tick minor size 0.000000"
inline constexpr int kXTickLabelSizeLine = 179;   // "@    xaxis  ticklabel char size 1.000000"
inline constexpr int kXTickPlaceLine = 182;       // "@    xaxis  tick place both"
inline constexpr int kYTickMajorLine = 199;       // "@    yaxis  tick major 0.2"
inline constexpr int kS0FirstLine = 260;          // "@    s0 hidden false": set s0's definition ...
inline constexpr int kS0ErrorbarSizeLine = 300;   // "@    s0 errorbar size 10.000000"
inline constexpr int kS0LastLine = 308;           // ... to "@    s0 legend  \"\""
inline constexpr int kBandLinesFirstLine = 311;   // "@with line": the three lines between
inline constexpr int kBandLinesLastLine = 346;    // the four bands, to the third "@line def"
inline constexpr int kXCaptionAnchorLine = 350;   // "@    string 0.446078431373, 0.080882352941"
inline constexpr int kXCaptionTextLine = 356;     // "@    string def ... \"Energy of Scattered Particle (MeV)\""

// The entry of line `number` (1-based).
inline const TemplateLine& template_entry(int number) { return kTemplate[static_cast<std::size_t>(number - 1)]; }

// Six blanks, the text, the trailing blanks (what the free-form rule prefixes).
std::string template_line(const TemplateLine& line);

// The whole template, every line by the free-form line rule.
void write_template(std::ostream& out);

}  // namespace ferund
