// Object path text and the text of property values.
#include <gtest/gtest.h>

#include "host/host.h"
#include "hostcontrol.h"

namespace {

using namespace NQORHVX20;

// Keys are ordered by byte value, not by alphabet or by the order given: A is 65, B is 66 and b is
// 98. Without keys the dot is left out as well.
TEST(ReferenceText, KeysInByteOrderWithQuotesAndBackslashesEscaped) {
  struct TCase {
    const char* input;
    PropertyMap keys;
    const char* text;
  };
  const TCase cases[] = {
      {"one key",
       {{"Name", TCIMValue("/var/log/messages")}},
       R"(root/cimv2:C.Name="/var/log/messages")"},
      {"byte order puts upper case first",
       {{"b", TCIMValue("2")}, {"A", TCIMValue("1")}, {"B", TCIMValue("3")}},
       R"(root/cimv2:C.A="1",B="3",b="2")"},
      {"quote and backslash",
       {{"K", TCIMValue(R"(say "hi" \o/)")}},
       R"(root/cimv2:C.K="say \"hi\" \\o/")"},
      {"empty value", {{"K", TCIMValue("")}}, R"(root/cimv2:C.K="")"},
      {"null value is empty", {{"K", TCIMValue()}}, R"(root/cimv2:C.K="")"},
      {"no keys", {}, "root/cimv2:C"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(TCIMReference("root/cimv2", "C", c.keys).ToString(), c.text);
  }
}

// Key values are searched for quotes and backslashes many bytes at a time: one at every place
// of values longer than one such step, next to another, is escaped all the same, and no
// other byte is.
TEST(ReferenceText, QuotesAndBackslashesAreEscapedWhereverTheyStand) {
  // The lengths lie around multiples of 16, so a special byte falls at the end of a step, at the
  // start of the next and in a short remainder.
  for (std::size_t length : {15, 16, 17, 32, 33, 47}) {
    for (std::size_t at = 0; at < length; ++at) {
      // The last three must stay as they are. They cover a low control byte, 0x7f and a byte with
      // its top bit set, which signed comparisons could take for something else.
      for (const char special : {'"', '\\', '\x01', '\x7f', '\xff'}) {
        std::string value(length, 'v');
        value[at] = special;
        const bool escaped = special == '"' || special == '\\';
        // For length 15, a quote at 3 gives vvv, an escaped quote, an escaped backslash and then
        // 15 - 3 - 2 = 10 more v.
        std::string written = std::string(at, 'v') + (escaped ? "\\" : "") + special;
        // The last byte has no neighbour; without this test the unsigned subtraction below would
        // wrap.
        if (at + 1 < length) {
          value[at + 1] = '\\';
          written += "\\\\" + std::string(length - at - 2, 'v');
        }
        ASSERT_EQ(TCIMReference("ns", "C", {{"K", TCIMValue(value)}}).ToString(),
                  "ns:C.K=\"" + written + "\"")
            << "length " << length << ", byte " << int(special) << " at " << at;
      }
    }
  }
}

// The inner text already holds a\"b. Writing it as a key value escapes its backslash and its quote
// again, giving three backslashes before the quote, and the inner delimiters get one each.
TEST(ReferenceText, NestedReferenceIsEscapedOnceMore) {
  const TCIMReference inner("root/cimv2", "L", {{"Name", TCIMValue(R"(a"b)")}});
  const TCIMReference outer("root/cimv2", "A", {{"Log", TCIMValue(inner)}});
  EXPECT_EQ(outer.ToString(), R"(root/cimv2:A.Log="root/cimv2:L.Name=\"a\\\"b\"")");
}

TEST(ReferenceText, PluginFormFromEmptyHandleAndNoKeysIsTheEmptyReference) {
  // This is how a null reference is spelled with the constructor a plug-in uses.
  const TCIMReference empty{std::shared_ptr<ICIMNamespace>(), PropertyMap()};
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty, TCIMReference());
  EXPECT_EQ(empty.ToString(), "");

  auto nameSpace = std::make_shared<TMemoryNamespace>("root/cimv2");
  // No keys, but a real namespace: that is enough to differ from the empty reference.
  const TCIMReference withNamespace(nameSpace, PropertyMap());
  EXPECT_NE(withNamespace, TCIMReference());
}

TEST(ValueText, EachTypeAsItsText) {
  TCIMDateTime when;
  when.Set(2024, 1, 5, 14, 3, 27, 0, -60);
  const TCIMReference path("root/cimv2", "C", {{"K", TCIMValue("v")}});
  struct TCase {
    const char* input;
    TCIMValue value;
    TCIMValue::EType type;
    const char* text;
  };
  // A null character pointer makes an empty string value, not a null one; both have empty text, so
  // the type is what separates them.
  const TCase cases[] = {
      {"null", TCIMValue(), TCIMValue::EType::eNull, ""},
      {"string", TCIMValue(std::string("a\0b", 3)), TCIMValue::EType::eString, nullptr},
      {"null character pointer", TCIMValue(static_cast<const char*>(nullptr)),
       TCIMValue::EType::eString, ""},
      {"date-time", TCIMValue(when), TCIMValue::EType::eDateTime, "20240105140327.000000-060"},
      {"reference", TCIMValue(path), TCIMValue::EType::eReference, R"(root/cimv2:C.K="v")"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.value.GetType(), c.type);
    EXPECT_EQ(c.value.IsNull(), c.type == TCIMValue::EType::eNull);
    // A null `text` stands for the value with a zero byte inside, which a C string in the table
    // would cut to "a".
    EXPECT_EQ(c.value.ToString(), c.text ? std::string(c.text) : std::string("a\0b", 3));
  }
}

}  // namespace
