// The console when standard input or output is not a terminal (scripts, pipes, CI): the
// dialogue as a plain transcript written to a file descriptor, and replies read as lines
// from another. The progress display costs nothing: it is dropped where it arrives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/transcript.h"

namespace fxref {

class TranscriptConsole : public Console {
 public:
  // outFd receives the transcript, inFd supplies the replies; neither is closed here.
  TranscriptConsole(int outFd, int inFd);
  // Releases the console.
  ~TranscriptConsole() override;

  // Each line of the transcript is sent as soon as it is complete, and a prompt before
  // its reply is read, so that whoever watches the transcript sees the dialogue as it
  // goes; the progress display sends nothing. A write that fails throws
  // PlatformFailure{68}.
  void clearScreen() override;
  // The transcript has no screen positions.
  void moveCursor(int, int) override {}
  void write(std::string_view item) override;
  void echo(std::string_view) override { transcript_.echo(); }
  void echoPair(std::string_view, std::string_view) override { transcript_.echo(); }
  void lineEnd() override;
  // Sends the transcript so far, then reads one line: at most 255 bytes are kept (the
  // rest of a longer line is dropped) and a trailing CR is removed. The reply is sent to
  // the transcript at once, unless the input is a terminal, which has shown it already.
  // Empty at the end of the input; an input that delivers 1 MiB with no line end
  // (/dev/zero) is taken as ended there. Throws PlatformFailure{68} when the transcript cannot
  // be written or the input cannot be read, RunInterrupted when a signal arrives.
  std::optional<std::string> readLine() override;
  // A script answers a key wait with a line, which is consumed; a terminal with one key
  // (read without waiting for Enter, not shown). False at the end of the input. Fails as
  // readLine does.
  bool waitKey() override;

  // Holds the transcript back from now on: nothing is sent until a question is put
  // (readLine or waitKey), which sends what is held first and ends the holding, or the
  // console is released. For a run whose program came from the command line, which
  // says nothing when all goes well.
  void holdUntilAsked() { holding_ = true; }
  // Drops what is held: the run ended normally, and its dialogue is never sent.
  void dropHeld() override {
    if (holding_) output_.clear();
  }

  // Sends the buffered transcript. Throws PlatformFailure{68} when the write fails.
  void flush();
  // Sends what is left of the transcript (a line not ended); a failure is only noted.
  void release() noexcept override;
  // After release: why the transcript could not be written, or the replies read, the
  // first time either failed; empty when neither did.
  std::string problem() const override { return problem_; }

 private:
  // Reads more input into input_; false at the end of the input.
  bool fill();
  // Waits until inFd has something to read (or has ended), noticing signals.
  void awaitInput();
  std::optional<std::string> takeLine();
  bool takeKey();
  // Sends the transcript when it ends with a complete line.
  void sendLines();
  void noteProblem(const char* what, int fd, int error);

  int outFd_;
  int inFd_;
  bool inputIsTerminal_;
  bool inputEnded_ = false;
  bool released_ = false;
  bool holding_ = false;
  std::string problem_;
  std::string output_;
  Transcript transcript_;
  std::string input_;
  std::size_t inputStart_ = 0;
};

}  // namespace fxref
