// GetLogrotateConfigData over configuration trees: the main file, its include directory and
// the records of the requested log files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "confdescribe.h"
#include "hostkit.h"
#include "tlogrotate.h"

namespace {

using logrotatetest::DescribeAll;
using NQORHVX20::ILogger;

using TFiles = std::vector<std::pair<std::string, std::string>>;  // path in the tree, text

// The two trace messages tell how a call ended: a run that gets through the configuration logs the
// Exiting text last, while one that gives up at the main file leaves it out.
const char kEntering[] = "Entering TLogRotate::GetLogrotateConfigData routine";
const char kExiting[] = "Exiting TLogRotate::GetLogrotateConfigData routine";

void WriteTree(const hvxkit::TTempTree& tree, const TFiles& files) {
  for (const auto& [path, text] : files) tree.Write(path, text);
}

// Keeps the order of the calls, so a comparison with the result checks which files were read and
// in what order, not just how many.
std::vector<std::string> Arguments(const hvxkit::THostKit& kit, const std::string& operation) {
  std::vector<std::string> arguments;
  for (const hvxkit::THostCall& call : kit.Calls()) {
    if (call.operation == operation) arguments.push_back(call.argument);
  }
  return arguments;
}

struct TConfigCase {
  // Shown by SCOPED_TRACE when a check of the case fails.
  std::string name;
  // Paths are relative to the temporary root, while the texts inside refer to absolute paths such
  // as /etc/logrotate.d, which the kit looks up below that root.
  TFiles files;
  // The log files asked for; their order matters only among the files that one block names.
  std::vector<std::string> request;
  // The expected lines in the form Describe gives them, compared in order: blocks come as they are
  // read, and within one block the files follow the request. A request for b then a against
  // separate blocks for a and b therefore gives a first.
  std::vector<std::string> records;
};

// Each case builds its own tree and kit, so nothing carries over between cases. The expected lines
// spell out whole records, defaults included: with no directive for them, a record has gunzip, gz
// and rotate=0, and shows no dateext part.
TEST(LogrotateConfigData, GivesOneRecordPerBlockAndNamedFile) {
  const std::string messages = "/var/log/messages";
  const std::string secure = "/var/log/secure";
  // A block starts from the global values and overrides them: "rotate 4", "compress" and then a
  // block with "rotate 2" give compress=1 rotate=2. The search stops by files covered, not by
  // records counted: the main file that names messages twice already yields two records for a
  // request of two files, yet secure must still be found in the included file. A compressext loses
  // its leading dot (".xz" gives xz). The zstd command by itself implies unzstd and zst, and a
  // block's own compressext then replaces just the extension.
  const TConfigCase cases[] = {
      {"globals, a comment, then a block",
       {{"etc/logrotate.conf",
         "weekly\nrotate 4\ncompress\n# per file\n/var/log/messages {\n    rotate 2\n}\n"}},
       {messages},
       {"/var/log/messages compress=1 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=2"}},
      {"a global directive right before the block line still applies",
       {{"etc/logrotate.conf", "weekly\nrotate 4\ncompress\n/var/log/messages {\n rotate 2\n}\n"}},
       {messages},
       {"/var/log/messages compress=1 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=2"}},
      {"one header naming two files gives records in the order of the request",
       {{"etc/logrotate.conf", "/var/log/messages /var/log/secure {\n  rotate 3\n}\n"}},
       {secure, messages},
       {"/var/log/secure compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=3",
        "/var/log/messages compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=3"}},
      {"a longer path in the header does not name the file",
       {{"etc/logrotate.conf", "/var/log/messages.old {\n  rotate 3\n}\n"}},
       {messages},
       {}},
      {"a glob header names the files it matches",
       {{"etc/logrotate.conf", "/var/log/*.log {\n  rotate 5\n}\n"}},
       {"/var/log/auth.log", messages, "/var/log/apache/error.log"},
       {"/var/log/auth.log compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=5"}},
      {"a file named twice in the main file does not stop the search for the others",
       {{"etc/logrotate.conf",
         "include /etc/logrotate.d\n/var/log/messages {\n rotate 1\n}\n"
         "/var/log/messages {\n rotate 2\n}\n"},
        {"etc/logrotate.d/a", "/var/log/secure {\n rotate 3\n}\n"}},
       {messages, secure},
       {"/var/log/messages compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=1",
        "/var/log/messages compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=2",
        "/var/log/secure compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=3"}},
      {"global directives reach every block record",
       {{"etc/logrotate.conf",
         "extension log\nolddir /var/log/old\ncompress\n"
         "/var/log/a {\n  rotate 1\n}\n/var/log/b {\n  compressext .xz\n}\n"}},
       {"/var/log/b", "/var/log/a"},
       {"/var/log/a compress=1 oldDir=/var/log/old uncompressCmd=gunzip compressExt=gz "
        "extension=log rotate=1",
        "/var/log/b compress=1 oldDir=/var/log/old uncompressCmd=gunzip compressExt=xz "
        "extension=log rotate=0"}},
      {"directives outside the blocks of an included file have no effect",
       {{"etc/logrotate.conf", "rotate 4\ninclude /etc/logrotate.d\n"},
        {"etc/logrotate.d/a", "rotate 9\ncompress\n/var/log/a {\n  missingok\n}\n"}},
       {"/var/log/a"},
       {"/var/log/a compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=4"}},
      {"the brace on its own line",
       {{"etc/logrotate.conf", "rotate 4\ninclude /etc/logrotate.d\n"},
        {"etc/logrotate.d/boot", "/var/log/boot.log\n{\n    rotate 7\n}\n"}},
       {"/var/log/boot.log"},
       {"/var/log/boot.log compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=7"}},
      {"empty files and directories among the entries are passed over",
       {{"etc/logrotate.conf", "include /etc/logrotate.d\n"},
        {"etc/logrotate.d/a", ""},
        {"etc/logrotate.d/b/inner", "/var/log/a {\n rotate 8\n}\n"},
        {"etc/logrotate.d/c", "/var/log/a {\n rotate 1\n}\n"}},
       {"/var/log/a"},
       {"/var/log/a compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=1"}},
      {"trailing blanks, tabs and a carriage return end the include line's path",
       {{"etc/logrotate.conf", "include /etc/logrotate.d \t\r\n"},
        {"etc/logrotate.d/a", "/var/log/a {\n rotate 1\n}\n"}},
       {"/var/log/a"},
       {"/var/log/a compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=1"}},
      {"the last line counts without a line feed, also the include line",
       {{"etc/logrotate.conf", "rotate 2\ninclude /etc/logrotate.d"},
        {"etc/logrotate.d/a", "/var/log/a {\n rotate 1\n}\n"}},
       {"/var/log/a"},
       {"/var/log/a compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=1"}},
      {"an include line naming a file includes that file alone",
       {{"etc/logrotate.conf", "include /etc/logrotate.d/b\n"},
        {"etc/logrotate.d/a", "/var/log/a {\n rotate 1\n}\n"},
        {"etc/logrotate.d/b", "/var/log/a {\n rotate 2\n}\n"}},
       {"/var/log/a"},
       {"/var/log/a compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=2"}},
      {"an include line naming nothing that exists includes nothing",
       {{"etc/logrotate.conf", "include /etc/logrotate.d/c\n"},
        {"etc/logrotate.d/a", "/var/log/a {\n rotate 1\n}\n"}},
       {"/var/log/a"},
       {}},
      {"a script's braces neither end a block nor hide the directives after them",
       {{"etc/logrotate.conf",
         "/var/log/a {\n  postrotate\n    [ -f x ] && { kill -HUP 1; }\n  }\n  endscript\n"
         "  rotate 2\n}\n/var/log/b {\n  rotate 3\n}\n"}},
       {"/var/log/a", "/var/log/b"},
       {"/var/log/a compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=2",
        "/var/log/b compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=3"}},
      {"the dated naming, globally or per block",
       {{"etc/logrotate.conf", "weekly\nrotate 4\ncreate\ndateext\ninclude /etc/logrotate.d\n"},
        {"etc/logrotate.d/a",
         "/var/log/a {\n missingok\n}\n/var/log/b {\n hourly\n}\n"
         "/var/log/c {\n dateformat .%Y-%m-%d\n}\n/var/log/d {\n nodateext\n}\n"}},
       {"/var/log/a", "/var/log/b", "/var/log/c", "/var/log/d"},
       {"/var/log/a compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= rotate=4 "
        "dateext=-%Y%m%d",
        "/var/log/b compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= rotate=4 "
        "dateext=-%Y%m%d%H",
        "/var/log/c compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= rotate=4 "
        "dateext=.%Y-%m-%d",
        "/var/log/d compress=0 oldDir= uncompressCmd=gunzip compressExt=gz extension= "
        "rotate=4"}},
      {"a compressor named globally, its names given in a block",
       {{"etc/logrotate.conf",
         "compress\ncompresscmd /usr/bin/zstd\n"
         "/var/log/a {\n rotate 1\n}\n"
         "/var/log/b {\n compressext zstd\n}\n"}},
       {"/var/log/a", "/var/log/b"},
       {"/var/log/a compress=1 oldDir= uncompressCmd=unzstd compressExt=zst extension= rotate=1",
        "/var/log/b compress=1 oldDir= uncompressCmd=unzstd compressExt=zstd extension= "
        "rotate=0"}},
      {"no request", {{"etc/logrotate.conf", "/var/log/a {\n rotate 1\n}\n"}}, {}, {}},
  };
  // The checks in the loop are EXPECT rather than ASSERT, so one failing case does not keep the
  // later ones from running.
  for (const TConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    hvxkit::THostKit kit;
    hvxkit::TTempTree tree;
    WriteTree(tree, c.files);
    kit.SetRoot(tree.Path());
    // Here the provider is handed over explicitly; most tests below use the default constructor
    // and still see the kit's tree.
    TLogRotate rotate(kit.Provider());
    EXPECT_EQ(DescribeAll(rotate.GetLogrotateConfigData(c.request)), c.records);
    // Holds also for the cases with an include path that does not exist, an empty included file or
    // a subdirectory among the entries: these are ordinary conditions and must not raise a
    // warning.
    EXPECT_TRUE(kit.Messages(ILogger::eWarning).empty());
    // The Exiting trace has to be the last message even when there are no records, which sets an
    // empty answer apart from a main file that could not be used.
    EXPECT_EQ(kit.Messages().back(), kExiting);
  }
}

// The reading stops as soon as each requested file has at least one record, and that is tested
// between files, not between blocks. One TLogRotate object serves the three calls, so records or
// settings kept from an earlier call would show in the later counts.
TEST(LogrotateConfigData, ReadsIncludedFilesInOrderUntilEveryFileHasARecord) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  WriteTree(tree, {{"etc/logrotate.conf", "compress\ninclude /etc/logrotate.d\n"},
                   {"etc/logrotate.d/a", "/var/log/y {\n rotate 1\n}\n"},
                   {"etc/logrotate.d/b", "/var/log/x {\n rotate 2\n}\n/var/log/y {\n}\n"},
                   {"etc/logrotate.d/c", "/var/log/x {\n rotate 3\n}\n"}});
  kit.SetRoot(tree.Path());
  TLogRotate rotate;
  // File a gives y its first record. File b gives x one and y a second, since a file once begun is
  // used to its end. That makes 3 records for 2 requested files, and c is not needed, although it
  // names x as well.
  EXPECT_EQ(rotate.GetLogrotateConfigData({"/var/log/x", "/var/log/y"}).size(), 3u);
  // The recorded arguments are the paths as the code under test asked for them, without the
  // temporary root.
  EXPECT_EQ(Arguments(kit, "TOSSpecific::CaptureFile"),
            (std::vector<std::string>{"/etc/logrotate.conf", "/etc/logrotate.d/a",
                                      "/etc/logrotate.d/b"}));

