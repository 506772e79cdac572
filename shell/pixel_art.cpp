/*
 * Keeps the program's pictures as rows of characters, one per pixel, and turns those characters
 * into colours. A character's position in kPaletteChars is its index into kPaletteRgb, and '_',
 * which is not in that list, stands for a transparent pixel in ToArgb. The Art functions pair a
 * picture with its size for callers to convert.
 */
#include "shell/pixel_art.h"

#include <array>
#include <string_view>

namespace shell {
namespace {

// The standard 16-colour order, as the platform numbers its VGA colours.
constexpr std::string_view kPaletteChars = "KMGONPT.DRLYBFAW";
// Values are 0xRRGGBB, the reverse of TColor: 'R' is entry 9, 0xFF0000, while clRed is 0x0000FF.
// This table, kPaletteChars and the letters in LoadBitmap must keep one order, or pictures change
// colour.
constexpr std::array<std::uint32_t, 16> kPaletteRgb = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// A slanted grey box with a blue and aqua panel.
constexpr const char* kGlyph[16] = {
    "................", "........WWWWWWWK", ".......WDDDDDDDK", ".......WDBBBAADK",
    "......WDBBBAADK.", "......WDBBBAADK.", ".....WDBBBAADK..", ".....WDBBBAADK..",
    "....WDBBBAADK...", "....WDBBBAADK...", "...WDDDDDDDDK...", "...WDDDDDDDK....",
    "..WKKKKKKKKK....", "................", "................", "................",
};

// A picture in a frame: sky, sun and hills.
constexpr const char* kApplicationIcon[32] = {
    "________________________________", "________________________________",
    "________________________________", "_KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK_",
    "_KWWWWWWWWWWWWWWWWWWWWWWWWWWWDK_", "_KWWWWWWWWWWWWWWWWWWWWWWWWWWWDK_",
    "_KWWBBBBBBBBBBBBBBBBBBBBBBBBDDK_", "_KWWBBBBBBBBBBBBBBBBBBBBBBBBDDK_",
    "_KWWBBBBBBBBBBBBBBBBBYBBBBBBDDK_", "_KWWBBBBBBBBBBBBBBBYYYYYBBBBDDK_",
    "_KWWBBBBBBBBBBBBBBBYYYYYBBBBDDK_", "_KWWBBBBBBBBBBBBBBYYYYYYYBBBDDK_",
    "_KWWBBBBBBBBBBBBBBBYYYYYBBBBDDK_", "_KWWAAAAAAAAAAAAAAAYYYYYAAAADDK_",
    "_KWWAAAAAAAAAAAAAAAAAYAAAAAADDK_", "_KWWAAAAAAAAAAAAAAAAAAAAAAAADDK_",
    "_KWWAAAAAAAGGGGGGGGGGAAAAAAADDK_", "_KWWAAAAAGGGGGGGGGGGGGGAAAAADDK_",
    "_KWWAAAAGGGGGGGGGGGGGGGGAAAADDK_", "_KWWAAGGGGGGGGGGGGGGGGGGGGAADDK_",
    "_KWWGGGGGGGGGGGGGGGLGGGGGGGGDDK_", "_KWWGGGGGGGGGGGLLLLLLLLLGGGGDDK_",
    "_KWWGGGGGGGGLLLLLLLLLLLLLLLGDDK_", "_KWWGGGGGGLLLLLLLLLLLLLLLLLLDDK_",
    "_KWWGGGGGGLLLLLLLLLLLLLLLLLLDDK_", "_KWWGGGGGGLLLLLLLLLLLLLLLLLLDDK_",
    "_KWWDDDDDDDDDDDDDDDDDDDDDDDDDDK_", "_KDDDDDDDDDDDDDDDDDDDDDDDDDDDDK_",
    "_KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK_", "________________________________",
    "________________________________", "________________________________",
};

// A red power sign.
constexpr const char* kShutdownBarIcon[32] = {
    "________________________________", "________________________________",
    "______________MRRM______________", "______________RRRR______________",
    "______________RRRR______________", "______________RRRR______________",
    "______________RRRR______________", "________MR____RRRR____RM________",
    "_______MRRR___RRRR___RRRM_______", "______MRRRR___RRRR___RRRRM______",
    "_____MRRRR____RRRR____RRRRM_____", "_____RRRR_____RRRR_____RRRR_____",
    "____MRRR______RRRR______RRRM____", "____MRRR______RRRR______RRRM____",
    "____RRR_______RRRR_______RRR____", "____RRR_______RRRR_______RRR____",
    "____RRR_______MRRM_______RRR____", "____RRR__________________RRR____",
    "____RRR__________________RRR____", "____RRR__________________RRR____",
    "____MRRR________________RRRM____", "____MRRR________________RRRM____",
    "_____RRRR______________RRRR_____", "_____MRRRR____________RRRRM_____",
    "______MRRRR__________RRRRM______", "_______MRRRRR______RRRRRM_______",
    "________MRRRRRRRRRRRRRRM________", "_________MRRRRRRRRRRRRM_________",
    "___________MMRRRRRRMM___________", "________________________________",
    "________________________________", "________________________________",
};

// The framed landscape with fewer pixels: a small icon is drawn, not shrunk.
constexpr const char* kApplicationIconSmall[16] = {
    "________________", "KKKKKKKKKKKKKKKK", "KWWWWWWWWWWWWWDK", "KWBBBBBBBBBYBBDK",
    "KWBBBBBBBBYYYBDK", "KWBBBBBBBBBYBBDK", "KWAAAAAAAAAAAADK", "KWAAAAGGGGAAAADK",
    "KWAAGGGGGGGGAADK", "KWGGGGGGLGGGGGDK", "KWGGGGLLLLLLGGDK", "KWGGLLLLLLLLLLDK",
    "KWGGLLLLLLLLLLDK", "KDDDDDDDDDDDDDDK", "KKKKKKKKKKKKKKKK", "________________",
};

// Drawn separately with a bar two pixels wide instead of four. The dark red 'M' beside the red
// softens the ends and curves.
constexpr const char* kShutdownBarIconSmall[16] = {
    "________________", "_______RR_______", "_______RR_______", "___MR__RR__RM___",
    "__MRR__RR__RRM__", "_MRR___RR___RRM_", "_RR____RR____RR_", "_RR____MM____RR_",
    "_RR__________RR_", "_RR__________RR_", "_MRR________RRM_", "__RRR______RRR__",
    "___MRRRRRRRRM___", "_____MRRRRM_____", "________________", "________________",
};

}  // namespace

// This picture has no '_': its background is '.', an opaque 0xC0C0C0. That equals the default menu
// and button face colours, but it does not follow SetSystemColor.
TPixelArt ShutdownGlyphArt() {
  return {16, 16, kGlyph};
}
// The sizes given here must match the array: readers take width characters from each row without
// checking its length, so a short string would be read past its end.
TPixelArt ApplicationIconArt() {
  return {32, 32, kApplicationIcon};
}
TPixelArt ApplicationIconSmallArt() {
  return {16, 16, kApplicationIconSmall};
}
TPixelArt ShutdownBarIconArt() {
  return {32, 32, kShutdownBarIcon};
}
TPixelArt ShutdownBarIconSmallArt() {
  return {16, 16, kShutdownBarIconSmall};
}

// An unknown character gives 7, the silver of '.', so the result stays within 0 to 15 and is a
// valid index for PaletteRgb. '_' gives 7 too, so code that wants transparency must test for it
// before asking for a colour.
int PaletteIndex(char pixel) {
  auto at = kPaletteChars.find(pixel);
  return at == std::string_view::npos ? 7 : static_cast<int>(at);
}

// The result has no alpha; ToArgb adds it.
std::uint32_t PaletteRgb(char pixel) {
  return kPaletteRgb[PaletteIndex(pixel)];
}

// Pixels run left to right, top row first, so (x, y) is at y * width + x: in a 16-wide picture,
// (3, 2) is at 35. The loop follows art.rows, while height only sizes the reservation, so the two
// must agree for callers that index by height.
std::vector<std::uint32_t> ToArgb(const TPixelArt& art) {
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(art.width) * art.height);
  for (const char* row : art.rows) {
    for (int x = 0; x < art.width; ++x) {
      // Opaque black 'K' becomes 0xFF000000 and '_' becomes 0; without the alpha byte the two
      // would be the same value.
      pixels.push_back(row[x] == '_' ? 0u : 0xFF000000u | PaletteRgb(row[x]));
    }
  }
  return pixels;
}

}  // namespace shell
