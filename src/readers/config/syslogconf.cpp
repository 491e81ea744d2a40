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

bool IsBlankLine(std::string_view line) {
  return textscan::SkipBlanks(line, 0, line.size()) == line.size();
}

// The rule without the blanks, tabs and carriage returns that end it.
std::string_view WithoutTrailingSpace(std::string_view rule) {
  const std::string_view::size_type last = rule.find_last_not_of(" \t\r");
  return rule.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// The action of one whole rule, or false when the rule has no second token.
bool RuleAction(std::string_view rule, std::string* action) {
  rule = WithoutTrailingSpace(rule);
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
  // Every piece between line feeds is a line, empty ones included: they end continued rules.
  // The last line counts without a final line feed.
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = textscan::LineEnd(text, start);
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (IsBlankLine(line)) {
      if (continued) examineRule(rule);
      continued = false;
      continue;
    }
    if (!continued && textscan::IsCommentLine(line)) continue;
    std::string piece(continued ? textscan::WithoutLeadingBlanks(line) : line);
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
