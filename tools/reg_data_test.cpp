/*
 * Checks the conversions of registry types and data in both directions. Type names go from type to
 * name and back, and tables of values go from text to bytes and on to printed text, so a single
 * row pins both ParseValueData and FormatValueData. Further tests cover text that must be refused
 * and stored bytes that do not fit their type. Bytes are held as std::string for easy literals,
 * with Text and Bytes converting to and from the vector form.
 */
#include "reg_data.h"

#include <gtest/gtest.h>

#include <string>

namespace brenwick {
namespace {

using namespace std::string_literals;

// Passing the size keeps embedded NULs, which a construction from the pointer alone would stop at.
std::string Text(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::vector<std::byte> Bytes(const std::string& text) {
  const auto* begin = reinterpret_cast<const std::byte*>(text.data());
  return {begin, begin + text.size()};
}

TEST(RegData, NamesEveryTypeInAnyCase) {
  for (const RegistryType type :
       {RegistryType::None, RegistryType::String, RegistryType::ExpandString, RegistryType::Binary,
        RegistryType::Dword, RegistryType::DwordBigEndian, RegistryType::Link,
        RegistryType::MultiString, RegistryType::Qword}) {
    std::string name = RegistryTypeName(type);
    EXPECT_EQ(ParseRegistryTypeName(name), type) << name;
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(ParseRegistryTypeName(name), type) << name;
  }
  EXPECT_EQ(ParseRegistryTypeName("REG_WORD"), std::nullopt);
  EXPECT_EQ(RegistryTypeName(static_cast<RegistryType>(42)), "REG_UNKNOWN(42)");
}

TEST(RegData, ReadsAndPrintsTheDataOfEachType) {
  // The s suffix on the data literals matters: "\1\0\0\0"s has four characters, while a conversion
  // from a plain literal would end at the first NUL. printed need not equal text, as numbers come
  // back in lower-case hexadecimal and byte pairs in upper case.
  const struct {
    RegistryType type;
    std::optional<std::string> text;
    std::string data;
    std::string printed;
  } cases[] = {
      {RegistryType::Dword, "1", "\1\0\0\0"s, "0x1"},
      {RegistryType::Dword, "0x1F", "\x1F\0\0\0"s, "0x1f"},
      {RegistryType::Dword, "4294967295", "\xFF\xFF\xFF\xFF"s, "0xffffffff"},
      {RegistryType::Dword, "0XFFFFFFFF", "\xFF\xFF\xFF\xFF"s, "0xffffffff"},
      {RegistryType::Dword, std::nullopt, "\0\0\0\0"s, "0x0"},
      {RegistryType::DwordBigEndian, "0x01020304", "\1\2\3\4"s, "0x1020304"},
      {RegistryType::Qword, "0x1122334455667788", "\x88\x77\x66\x55\x44\x33\x22\x11"s,
       "0x1122334455667788"},
      {RegistryType::Qword, "18446744073709551615", std::string(8, '\xFF'), "0xffffffffffffffff"},
      {RegistryType::String, "0.01", "0.01\0"s, "0.01"},
      {RegistryType::String, "", "\0"s, ""},
      {RegistryType::String, std::nullopt, "\0"s, ""},
      {RegistryType::ExpandString, "%SystemRoot%", "%SystemRoot%\0"s, "%SystemRoot%"},
      {RegistryType::MultiString, "a\\0bc", "a\0bc\0\0"s, "a\\0bc"},
      {RegistryType::MultiString, "", "\0"s, ""},
      {RegistryType::Binary, "00ff7A", "\0\xFF\x7A"s, "00FF7A"},
      {RegistryType::Binary, std::nullopt, ""s, ""},
      {RegistryType::None, "01", "\1"s, "01"},
  };
  for (const auto& c : cases) {
    const std::string label = RegistryTypeName(c.type) + " " + c.text.value_or("(none)");
    std::vector<std::byte> data;
    std::string error;
    ASSERT_TRUE(ParseValueData(c.type, c.text, data, error)) << label << ": " << error;
    EXPECT_EQ(Text(data), c.data) << label;
    EXPECT_EQ(FormatValueData(c.type, data), c.printed) << label;
  }
}

TEST(RegData, RefusesDataThatDoesNotFitItsType) {
  // The rows include the first number above each limit, a prefix without digits, a sign, a leading
  // space, an odd digit count and a letter beyond f.
  const struct {
    RegistryType type;
    const char* text;
  } refused[] = {
      {RegistryType::Dword, ""},
      {RegistryType::Dword, "4294967296"},
      {RegistryType::Dword, "0x100000000"},
      {RegistryType::Dword, "-1"},
      {RegistryType::Dword, "1.5"},
      {RegistryType::Dword, "0x"},
      {RegistryType::Dword, "12abc"},
      {RegistryType::Dword, " 1"},
      {RegistryType::Qword, "18446744073709551616"},
      {RegistryType::Binary, "abc"},
      {RegistryType::Binary, "0g"},
  };
  for (const auto& c : refused) {
    std::vector<std::byte> data;
    std::string error;
    // The temporary string lives until the end of the full expression, so the view passed on stays
    // valid during the call.
    EXPECT_FALSE(ParseValueData(c.type, std::string(c.text), data, error)) << c.text;
    EXPECT_NE(error.find(RegistryTypeName(c.type)), std::string::npos) << error;
  }
}

// The sizes are wrong on purpose: two bytes for a four-byte number and four for an eight-byte one.
// The last line has text without its closing NUL, which still prints in full.
TEST(RegData, PrintsNumbersOfTheWrongSizeAsBytes) {
  EXPECT_EQ(FormatValueData(RegistryType::Dword, Bytes("\1\2"s)), "0102");
  EXPECT_EQ(FormatValueData(RegistryType::Qword, Bytes("\1\0\0\0"s)), "01000000");
  EXPECT_EQ(FormatValueData(RegistryType::String, Bytes("ab"s)), "ab");
}

}  // namespace
}  // namespace brenwick
