// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/radio_simulator.h"

#include "files/clone_file.h"

namespace sw7240 {

namespace {

using namespace std::string_view_literals;

// Line noise as a loose connector makes it; never a preamble or an end of frame.
constexpr std::string_view kNoise = "\x00\x55\xAA\x13\x7F"sv;

// The length is tested first because && stops there, so a short or empty cut is never indexed. The
// casts make bytes compare as 0 to 255 even where plain char is signed.
bool FromProgram(const ClassifiedFrame& frame, unsigned char command) {
  return frame.cut.size() >= 3 && static_cast<unsigned char>(frame.cut[0]) == kRadioAddress &&
         static_cast<unsigned char>(frame.cut[1]) == kProgramAddress &&
         static_cast<unsigned char>(frame.cut[2]) == command;
}

}  // namespace

RadioSimulator::RadioSimulator(MemoryImage memory, RadioFaults faults, const std::string& modelId)
    : memory_(std::move(memory)), faults_(faults) {
  // The request carries the model identification as the frames module builds it.
  const Bytes request = RequestFrame(kCloneInRequest, modelId);
  // Drops two preambles, two addresses and the command in front and the end of frame behind.
  // Answer compares both Clone In and Clone Out requests with what is left.
  requestPayload_ = request.substr(5, request.size() - 6);
}

std::string RadioSimulator::Receive(std::string_view bytes) {
  std::string out;
  if (hungUp_) return out;
  if (!faults_.noEcho) out.append(bytes);
  receiver_.Append(bytes);
  // The receiver lives across calls, so a frame may arrive in pieces, and one call may complete
  // several.
  while (std::optional<Bytes> frame = receiver_.TakeFrame()) {
    Answer(*frame, out);
    if (hungUp_) break;
  }
  return out;
}

void RadioSimulator::Answer(const Bytes& frame, std::string& out) {
  if (faults_.noEcho || faults_.silent) {
    // A radio that does not answer still stores nothing: it never saw a request.
    return;
  }
  const ClassifiedFrame classified = ClassifyFrame(frame);
  // Skips both addresses and the command and drops the last byte: a cut of 10 bytes gives 6, one
  // of 4 gives none.
  const Bytes payload =
      classified.cut.size() >= 4 ? classified.cut.substr(3, classified.cut.size() - 4) : Bytes();
  if (FromProgram(classified, kCloneInRequest) && payload == requestPayload_) {
    receivingClone_ = false;
    out += CloneInAnswer();
    return;
  }
  // A repeated request starts again at the first block, but blocks already written stay in memory.
  if (FromProgram(classified, kCloneOutRequest) && payload == requestPayload_) {
    receivingClone_ = true;
    blocksStored_ = 0;
    return;
  }
  if (!receivingClone_) return;
  if (FromProgram(classified, kCloneData)) {
    const std::vector<Block>& blocks = memory_.Blocks();
    if (blocksStored_ >= static_cast<int>(blocks.size())) return;
    const Block& block = blocks[static_cast<size_t>(blocksStored_)];
    // Blocks are expected in the order of the memory's list. A refused one is not counted, so the
    // same block is still awaited, and nothing but the echo tells the program.
    if (std::optional<Bytes> data = CheckedBlock(classified.cut, block)) {
      memory_.WriteBytes(block.address, *data);
      ++blocksStored_;
      if (faults_.hangUpAfterBlock > 0 && blocksStored_ == faults_.hangUpAfterBlock) {
        hungUp_ = true;
      }
    }
    return;
  }
  if (FromProgram(classified, kCloneEnd)) {
    receivingClone_ = false;
    ++clonesStored_;
  }
}

std::string RadioSimulator::CloneInAnswer() {
  std::string out;
  int n = 0;
  for (const Block& block : memory_.Blocks()) {
    // Tested before counting, so 0 sends the end frame alone and -1 never matches.
    if (n == faults_.endAfterBlocks) break;
    ++n;
    if (faults_.garbageBetweenFrames) out += kNoise;
    Bytes frame = DataFrame(kProgramAddress, kRadioAddress, block.address,
                            memory_.ReadBytes(block.address, block.length));
    if (n == faults_.badChecksumBlock) {
      // The last two digits before 0xFD are the checksum: make it one more.
      const std::optional<Bytes> sum =
          HexDecode(std::string_view(frame).substr(frame.size() - 3, 2));
      // The mask wraps FF to 00, keeping the checksum at one byte and the frame at its length.
      frame.replace(frame.size() - 3, 2,
                    HexEncode(Bytes(1, static_cast<char>(((*sum)[0] + 1) & 0xFF))));
    }
    // Returns without an end frame or a counted clone, but the line stays up, so a later request
    // is answered.
    if (n == faults_.cutShortBlock) {
      out += frame.substr(0, frame.size() / 2);
      return out;
    }
    out += frame;
    // This block goes out whole; then even the echo stops. Since n is at least 1 here, 0 never
    // matches.
    if (n == faults_.hangUpAfterBlock) {
      hungUp_ = true;
      return out;
    }
  }
  if (faults_.garbageBetweenFrames) out += kNoise;
  out += Bytes{static_cast<char>(kPreamble),       static_cast<char>(kPreamble),
               static_cast<char>(kProgramAddress), static_cast<char>(kRadioAddress),
               static_cast<char>(kCloneEnd),       static_cast<char>(kEndOfFrame)};
  // Reached only once the end frame is queued, which includes a clone shortened by endAfterBlocks.
  ++clonesSent_;
  return out;
}

}  // namespace sw7240
