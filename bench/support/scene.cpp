/*
 * Holds the one picture from which the benchmark images are made. LoadScene fills it from a file,
 * or else the first call of ScenePicture draws it; later calls return the same plane. Loading has
 * to come first, because replacing the picture would invalidate references already handed out.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>

#include "support/bench.h"

namespace vyx::bench {
namespace {

std::optional<Plane<u8>> scene;

// Shaded tiles with discs on them, under a little noise: flat areas, gradients, edges and corners.
Plane<u8> Draw() {
  Plane<u8> picture({1920, 1080}, 3);
  // A fixed seed gives the same picture, and so comparable figures, in every run.
  u32 noise = 1;
  for (int y = 0; y < picture.size().height; ++y) {
    for (int x = 0; x < picture.size().width; ++x) {
      // Tiles are numbered 1 to 192 (16 columns, 12 rows); the multiplication, modulo 2^32,
      // scatters neighbouring numbers.
      const u32 tile = (x / 120 + 16u * (y / 90) + 1) * 2654435761u;
      // The radius is 10 to 41, below the 45 pixels from the centre to the nearer tile edges.
      const bool inDisc = std::hypot(x % 120 - 60, y % 90 - 45) < 10 + tile % 32;
      for (int c = 0; c < 3; ++c) {
        noise = noise * 1664525 + 1013904223;
        const int base = static_cast<int>((inDisc ? ~tile : tile) >> (8 + 8 * c) & 0xFF);
        const double shade = 24 * std::sin(x * 0.05) * std::cos(y * 0.04);
        // The noise adds -4 to 3 and the shade up to 24 either way, hence the clamp.
        picture(x, y, c) = static_cast<u8>(std::clamp(base + shade + (noise >> 29) - 4, 0.0, 255.0));
      }
    }
  }
  return picture;
}

}  // namespace

const Plane<u8>& ScenePicture() { return scene ? *scene : scene.emplace(Draw()); }

void LoadScene(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const auto readNumber = [&] {
    while ((file >> std::ws).peek() == '#') file.ignore(kHighest<std::streamsize>, '\n');
    int number = 0;
    file >> number;
    return number;
  };
  std::string magic;
  file >> magic;
  // Braces evaluate from left to right, so the width is read before the height.
  const ImageSize size = {readNumber(), readNumber()};
  const auto isSide = [](int pixels) { return pixels >= 256 && pixels <= 8192; };
  if (magic == "P6" && isSide(size.width) && isSide(size.height) && readNumber() == 255) {
    const Plane<u8>& picture = scene.emplace(size, 3);
    // Exactly one byte is skipped after 255; skipping all white space could swallow pixels.
    if (file.ignore().read(reinterpret_cast<char*>(picture.data()), i64{picture.step()} * size.height)) return;
  }
  std::fprintf(stderr, "%s: not a binary 8-bit PPM file of 256 to 8192 pixels a side\n", path.c_str());
  std::exit(EXIT_FAILURE);
}

}  // namespace vyx::bench
