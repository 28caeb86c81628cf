// A small GIF89a writer for the pictures the system draws itself: an RGB canvas with optional
// transparent pixels is turned into one palette image (at most 256 colours, reduced by dropping low
// colour bits when a drawing holds more) and encoded with variable-width LZW.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto::gif {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A picture being drawn: every pixel has a colour and may be transparent.
class Canvas {
 public:
  Canvas(int width, int height, Rgb background, bool transparent = false);

  int width() const { return width_; }
  int height() const { return height_; }

  // Pixels outside the canvas are ignored by the setters; the getters clamp nothing and must be
  // given coordinates inside it.
  void Set(int x, int y, Rgb colour);
  void SetTransparent(int x, int y);
  // Mixes `colour` into the pixel with weight `alpha` (0..1); a transparent pixel is mixed from
  // `behind` and becomes opaque.
  void Blend(int x, int y, Rgb colour, double alpha, Rgb behind = {255, 255, 255});
  Rgb At(int x, int y) const { return pixels_[Index(x, y)]; }
  bool IsTransparent(int x, int y) const { return transparent_[Index(x, y)]; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
  std::vector<bool> transparent_;
};

// The palette image of a canvas: colour table (2^n entries, padded) and one index per pixel; the
// transparent index is -1 when no pixel is transparent.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> indices;
  int transparentIndex = -1;
};

IndexedImage ToIndexed(const Canvas& canvas);

// The LZW-compressed image data (the minimum code size byte excluded, no sub-blocks) of `indices`
// for codes of `minimumCodeSize` bits (2..8).
std::string LzwEncode(const std::vector<std::uint8_t>& indices, int minimumCodeSize);

// The bytes of a whole GIF89a file with one image.
std::string EncodeGif(const IndexedImage& image);
std::string EncodeGif(const Canvas& canvas);

}  // namespace zelto::gif
