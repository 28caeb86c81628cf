// zelto-make-graphics: draws the system's own pictures and writes them as GIF files: the search
// button (zbutton.gif), the About page's background tile and logo (r7rback.gif, generic.gif), the
// fallback picture of the Binary command (missing.gif), the bar dots of the template tags
// (dot_<colour>.gif) and a set of grade icons (<base>1.<ext> .. <base>N.<ext>).
//
//   zelto-make-graphics --graphics DIR [--icons DIR] [--grade-base grade] [--grade-ext gif]
//                       [--grades 5]
//   zelto-make-graphics --help | --version
//
// The grade icons go to the icons directory (the graphics directory when none is given). Every
// picture is drawn here in code; nothing is read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cgi/info_pages.h"
#include "platform/file_system.h"
#include "tools/gif_writer.h"

namespace {

using zelto::gif::Canvas;
using zelto::gif::Rgb;

// A 5x7 pixel font for the letters the pictures use.
const std::map<char, std::vector<const char*>>& Font() {
  static const std::map<char, std::vector<const char*>> font = {
      {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
      {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
      {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
      {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
      {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
      {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
      {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
      {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
  };
  return font;
}

int TextWidth(std::string_view text, int scale) {
  return text.empty() ? 0 : (static_cast<int>(text.size()) * 6 - 1) * scale;
}

void DrawText(Canvas& canvas, int left, int top, std::string_view text, int scale, Rgb colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto glyph = Font().find(text[i]);
    if (glyph == Font().end()) continue;
    const int x0 = left + static_cast<int>(i) * 6 * scale;
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (glyph->second[static_cast<std::size_t>(row)][col] != '#') continue;
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) {
            canvas.Set(x0 + col * scale + dx, top + row * scale + dy, colour);
          }
        }
      }
    }
  }
}

// Coverage (0..1) of a pixel by a shape, from 4x4 samples.
double Coverage(int x, int y, const std::function<bool(double, double)>& inside) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      if (inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++hits;
    }
  }
  return hits / 16.0;
}

// Fills a shape with a colour that may vary over the picture; edges are smoothed against `behind`.
void Fill(Canvas& canvas, const std::function<bool(double, double)>& inside,
          const std::function<Rgb(int, int)>& colour, Rgb behind = {255, 255, 255}) {
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      double c = Coverage(x, y, inside);
      if (c <= 0.0) continue;
      canvas.Blend(x, y, colour(x, y), c, behind);
    }
  }
}

std::function<bool(double, double)> RoundedRect(double left, double top, double right,
                                                double bottom, double radius) {
  return [=](double x, double y) {
    if (x < left || x > right || y < top || y > bottom) return false;
    double cx = std::clamp(x, left + radius, right - radius);
    double cy = std::clamp(y, top + radius, bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

std::function<bool(double, double)> Disc(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto m = [t](std::uint8_t p, std::uint8_t q) {
    return static_cast<std::uint8_t>(std::lround(p + (q - p) * t));
  };
  return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

std::function<Rgb(int, int)> Solid(Rgb colour) {
  return [colour](int, int) { return colour; };
}

// The search button: a rounded blue button with "Zelto Now!".
Canvas SearchButton() {
  const std::string label = "Zelto Now!";
  const int scale = 2;
  const int width = TextWidth(label, scale) + 24;
  const int height = 30;
  Canvas canvas(width, height, Rgb{255, 255, 255}, true);
  const Rgb border{22, 58, 128}, top{88, 140, 232}, bottom{30, 80, 176};
  Fill(canvas, RoundedRect(0, 0, width, height, 7), Solid(border));
  // The face inside the border: the fill replaces the border colour where it covers.
  auto face = RoundedRect(1.5, 1.5, width - 1.5, height - 1.5, 5.5);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double c = Coverage(x, y, face);
      if (c > 0) canvas.Blend(x, y, Mix(top, bottom, (y - 1.5) / (height - 3.0)), c);
    }
  }
  const int textTop = (height - 7 * scale) / 2;
  DrawText(canvas, 12 + 1, textTop + 1, label, scale, Rgb{16, 40, 96});  // shadow
  DrawText(canvas, 12, textTop, label, scale, Rgb{255, 255, 255});
  return canvas;
}

// The About page's background tile: faint diagonal bands that tile without seams.
Canvas BackgroundTile() {
  Canvas canvas(64, 64, Rgb{255, 255, 255});
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (((x + y) / 8) % 2 == 0) canvas.Set(x, y, Rgb{243, 246, 251});
    }
  }
  return canvas;
}

