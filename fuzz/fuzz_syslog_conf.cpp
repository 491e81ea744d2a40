// Syslog configuration text -> log file list (TEventLog::GetLogEntryInfo), over a small fixed
// tree so that the existence tests are cheap and some named files exist. Also the collector's
// tokenizers on the same text.
//
// Checked: nothing escapes; every listed path is one that the file test accepts (no "*", no
// "@", not below /dev/, absolute, an existing regular file), is in its lexically normal
// spelling and is listed once; the list is no longer than one entry per line plus the four
// defaults; tokens are non-empty and free of their delimiters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "hostkit.h"
#include "readers/lexicalpath.h"
#include "schema/eventlogschema.h"
#include "teventlog.h"

namespace {

using hvxfuzz::Printable;

struct TFixture {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  std::unique_ptr<TEventLog> collector;

  TFixture() {
    // Three of the four defaults, so that defaults are both found and missed; names with a
    // blank, a backslash and "dev" inside; a relative path that resolves in the tree (and is
    // refused).
    for (const char* file : {"/var/log/messages", "/var/log/secure", "/var/log/boot.log",
                             "/var/log/maillog", "/var/log/devices.log", "/var/log/a b",
                             "/var/log/a\\b", "/var/log/x\r", "/var/spool/mail", "log/rel"}) {
      tree.Write(file, "line\n");
    }
    tree.MakeDir("/var/log/dir");
    kit.SetRoot(tree.Path());
    hvxfuzz::FenceIn(kit);
    collector =
        std::make_unique<TEventLog>(kit.Class(eventlog_schema::kMessageLogClass), kit.Provider());
  }
};

TFixture& Fixture() {
  // One for the whole run; its tree is removed at exit.
  static TFixture fixture;
  return fixture;
}

// Tokens are non-empty pieces of the text without the delimiter, at most `most` of them.
void CheckTokens(const std::vector<std::string>& tokens, char delimiter, std::size_t most,
                 const std::string& text) {
  HVX_FUZZ_CHECK(tokens.size() <= most, Printable(text));
  for (const std::string& token : tokens) {
    HVX_FUZZ_CHECK(!token.empty(), Printable(text));
    HVX_FUZZ_CHECK(token.size() <= text.size(), Printable(text));
    HVX_FUZZ_CHECK(token.find(delimiter) == std::string::npos, Printable(text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFixture& fixture = Fixture();
  TEventLog& collector = *fixture.collector;
  std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> files;
  hvxfuzz::NoEscape("GetLogEntryInfo", [&] { files = collector.GetLogEntryInfo(text); });

  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  HVX_FUZZ_CHECK(files.size() <= lines + 4,
                 std::to_string(files.size()) + " files from " + Printable(text));
  for (const std::string& file : files) {
    // Made only on failure, not once per listed file.
    const auto why = [&] { return "'" + Printable(file) + "' from " + Printable(text); };
    HVX_FUZZ_CHECK(file.find('*') == std::string::npos, why());
    HVX_FUZZ_CHECK(file.find('@') == std::string::npos, why());
    HVX_FUZZ_CHECK(!file.empty() && file.front() == '/', why());
    HVX_FUZZ_CHECK(LexicallyNormalPath(file) == file, why());
    HVX_FUZZ_CHECK(std::count(files.begin(), files.end(), file) == 1, why());
    HVX_FUZZ_CHECK(file.compare(0, 5, "/dev/") != 0, why());
    HVX_FUZZ_CHECK(NQORHVX20::TOSSpecific::FileExists(file), why());
  }

  hvxfuzz::NoEscape("the tokenizers", [&] {
    for (const char* delimiters : {"\n", " ", "\t"}) {
      CheckTokens(collector.MultiStringTok(text, delimiters), delimiters[0], text.size(), text);
      // Only the first token stops at a delimiter; the rest after it is kept whole.
      const std::vector<std::string> first = collector.MultiStringFirstTok(text, delimiters);
      HVX_FUZZ_CHECK(first.size() <= 2, Printable(text));
      if (!first.empty()) CheckTokens({first[0]}, delimiters[0], 1, text);
    }
    const std::string extracted = collector.ExtractString(text.c_str());
    HVX_FUZZ_CHECK(extracted.empty() || (extracted[0] != ' ' && extracted[0] != '\t'),
                   Printable(text));
    collector.CommentedCode(text.c_str());
  });

  hvxfuzz::ForgetInput(fixture.kit);
  return 0;
}
