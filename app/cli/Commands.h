#pragma once
// The command groups of quillon-cli; each lives in its own source file.
#include <span>

#include "app/cli/CliSupport.h"

namespace quillon::cli {

int RunCompanyCommand(const std::vector<std::string>& args, const GlobalOptions& options);
int RunProductCommand(const std::vector<std::string>& args, const GlobalOptions& options);
int RunPackageCommand(const std::vector<std::string>& args, const GlobalOptions& options);
int RunSitesCommand(const std::vector<std::string>& args, const GlobalOptions& options);
int RunCategoriesCommand(const std::vector<std::string>& args, const GlobalOptions& options);
int RunPadCommand(const std::vector<std::string>& args, const GlobalOptions& options);
int RunSubmitCommand(const std::vector<std::string>& args, const GlobalOptions& options);
int RunReportCommand(const std::vector<std::string>& args, const GlobalOptions& options);
int RunStatsCommand(const std::vector<std::string>& args, const GlobalOptions& options);
int RunAccountsCommand(const std::vector<std::string>& args, const GlobalOptions& options);

// Every group, in the order the help lists them.
std::span<const CommandGroup> CommandGroups();

} // namespace quillon::cli