// The About page's logo: a target with rings and the name.
Canvas Logo() {
  const int height = 90;
  const int scale = 5;
  const int textLeft = 100;
  const int width = textLeft + TextWidth("ZELTO", scale) + 10;
  Canvas canvas(width, height, Rgb{255, 255, 255}, true);
  const Rgb red{208, 32, 32}, white{255, 255, 255};
  const double cx = 45, cy = 45;
  int ring = 0;
  for (double r : {40.0, 32.0, 24.0, 16.0, 8.0}) {
    Fill(canvas, Disc(cx, cy, r), Solid(ring++ % 2 == 0 ? red : white));
  }
  DrawText(canvas, textLeft + 2, (height - 7 * scale) / 2 + 2, "ZELTO", scale, Rgb{180, 190, 215});
  DrawText(canvas, textLeft, (height - 7 * scale) / 2, "ZELTO", scale, Rgb{31, 63, 143});
  return canvas;
}

// The picture shown when a stored picture cannot be found: a quiet placeholder in the shape of a
// photo (16:10), light grey with the outline of a landscape picture in a slightly darker grey,
// so that a page of pictures with gaps still looks calm.
Canvas MissingPicture() {
  constexpr int width = 160, height = 100;
  const Rgb paper{241, 243, 245}, line{196, 201, 207};
  Canvas canvas(width, height, paper);
  // The frame of a picture, drawn as a rounded outline.
  const double left = 58, top = 30, right = 102, bottom = 70, stroke = 2.5;
  auto outer = RoundedRect(left, top, right, bottom, 5);
  auto inner = RoundedRect(left + stroke, top + stroke, right - stroke, bottom - stroke, 3);
  Fill(
      canvas, [&](double x, double y) { return outer(x, y) && !inner(x, y); }, Solid(line), paper);
  // A sun and two hills inside the frame.
  Fill(canvas, Disc(91, 41, 4), Solid(line), paper);
  auto hills = [&](double x, double y) {
    if (!inner(x, y) || y > bottom - stroke - 3) return y <= bottom - stroke && inner(x, y);
    const bool first = y >= 66 - (16 - std::fabs(x - 72)) * 1.1;
    const bool second = y >= 66 - (10 - std::fabs(x - 88)) * 1.0;
    return first || second;
  };
  Fill(canvas, hills, Solid(line), paper);
  return canvas;
}

// One grade icon: a shaded ball, green for the best grade through yellow to red for the last.
Canvas GradeIcon(int grade, int count) {
  const int size = 14;
  Canvas canvas(size, size, Rgb{255, 255, 255}, true);
  const double t = count <= 1 ? 0.0 : static_cast<double>(grade - 1) / (count - 1);
  const double hue = 120.0 * (1.0 - t);  // degrees: 120 green, 60 yellow, 0 red
  auto fromHue = [](double h, double value) {
    double x = 1.0 - std::fabs(std::fmod(h / 60.0, 2.0) - 1.0);
    double r = h < 60 ? 1.0 : x, g = h < 60 ? x : 1.0;
    return Rgb{static_cast<std::uint8_t>(std::lround(r * value * 255)),
               static_cast<std::uint8_t>(std::lround(g * value * 255)), 0};
  };
  const Rgb base = fromHue(hue, 0.85);
  const Rgb dark = fromHue(hue, 0.45);
  const double c = size / 2.0, r = size / 2.0 - 0.5;
  auto shade = [&](int x, int y) {
    // Light from the upper left: lighter near (c-3, c-3), darker towards the far edge.
    double dx = x + 0.5 - (c - 3), dy = y + 0.5 - (c - 3);
    double d = std::sqrt(dx * dx + dy * dy) / (2 * r);
    Rgb lit = Mix(Rgb{255, 255, 255}, base, std::min(1.0, d * 2.2));
    return Mix(lit, dark, std::max(0.0, d - 0.55) * 2.0);
  };
  Fill(canvas, Disc(c, c, r), shade);
  return canvas;
}

