#include "platform/printer_channel.h"

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/scripted_printer_port.h"

namespace fxref {
namespace {

// Printed bytes with the line ends and other control bytes made visible.
std::string visible(const std::string& bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\r') {
      text += "<CR>";
    } else if (byte == '\n') {
      text += "<LF>\n";
    } else if (code < 32) {
      text += "<" + std::to_string(code) + ">";
    } else {
      text += byte;
    }
  }
  return text;
}

std::string letters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

TEST(PrinterChannel, FollowsTheLineModel) {
  struct Row {
    const char* name;
    int width;
    std::function<void(PrinterChannel&)> print;
    std::string printed;
  };
  const Row rows[] = {
      {"a line end at the width", 5, [](PrinterChannel& p) { p.printText("ABCDEFG"); },
       "ABCDE\r\nFG"},
      {"control characters count nothing", 5,
       [](PrinterChannel& p) {
         p.printText(
             "\aAB\x1b"
             "CD");
       },
       "\aAB\x1b"
       "CD"},
      {"a control character in a long item counts nothing", 25,
       [](PrinterChannel& p) {
         p.printText("ABCDEFGHIJ\aKLMNOPQRSTUVW");
         p.printText("XY");
       },
       "ABCDEFGHIJ\aKLMNOPQRSTUVWXY\r\n"},
      {"a line feed counts nothing", 5, [](PrinterChannel& p) { p.printText("ABC\nDEF"); },
       "ABC\nDE\r\nF"},
      {"codes above 127 count", 3, [](PrinterChannel& p) { p.printText("\x80\xff\xc4\xb3"); },
       "\x80\xff\xc4\r\n\xb3"},
      {"CR sets the count to 0", 10,
       [](PrinterChannel& p) {
         p.printText("ABCDEFGH\rIJKLMNOP");
         p.printText("QR");
       },
       "ABCDEFGH\rIJKLMNOPQR\r\n"},
      {"an item longer than the room starts a new line", 10,
       [](PrinterChannel& p) {
         p.printText("ABCDEF");
         p.printText("GHIJK");
       },
       "ABCDEF\r\nGHIJK"},
      {"an item that just fits ends the line", 10,
       [](PrinterChannel& p) {
         p.printText("ABCDEF");
         p.printText("GHIJ");
       },
       "ABCDEFGHIJ\r\n"},
      {"the fit test takes control bytes of the item", 10,
       [](PrinterChannel& p) {
         p.printText("ABCDEF");
         p.printText("\aGHIJ");
       },
       "ABCDEF\r\n\aGHIJ"},
      {"no fit test on an empty line", 10, [](PrinterChannel& p) { p.printText(letters(12)); },
       "abcdefghij\r\nkl"},
      {"a line end empties the line", 10,
       [](PrinterChannel& p) {
         p.printText("ABCDEFGH");
         p.lineEnd();
         p.printText("ABCDEFGH");
       },
       "ABCDEFGH\r\nABCDEFGH"},
      {"printLine: the fit test, the text, the line end", 10,
       [](PrinterChannel& p) {
         p.printText("ABCD");
         p.printLine("EFGHIJK");
       },
       "ABCD\r\nEFGHIJK\r\n"},
      {"blanks modulo the width", 10,
       [](PrinterChannel& p) {
         p.printBlanks(14);
         p.printText("X");
         p.printBlanks(10);
         p.printText("Y");
       },
       "    XY"},
      {"blanks have no fit test but end the line at the width", 10,
       [](PrinterChannel& p) {
         p.printText("ABCDEFGH");
         p.printBlanks(3);
       },
       "ABCDEFGH  \r\n "},
      {"the number field", 132,
       [](PrinterChannel& p) {
         p.printNumber(0);
         p.printNumber(5);
         p.printNumber(12345);
         p.printNumber(100000);
         p.printNumberLine(1234567);
       },
       "    0    512345%100000%1234567\r\n"},
      {"the number field has no fit test", 10,
       [](PrinterChannel& p) {
         p.printText("ABCDEFG");
         p.printNumber(42);
       },
       "ABCDEFG   \r\n42"},
  };
  for (const Row& row : rows) {
    ScriptedPrinterPort port;
    PrinterChannel channel(port);
    channel.setWidth(row.width);
    row.print(channel);
    EXPECT_EQ(visible(port.printed()), visible(row.printed)) << row.name;
  }
}

