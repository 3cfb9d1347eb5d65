// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from the far end of the clone line, as the line hands them over: the whole
// transfer (echo check, frame receiver, block checks, end frame) must end with an outcome and,
// unless completed, a reason, never crash or hang, and a Clone In that fails, like every Clone
// Out, leaves the image as it was.
//
// Input: a byte of settings (bit 0 Clone Out, bit 1 no echo, bits 2-7 the bytes the line hands
// over per receive, 0 for all), then what the line carries after the first frame sent.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/definition_data.h"
#include "comm/clone_engine.h"
#include "comm/simulated_line.h"
#include "support/fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned settings = data[0];
  sw7240::MemoryImage image;
  sw7240::DefinitionReader map(sw7240::DefinitionTableText("memory_map"));
  sw7240::ReadMemoryMap(map, image);
  for (int a = 0; a < image.Size(); ++a) image.WriteByte(a, (a * 7 + 3) & 0xFF);

  sw7240::test::FakeClock clock;
  sw7240::RadioSimulator radio(image, {});
  sw7240::test::LineScript script;
  script.answer = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  script.echo = (settings & 2) == 0;
  if (settings >> 2 != 0) script.readLimit = settings >> 2;
  std::string sent;
  sw7240::test::SimulatedLine line(radio, clock, script, sent);

  sw7240::CloneJob job;
  job.mode = (settings & 1) != 0 ? sw7240::CloneMode::kOut : sw7240::CloneMode::kIn;
  sw7240::MemoryImage result = image;
  sw7240::CancelToken cancel;
  const sw7240::CloneResult done = sw7240::RunClone(job, line, clock, result, cancel);

  const bool completed = done.outcome == sw7240::CloneOutcome::kCompleted;
  if (completed != done.reason.empty()) __builtin_trap();
  if (result.Size() != image.Size()) __builtin_trap();
  if ((!completed || job.mode == sw7240::CloneMode::kOut) && result.Raw() != image.Raw())
    __builtin_trap();
  return 0;
}
