// Logrotate configuration text -> rotation records: the global directives
// (TLogRotate::GetConfigParams on a defaults record), the block search (FindLogrotateBlock
// repeated over the text) and the whole reading (GetLogrotateConfigData over a tree whose
// /etc/logrotate.conf is the input and whose include directory holds two fixed files).
//
// Checked: nothing escapes; every block lies inside the text, after the previous one, with a
// header free of "{|^#" ending at a "{" and a non-empty body ending at a "}", free of "}"
// unless the text may hold script sections (whose braces the body keeps); on ordinary text
// (no carriage return or form feed, which Boost also takes as line ends, and no vertical tab,
// which Boost takes as a blank) without the words that begin script sections (which no
// expression describes) the blocks are exactly the matches that Boost.Regex finds for the
// block expression; every record is one of a requested file.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzsupport.h"
#include "hostkit.h"
#include "oracle.h"
#include "tlogrotate.h"

namespace {

using hvxfuzz::Printable;

// Texts up to this size are also searched with Boost: its backtracking search needs time
// quadratic in the text, which larger inputs would turn into timeouts of the comparison itself.
const std::size_t kRegexCompareLimit = 2048;

const std::vector<std::string> kRequested = {"/var/log/messages", "/var/log/secure",
                                             "/var/log/boot.log", "/var/log/wtmp"};

struct TFixture {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;

  TFixture() {
    tree.Write("/etc/logrotate.d/syslog",
               "/var/log/messages /var/log/secure {\n    rotate 2\n    compress\n}\n");
    tree.Write("/etc/logrotate.d/wtmp", "/var/log/wtmp {\n    rotate 1\n    olddir old\n}\n");
    tree.MakeDir("/etc/logrotate.d/dir");
    kit.SetRoot(tree.Path());
    hvxfuzz::FenceIn(kit);
  }
};

TFixture& Fixture() {
  // One for the whole run; its tree is removed at exit.
  static TFixture fixture;
  return fixture;
}

// True when a script section may begin somewhere in the text.
bool HasScriptWords(std::string_view text) {
  for (const char* word : {"prerotate", "postrotate", "firstaction", "lastaction", "preremove"}) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

// Text on which the block expression means what the scanner implements: Boost also ends lines
// at carriage returns and form feeds, and counts the vertical tab among its [[:blank:]]; the
// scanner passes over script sections.
bool OrdinaryText(std::string_view text) {
  return text.find_first_of("\r\f\v") == std::string_view::npos && !HasScriptWords(text);
}

void CheckBlocks(const std::string& text) {
  const bool scripts = HasScriptWords(text);
  std::vector<sLogrotateBlock> blocks;
  std::size_t from = 0;
  sLogrotateBlock found;
  while (FindLogrotateBlock(text, from, &found)) {
    // Made only on failure: a text of thousands of blocks would otherwise escape itself per block.
    const auto why = [&] {
      return "block " + std::to_string(blocks.size()) + " of " + Printable(text);
    };
    HVX_FUZZ_CHECK(found.begin >= from, why());
    HVX_FUZZ_CHECK(found.begin <= found.headerBegin && found.headerBegin < found.headerEnd, why());
    HVX_FUZZ_CHECK(found.headerEnd + 1 == found.bodyBegin && text[found.headerEnd] == '{', why());
    HVX_FUZZ_CHECK(found.bodyBegin < found.bodyEnd && found.bodyEnd < text.size(), why());
    HVX_FUZZ_CHECK(text[found.bodyEnd] == '}' && found.end == found.bodyEnd + 1, why());
    HVX_FUZZ_CHECK(found.begin == 0 || text[found.begin - 1] == '\n', why());
    const std::string_view header(text.data() + found.headerBegin,
                                  found.headerEnd - found.headerBegin);
    HVX_FUZZ_CHECK(header.find_first_of("{|^#") == std::string_view::npos, why());
    const std::string_view body(text.data() + found.bodyBegin, found.bodyEnd - found.bodyBegin);
    HVX_FUZZ_CHECK(scripts || body.find('}') == std::string_view::npos, why());
    blocks.push_back(found);
    from = found.end;
  }

  if (text.size() > kRegexCompareLimit || !OrdinaryText(text)) return;
  const std::optional<std::vector<hvxfuzz::TBlockMatch>> expected = hvxfuzz::BoostBlocks(text);
  if (!expected) return;  // Boost gave up on the text's complexity: nothing to compare with
  HVX_FUZZ_CHECK(blocks.size() == expected->size(),
                 std::to_string(blocks.size()) + " blocks, Boost finds " +
                     std::to_string(expected->size()) + " in " + Printable(text));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const sLogrotateBlock& a = blocks[i];
    const hvxfuzz::TBlockMatch& b = (*expected)[i];
    HVX_FUZZ_CHECK(a.begin == b.whole.begin && a.end == b.whole.end &&
                       a.headerBegin == b.header.begin && a.headerEnd == b.header.end &&
                       a.bodyBegin == b.body.begin && a.bodyEnd == b.body.end,
                   "block " + std::to_string(i) + " differs from Boost's in " + Printable(text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFixture& fixture = Fixture();
  const std::string text(reinterpret_cast<const char*>(data), size);

  hvxfuzz::NoEscape("the logrotate reading", [&] {
    TLogRotate logRotate(fixture.kit.Provider());
    sLogConf defaults;
    logRotate.GetConfigParams(text, &defaults);

    CheckBlocks(text);

    fixture.tree.Write("/etc/logrotate.conf", text);
    const std::vector<sLogConf> records = logRotate.GetLogrotateConfigData(kRequested);
    for (const sLogConf& record : records) {
      bool requested = false;
      for (const std::string& file : kRequested) requested = requested || record.logFile == file;
      HVX_FUZZ_CHECK(requested,
                     "record for '" + Printable(record.logFile) + "' from " + Printable(text));
    }
  });

  hvxfuzz::ForgetInput(fixture.kit);
  return 0;
}
