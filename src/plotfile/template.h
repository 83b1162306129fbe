#pragma once
// The 356-line head of the Grace project file "ferund.agr".
#include <array>
#include <string>
#include <string_view>

namespace ferund {

struct TemplateLine {
  std::string_view text;  // the line's text, without its six leading blanks
  int trailing;           // blanks after the text
};

inline constexpr int kTemplateLines = 356;
extern const std::array<TemplateLine, kTemplateLines> kTemplate;

// Six blanks, the text, the trailing blanks (what the free-form rule prefixes).
std::string template_line(const TemplateLine& line);

}  // namespace ferund
