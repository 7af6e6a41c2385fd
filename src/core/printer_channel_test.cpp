/*
 * Prints through the channel and compares the bytes that reach a port with what the line model
 * demands. Fixed rows state the expected bytes by hand, while the random tests run a separate
 * model beside the channel and compare after each operation. Two kinds of port are used: a
 * scripted one that counts operations and can be told to fail, and QueueingPort, whose small
 * queues push the channel from its short paths into the port's send. The width is set before
 * anything is printed, since the expected line breaks depend on it.
 */
#include "core/printer_channel.h"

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
#include "testing/paper_model.h"
#include "testing/scripted_printer_port.h"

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
      // A real line break follows the mark, so a failure message shows the printed lines one below
      // the other.
      text += "<LF>\n";
    } else if (code < 32) {
      text += "<" + std::to_string(code) + ">";
    } else {
      text += byte;
    }
  }
  return text;
}

// The letters run through the alphabet and start over, so a byte lost or moved shows up in a
// comparison, which a row of equal characters would hide: letters(12) is "abcdefghijkl".
std::string letters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// A port with a queue of capacity bytes, as a port written in blocks has: the channel
// puts an operation there when it fits, and an operation sent empties the queue and
// goes after it. The queue's storage is allocated to its exact size, so that a store
// beyond the room is an overflow the sanitizers see.
class QueueingPort : public PrinterPort {
 public:
  explicit QueueingPort(std::size_t capacity) { queue_.open(capacity); }
  void connect() override {}
  void send(std::string_view bytes) override {
    // What was queued earlier has to reach taken_ first, or the new operation would overtake it.
    empty();
    // An operation that even the empty queue refuses, such as a five-byte number field with a
    // capacity of 1, goes straight to taken_.
    if (!queue_.take(bytes)) taken_.append(bytes);
  }
  void flush() override { empty(); }
  std::size_t release() noexcept override { return 0; }
  PrinterQueue* queue() override { return &queue_; }
  // Joins the bytes already taken and those still queued without emptying the queue, so a test can
  // look between two operations and leave the next one's room unchanged.
  std::string printed() const { return taken_ + std::string(queue_.queued()); }

 private:
  void empty() {
    // Copied before written is told of them, as the queue may reuse their room afterwards.
    taken_.append(queue_.queued());
    queue_.written(queue_.queued().size());
  }

  PrinterQueue queue_;
  std::string taken_;
};

// Each row prints on a fresh channel, once through the scripted port and once for each queue
// capacity, so that the short paths and the byte-by-byte ones must give the same paper.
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
         // The literal is split because "\x1bCD" would be read as one long hexadecimal escape.
         // Four of the six bytes count, so width 5 is not reached.
         p.printText(
             "\aAB\x1b"
             "CD");
       },
       "\aAB\x1b"
       "CD"},
      {"a control character in a long item counts nothing", 25,
       [](PrinterChannel& p) {
         // 23 of the 24 bytes count, which leaves exactly two positions of 25; XY fills them and
         // brings the line end.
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
         // The eight letters after the CR make the count 8, not 16, so QR still fits and ends the
         // line at 10.
         p.printText("ABCDEFGH\rIJKLMNOP");
         p.printText("QR");
       },
       "ABCDEFGH\rIJKLMNOPQR\r\n"},
      {"an item longer than the room starts a new line", 10,
       [](PrinterChannel& p) {
         // Six are counted and four are left; five bytes do not fit.
         p.printText("ABCDEF");
         p.printText("GHIJK");
       },
       "ABCDEF\r\nGHIJK"},
      {"an item that just fits ends the line", 10,
       [](PrinterChannel& p) {
         // Four bytes in a room of four pass the fit test, and the count then reaches the width.
         p.printText("ABCDEF");
         p.printText("GHIJ");
       },
       "ABCDEFGHIJ\r\n"},
      {"the fit test takes control bytes of the item", 10,
       [](PrinterChannel& p) {
         // Five bytes are held against a room of four, although only four of them would count.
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
         // The seven bytes exceed the room of six, so a line end goes before the text as well as
         // after it.
         p.printText("ABCD");
         p.printLine("EFGHIJK");
       },
       "ABCD\r\nEFGHIJK\r\n"},
      {"printLine: control bytes and CR in a line that fits, and the count after it", 10,
       [](PrinterChannel& p) {
         // Six bytes are less than the room of seven, so the line goes unexamined. The next item
         // proves that the count is 0 again: its ten letters end the line exactly after Q.
         p.printText("ABC");
         p.printLine("D\aE\rFG");
         p.printText("\aHIJKLMNOPQ");
       },
       "ABCD\aE\rFG\r\n\aHIJKLMNOPQ\r\n"},
      {"blanks modulo the width", 10,
       [](PrinterChannel& p) {
         // 14 modulo 10 prints four blanks, and 10 modulo 10 prints none.
         p.printBlanks(14);
         p.printText("X");
         p.printBlanks(10);
         p.printText("Y");
       },
       "    XY"},
      {"blanks have no fit test but end the line at the width", 10,
       [](PrinterChannel& p) {
         // Two blanks bring the count from 8 to 10 and end the line; the third opens the next one.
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
         // The count is 7, so the three leading blanks of the field reach the width and its digits
         // land on the next line.
         p.printText("ABCDEFG");
         p.printNumber(42);
       },
       "ABCDEFG   \r\n42"},
      {"numbers below 0 and beyond five positions", 132,
       [](PrinterChannel& p) {
         // The sign takes a position: -9999 fills the five exactly, while -10000 has six
         // characters and gets the "%".
         p.printNumber(-1);
         p.printNumber(-9999);
         p.printNumber(-10000);
         p.printNumber(99999);
         p.printNumberLine(std::numeric_limits<int>::min());
       },
       "   -1-9999%-1000099999%-2147483648\r\n"},
      {"a number line at the width", 8,
       [](PrinterChannel& p) {
         // 2 + 5 stays below 8 and gives one line end. 3 + 5 reaches 8, so the width ends the line
         // and the operation's own line end leaves an empty one.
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
    // The same bytes through a queue, whether it has room for an operation or not.
    for (const std::size_t capacity : {1, 6, 7, 8, 9, 4096}) {
      QueueingPort queueing(capacity);
      PrinterChannel queued(queueing);
      queued.setWidth(row.width);
      row.print(queued);
      EXPECT_EQ(visible(queueing.printed()), visible(row.printed))
          << row.name << ", queue of " << capacity;
    }
  }
}

