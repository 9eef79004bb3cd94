// The floor for a run with side files on: replays the TLM report and RAW copy a run wrote,
// as the same open-append-close writes of the same bytes in the same order as the run makes
// them (the TLM header once; then per tagged line its frame's eight-line block, if it gave
// one, and its RAW line), into OUTDIR.
//
//   vesk-write-loop TLM RAW OUTDIR
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` cut after every `linesPerPiece`-th CR LF, the first piece `firstLines` long.
std::vector<std::string_view> Pieces(std::string_view text, int firstLines, int linesPerPiece) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  int lines = 0;
  int want = firstLines;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n' && ++lines == want) {
      pieces.push_back(text.substr(start, i + 2 - start));
      start = i + 2;
      lines = 0;
      want = linesPerPiece;
    }
  }
  return pieces;
}

bool Append(const std::string& path, std::string_view bytes, int flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vesk-write-loop TLM RAW OUTDIR\n");
    return 2;
  }
  const std::string tlm = Read(argv[1]);
  const std::string raw = Read(argv[2]);
  const std::vector<std::string_view> blocks = Pieces(tlm, 3, 8);
  const std::vector<std::string_view> lines = Pieces(raw, 1, 1);
  const std::string outTlm = std::string(argv[3]) + "/loop.tlm";
  const std::string outRaw = std::string(argv[3]) + "/loop.raw";

  bool ok = Append(outTlm, blocks.empty() ? std::string_view() : blocks[0], O_TRUNC) &&
            Append(outRaw, {}, O_TRUNC);
  std::size_t block = 1;
  for (std::size_t i = 0; ok && i < lines.size(); ++i) {
    // A tagged line gave the next block when that block starts with the line's report text.
    const std::string_view line = lines[i].substr(0, lines[i].size() - 2);
    const std::size_t label = line.find("T#");
    if (block < blocks.size() && label != std::string_view::npos &&
        blocks[block].substr(0, line.size() - label + 2) ==
            std::string(line.substr(label)) + "\r\n") {
      ok = Append(outTlm, blocks[block++], O_APPEND);
    }
    ok = ok && Append(outRaw, lines[i], O_APPEND);
  }
  if (block != blocks.size()) {
    std::fprintf(stderr, "vesk-write-loop: %zu blocks not matched to a tagged line\n",
                 blocks.size() - block);
    return 1;
  }
  return ok ? 0 : 1;
}