  // A main file that names every requested file is answered without reading any included
  // file, though the directory is still listed.
  kit.ClearCalls();
  // With nothing requested there is nothing left to find after the main file, so the empty request
  // stands for one that is already satisfied.
  EXPECT_EQ(rotate.GetLogrotateConfigData({}).size(), 0u);
  // The listing takes place before the check whether anything is still missing, so it is expected
  // even though no entry is read.
  EXPECT_EQ(Arguments(kit, "TOSSpecific::ListDir"), std::vector<std::string>{"/etc/logrotate.d"});
  EXPECT_EQ(Arguments(kit, "TOSSpecific::CaptureFile"),
            std::vector<std::string>{"/etc/logrotate.conf"});

  // A file that no block names makes every included file be read.
  kit.ClearCalls();
  EXPECT_EQ(rotate.GetLogrotateConfigData({"/var/log/z"}).size(), 0u);
  // The main file plus a, b and c.
  EXPECT_EQ(kit.CountCalls("TOSSpecific::CaptureFile"), 4u);
}

// The tree holds an include directory with a block that would match, so a record here would mean
// the directory was used without a main file pointing to it. Neither the administrator's nor the
// vendor's main file exists.
TEST(LogrotateConfigData, WithoutAMainFileGivesNothing) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  WriteTree(tree, {{"etc/logrotate.d/a", "/var/log/a {\n rotate 1\n}\n"}});
  kit.SetRoot(tree.Path());
  TLogRotate rotate;
  EXPECT_TRUE(rotate.GetLogrotateConfigData({"/var/log/a"}).empty());
  // The whole log is compared: the call ends after its Entering trace, with neither a warning nor
  // the Exiting trace.
  EXPECT_EQ(kit.Messages(), std::vector<std::string>{kEntering});
  // Not even the existence of an include directory is asked for.
  EXPECT_EQ(kit.CountCalls("TOSSpecific::DirExists"), 0u);

  tree.Write("etc/logrotate.conf", "");
  // Drops the first call's Entering trace, so that the comparison below sees the second call's
  // messages alone.
  kit.ClearLogs();
  EXPECT_TRUE(rotate.GetLogrotateConfigData({"/var/log/a"}).empty());
  EXPECT_EQ(kit.Messages(), std::vector<std::string>{kEntering});
}

