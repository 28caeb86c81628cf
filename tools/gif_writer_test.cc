/*
 * Pictures are encoded to GIF bytes, read back by a separate decoder, and compared with what went
 * in. Decode follows the byte layout and the LZW rules on its own instead of calling the encoder's
 * code, so a mistake in the writer cannot cancel itself out. A rejected file comes back with ok
 * false, which is why the tests assert ok before they look at indices. The three tests cover exact
 * colours, code width changes at many lengths, and transparency together with colour reduction.
 */
#include "tools/gif_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zelto::gif {
namespace {

// A plain GIF reader for one image with a global colour table, written from the format's rules:
// header, screen descriptor, colour table, optional graphic control extension, image descriptor,
// sub-blocks of LZW data whose code width grows when the table's next code reaches 2^width.
struct Decoded {
  // Set at the very end of Decode, so any early return leaves it false.
  bool ok = false;
  int width = 0, height = 0;
  std::vector<Rgb> palette;
  int transparent = -1;
  std::vector<std::uint8_t> indices;
};

Decoded Decode(const std::string& file) {
  Decoded d;
  // at() throws past the end of the string, so a truncated file ends the test with an exception
  // instead of an out-of-bounds read.
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(file.at(i)); };
  // Low byte first: the bytes 0x2C 0x01 make 300.
  auto word = [&](std::size_t i) { return byte(i) | (byte(i + 1) << 8); };
  if (file.substr(0, 6) != "GIF89a") return d;
  d.width = word(6);
  d.height = word(8);
  const int packed = byte(10);
  // The low three bits hold n for 2^(n+1) entries, so 1 means 4 colours and 7 means 256; padding
  // entries end up in d.palette too.
  const std::size_t tableSize = std::size_t{1} << ((packed & 7) + 1);
  std::size_t at = 13;
  for (std::size_t i = 0; i < tableSize; ++i, at += 3) {
    d.palette.push_back(Rgb{byte(at), byte(at + 1), byte(at + 2)});
  }
  if (byte(at) == 0x21 && byte(at + 1) == 0xF9) {
    if ((byte(at + 3) & 1) != 0) d.transparent = byte(at + 6);
    at += 8;
  }
  if (byte(at) != 0x2C) return d;
  // The image must cover the whole screen, and a zero flag byte rules out a local colour table and
  // interlacing, which this reader does not handle.
  if (word(at + 5) != d.width || word(at + 7) != d.height || byte(at + 9) != 0) return d;
  at += 10;
  const int minimum = byte(at++);
  std::string data;
  // Sub-blocks are joined before decoding because a code's bits may straddle two of them; a zero
  // length ends the chain.
  while (byte(at) != 0) {
    const std::size_t length = byte(at);
    data.append(file, at + 1, length);
    at += length + 1;
  }
  if (byte(at + 1) != 0x3B || at + 2 != file.size()) return d;

  const int clear = 1 << minimum, end = clear + 1;
  std::vector<std::vector<std::uint8_t>> table;
  auto resetTable = [&] {
    table.clear();
    // The clear and end codes get placeholder entries so that a table position equals its code.
    // With a minimum of 2, clear is 4, end is 5 and the first added string is 6.
    for (int i = 0; i < clear + 2; ++i) table.push_back({static_cast<std::uint8_t>(i)});
  };
  resetTable();
  int width = minimum + 1;
  std::size_t bitPos = 0;
  int previous = -1;
  for (;;) {
    if (bitPos + width > data.size() * 8) return d;  // ran out before the end code
    int code = 0;
    for (int b = 0; b < width; ++b, ++bitPos) {
      code |= ((static_cast<std::uint8_t>(data[bitPos / 8]) >> (bitPos % 8)) & 1) << b;
    }
    if (code == clear) {
      resetTable();
      width = minimum + 1;
      previous = -1;
      continue;
    }
    if (code == end) break;
    std::vector<std::uint8_t> entry;
    if (code < static_cast<int>(table.size())) {
      entry = table[static_cast<std::size_t>(code)];
    } else if (code == static_cast<int>(table.size()) && previous >= 0) {
      // The code names the entry about to be added, which is the previous string plus its own
      // first index. With a minimum of 2, a run of 1s can arrive as 1, 6: code 6 is not in the
      // table yet and becomes {1, 1}.
      entry = table[static_cast<std::size_t>(previous)];
      entry.push_back(entry[0]);
    } else {
      return d;
    }
    // The first code after a clear has no predecessor and adds nothing; a full table of 4096 stays
    // as it is until the next clear.
    if (previous >= 0 && table.size() < 4096) {
      std::vector<std::uint8_t> added = table[static_cast<std::size_t>(previous)];
      added.push_back(entry[0]);
      table.push_back(added);
      if (table.size() == (std::size_t{1} << width) && width < 12) ++width;
    }
    d.indices.insert(d.indices.end(), entry.begin(), entry.end());
    previous = code;
  }
  d.ok = d.indices.size() == static_cast<std::size_t>(d.width) * d.height;
  return d;
}

