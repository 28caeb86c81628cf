/*
 * Checks the reader against bytes produced by ArchiveWriter and against byte strings laid out by
 * hand. The first kind shows that both sides agree on a format, often with the exact bytes
 * compared as well; the second reaches malformed lengths, tags and nesting, where the cause of the
 * failure is what counts. ZTime serves as the plain object and CObArray as the one that nests. The
 * handmade object bytes depend on map numbering: in a fresh reader the first class is index 1 and
 * its first object index 2.
 */
#include "model/archive_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/archive_collections.h"
#include "model/archive_collections_writer.h"
#include "model/archive_failure_fixture.h"
#include "model/archive_field_writer.h"
#include "model/archive_writer.h"
#include "model/z_time.h"
#include "tests/support/record_dump.h"

namespace zelto {
namespace {

using testing::Bytes;
using testing::ReadFailure;

// Passed to the collection writers as the field writer. The cast is unchecked, so the objects in
// such a collection must be ZTime.
void WriteZTimeFields(ArchiveWriter& w, const ArchiveObject& o) {
  WriteFields(w, static_cast<const ZTime&>(o));
}

TEST(ArchiveReaderTest, PrimitivesAreLittleEndian) {
  ArchiveWriter writer;
  writer.writeByte(0xAB);
  writer.writeWord(0x1234);
  writer.writeDword(0xDEADBEEF);
  writer.writeLong(-2);
  writer.writeDouble(-1.5);
  EXPECT_EQ(writer.bytes().substr(0, 7), Bytes({0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE}));
  // Bytes 7 to 10 hold the long, which is checked only by reading it back. The double starts at
  // 11: -1.5 has the bit pattern 0xBFF8000000000000.
  EXPECT_EQ(writer.bytes().substr(11), Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0xBF}));

  ArchiveReader reader(writer.bytes());
  EXPECT_EQ(reader.readByte(), 0xAB);
  EXPECT_EQ(reader.readWord(), 0x1234);
  EXPECT_EQ(reader.readDword(), 0xDEADBEEFu);
  EXPECT_EQ(reader.readLong(), -2);
  EXPECT_EQ(reader.readDouble(), -1.5);
  EXPECT_EQ(reader.remaining(), 0u);
  EXPECT_THROW(reader.readByte(), CArchiveException);
}

TEST(ArchiveReaderTest, ShortPrimitivesFailWithEndOfFile) {
  EXPECT_EQ(ReadFailure(Bytes({1}), [](ArchiveReader& r) { r.readWord(); }),
            ArchiveCause::kEndOfFile);
  EXPECT_EQ(ReadFailure(Bytes({1, 2, 3}), [](ArchiveReader& r) { r.readDword(); }),
            ArchiveCause::kEndOfFile);
  EXPECT_EQ(ReadFailure(Bytes({1, 2, 3, 4, 5, 6, 7}), [](ArchiveReader& r) { r.readDouble(); }),
            ArchiveCause::kEndOfFile);
}

// The rows sit on both sides of each limit. 254 is the last one-byte length, since 0xFF announces
// a WORD; 0xFFFD is the last WORD length, since 0xFFFE marks wide text and 0xFFFF announces a
// DWORD. The longest prefix is thus 1 + 2 + 4 = 7 bytes.
TEST(ArchiveReaderTest, StringFormsTakeTheShortestPrefix) {
  struct Row {
    std::size_t length;
    std::size_t prefixBytes;
  } rows[] = {{0, 1},      {1, 1},      {254, 1},    {255, 3},
              {0xFFFD, 3}, {0xFFFE, 7}, {0xFFFF, 7}, {70000, 7}};
  for (const Row& row : rows) {
    std::string text(row.length, 'x');
    // A different last character makes text that is cut short or shifted by one show up in the
    // comparison.
    if (row.length > 0) text.back() = 'y';
    ArchiveWriter writer;
    writer.writeString(text);
    EXPECT_EQ(writer.bytes().size(), row.prefixBytes + row.length) << row.length;
    ArchiveReader reader(writer.bytes());
    EXPECT_EQ(reader.readString(), text) << row.length;
    EXPECT_EQ(reader.remaining(), 0u);
  }
}