// Without the administrator's main file the vendor's is read, with the entries of both
// include directories in name order, the administrator's hiding the vendor's of one name.
TEST(LogrotateConfigData, FallsBackOnTheVendorConfiguration) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  // The rotate values tell which copy was used. Both directories have a b, with rotate 2 in the
  // vendor's and 5 in the administrator's, and the empty block in c leaves the vendor main file's
  // global rotate 4 visible.
  WriteTree(tree, {{"usr/etc/logrotate.conf", "rotate 4\ncompress\n"},
                   {"usr/etc/logrotate.d/a", "/var/log/a {\n rotate 1\n}\n"},
                   {"usr/etc/logrotate.d/b", "/var/log/b {\n rotate 2\n}\n"},
                   {"usr/etc/logrotate.d/d", "/var/log/d {\n rotate 3\n}\n"},
                   {"etc/logrotate.d/b", "/var/log/b {\n rotate 5\n}\n"},
                   {"etc/logrotate.d/c", "/var/log/c {\n}\n"}});
  kit.SetRoot(tree.Path());
  TLogRotate rotate;
  std::vector<std::string> described;
  for (const sLogConf& conf :
       rotate.GetLogrotateConfigData({"/var/log/a", "/var/log/b", "/var/log/c", "/var/log/d"})) {
    described.push_back(conf.logFile + " rotate=" + std::to_string(conf.rotate) +
                        " compress=" + (conf.compress ? "1" : "0"));
  }
  // The two directories are merged into one name order: a from the vendor, b and c from the
  // administrator, d from the vendor again. Reading one directory after the other would give b, c,
  // a, d or a, b, d, c.
  EXPECT_EQ(described, (std::vector<std::string>{
                           "/var/log/a rotate=1 compress=1", "/var/log/b rotate=5 compress=1",
                           "/var/log/c rotate=4 compress=1", "/var/log/d rotate=3 compress=1"}));
  // The hidden vendor b must not be read at all; a version that read it and dropped its record
  // later would pass the check above but fail here.
  EXPECT_EQ(Arguments(kit, "TOSSpecific::CaptureFile"),
            (std::vector<std::string>{"/usr/etc/logrotate.conf", "/usr/etc/logrotate.d/a",
                                      "/etc/logrotate.d/b", "/etc/logrotate.d/c",
                                      "/usr/etc/logrotate.d/d"}));
  EXPECT_TRUE(kit.Messages(ILogger::eWarning).empty());

  // The administrator's main file, once there, is the only one read, with its own include.
  tree.Write("etc/logrotate.conf", "include /etc/logrotate.d\n");
  kit.ClearCalls();
  // The block for /var/log/a exists only in the vendor's directory, which is no longer consulted,
  // so b alone gets a record. Because a stays unfound, the search goes on to the last entry, which
  // is why c is in the list of files read.
  EXPECT_EQ(rotate.GetLogrotateConfigData({"/var/log/a", "/var/log/b"}).size(), 1u);
  EXPECT_EQ(Arguments(kit, "TOSSpecific::CaptureFile"),
            (std::vector<std::string>{"/etc/logrotate.conf", "/etc/logrotate.d/b",
                                      "/etc/logrotate.d/c"}));

  // Either include directory may be missing or fail to list.
  std::remove(tree.Abs("etc/logrotate.conf").c_str());
  // A part of the path is enough to select the call: this hits the listing of /usr/etc/logrotate.d
  // and leaves that of /etc/logrotate.d working.
  kit.FailCall("TOSSpecific::ListDir", "/usr/etc/");
  // The record comes from the administrator's b; the failed vendor listing costs one warning and
  // not the other directory's entries.
  EXPECT_EQ(rotate.GetLogrotateConfigData({"/var/log/b"}).size(), 1u);
  EXPECT_EQ(kit.Messages(ILogger::eWarning),
            std::vector<std::string>{"TOSSpecific throws exception injected failure"});
}

