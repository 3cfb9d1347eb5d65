// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated MR-K830 on its clone line, without any port or clock: bytes from the program
// go in, the bytes the line carries back come out (the echo of every byte, then the radio's
// answers). The radio simulator tool paces them at line speed on a pseudo-terminal; tests
// drive it directly as the far end of a scripted line.
#pragma once

#include <string>
#include <string_view>

#include "comm/clone_frames.h"
#include "radio/memory_image.h"

namespace sw7240 {

// Faults for tests; blocks are counted from 1, 0 means no fault.
struct RadioFaults {
  bool noEcho = false;                // nothing connected: no byte comes back
  bool silent = false;                // the line echoes, the radio never answers
  int badChecksumBlock = 0;           // Clone In: this block's checksum is off by one
  int cutShortBlock = 0;              // Clone In: half of this block's frame, then silence
  int hangUpAfterBlock = 0;           // after sending (Clone In) or storing (Clone Out) n blocks
  int endAfterBlocks = -1;            // Clone In: the end frame after this many blocks (0 too)
  bool garbageBetweenFrames = false;  // noise bytes (never 0xFE or 0xFD) between frames
};

class RadioSimulator {
 public:
  RadioSimulator(MemoryImage memory, RadioFaults faults,
                 const std::string& modelId =
                     "1428"
                     "0001");

  // Takes bytes the program sent; gives the bytes that come back on the line.
  std::string Receive(std::string_view bytes);

  const MemoryImage& Memory() const { return memory_; }
  // The line went dead (hang-up fault); nothing more comes back.
  bool HungUp() const { return hungUp_; }
  // Completed Clone Outs (the radio took all blocks and the end frame).
  int ClonesStored() const { return clonesStored_; }
  int ClonesSent() const { return clonesSent_; }
  // The blocks stored by the Clone Out in progress or the last one.
  int BlocksStored() const { return blocksStored_; }

 private:
  void Answer(const Bytes& frame, std::string& out);
  std::string CloneInAnswer();

  MemoryImage memory_;
  RadioFaults faults_;
  Bytes requestPayload_;
  FrameReceiver receiver_;
  bool hungUp_ = false;
  bool receivingClone_ = false;
  int blocksStored_ = 0;
  int clonesStored_ = 0;
  int clonesSent_ = 0;
};

}  // namespace sw7240