// Runs through the whole range of the table-built field, by printNumber and by printNumberLine,
// against a field made by the test support.
TEST(PrinterChannel, EveryNumberOfUpToFiveDigitsStandsRightAlignedInTheField) {
  QueueingPort port(4096);
  PrinterChannel channel(port);
  channel.setWidth(132);
  std::string expected;
  for (int number = 0; number <= 99999; ++number) {
    channel.printNumber(number);
    channel.printNumberLine(number);
    const std::string field = test_support::numberField(number);
    expected += field + field + "\r\n";
  }
  const std::string printed = port.printed();
  // std::mismatch below reads as far into expected as printed is long, so the sizes have to agree
  // first.
  ASSERT_EQ(printed.size(), expected.size());
  const auto differ = std::mismatch(printed.begin(), printed.end(), expected.begin());
  // A line is 5 + 5 + 2 = 12 bytes, so rounding the offset down to a multiple of 12 shows the
  // whole line at fault; the offset divided by 12 is the number printed there.
  EXPECT_TRUE(differ.first == printed.end())
      << "at byte " << differ.first - printed.begin() << ": "
      << visible(printed.substr((differ.first - printed.begin()) / 12 * 12, 12));
}

// The fit test reads long items a word at a time: a control byte counts nothing at
// every place of an item of every length, and codes 32 and above 127 count.
TEST(PrinterChannel, AControlByteAnywhereInAnItemCountsNothing) {
  // Items below 4 bytes are examined byte by byte, those of 4 to 7 as two halves and longer ones
  // in words of 8; the lengths lie on both sides of these limits and of multiples of 8. All stay
  // below the width of 200, so no line end is added.
  for (const std::size_t length :
       {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33, 64, 79, 80, 81, 95, 96, 97, 113, 150}) {
    for (std::size_t place = 0; place < length; ++place) {
      // Code 0 is the lowest and code 31 the highest that count nothing.
      for (const char control : {'\0', '\t', '\x1f'}) {
        std::string item = letters(static_cast<int>(length));
        item[length / 2] = ' ';
        item[length - 1 - length / 3] = '\xff';
        // Stored last, so that it wins where its place is also that of the blank or of the byte
        // 255; exactly one byte then goes uncounted.
        item[place] = control;
        QueueingPort port(4096);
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

// The field takes 5 of the 132 positions and leaves 127. One letter more moves the item to a new
// line, where 132 letters fill it and the 133rd is broken off onto a line of its own.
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
  // Connecting is the port's first operation, so this fault strikes inside setWidth.
  port.failOnce(1, DEVICE_UNAVAILABLE);
  PrinterChannel channel(port);
  try {
    channel.setWidth(132);
    FAIL() << "setWidth should fail";
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(failure.code, DEVICE_UNAVAILABLE);
  }
  // setWidth connects before it stores the width, so the throw leaves the initial 80 in place.
  EXPECT_EQ(channel.width(), 80);
  // The fault was set for one operation only, so the second attempt connects.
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
  // printText raises the count before it sends, so the count is 4 even though the send throws.
  EXPECT_THROW(channel.printText("CD"), PlatformFailure);
  channel.printText("EF");
  // The port holds the failed operation's bytes; the count went on with them.
  EXPECT_EQ(port.printed(), "ABCDEF");
  EXPECT_EQ(channel.column(), 6);
}

// Each operation is one send, however many line ends it holds: a step performed again
// after a fault sends its operations anew, and nothing of an operation is sent apart.
TEST(PrinterChannel, EveryOperationIsOneSend) {
  struct Row {
    const char* name;
    int width;
    std::function<void(PrinterChannel&)> print;
  };
  // Twenty blanks modulo 10 are none, yet an empty send still goes to the port, so that row counts
  // one operation too.
  const Row rows[] = {
      {"a text that fits", 10, [](PrinterChannel& p) { p.printText("EF"); }},
      {"a text on a new line", 10, [](PrinterChannel& p) { p.printText("EFGHIJ"); }},
      {"a text broken at the width", 10, [](PrinterChannel& p) { p.printText(letters(25)); }},
      {"a text with a control byte", 10, [](PrinterChannel& p) { p.printText("\aE"); }},
      {"a line that fits", 10, [](PrinterChannel& p) { p.printLine("EF"); }},
      {"a line on a new line, broken", 10, [](PrinterChannel& p) { p.printLine(letters(25)); }},
      {"a line end", 10, [](PrinterChannel& p) { p.lineEnd(); }},
      {"blanks that fit", 10, [](PrinterChannel& p) { p.printBlanks(3); }},
      {"blanks that end the line", 10, [](PrinterChannel& p) { p.printBlanks(9); }},
      {"more blanks than one run", 200, [](PrinterChannel& p) { p.printBlanks(150); }},
      {"no blanks", 10, [](PrinterChannel& p) { p.printBlanks(20); }},
      {"a number", 10, [](PrinterChannel& p) { p.printNumber(42); }},
      {"a number that ends the line", 10, [](PrinterChannel& p) { p.printNumber(12345); }},
      {"a number beyond the field", 132, [](PrinterChannel& p) { p.printNumber(1234567); }},
      {"a number line", 10, [](PrinterChannel& p) { p.printNumberLine(7); }},
  };
  for (const Row& row : rows) {
    ScriptedPrinterPort port;
    PrinterChannel channel(port);
    channel.setWidth(row.width);
    channel.printText("ABCD");
    // Read after setWidth and the first text, which are operations of the port themselves.
    const int before = port.operations();
    row.print(channel);
    EXPECT_EQ(port.operations() - before, 1) << row.name;
  }
}

// Random operations at the width, each checked against the line model: items with
// control bytes now and then, line ends, blanks, and numbers of every size.
template <typename Port>
void followTheLineModelAtRandom(Port& port, int width, std::mt19937& random) {
  // Holds both sides of the field's limit, 99999 and 100000, as well as the largest int and a
  // negative number, which random values below 200000 would seldom or never give.
  const std::vector<int> numbers = {0, 7, 42, 999, 12345, 99999, 100000, 654321, 2147483647, -3};
  PrinterChannel channel(port);
  channel.setWidth(width);
  test_support::LineModel model(width);
  for (int n = 0; n < 3000; ++n) {
    // Of the seven kinds, 0 is a text, 1 a line, 2 a line end, 3 blanks, 4 and 5 a number and 6 a
    // number line.
    const int kind = static_cast<int>(random() % 7);
    if (kind <= 1) {
      std::string item;
      const int length = static_cast<int>(random() % 40);
      for (int i = 0; i < length; ++i) {
        // About one byte in twelve is a control byte from 0 to 31, CR and LF among them.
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
      // Counts up to 299 exceed every width used here, so the modulo is exercised as well.
      const int count = static_cast<int>(random() % 300);
      channel.printBlanks(count);
      model.blanks(count);
    } else {
      const int number = random() % 2 == 0 ? numbers[random() % numbers.size()]
                                           : static_cast<int>(random() % 200000);
      if (kind == 6) {
        channel.printNumberLine(number);
        // put, not text: a number is not subject to the fit test.
        model.put(test_support::numberField(number));
        model.lineEnd();
      } else {
        channel.printNumber(number);
        model.put(test_support::numberField(number));
      }
    }
    // Compared after each operation, so the message names the first one that went wrong. FAIL
    // returns from this function only; the caller goes on with its next width.
    if (port.printed() != model.paper()) {
      FAIL() << "width " << width << ", operation " << n << ":\n"
             << visible(port.printed()) << "\nexpected:\n"
             << visible(model.paper());
    }
  }
}

TEST(PrinterChannel, RandomOperationsFollowTheLineModelByteByByte) {
  // A fixed seed repeats the same operations in every run. The generator is passed by reference
  // and carries on, so each width meets a different sequence.
  std::mt19937 random(4711);
  // At width 1 each counted character ends a line, and at 5 a number field fills one.
  for (const int width : {1, 2, 5, 6, 7, 10, 80, 132}) {
    SCOPED_TRACE(width);
    ScriptedPrinterPort port;
    followTheLineModelAtRandom(port, width, random);
  }
}

// Through a queue: operations that fit in its room, that just fit, that do not.
TEST(PrinterChannel, RandomOperationsThroughAQueueFollowTheLineModel) {
  std::mt19937 random(815);
  // The small capacities refuse many operations, which then go through send and empty the queue
  // first; the comparison would show any change of order.
  for (const std::size_t capacity : {1, 3, 7, 8, 9, 16, 33, 65536}) {
    for (const int width : {1, 5, 7, 132}) {
      SCOPED_TRACE("queue of " + std::to_string(capacity) + ", width " + std::to_string(width));
      QueueingPort port(capacity);
      followTheLineModelAtRandom(port, width, random);
    }
  }
}

}  // namespace
}  // namespace fxref
