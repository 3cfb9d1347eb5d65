#include "cli/cli_runner.h"

#include "cli/options.h"

namespace sw7240 {

int RunCliOptions(const std::vector<std::string>& words, const CliPlatform& platform,
                  CliStreams& streams) {
  (void)platform;
  const CliParse parse = ParseCliOptions(words);
  if (!parse.usageError.empty()) {
    streams.err << "sw7240: " << parse.usageError << "\n"
                << UsageText(parse.hasAction ? std::optional(parse.options.action) : std::nullopt)
                << "Try 'sw7240 --help' for more information.\n";
    return 2;
  }
  const CliOptions& options = parse.options;
  switch (options.action) {
    case CliAction::kHelp:
      streams.out << HelpText();
      return 0;
    case CliAction::kVersion:
      streams.out << "sw7240 " << SW7240_VERSION << "\n";
      return 0;
    default:
      streams.err << "sw7240: this option is not available yet\n";
      return 1;
  }
}

}  // namespace sw7240
