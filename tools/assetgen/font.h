// A 3x5 bitmap font for labels on generated art and the contact sheet.
#pragma once

#include <string_view>

#include "tools/assetgen/image.h"

namespace orv::assetgen {

// Draws upper-case text (lower case is folded) with each font pixel a scale x scale block.
// Returns the width drawn. Characters without a glyph draw as a blank.
int DrawText(Image& img, int x, int y, std::string_view text, Rgba color, int scale = 1);
int TextWidth(std::string_view text, int scale = 1);

}  // namespace orv::assetgen
