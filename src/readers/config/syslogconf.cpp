#include "readers/config/syslogconf.h"

#include <utility>

#include "readers/textscan.h"

namespace {

// Cuts the backslash that continues a rule, and what follows it, from `line`; false, and
// `line` unchanged, when the line does not continue.
bool CutContinuation(std::string& line) {
  const std::string::size_type last = line.find_last_not_of(" \t");
  if (last == std::string::npos || line[last] != '\\') return false;
  line.erase(last);
  return true;
}

// The action of one whole rule, or false when the rule has no second token.
bool RuleAction(std::string_view rule, std::string* action) {
  textscan::sFirstToken parts = textscan::SplitFirstToken(rule, " ");
  if (parts.rest.empty()) parts = textscan::SplitFirstToken(rule, "\t");
  if (parts.rest.empty()) return false;
  std::string_view candidate = textscan::WithoutLeadingBlanks(parts.rest);
  if (!candidate.empty() && candidate.front() == '-') candidate.remove_prefix(1);
  action->assign(candidate);
  return true;
}

}  // namespace

std::vector<std::string> ReadSyslogConfActions(std::string_view text) {
  std::vector<std::string> actions;
  auto examineRule = [&actions](const std::string& rule) {
    std::string action;
    if (RuleAction(rule, &action)) actions.push_back(std::move(action));
  };

  std::string rule;
  bool continued = false;
  // Lines are the non-empty pieces between line feeds; the last one counts without a final
  // line feed.
  for (const std::string& line :
       textscan::SplitTokens(text, "\n", textscan::ETrailingPiece::eKept)) {
    if (!continued && textscan::IsCommentLine(line)) continue;
    std::string piece = continued ? std::string(textscan::WithoutLeadingBlanks(line)) : line;
    const bool continues = CutContinuation(piece);
    if (continued) {
      rule += piece;
    } else {
      rule = std::move(piece);
    }
    continued = continues;
    if (!continued) examineRule(rule);
  }
  if (continued) examineRule(rule);
  return actions;
}
