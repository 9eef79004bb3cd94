// A run whose observer asks it to stop between read pieces, as the batch tool does on Ctrl+C
// during the first read: it ends after the complete lines of the piece in hand, drops the
// unfinished line, and does not follow.
#include <string>

#include "core/decode_run.h"
#include "core/followed_run.h"
#include "core/session.h"
#include "report/side_files.h"
#include "tests/piece_source.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

// Stops the run once `pieces` pieces have been read.
class StopAfter : public RunObserver {
 public:
  explicit StopAfter(int pieces) : left_(pieces) {}
  bool StopReading() override { return --left_ <= 0; }

 private:
  int left_;
};

const std::string kLine1 = "VESK T#001,1,1,1,1,1,1\r\n";  // 24 bytes
const std::string kLine2 = "VESK T#002,2,2,2,2,2,2\r\n";

TEST(StopReading, EndsTheRunAfterTheCompleteLinesOfThePieceInHand) {
  struct Case {
    const char* name;
    std::size_t piece;
    int stopAfter;
    std::size_t frames;
    std::string raw;
  };
  const Case cases[] = {
      {"a line and a half read: the half is dropped", 36, 1, 1, kLine1},
      {"the piece ends on a line end", 24, 1, 1, kLine1},
      {"the piece ends between CR and LF", 23, 2, 1, kLine1},
      {"asked only after the last piece: nothing is cut", 48, 1, 2, kLine1 + kLine2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    DecoderSession session;
    DiskSideFiles files(session.channels, session.decimalMark);
    StopAfter observer(c.stopAfter);
    PieceSource source(kLine1 + kLine2, c.piece);
    const RunOutcome outcome =
        DecodeLogFile(session, source, dir.Path("pass.txt"), {&observer}, files);
    EXPECT_TRUE(outcome.Clean());
    EXPECT_EQ(outcome.frameCount, c.frames);
    EXPECT_EQ(ReadBytes(dir.Path("pass.raw")), c.raw);
  }
}

TEST(StopReading, AStoppedRunDoesNotFollow) {
  TempDir dir;
  std::string log;
  while (log.size() < (1u << 17)) log += kLine1;  // more than one read piece
  WriteBytes(dir.Path("pass.txt"), log);
  DecoderSession session;
  DiskSideFiles files(session.channels, session.decimalMark);
  StopAfter observer(1);
  FollowedRun run(session, {&observer}, files);
  const RunOutcome outcome = run.Run(dir.Path("pass.txt"), true);
  EXPECT_FALSE(run.Following());
  EXPECT_GT(outcome.frameCount, 0u);
  EXPECT_LT(outcome.frameCount, log.size() / kLine1.size());
  EXPECT_EQ(run.Resume(), "its run did not read it to the end");
}

}  // namespace
}  // namespace vesk