TEST(ArchiveReaderTest, WideStringsConvertToUtf8) {
  struct Row {
    const char* label;
    std::string units;  // UTF-16LE
    std::string utf8;
  } rows[] = {
      {"ascii", Bytes({'A', 0, 'b', 0}), "Ab"},
      {"two and three byte", Bytes({0xE9, 0x00, 0xAC, 0x20}), "\xC3\xA9\xE2\x82\xAC"},
      {"surrogate pair", Bytes({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
      {"lone high surrogate", Bytes({0x3D, 0xD8, 'A', 0}),
       "\xEF\xBF\xBD"
       "A"},
      {"lone low surrogate", Bytes({0x00, 0xDE}), "\xEF\xBF\xBD"},
      {"high surrogate at end", Bytes({'A', 0, 0x3D, 0xD8}), "A\xEF\xBF\xBD"},
  };
  for (const Row& row : rows) {
    // FF FE FF marks wide text and the next byte is its length in 16-bit units, so a row must stay
    // below 255 units to fit this one-byte form.
    std::string bytes =
        Bytes({0xFF, 0xFE, 0xFF}) + static_cast<char>(row.units.size() / 2) + row.units;
    ArchiveReader reader(bytes);
    EXPECT_EQ(reader.readString(), row.utf8) << row.label;
    EXPECT_EQ(reader.remaining(), 0u) << row.label;
  }
  // The writer's wide form reads back as the same text.
  ArchiveWriter writer;
  writer.writeWideString("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
  ArchiveReader reader(writer.bytes());
  EXPECT_EQ(reader.readString(), "gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
}

TEST(ArchiveReaderTest, StringsThatEndEarlyFailWithEndOfFile) {
  // In the wide case two units need four bytes and three are there. The last case has a complete
  // length of 0xFFFFFFFF, which must be refused against the bytes left before any text is
  // allocated.
  const std::string cases[] = {
      Bytes({5, 'a', 'b'}),                               // inside narrow text
      Bytes({0xFF, 0x10}),                                // inside the WORD length
      Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01}),        // inside the DWORD length
      Bytes({0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b'}),          // inside wide text
      Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),  // 4 GB announced
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(ReadFailure(bytes, [](ArchiveReader& r) { r.readString(); }),
              ArchiveCause::kEndOfFile);
  }
}

TEST(ArchiveReaderTest, CountsEscapeAt65535) {
  ArchiveWriter writer;
  writer.writeCount(65534);
  writer.writeCount(65535);
  EXPECT_EQ(writer.bytes(), Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
  ArchiveReader reader(writer.bytes());
  // The minimum of 0 turns off the check against the bytes left. No elements follow these counts,
  // so with the default of 1 the first read would already fail: 65534 elements against 6 bytes.
  EXPECT_EQ(reader.readCount(0), 65534u);
  EXPECT_EQ(reader.readCount(0), 65535u);
}

TEST(ArchiveReaderTest, CountBeyondTheFileFailsAtOnce) {
  // Twenty bytes that announce 65535 elements.
  std::string bytes = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}) + std::string(14, '\0');
  // After the six count bytes 14 are left, too few for 65535 elements of even one byte each.
  EXPECT_EQ(ReadFailure(bytes, [](ArchiveReader& r) { ReadObArray(r); }), ArchiveCause::kEndOfFile);
  EXPECT_EQ(ReadFailure(bytes, [](ArchiveReader& r) { ReadStringList(r); }),
            ArchiveCause::kEndOfFile);
  EXPECT_EQ(ReadFailure(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
                        [](ArchiveReader& r) { ReadByteArray(r); }),
            ArchiveCause::kEndOfFile);
}

TEST(ArchiveReaderTest, RawBytesReadWhatIsThere) {
  std::string bytes = "abc";
  ArchiveReader reader(bytes);
  char buffer[8];
  EXPECT_EQ(reader.readBytes(buffer, 2), 2u);
  // One byte is left, so the read comes back short instead of throwing, and that byte lands at the
  // start of the buffer. readExactBytes below takes the same shortage as a failure.
  EXPECT_EQ(reader.readBytes(buffer, 8), 1u);
  EXPECT_EQ(buffer[0], 'c');
  EXPECT_EQ(ReadFailure(bytes, [](ArchiveReader& r) { r.readExactBytes(4); }),
            ArchiveCause::kEndOfFile);
}

TEST(ArchiveReaderTest, ObjectsTagsAndBackReferences) {
  auto first = std::make_shared<ZTime>(2451544, 100);
  auto second = std::make_shared<ZTime>(7, 8);
  ArchiveWriter writer;
  // The count 4 comes first. The first element spells out its class: FF FF, schema 0, name length
  // 5, the name, then version word 1, day 0x00256858 (2451544) and seconds 100. That makes the
  // class index 1 and the object index 2, so the second element needs only the tag 0x8001, and the
  // repeat of the first is the bare index 2.
  WriteObArray(writer, {first, second, first, nullptr}, WriteZTimeFields);
  std::string expected = Bytes({4, 0, 0xFF, 0xFF, 0, 0, 5, 0}) + "ZTime" +
                         Bytes({1, 0, 0x58, 0x68, 0x25, 0, 100, 0, 0, 0}) +
                         Bytes({0x01, 0x80, 1, 0, 7, 0, 0, 0, 8, 0, 0, 0}) +  // class index 1
                         Bytes({2, 0}) +                                      // first object
                         Bytes({0, 0});                                       // null
  EXPECT_EQ(writer.bytes(), expected);

  ArchiveReader reader(writer.bytes());
  auto elements = ReadObArray(reader, &ZTime::kArchiveClass);
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(testing::RecordDump(*std::static_pointer_cast<ZTime>(elements[0])),
            testing::RecordDump(*first));
  EXPECT_EQ(testing::RecordDump(*std::static_pointer_cast<ZTime>(elements[1])),
            testing::RecordDump(*second));
  // The pointers are compared because a repeated reference must give the same object, not an equal
  // copy.
  EXPECT_EQ(elements[2].get(), elements[0].get());
  EXPECT_EQ(elements[3], nullptr);
}

TEST(ArchiveReaderTest, BigIndicesBeyond0x7FFE) {
  // 0x7FFF objects fill the small indices; the last object and a reference to it use big tags.
  std::vector<std::shared_ptr<ArchiveObject>> objects;
  for (int i = 0; i < 0x7FFF; ++i) objects.push_back(std::make_shared<ZTime>(i, 0));
  auto last = objects.back();
  objects.push_back(last);
  ArchiveWriter writer;
  WriteObArray(writer, objects, WriteZTimeFields);
  // The last element: WORD 0x7FFF and the object's index 0x8000 (class 1, objects 2..0x8000).
  EXPECT_EQ(writer.bytes().substr(writer.bytes().size() - 6), Bytes({0xFF, 0x7F, 0, 0x80, 0, 0}));

  ArchiveReader reader(writer.bytes());
  auto elements = ReadObArray(reader, &ZTime::kArchiveClass);
  ASSERT_EQ(elements.size(), objects.size());
  // Element 0x7FFE is the last distinct object, with day 0x7FFE and map index 0x7FFE + 2 = 0x8000;
  // the final element only refers back to it.
  EXPECT_EQ(elements.back().get(), elements[0x7FFE].get());
  EXPECT_EQ(std::static_pointer_cast<ZTime>(elements.back())->day, 0x7FFEu);

  // A big class index: DWORD with bit 31 set.
  std::string bytes = Bytes({0xFF, 0xFF, 0, 0, 5, 0}) + "ZTime" +
                      Bytes({1, 0, 1, 0, 0, 0, 2, 0, 0, 0}) + Bytes({0xFF, 0x7F, 1, 0, 0, 0x80}) +
                      Bytes({1, 0, 3, 0, 0, 0, 4, 0, 0, 0});
  // The reader takes the DWORD form even for an index that would fit the short one: here
  // 0x80000001 is class index 1, and the second object's day is 3.
  ArchiveReader big(bytes);
  big.readObject();
  auto object = std::static_pointer_cast<ZTime>(big.readObject());
  EXPECT_EQ(object->day, 3u);
}

TEST(ArchiveReaderTest, BadTagsFailWithTheirCause) {
  const std::string zTimeFields = Bytes({1, 0, 1, 0, 0, 0, 2, 0, 0, 0});
  // Read first, this puts the class at index 1 and the object at index 2. That is why 0x8002 below
  // is a class tag that lands on an object, and 0x0001 an object reference that lands on a class.
  const std::string newZTime = Bytes({0xFF, 0xFF, 0, 0, 5, 0}) + "ZTime" + zTimeFields;
  struct Row {
    const char* label;
    std::string bytes;
    ArchiveCause cause;
  } rows[] = {
      {"back-reference not yet assigned", Bytes({1, 0}), ArchiveCause::kBadIndex},
      {"class index not yet assigned", Bytes({0x01, 0x80}), ArchiveCause::kBadIndex},
      {"class index 0", Bytes({0x00, 0x80}), ArchiveCause::kBadIndex},
      {"big object index beyond the map", Bytes({0xFF, 0x7F, 9, 0, 0, 0}), ArchiveCause::kBadIndex},
      {"class tag naming an object", newZTime + Bytes({0x02, 0x80}), ArchiveCause::kBadIndex},
      {"back-reference naming a class", newZTime + Bytes({0x01, 0x00}), ArchiveCause::kBadIndex},
      {"unknown class", Bytes({0xFF, 0xFF, 0, 0, 5, 0}) + "ZThing", ArchiveCause::kBadClass},
      {"class name is case-sensitive", Bytes({0xFF, 0xFF, 0, 0, 5, 0}) + "ztime",
       ArchiveCause::kBadClass},
      {"class name of 64 bytes", Bytes({0xFF, 0xFF, 0, 0, 64, 0}) + std::string(64, 'A'),
       ArchiveCause::kBadClass},
      {"wrong schema", Bytes({0xFF, 0xFF, 1, 0, 5, 0}) + "ZTime" + zTimeFields,
       ArchiveCause::kBadSchema},
      {"name cut short", Bytes({0xFF, 0xFF, 0, 0, 5, 0}) + "ZTi", ArchiveCause::kEndOfFile},
  };
  for (const Row& row : rows) {
    ArchiveReader reader(row.bytes);
    // Only an exception ends the loop. Each read uses at least the two bytes of a tag, so a bad
    // tag that was accepted would soon lead to end of file, and the cause would no longer match
    // the row.
    try {
      // Objects before the bad tag read fine.
      while (true) reader.readObject();
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.cause(), row.cause) << row.label << ": " << e.what();
      continue;
    }
  }
  // Control: the good object reads.
  ArchiveReader good(newZTime);
  EXPECT_NE(good.readObject(&ZTime::kArchiveClass), nullptr);
}

TEST(ArchiveReaderTest, ObjectsCannotHoldThemselves) {
  // A CObArray whose element refers back to the array itself (index 2) or, one level down, to the
  // enclosing array.
  std::string self = Bytes({0xFF, 0xFF, 0, 0, 8, 0}) + "CObArray" + Bytes({1, 0, 2, 0});
  // The array is index 2 and its flag is still set while its one element is read, so the element's
  // reference to 2 is refused. In the enclosing case the inner array is index 3 and the outer one,
  // index 2, is still open.
  EXPECT_EQ(ReadFailure(self, [](ArchiveReader& r) { r.readObject(); }), ArchiveCause::kBadIndex);
  std::string enclosing =
      Bytes({0xFF, 0xFF, 0, 0, 8, 0}) + "CObArray" + Bytes({1, 0, 0x01, 0x80, 1, 0, 2, 0});
  EXPECT_EQ(ReadFailure(enclosing, [](ArchiveReader& r) { r.readObject(); }),
            ArchiveCause::kBadIndex);
  // Control: a reference to a finished sibling is fine.
  std::string sibling =
      Bytes({0xFF, 0xFF, 0, 0, 8, 0}) + "CObArray" + Bytes({2, 0, 0x01, 0x80, 0, 0, 3, 0});
  // The inner array is index 3 and has no elements, so it is finished before the second element
  // refers to it.
  ArchiveReader reader(sibling);
  auto outer = std::static_pointer_cast<CObArray>(reader.readObject());
  ASSERT_EQ(outer->elements.size(), 2u);
  EXPECT_EQ(outer->elements[0].get(), outer->elements[1].get());
}

TEST(ArchiveReaderTest, ExpectedClassIsEnforced) {
  std::string bytes = Bytes({0xFF, 0xFF, 0, 0, 5, 0}) + "ZTime" +
                      Bytes({1, 0, 1, 0, 0, 0, 2, 0, 0, 0}) + Bytes({2, 0});
  ArchiveReader reader(bytes);
  // Reading the good object first leaves it at index 2, so the bytes 2, 0 that follow are a
  // back-reference. Its class is checked through the stored object, whereas the ReadFailure call
  // below meets the new class tag and is refused before an object is created.
  EXPECT_EQ(reader.readObject(&ZTime::kArchiveClass)->archiveClass().name, "ZTime");
  try {
    reader.readObject(&CObArray::kArchiveClass);  // the back-reference names a ZTime
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.cause(), ArchiveCause::kBadClass);
  }
  ArchiveReader fresh(bytes);
  EXPECT_EQ(ReadFailure(bytes, [](ArchiveReader& r) { r.readObject(&CObArray::kArchiveClass); }),
            ArchiveCause::kBadClass);
}

TEST(ArchiveReaderTest, ClassTagRefusesObjectTags) {
  EXPECT_EQ(ReadFailure(Bytes({0, 0}), [](ArchiveReader& r) { r.readClassTag(); }),
            ArchiveCause::kBadIndex);
  std::string bytes = Bytes({0xFF, 0xFF, 0, 0, 5, 0}) + "ZTime";
  // No fields follow the name, and none are needed: readClassTag stops after the tag.
  ArchiveReader reader(bytes);
  EXPECT_EQ(reader.readClassTag().name, "ZTime");
}

TEST(ArchiveReaderTest, DeepNestingFailsWithoutExhaustingTheStack) {
  // A CObArray holding a CObArray holding ... 100000 levels deep.
  std::string bytes = Bytes({0xFF, 0xFF, 0, 0, 8, 0}) + "CObArray" + Bytes({1, 0});
  for (int i = 0; i < 100000; ++i) bytes += Bytes({0x01, 0x80, 1, 0});
  bytes += Bytes({0, 0});
  // Each level recurses from readObject through readFrom into readObject, so the depth limit, not
  // the length of the input, must bound the stack. The 33rd array is refused with bad index.
  EXPECT_EQ(ReadFailure(bytes, [](ArchiveReader& r) { r.readObject(); }), ArchiveCause::kBadIndex);

  // Nesting within the limit reads.
  std::string shallow = Bytes({0xFF, 0xFF, 0, 0, 8, 0}) + "CObArray" + Bytes({1, 0});
  // With the outermost array this makes 11 levels, well below the limit of 32; the innermost holds
  // one null.
  for (int i = 0; i < 10; ++i) shallow += Bytes({0x01, 0x80, 1, 0});
  shallow += Bytes({0, 0});
  ArchiveReader reader(shallow);
  EXPECT_NE(reader.readObject(), nullptr);
  EXPECT_EQ(reader.remaining(), 0u);
}

TEST(ArchiveReaderTest, CollectionsRoundTrip) {
  ArchiveWriter writer;
  WriteStringList(writer, {"b", "a", "b"});
  // The explicit length is needed because the literal starts with a zero byte and would otherwise
  // give an empty string.
  WriteByteArray(writer, std::string("\0\1\2", 3));
  WriteMapStringToString(writer, {{"k1", "v1"}, {"k2", ""}});
  WriteMapStringToOb(writer, {{"t", std::make_shared<ZTime>(5, 6)}}, WriteZTimeFields);
  WriteMapWordToOb(writer, {{7, nullptr}}, WriteZTimeFields);

  // Nothing in the bytes says which collection comes next, so the reads must follow the order of
  // the writes. The final check for 0 bytes left shows that the reads together took exactly what
  // was written.
  ArchiveReader reader(writer.bytes());
  EXPECT_EQ(ReadStringList(reader), (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(ReadByteArray(reader), std::string("\0\1\2", 3));
  auto strings = ReadMapStringToString(reader);
  EXPECT_EQ(strings.size(), 2u);
  EXPECT_EQ(strings["k1"], "v1");
  auto objects = ReadMapStringToOb(reader);
  EXPECT_EQ(std::static_pointer_cast<ZTime>(objects["t"])->seconds, 6u);
  auto words = ReadMapWordToOb(reader);
  // The value under key 7 is null, so the key is counted to show that the entry itself was kept.
  EXPECT_EQ(words.count(7), 1u);
  EXPECT_EQ(reader.remaining(), 0u);
}

TEST(ArchiveReaderTest, MapsKeepTheLastValueOfARepeatedKey) {
  // A count of 2, then key k with value a and key k with value b, each string behind a one-byte
  // length.
  std::string bytes = Bytes({2, 0, 1, 'k', 1, 'a', 1, 'k', 1, 'b'});
  ArchiveReader reader(bytes);
  auto map = ReadMapStringToString(reader);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map["k"], "b");
}

TEST(ArchiveReaderTest, RegistryHoldsTheCollectionsAndValues) {
  for (const char* name : {"CObArray", "CStringList", "CStringArray", "CByteArray",
                           "CMapStringToOb", "CMapStringToString", "CMapWordToOb", "SCValue",
                           "ZTime", "CZHistogram", "CZBucket", "C2dMapIconList"}) {
    const ArchiveClass* cls = FindArchiveClass(name);
    // Has to stop the test on failure, since the lines below dereference cls.
    ASSERT_NE(cls, nullptr) << name;
    EXPECT_EQ(cls->name, name);
    EXPECT_EQ(cls->schema, 0) << name;
    // Creating an object and asking for its class catches a registry entry whose factory makes
    // some other type.
    EXPECT_EQ(cls->create()->archiveClass().name, name);
  }
  EXPECT_EQ(FindArchiveClass("CMapDocument"), nullptr);
  EXPECT_EQ(FindArchiveClass("cobarray"), nullptr);
}

}  // namespace
}  // namespace zelto