// One host call is made to fail per case. What is lost depends on where it fails: at the main file
// everything is, at the include directory the blocks of the main file remain, and at one included
// file just that file's blocks are missing.
TEST(LogrotateConfigData, WritesHostFailuresAndGoesOn) {
  const TFiles files = {
      {"etc/logrotate.conf", "include /etc/logrotate.d\n/var/log/main {\n rotate 1\n}\n"},
      {"etc/logrotate.d/auth", "/var/log/auth {\n rotate 2\n}\n"},
      {"etc/logrotate.d/syslog", "/var/log/syslog {\n rotate 3\n}\n"},
      {"etc/logrotate.d/zz", "/var/log/zz {\n rotate 4\n}\n"}};
  // The log file auth is left out on purpose: its file is read like the others but must add no
  // record. The file zz sorts after syslog, so its record proves that reading went on past the
  // failure.
  const std::vector<std::string> request = {"/var/log/main", "/var/log/syslog", "/var/log/zz"};
  const struct {
    std::string operation;
    // A piece of the path picks the call to fail: "syslog" matches /etc/logrotate.d/syslog and no
    // other file of the tree.
    std::string argument;
    // A main file failure is logged as eStatus and ends the call; the other failures are logged as
    // eWarning and the call continues. The last check of the loop relies on this split.
    int severity;
    // For an included file the text carries the entry's name alone, "syslog", and not its full
    // path; for the main file it carries no name.
    std::string message;
    // The log files that still get a record, in the order read.
    std::vector<std::string> logFiles;
  } cases[] = {
      {"TOSSpecific::CaptureFile",
       "logrotate.conf",
       ILogger::eStatus,
       "Reading Logrotate configuration file returned exception injected failure",
       {}},
      {"TOSSpecific::FileExists",
       "logrotate.conf",
       ILogger::eStatus,
       "Reading Logrotate configuration file returned exception injected failure",
       {}},
      {"TOSSpecific::ListDir",
       "",
       ILogger::eWarning,
       "TOSSpecific throws exception injected failure",
       {"/var/log/main"}},
      {"TOSSpecific::DirExists",
       "",
       ILogger::eWarning,
       "TOSSpecific throws exception injected failure",
       {"/var/log/main"}},
      {"TOSSpecific::CaptureFile",
       "syslog",
       ILogger::eWarning,
       "Reading Logrotate configuration file syslog returned exception injected failure",
       {"/var/log/main", "/var/log/zz"}},
      {"TOSSpecific::FileExists",
       "syslog",
       ILogger::eWarning,
       "Reading Logrotate configuration file syslog returned exception injected failure",
       {"/var/log/main", "/var/log/zz"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation + " " + c.argument);
    hvxkit::THostKit kit;
    hvxkit::TTempTree tree;
    WriteTree(tree, files);
    kit.SetRoot(tree.Path());
    // Set before the call under test, so that the failure already applies to its first look at the
    // main file.
    kit.FailCall(c.operation, c.argument);
    TLogRotate rotate;
    std::vector<std::string> logFiles;
    for (const sLogConf& conf : rotate.GetLogrotateConfigData(request))
      logFiles.push_back(conf.logFile);
    EXPECT_EQ(logFiles, c.logFiles);
    // Comparing the whole list also checks that the failure is logged once and that nothing else
    // of that severity is.
    EXPECT_EQ(kit.Messages(c.severity), std::vector<std::string>{c.message});
    // The main file failing ends the call at once, without the Exiting trace.
    EXPECT_EQ(kit.HasMessage(kExiting), c.severity == ILogger::eWarning);
  }
}

// Texts on which a backtracking search of the block expression needs time quadratic in the
// text: the blocks are still found and the call ends normally.
TEST(LogrotateConfigData, AnswersOnTextsThatDefeatBacktracking) {
  // Both texts begin with a complete block, so the search has a result to return before it reaches
  // the hard part.
  std::string noClosingBrace = "/var/log/a {\n rotate 2\n}\n";
  // 100,000 opened blocks and no "}" after them, about 1.3 million bytes. A search that ran to the
  // end of the text from each header would repeat nearly the whole scan 100,000 times.
  for (int i = 0; i < 100000; ++i) noClosingBrace += "/var/log/b {\n";
  std::string longHeader = "/var/log/a {\n rotate 2\n}\n";
  // None of these lines holds a character that cuts off a header, so each line start is a possible
  // beginning of one that reaches down to the braces at the end.
  for (int i = 0; i < 100000; ++i) longHeader += "rotate 4 x\n";
  // The braces end the long header, but with no "}" after them no block comes of it.
  longHeader += "{{{{";
  for (const std::string& text : {noClosingBrace, longHeader}) {
    hvxkit::THostKit kit;
    hvxkit::TTempTree tree;
    // File b comes after the hard text and holds the one closed block for /var/log/b, so its
    // record shows that the call got past that text.
    WriteTree(tree, {{"etc/logrotate.conf", "include /etc/logrotate.d\n"},
                     {"etc/logrotate.d/a", text},
                     {"etc/logrotate.d/b", "/var/log/b {\n rotate 3\n}\n"}});
    kit.SetRoot(tree.Path());
    TLogRotate rotate;
    const std::vector<sLogConf> records =
        rotate.GetLogrotateConfigData({"/var/log/a", "/var/log/b"});
    // ASSERT, because the next two lines index the records and would read past the end of a
    // shorter vector.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].rotate, 2u);
    // The value 3 can only come from file b: the unclosed /var/log/b headers in the first text
    // must not give a record.
    EXPECT_EQ(records[1].rotate, 3u);
  }
}

// A distribution's layout: global directives and an include line in the main file, files
// naming several logs in one block on lines of their own with a script, the brace alone on
// its line, globs, an absolute old directory, and an entry that no request names.
TEST(LogrotateConfigData, ReadsADistributionLayout) {
  hvxkit::THostKit kit;
  // The root is the checked-in test data and not a temporary copy, so this test must not write
  // below it.
  kit.SetRoot(hvxkit::SourceDir() + "/tests/data/logrotate/distro");
  TLogRotate rotate(kit.Provider());
  // Within a block that names several logs the records follow this order, so reordering the
  // request can change the text compared below.
  const std::vector<sLogConf> records = rotate.GetLogrotateConfigData(
      {"/var/log/syslog", "/var/log/messages", "/var/log/auth.log", "/var/log/boot.log",
       "/var/log/wtmp", "/var/log/webserver/access.log", "/var/log/pkgtool/history.log",
       "/var/log/cron"});
  std::string described;
  // Each record ends with a line feed, the last one too, and the expected file has to match that
  // byte for byte.
  for (const std::string& line : DescribeAll(records)) described += line + "\n";
  // Comparing one joined text shows missing, extra and reordered records in a single failure
  // message.
  EXPECT_EQ(described, hvxkit::ReadTestData("logrotate/distro.expected"));
  EXPECT_TRUE(kit.Messages(ILogger::eWarning).empty());
}

}  // namespace