TEST(PrinterChannel, ListingLinesBehindTheNumberFieldAtWidth132) {
  struct Row {
    int length;
    std::string printed;  // after the number field "    1"
  };
  const std::string a127 = letters(127), a128 = letters(128);
  const std::string a132 = letters(132), a133 = letters(133);
  const Row rows[] = {
      {127, a127 + "\r\n\r\n"},  // fills the line: ended at once, then its own line end
      {128, "\r\n" + a128 + "\r\n"},
      {132, "\r\n" + a132 + "\r\n\r\n"},
      {133, "\r\n" + a132 + "\r\n" + a133.substr(132) + "\r\n"},
  };
  for (const Row& row : rows) {
    ScriptedPrinterPort port;
    PrinterChannel channel(port);
    channel.setWidth(132);
    channel.printNumber(1);
    channel.printLine(letters(row.length));
    EXPECT_EQ(visible(port.printed()), visible("    1" + row.printed)) << row.length;
    EXPECT_EQ(channel.column(), 0) << row.length;
  }
}

TEST(PrinterChannel, SettingTheWidthConnectsAndKeepsTheOldWidthWhenThatFails) {
  ScriptedPrinterPort port;
  port.failOnce(1, DEVICE_UNAVAILABLE);
  PrinterChannel channel(port);
  try {
    channel.setWidth(132);
    FAIL() << "setWidth should fail";
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(failure.code, DEVICE_UNAVAILABLE);
  }
  EXPECT_EQ(channel.width(), 80);
  channel.setWidth(132);
  EXPECT_TRUE(port.connected());
  EXPECT_EQ(channel.width(), 132);
}

TEST(PrinterChannel, AFailedOperationIsNotOfferedAgainByTheChannel) {
  ScriptedPrinterPort port;
  PrinterChannel channel(port);
  channel.setWidth(10);
  port.failOnce(3, DEVICE_FAULT);  // connect, AB, then CD fails
  channel.printText("AB");
  EXPECT_THROW(channel.printText("CD"), PlatformFailure);
  channel.printText("EF");
  // The port holds the failed operation's bytes; the count went on with them.
  EXPECT_EQ(port.printed(), "ABCDEF");
  EXPECT_EQ(channel.column(), 6);
}

// The line model byte by byte, as plainly as it can be said: what the channel must
// print for the same operations.
class LineModel {
 public:
  explicit LineModel(int width) : width_(width) {}

  void put(char byte) {
    bytes += byte;
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\r') {
      count_ = 0;
    } else if (code >= 32 && ++count_ >= width_) {
      lineEnd();
    }
  }
  void put(std::string_view text) {
    for (const char byte : text) put(byte);
  }
  void lineEnd() {
    bytes += "\r\n";
    count_ = 0;
  }
  void text(std::string_view item) {
    if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) lineEnd();
    put(item);
  }
  void blanks(int count) {
    for (int i = count % width_; i > 0; --i) put(' ');
  }
  void number(int value) {
    char digits[16];
    const std::string text(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    if (text.size() > 5) {
      put('%');
    } else {
      for (std::size_t pad = text.size(); pad < 5; ++pad) put(' ');
    }
    put(text);
  }

  std::string bytes;

 private:
  int width_;
  int count_ = 0;
};

TEST(PrinterChannel, RandomOperationsFollowTheLineModelByteByByte) {
  std::mt19937 random(4711);
  const std::vector<int> numbers = {0, 7, 42, 999, 12345, 99999, 100000, 654321, 2147483647, -3};
  for (const int width : {1, 2, 5, 6, 7, 10, 80, 132}) {
    ScriptedPrinterPort port;
    PrinterChannel channel(port);
    channel.setWidth(width);
    LineModel model(width);
    for (int n = 0; n < 3000; ++n) {
      const int kind = static_cast<int>(random() % 7);
      if (kind <= 1) {
        std::string item;
        const int length = static_cast<int>(random() % 20);
        for (int i = 0; i < length; ++i) {
          item += random() % 12 == 0 ? static_cast<char>(random() % 32)
                                     : static_cast<char>('A' + random() % 26);
        }
        if (kind == 0) {
          channel.printText(item);
          model.text(item);
        } else {
          channel.printLine(item);
          model.text(item);
          model.lineEnd();
        }
      } else if (kind == 2) {
        channel.lineEnd();
        model.lineEnd();
      } else if (kind == 3) {
        const int count = static_cast<int>(random() % 300);
        channel.printBlanks(count);
        model.blanks(count);
      } else {
        const int number = numbers[random() % numbers.size()];
        if (kind == 6) {
          channel.printNumberLine(number);
          model.number(number);
          model.lineEnd();
        } else {
          channel.printNumber(number);
          model.number(number);
        }
      }
      if (port.printed() != model.bytes) {
        FAIL() << "width " << width << ", operation " << n << ":\n"
               << visible(port.printed()) << "\nexpected:\n"
               << visible(model.bytes);
      }
    }
  }
}

}  // namespace
}  // namespace fxref