// The colours of the bar dots, by their HTML names.
const std::vector<std::pair<const char*, Rgb>>& DotColours() {
  static const std::vector<std::pair<const char*, Rgb>> colours = {
      {"red", {255, 0, 0}},      {"green", {0, 128, 0}},      {"blue", {0, 0, 255}},
      {"yellow", {255, 255, 0}}, {"orange", {255, 165, 0}},   {"purple", {128, 0, 128}},
      {"black", {0, 0, 0}},      {"white", {255, 255, 255}},  {"gray", {128, 128, 128}},
      {"grey", {128, 128, 128}}, {"silver", {192, 192, 192}}, {"maroon", {128, 0, 0}},
      {"navy", {0, 0, 128}},     {"teal", {0, 128, 128}},     {"lime", {0, 255, 0}},
      {"aqua", {0, 255, 255}},   {"fuchsia", {255, 0, 255}},  {"olive", {128, 128, 0}},
  };
  return colours;
}

bool Write(const std::string& directory, const std::string& name, const Canvas& canvas) {
  const std::string path = directory + "/" + name;
  if (!zelto::fs::WriteFileAtomic(path, zelto::gif::EncodeGif(canvas))) {
    std::fprintf(stderr, "zelto-make-graphics: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

constexpr char kUsage[] =
    "usage: zelto-make-graphics --graphics DIR [--icons DIR] [--grade-base NAME] "
    "[--grade-ext EXT] [--grades N]\n"
    "       zelto-make-graphics --help | --version\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string graphics, icons, gradeBase = "grade", gradeExt = "gif";
  int grades = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(
          "Draws the system's pictures into DIR (zbutton.gif, r7rback.gif, generic.gif,\n"
          "missing.gif, dot_<colour>.gif) and N grade icons NAME1.EXT .. NAMEN.EXT into the icons\n"
          "directory (DIR when none is given; grade, gif and 5 unless given).\n",
          stdout);
      return 0;
    }
    if (option == "--version" || option == "-V") {
      std::printf("zelto-make-graphics %s\n", std::string(zelto::kZeltoVersion).c_str());
      return 0;
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (option == "--graphics") {
      graphics = value;
    } else if (option == "--icons") {
      icons = value;
    } else if (option == "--grade-base") {
      gradeBase = value;
    } else if (option == "--grade-ext") {
      gradeExt = value;
    } else if (option == "--grades") {
      grades = std::atoi(value.c_str());
      if (grades < 1 || grades > 100) return Usage();
    } else {
      return Usage();
    }
  }
  if (graphics.empty()) return Usage();
  if (icons.empty()) icons = graphics;
  for (const std::string& directory : {graphics, icons}) {
    if (!zelto::fs::CreateDirectories(directory)) {
      std::fprintf(stderr, "zelto-make-graphics: cannot create %s\n", directory.c_str());
      return 1;
    }
  }
  bool ok = Write(graphics, "zbutton.gif", SearchButton()) &&
            Write(graphics, "r7rback.gif", BackgroundTile()) &&
            Write(graphics, "generic.gif", Logo()) &&
            Write(graphics, "missing.gif", MissingPicture());
  for (const auto& [name, colour] : DotColours()) {
    ok = ok && Write(graphics, std::string("dot_") + name + ".gif", Canvas(1, 1, colour));
  }
  for (int grade = 1; grade <= grades; ++grade) {
    ok = ok &&
         Write(icons, gradeBase + std::to_string(grade) + "." + gradeExt, GradeIcon(grade, grades));
  }
  return ok ? 0 : 1;
}
