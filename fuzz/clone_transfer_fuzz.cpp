// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from the far end of the clone line, as the port hands them over: the whole
// transfer loop (echo check, frame receiver, block checks, end frame) must end with 0, 1 or
// 77 in LastError, never crash or hang, and a Clone In that fails, like every Clone Out,
// leaves the image as it was.
//
// Input: a byte of settings (bit 0 Clone Out, bit 1 no echo, bits 2-7 the bytes the port
// takes per write, 0 for all), then what the line carries after the first write.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/definition_data.h"
#include "comm/clone_transfer.h"
#include "comm/simulated_line.h"
#include "comm/transfer_terminal.h"
#include "support/fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned settings = data[0];
  sw7240::MemoryImage image;
  sw7240::DefinitionReader map(sw7240::DefinitionTableText("memory_map"));
  sw7240::ReadMemoryMap(map, image);
  for (int a = 0; a < image.Size(); ++a) image.WriteByte(a, (a * 7 + 3) & 0xFF);

  sw7240::test::TransferTerminal terminal;
  sw7240::test::FakeClock clock;
  sw7240::RadioSimulator radio(image, {});
  sw7240::test::SimulatedPorts ports(radio, clock);
  ports.script.answer = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  ports.script.echo = (settings & 2) == 0;
  if (settings >> 2 != 0) ports.script.writeLimit = settings >> 2;

  sw7240::ProgramState state{sw7240::Platform{}};
  state.platform.terminal = &terminal;
  state.platform.clock = &clock;
  state.platform.serial = &ports;
  state.image = image;
  const int mode = (settings & 1) != 0 ? sw7240::kCloneOut : sw7240::kCloneIn;
  const int result = sw7240::CloneTransfer(state, mode, "1428", "0001", 1, 4800);

  if (result != 0 && result != 1 && result != 77) __builtin_trap();
  if (state.lastError != result) __builtin_trap();
  if (state.image.Size() != image.Size()) __builtin_trap();
  if ((result != 0 || mode == sw7240::kCloneOut) && state.image.Raw() != image.Raw())
    __builtin_trap();
  return 0;
}
