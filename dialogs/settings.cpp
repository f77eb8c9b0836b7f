/*
 * Picks the colour roles: a monochrome type gets each role set to one of two attributes, other
 * types keep the defaults.
 */
#include "dialogs/settings.h"

#include "screen/video.h"

namespace merlox {

ColorScheme ColorSchemeFor(int displayType) {
  if (!IsMonochrome(displayType)) return ColorScheme{};
  ColorScheme colors;
  colors.highlightColor = 0x70;
  colors.windowColor = 0x70;
  colors.labelColor = 0x70;
  colors.altLabelColor = 0x70;
  colors.shadowColor = 0x07;
  colors.answerColor = 0x07;
  colors.alertColor = 0x07;
  return colors;
}

}  // namespace merlox