TEST(GifWriterTest, PixelsSurviveEncodingAndDecoding) {
  struct Row {
    const char* label;
    int width, height, colours;
    bool noisy;
  } rows[] = {
      {"one pixel", 1, 1, 1, false},
      {"two colours, stripes", 16, 4, 2, false},
      {"dictionary resets (noise)", 200, 150, 16, true},
      {"long runs of one colour", 300, 300, 3, false},
      {"256 colours", 64, 64, 256, true},
  };
  for (const Row& row : rows) {
    Canvas canvas(row.width, row.height, Rgb{0, 0, 0});
    std::mt19937 random(42);
    for (int y = 0; y < row.height; ++y) {
      for (int x = 0; x < row.width; ++x) {
        int k = row.noisy ? static_cast<int>(random() % row.colours) : (x / 3 + y) % row.colours;
        // Red differs for each k below 256, so k values and colours match one to one and no row
        // exceeds 256 colours. That is what allows the exact comparison below.
        canvas.Set(x, y, Rgb{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k), 7});
      }
    }
    Decoded d = Decode(EncodeGif(canvas));
    ASSERT_TRUE(d.ok) << row.label;
    ASSERT_EQ(d.width, row.width);
    for (int y = 0; y < row.height; ++y) {
      for (int x = 0; x < row.width; ++x) {
        ASSERT_EQ(d.palette[d.indices[static_cast<std::size_t>(y * row.width + x)]],
                  canvas.At(x, y))
            << row.label << " at " << x << "," << y;
      }
    }
  }
}

TEST(GifWriterTest, CodeWidthsAtEveryTableSize) {
  // Sequences that grow the table to every size around each width change.
  for (int length : {1, 2, 3, 5, 6, 7, 8, 9, 10, 17, 250, 1000, 5000, 20000}) {
    std::vector<std::uint8_t> indices;
    std::mt19937 random(static_cast<unsigned>(length));
    for (int i = 0; i < length; ++i) indices.push_back(static_cast<std::uint8_t>(random() % 4));
    IndexedImage image;
    image.width = length;
    image.height = 1;
    image.palette = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    image.indices = indices;
    Decoded d = Decode(EncodeGif(image));
    ASSERT_TRUE(d.ok) << length;
    EXPECT_EQ(d.indices, indices) << length;
  }
}

TEST(GifWriterTest, TransparencyAndColourReduction) {
  Canvas canvas(40, 40, Rgb{255, 255, 255}, true);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      canvas.Set(x, y,
                 Rgb{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 12),
                     static_cast<std::uint8_t>((x + y) * 3)});
    }
  }
  IndexedImage image = ToIndexed(canvas);
  ASSERT_GE(image.transparentIndex, 0);
  EXPECT_LE(image.palette.size(), 256u);
  Decoded d = Decode(EncodeGif(image));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.transparent, image.transparentIndex);
  // 39 * 40 is the first pixel of the last row, which the loop above did not paint.
  EXPECT_EQ(d.indices[39 * 40], image.transparentIndex);  // the lower half stays transparent
  EXPECT_NE(d.indices[0], image.transparentIndex);
  // 800 distinct colours do not fit: each channel is reduced, within a few steps of the original.
  const Rgb got = d.palette[d.indices[19 * 40 + 39]];
  EXPECT_NEAR(got.r, 39 * 6, 16);
  EXPECT_NEAR(got.g, 19 * 12, 16);
}

}  // namespace
}  // namespace zelto::gif
