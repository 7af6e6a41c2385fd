/*
 * Checks the printer channel's exact output and its column count, by fixed cases and by long
 * random runs. Each test joins a channel to a port that collects the bytes, prints through it, and
 * compares what arrived with literal text, with printf output, or with a separate line model run
 * in step. The scripted port can also be told to fail once; the lending port puts the same bytes
 * through a small queue, so that the place where an operation meets the end of the queue varies. A
 * width is set before anything is printed.
 */
#include "platform/printer_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/scripted_printer_port.h"
#include "testing/paper_model.h"

namespace fxref {
namespace {

// Printed bytes with the line ends and other control bytes made visible.
std::string visible(const std::string& bytes) {
  std::string text;
  for (const char byte : bytes) {
    // Through unsigned char, because where char is signed the codes above 127 would be negative
    // and pass the test for control codes below.
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\r') {
      text += "<CR>";
    } else if (byte == '\n') {
      // The real newline after the mark keeps one printed line to one line of a failure message.
      text += "<LF>\n";
    } else if (code < 32) {
      // The code in decimal: the escape byte \x1b shows as <27>.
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

// A port that queues as a printer file does: it lends the free part of a queue of
// capacity bytes, and an operation that does not fit in the room empties the queue and
// goes after it. The queue is allocated to its exact size, so that a store beyond the
// room is an overflow the sanitizers see.
class LendingPort : public PrinterPort {
 public:
  explicit LendingPort(std::size_t capacity)
      : queue_(std::make_unique<char[]>(capacity)), capacity_(capacity) {
    // lend() reads both queue_ and capacity_, so it runs in the body, after they are set.
    lend();
  }
  void connect() override {}
  void flush() override { empty(); }
  std::size_t release() noexcept override { return 0; }
  // Delivered bytes first, then those still queued up to free_. Nothing is flushed, so a test can
  // look after every operation without changing how full the queue is.
  std::string printed() const { return taken_ + std::string(queue_.get(), free_); }

 protected:
  void deliver(std::string_view bytes) override {
    // The queued bytes are older and must reach taken_ before the new ones, or the output would be
    // out of order.
    empty();
    taken_.append(bytes);
  }

 private:
  void empty() {
    taken_.append(queue_.get(), free_);
    lend();
  }
  void lend() {
    // Taking the whole queue back forgets what it holds, so empty() copies the bytes out before it
    // calls this.
    free_ = queue_.get();
    room_ = capacity_;
  }

  std::unique_ptr<char[]> queue_;
  std::size_t capacity_;
  std::string taken_;
};

TEST(PrinterChannel, FollowsTheLineModel) {
  struct Row {
    const char* name;
    int width;
    // Run six times for a row, once on the scripted port and once for each queue capacity, each
    // time with a new channel whose count is 0.
    std::function<void(PrinterChannel&)> print;
    std::string printed;
  };
  const Row rows[] = {
      {"a line end at the width", 5, [](PrinterChannel& p) { p.printText("ABCDEFG"); },
       "ABCDE\r\nFG"},
      {"control characters count nothing", 5,
       [](PrinterChannel& p) {
         // The literal is split because a hex escape takes every hex digit that follows: C and D
         // would become part of \x1b.
         p.printText(
             "\aAB\x1b"
             "CD");
       },
       "\aAB\x1b"
       "CD"},
      {"a control character in a long item counts nothing", 25,
       [](PrinterChannel& p) {
         // 24 bytes but 23 counted, so XY exactly fills the 25 positions. Were the control byte
         // counted, only one position would be left and XY would start a new line.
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
         // The count goes to 8, back to 0 at the CR, and to 8 again, so the 17 bytes pass a width
         // of 10 unbroken and QR then fills the line.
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
         // Five bytes against a room of four: the line end comes first, although only four of the
         // bytes count.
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
      {"printLine: control bytes and CR in a line that fits, and the count after it", 10,
       [](PrinterChannel& p) {
         p.printText("ABC");
         // Six bytes in a room of seven take printLine's path that does not count them. The ten
         // letters printed next show that the count restarted at 0: they fill the line exactly,
         // with no line end before them.
         p.printLine("D\aE\rFG");
         p.printText("\aHIJKLMNOPQ");
       },
       "ABCD\aE\rFG\r\n\aHIJKLMNOPQ\r\n"},
      {"blanks modulo the width", 10,
       [](PrinterChannel& p) {
         // 14 modulo 10 leaves four blanks; the 10 further down leaves none, so X and Y stand side
         // by side.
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
         // The field is "   42". Its three blanks take the count from 7 to 10, so the line ends
         // inside the field and the digits start the next one.
         p.printNumber(42);
       },
       "ABCDEFG   \r\n42"},
      {"numbers below 0 and beyond five positions", 132,
       [](PrinterChannel& p) {
         // A negative number becomes a large unsigned value and so misses the table path. The sign
         // takes a position: -9999 fills the five, -10000 needs six and gets the percent sign.
         p.printNumber(-1);
         p.printNumber(-9999);
         p.printNumber(-10000);
         p.printNumber(99999);
         p.printNumberLine(std::numeric_limits<int>::min());
       },
       "   -1-9999%-1000099999%-2147483648\r\n"},
      {"a number line at the width", 8,
       [](PrinterChannel& p) {
         // Two letters and the field make 7 of 8, so there is one line end. With three letters the
         // count reaches 8, the width ends the line, and the operation's own line end leaves an
         // empty line.
         p.printText("AB");
         p.printNumberLine(7);
         p.printText("ABC");
         p.printNumberLine(7);
       },
       "AB    7\r\nABC    7\r\n\r\n"},
  };
  for (const Row& row : rows) {
    ScriptedPrinterPort port;
    PrinterChannel channel(port);
    channel.setWidth(row.width);
    row.print(channel);
    EXPECT_EQ(visible(port.printed()), visible(row.printed)) << row.name;
    // The same bytes into a queue's lent room, whether it holds an operation or not.
    for (const std::size_t capacity : {1, 6, 8, 9, 4096}) {
      LendingPort lending(capacity);
      PrinterChannel lent(lending);
      lent.setWidth(row.width);
      row.print(lent);
      EXPECT_EQ(visible(lending.printed()), visible(row.printed))
          << row.name << ", room " << capacity;
    }
  }
}

TEST(PrinterChannel, EveryNumberOfUpToFiveDigitsStandsRightAlignedInTheField) {
  LendingPort port(4096);
  PrinterChannel channel(port);
  channel.setWidth(132);
  std::string expected;
  for (int number = 0; number <= 99999; ++number) {
    // The two calls take different ways to the port: printNumber sends the field directly,
    // printNumberLine builds it in out_ together with the line end.
    channel.printNumber(number);
    channel.printNumberLine(number);
    char field[8];
    std::snprintf(field, sizeof field, "%5d", number);
    expected += std::string(field) + field + "\r\n";
  }
  const std::string printed = port.printed();
  // Must stop the test when the sizes differ, since mismatch reads the second range as far as the
  // first one goes.
  ASSERT_EQ(printed.size(), expected.size());
  const auto differ = std::mismatch(printed.begin(), printed.end(), expected.begin());
  EXPECT_TRUE(differ.first == printed.end())
      << "at byte " << differ.first - printed.begin() << ": "
      << visible(printed.substr((differ.first - printed.begin()) / 12 * 12, 12));
}

// The fit test reads long items a word at a time: a control byte counts nothing at
// every place of an item of every length, and codes 32 and above 127 count.
TEST(PrinterChannel, AControlByteAnywhereInAnItemCountsNothing) {
  // The lengths lie around the steps of the check: below 4 it goes byte by byte, from 4 to 7 by
  // two halves, from 8 by words. At 9, for example, the words cover bytes 0 to 7 and 1 to 8.
  for (const std::size_t length :
       {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33, 64, 79, 80, 81, 95, 96, 97, 113, 150}) {
    for (std::size_t place = 0; place < length; ++place) {
      for (const char control : {'\0', '\t', '\x1f'}) {
        std::string item = letters(static_cast<int>(length));
        item[length / 2] = ' ';
        item[length - 1 - length / 3] = '\xff';
        // Stored last, as its place may coincide with the blank or the \xff. The item then holds
        // exactly one uncounted byte, and the column must be the length less one.
        item[place] = control;
        LendingPort port(4096);
        PrinterChannel channel(port);
        channel.setWidth(200);
        channel.printText(item);
        EXPECT_EQ(channel.column(), static_cast<int>(length) - 1)
            << "length " << length << ", control byte " << int{control} << " at " << place;
        EXPECT_EQ(port.printed(), item);
      }
    }
  }
}

TEST(PrinterChannel, ListingLinesBehindTheNumberFieldAtWidth132) {
  struct Row {
    int length;
    std::string printed;  // after the number field "    1"
  };
  const std::string a127 = letters(127), a128 = letters(128);
  const std::string a132 = letters(132), a133 = letters(133);
  // The number field leaves 127 of 132 positions. 127 letters pass the fit test and reach the
  // width; 128 fail it and go to a new line; 133 also break there after 132, leaving one letter.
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
  // The first operation the port counts is the connect, which setWidth performs before it stores
  // the width; a throw therefore leaves the default of 80.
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
  // printText adds to the count before it hands the bytes to the port, so the column is 4 although
  // the call throws.
  EXPECT_THROW(channel.printText("CD"), PlatformFailure);
  channel.printText("EF");
  // The port holds the failed operation's bytes; the count went on with them.
  EXPECT_EQ(port.printed(), "ABCDEF");
  EXPECT_EQ(channel.column(), 6);
}

// Random operations at the width, each checked against the line model: items with
// control bytes now and then, line ends, blanks, and numbers of every size.
template <typename Port>
void followTheLineModelAtRandom(Port& port, int width, std::mt19937& random) {
  const std::vector<int> numbers = {0, 7, 42, 999, 12345, 99999, 100000, 654321, 2147483647, -3};
  PrinterChannel channel(port);
  channel.setWidth(width);
  test_support::LineModel model(width);
  for (int n = 0; n < 3000; ++n) {
    const int kind = static_cast<int>(random() % 7);
    if (kind <= 1) {
      std::string item;
      const int length = static_cast<int>(random() % 40);
      for (int i = 0; i < length; ++i) {
        item += random() % 12 == 0 ? static_cast<char>(random() % 32)
                                   : static_cast<char>('A' + random() % 26);
      }
      if (kind == 0) {
        channel.printText(item);
        model.text(item);
      } else {
        channel.printLine(item);
        // printLine must equal a text followed by a line end, even where it skips the counting.
        model.text(item);
        model.lineEnd();
      }
    } else if (kind == 2) {
      channel.lineEnd();
      model.lineEnd();
    } else if (kind == 3) {
      // Up to 299, so that at width 132 the remainder can exceed the 64 blanks of one run: 131
      // goes out as 64, 64 and 3.
      const int count = static_cast<int>(random() % 300);
      channel.printBlanks(count);
      model.blanks(count);
    } else {
      const int number = random() % 2 == 0 ? numbers[random() % numbers.size()]
                                           : static_cast<int>(random() % 200000);
      if (kind == 6) {
        channel.printNumberLine(number);
        model.put(test_support::numberField(number));
        model.lineEnd();
      } else {
        channel.printNumber(number);
        model.put(test_support::numberField(number));
      }
    }
    // Compared after every operation, so the failure names the first one that went wrong. FAIL
    // leaves only this function; the caller goes on with its next width.
    if (port.printed() != model.paper()) {
      FAIL() << "width " << width << ", operation " << n << ":\n"
             << visible(port.printed()) << "\nexpected:\n"
             << visible(model.paper());
    }
  }
}

TEST(PrinterChannel, RandomOperationsFollowTheLineModelByteByByte) {
  // The fixed seed gives the same operations on every run; the generator is shared, so each width
  // continues the sequence instead of repeating it.
  std::mt19937 random(4711);
  for (const int width : {1, 2, 5, 6, 7, 10, 80, 132}) {
    SCOPED_TRACE(width);
    ScriptedPrinterPort port;
    followTheLineModelAtRandom(port, width, random);
  }
}

// Into the room a queue lends: operations that fit in it, that just fit, that do not.
TEST(PrinterChannel, RandomOperationsIntoLentRoomFollowTheLineModel) {
  std::mt19937 random(815);
  for (const std::size_t capacity : {1, 3, 7, 8, 9, 16, 33, 65536}) {
    for (const int width : {1, 5, 7, 132}) {
      SCOPED_TRACE("room " + std::to_string(capacity) + ", width " + std::to_string(width));
      LendingPort port(capacity);
      followTheLineModelAtRandom(port, width, random);
    }
  }
}

}  // namespace
}  // namespace fxref
