// Table screen records built from the definition data. Filled in by the table system.
#pragma once

namespace sw7240 {

struct TableSet {};

}  // namespace sw7240
