// ReadRotatedLogData and its newest-first form over rotated files that the tests make: plain
// and compressed predecessors, numbered and dated, old directories, extensions,
// delaycompress, the compressors' own tools, host failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "confdescribe.h"
#include "hostkit.h"
#include "tlogrotate.h"

namespace {

using NQORHVX20::ILogger;

// How a rotated file is written: as it stands, or through a compressor.
enum class EForm { ePlain, eGzip, eBzip2, eXz, eZstd };

// One file to put into a test's tree. The path is used exactly as written, suffix included, and
// the form alone picks how the bytes are made, so a case may pair gzip data with a name such as
// "messages.1." that no compressor would give. The form stands last with a default so that a plain
// file needs only its path and text.
struct TRotatedFile {
  std::string path;  // in the tree
  std::string text;
  EForm form = EForm::ePlain;
};

// The tool replaces the source file by the compressed one (zstd keeps it unless told).
void WriteCompressed(const hvxkit::TTempTree& tree, const TRotatedFile& file,
                     const std::string& tool, const std::string& suffix) {
  // The compressors add their own suffix to the name they are given, so the text goes to a side
  // name first and the result is then renamed. For "var/log/messages.2.bz2" the steps are
  // "messages.2.bz2.source", then "messages.2.bz2.source.bz2", then the wanted name.
  const std::string source = file.path + ".source";
  tree.Write(source, file.text);
  std::vector<std::string> arguments = {"-q", "-f", tree.Abs(source)};
  // Without this the ".source" file would stay in the directory beside the rotated files, where a
  // reader that lists names would meet it.
  if (tool == "zstd") arguments.insert(arguments.begin(), "--rm");
  const hvxkit::TRunResult run = hvxkit::Run(tool, arguments);
  // An exception rather than an ASSERT: a fatal assertion would leave only this helper, and the
  // test would go on over a tree that lacks a file.
  if (run.exitCode != 0) throw std::runtime_error(tool + " failed: " + run.err);
  if (std::rename(tree.Abs(source + suffix).c_str(), tree.Abs(file.path).c_str()) != 0)
    throw std::runtime_error("cannot rename to " + file.path);
}

void WriteFiles(const hvxkit::TTempTree& tree, const std::vector<TRotatedFile>& files) {
  for (const TRotatedFile& file : files) {
    // There is no default, so a form added to EForm writes nothing until it gets a case here. Gzip
    // data goes straight to its final name; the other three compressors need the rename in
    // WriteCompressed.
    switch (file.form) {
      case EForm::ePlain:
        tree.Write(file.path, file.text);
        break;
      case EForm::eGzip:
        tree.WriteGzip(file.path, file.text);
        break;
      case EForm::eBzip2:
        WriteCompressed(tree, file, "bzip2", ".bz2");
        break;
      case EForm::eXz:
        WriteCompressed(tree, file, "xz", ".xz");
        break;
      case EForm::eZstd:
        WriteCompressed(tree, file, "zstd", ".zst");
        break;
    }
  }
}

// A record from "field=value" words, named as sLogConf names its fields; logFile defaults
// to /var/log/messages. Values hold no blanks.
sLogConf Conf(const std::string& fields) {
  // Fields that the words don't name keep the defaults of sLogConf. The gzip cases rely on this:
  // they set neither uncompressCmd nor compressExt and still expect gunzip and ".gz".
  sLogConf conf;
  conf.logFile = "/var/log/messages";
  std::istringstream words(fields);
  std::string word;
  while (words >> word) {
    // Only the first "=" splits a word, so "compressExt=" sets an empty extension, which one case
    // needs. A word without "=" becomes both name and value, so a flag must be written out as
    // "compress=1"; a bare "compress" would set it to false.
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    // A flag is true for "1" alone. The rotate count may go up to 4294967295, the largest
    // uint32_t, which passes the cast unchanged. An unknown name throws, since a misspelt field
    // would otherwise leave a case testing the defaults.
    if (name == "logFile")
      conf.logFile = value;
    else if (name == "compress")
      conf.compress = value == "1";
    else if (name == "oldDir")
      conf.oldDir = value;
    else if (name == "uncompressCmd")
      conf.uncompressCmd = value;
    else if (name == "compressExt")
      conf.compressExt = value;
    else if (name == "extension")
      conf.extension = value;
    else if (name == "rotate")
      conf.rotate = static_cast<uint32_t>(std::stoul(value));
    else if (name == "dateExt")
      conf.dateExt = value == "1";
    else if (name == "dateFormat")
      conf.dateFormat = value;
    else if (name == "hourly")
      conf.hourly = value == "1";
    else
      throw std::invalid_argument("unknown field " + name);
  }
  return conf;
}

// Gives the arguments of the logged calls of one operation. The tests compare the whole vector, so
// the number and the order of the calls are checked, not only which files were touched.
std::vector<std::string> Arguments(const hvxkit::THostKit& kit, const std::string& operation) {
  std::vector<std::string> arguments;
  for (const hvxkit::THostCall& call : kit.Calls()) {
    if (call.operation == operation) arguments.push_back(call.argument);
  }
  return arguments;
}

// The newest-first texts joined oldest first, as the record collection would see them.
std::string JoinNewestFirst(TLogRotate& rotate, const sLogConf& conf) {
  // The callback answers true each time, so no text is left out. Collecting "one\n" and then
  // "two\n" and walking backwards gives "two\none\n", the order in which ReadRotatedLogData
  // returns them, so both readers can be held against one expected string.
  std::vector<std::string> texts;
  rotate.ReadRotatedLogDataNewestFirst(conf, [&texts](std::string text) {
    texts.push_back(std::move(text));
    return true;
  });
  std::string joined;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) joined += *it;
  return joined;
}

// A configuration in the words that Conf reads, the files of the tree, and the text expected from
// both readers. The files may be listed in any order, and some are there only to be passed over.
struct TRotatedCase {
  std::string name;
  std::string conf;
  std::vector<TRotatedFile> files;
  std::string text;
};

const EForm kGzip = EForm::eGzip;

// Over each case's tree, both readers give exactly its text, without a Warning.
template <std::size_t N>
void ExpectRotatedTexts(const TRotatedCase (&cases)[N]) {
  // Each case gets its own kit and tree, so neither files nor logged messages pass from one case
  // to the next. The root must be set before reading: the configurations name paths such as
  // /var/log/messages, and these are meant below the tree.
  for (const TRotatedCase& c : cases) {
    SCOPED_TRACE(c.name);
    hvxkit::THostKit kit;
    hvxkit::TTempTree tree;
    WriteFiles(tree, c.files);
    kit.SetRoot(tree.Path());
    TLogRotate rotate(kit.Provider());
    const sLogConf conf = Conf(c.conf);
    EXPECT_EQ(rotate.ReadRotatedLogData(conf), c.text);
    EXPECT_EQ(JoinNewestFirst(rotate, conf), c.text);
    // Checked after both readers have run, so a Warning from either fails the case. The texts
    // alone would not tell enough, as a file that fails is passed over and might be one that the
    // case expects to be missing.
    EXPECT_TRUE(kit.Messages(ILogger::eWarning).empty());
  }
}

// For numbered files the name is the log's path, a dot and the number, then the compression
// extension if there is one. When the log's name ends in the configured extension, that ending
// moves behind the number: app.foo becomes app.2.foo.gz. The text runs from the highest number
// down to 1, as a higher number is an older file.
TEST(LogrotateRotatedData, JoinsTheRotatedTextsOldestFirst) {
  // Many files here are decoys whose text would show up in the result if they were read:
  // messages.4 under rotate=3, messages.1.gz without compress, or a file beside the log when an
  // old directory is set. A new rule for names should bring a decoy of its own, since the expected
  // text shows only what was read.
  const TRotatedCase cases[] = {
      {"plain",
       "rotate=3",
       {{"var/log/messages.3", "three\n"},
        {"var/log/messages.2", "two\n"},
        {"var/log/messages.1", "one\n"},
        {"var/log/messages.4", "beyond the count\n"},
        {"var/log/messages.1.gz", "compressed, not read\n", kGzip}},
       "three\ntwo\none\n"},
      {"compressed",
       "rotate=3 compress=1",
       {{"var/log/messages.3.gz", "three\n", kGzip},
        {"var/log/messages.2.gz", "two\n", kGzip},
        {"var/log/messages.1.gz", "one\n", kGzip}},
       "three\ntwo\none\n"},
      {"a missing number is passed over",
       "rotate=3",
       {{"var/log/messages.3", "three\n"}, {"var/log/messages.1", "one\n"}},
       "three\none\n"},
      {"the extension ending of the log's name follows the number",
       "rotate=2 compress=1 logFile=/var/log/app.foo extension=foo",
       {{"var/log/app.2.foo.gz", "foo two\n", kGzip},
        {"var/log/app.1.foo", "foo one\n"},
        {"var/log/app.foo.1.gz", "after the name\n", kGzip}},
       "foo two\nfoo one\n"},
      {"an extension that the log's name does not end in is not used",
       "rotate=2 extension=log",
       {{"var/log/messages.log.2", "log two\n"}, {"var/log/messages.1", "one\n"}},
       "one\n"},
      {"a relative old directory lies beside the log file",
       "rotate=2 oldDir=old",
       {{"var/log/old/messages.2", "old two\n"},
        {"var/log/old/messages.1", "old one\n"},
        {"old/messages.1", "below the working directory\n"}},
       "old two\nold one\n"},
      {"an absolute old directory is used as it stands",
       "rotate=2 compress=1 oldDir=/var/archive logFile=/var/log/messages.log extension=log",
       {{"var/archive/messages.2.log.gz", "archived two\n", kGzip},
        {"var/archive/messages.1.log.gz", "archived one\n", kGzip},
        {"var/log/messages.1.log.gz", "beside the log\n", kGzip}},
       "archived two\narchived one\n"},
      {"delaycompress leaves the newest rotated file uncompressed",
       "rotate=3 compress=1",
       {{"var/log/messages.3.gz", "three\n", kGzip},
        {"var/log/messages.2.gz", "two\n", kGzip},
        {"var/log/messages.1", "one\n"}},
       "three\ntwo\none\n"},
      {"the compressed file wins over an uncompressed one",
       "rotate=1 compress=1",
       {{"var/log/messages.1.gz", "compressed\n", kGzip}, {"var/log/messages.1", "plain\n"}},
       "compressed\n"},
      {"every text ends in a line feed",
       "rotate=4",
       {{"var/log/messages.4", ""},
        {"var/log/messages.3", "a"},
        {"var/log/messages.2", "b\n\n"},
        {"var/log/messages.1", "c"}},
       "a\nb\n\nc\n"},
      {"every decompressed text ends in a line feed",
       "rotate=2 compress=1",
       {{"var/log/messages.2.gz", "a", kGzip}, {"var/log/messages.1.gz", "b", kGzip}},
       "a\nb\n"},
      {"another uncompress command",
       "rotate=2 compress=1 uncompressCmd=bunzip2 compressExt=bz2",
       {{"var/log/messages.2.bz2", "bz two\n", EForm::eBzip2},
        {"var/log/messages.1.bz2", "bz one\n", EForm::eBzip2},
        {"var/log/messages.1.gz", "gz one\n", kGzip}},
       "bz two\nbz one\n"},
      {"an uncompress command given by its path",
       "rotate=1 compress=1 uncompressCmd=/usr/bin/xzcat compressExt=xz",
       {{"var/log/messages.1.xz", "xz one\n", EForm::eXz}},
       "xz one\n"},
      {"an empty compression extension leaves a final dot",
       "rotate=1 compress=1 compressExt=",
       {{"var/log/messages.1.", "dot\n", kGzip}},
       "dot\n"},
      {"rotate 0 reads nothing", "rotate=0", {{"var/log/messages.1", "one\n"}}, ""},
      {"a huge rotate count tries the numbers that the directory holds",
       "rotate=4294967295 compress=1",
       {{"var/log/messages.10", "ten\n"},
        {"var/log/messages.7.gz", "seven\n", kGzip},
        {"var/log/messages.2.gz", "two\n", kGzip},
        {"var/log/messages.1", "one\n"},
        {"var/log/messages.01.gz", "leading zero\n", kGzip},
        {"var/log/messages.3.gz.bak", "other suffix\n", kGzip},
        {"var/log/messages.x.gz", "no number\n", kGzip}},
       "ten\nseven\ntwo\none\n"},
  };
  // Two cases deserve care when the reader changes. With texts "", "a", "b\n\n" and "c" the result
  // is "a\nb\n\nc\n": an empty text adds nothing, a missing line feed is added, and extra ones
  // stay. With a count of 4294967295, probing each number would take far too long, so only the
  // numbers present may be tried: 10, 7, 2 and 1, while 01, "x" and the ".bak" name are passed
  // over.
  ExpectRotatedTexts(cases);
}

// compresscmd alone is enough to read what the compressor wrote: its extension and its
// decompressor come with it.
TEST(LogrotateRotatedData, ReadsWhatTheNamedCompressorWrote) {
  // Ties the directive's value to the way the files are written and to the suffix they carry. The
  // pigz row uses the gzip form because pigz writes the gzip format, so making its files does not
  // call for pigz itself.
  const struct {
    std::string compressCmd;
    EForm form;
    std::string extension;
  } cases[] = {
      {"/usr/bin/gzip", kGzip, "gz"},
      {"pigz", kGzip, "gz"},
      {"/usr/bin/bzip2", EForm::eBzip2, "bz2"},
      {"/usr/bin/xz", EForm::eXz, "xz"},
      {"zstd", EForm::eZstd, "zst"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compressCmd);
    hvxkit::THostKit kit;
    hvxkit::TTempTree tree;
    // The newer text lacks its line feed on purpose: the expected "two\none\n" shows that the feed
    // is added for each of these decompressors too.
    WriteFiles(tree, {{"var/log/messages.2." + c.extension, "two\n", c.form},
                      {"var/log/messages.1." + c.extension, "one", c.form}});
    kit.SetRoot(tree.Path());
    TLogRotate rotate;
    // Here the record is filled by GetConfigParams instead of Conf, because the link from
    // compresscmd to extension and decompressor is made while the directives are parsed. The text
    // holds directives only, without a block header, so the log's path is set by hand first.
    sLogConf conf;
    conf.logFile = "/var/log/messages";
    rotate.GetConfigParams("rotate 2\ncompress\ncompresscmd " + c.compressCmd + "\n", &conf);
    EXPECT_EQ(rotate.ReadRotatedLogData(conf), "two\none\n");
    EXPECT_TRUE(kit.Messages(ILogger::eWarning).empty());
  }
}

// Dated files are found by listing the directory, and names that don't fit the date format drop
// out before the count applies. Under rotate=2 the newest two that fit are 20261220 and 20261213;
// the seven-digit name and the ".bak" one take no place. With hourly=1 the date has ten digits, so
// the daily name 20261220 no longer fits.
TEST(LogrotateRotatedData, ReadsTheNewestDatedFilesUpToTheCount) {
  // Unlike numbered files, a dated one is read compressed or plain by its own suffix, whether or
  // not compress is set. Order comes from the date and not from the name: under -%d%m%Y, 01012027
  // sorts before 31122026 as text but is a day newer, so rotate=2 keeps these two and drops
  // 30122026. A directory with a dated name must not use up the count either, or rotate=1 would
  // give nothing.
  const TRotatedCase cases[] = {
      {"plain, the newest `rotate` of them, other names passed over",
       "rotate=2 dateExt=1",
       {{"var/log/messages-20261206", "too old\n"},
        {"var/log/messages-20261220", "b\n"},
        {"var/log/messages-20261213", "a"},
        {"var/log/messages.1", "numbered\n"},
        {"var/log/messages-2026122", "short\n"},
        {"var/log/messages-20261227.bak", "other ending\n"},
        {"var/log/messages.old-20261227", "other log\n"}},
       "a\nb\n"},
      {"delaycompress: the newest is plain, the others compressed",
       "rotate=4 compress=1 dateExt=1",
       {{"var/log/messages-20261220", "c\n"},
        {"var/log/messages-20261213.gz", "b\n", kGzip},
        {"var/log/messages-20261206.gz", "a\n", kGzip}},
       "a\nb\nc\n"},
      {"compressed files are read also under nocompress",
       "rotate=2 dateExt=1",
       {{"var/log/messages-20261220.gz", "b\n", kGzip}, {"var/log/messages-20261213", "a\n"}},
       "a\nb\n"},
      {"the compressor's tools",
       "rotate=2 compress=1 dateExt=1 compressExt=zst uncompressCmd=unzstd",
       {{"var/log/messages-20261220.zst", "b\n", EForm::eZstd},
        {"var/log/messages-20261213.gz", "not this compression\n", kGzip},
        {"var/log/messages-20261206.zst", "a\n", EForm::eZstd}},
       "a\nb\n"},
      {"hourly names",
       "rotate=9 dateExt=1 hourly=1",
       {{"var/log/messages-2026122010", "ten\n"},
        {"var/log/messages-2026122009", "nine\n"},
        {"var/log/messages-20261220", "daily\n"}},
       "nine\nten\n"},
      {"a format whose names do not sort as time runs",
       "rotate=2 dateExt=1 dateFormat=-%d%m%Y",
       {{"var/log/messages-01012027", "january\n"},
        {"var/log/messages-31122026", "december\n"},
        {"var/log/messages-30122026", "too old\n"}},
       "december\njanuary\n"},
      {"the extension ending follows the date",
       "rotate=2 compress=1 dateExt=1 logFile=/var/log/app.log extension=log",
       {{"var/log/app-20261220.log", "b\n"},
        {"var/log/app-20261213.log.gz", "a\n", kGzip},
        {"var/log/app.log-20261227.gz", "before the ending\n", kGzip}},
       "a\nb\n"},
      {"a relative old directory",
       "rotate=2 dateExt=1 oldDir=old",
       {{"var/log/old/messages-20261220", "old b\n"},
        {"var/log/messages-20261227", "beside the log\n"}},
       "old b\n"},
      {"a directory of a dated name is no rotated file and does not count",
       "rotate=1 dateExt=1",
       {{"var/log/messages-20261220/inner", "inner\n"}, {"var/log/messages-20261213", "a\n"}},
       "a\n"},
      {"a huge count takes every dated file",
       "rotate=4294967295 dateExt=1",
       {{"var/log/messages-20261220", "b\n"}, {"var/log/messages-20261213", "a\n"}},
       "a\nb\n"},
      {"rotate 0 reads nothing", "rotate=0 dateExt=1", {{"var/log/messages-20261220", "b\n"}}, ""},
      {"no directory to list", "rotate=2 dateExt=1 oldDir=/nowhere", {}, ""},
  };
  // The last case also shows that a directory that does not exist gives an empty text without a
  // Warning, whereas a listing that throws is reported, as a later test checks.
  ExpectRotatedTexts(cases);
}

// Guards the laziness of the newest-first form: a caller that has enough lines must not pay for
// decompressing older files.
TEST(LogrotateRotatedData, DatedFilesAreOpenedNewestFirstOnlyWhileTaken) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  WriteFiles(tree, {{"var/log/messages-20261206.gz", "a\n", kGzip},
                    {"var/log/messages-20261213.gz", "b\n", kGzip},
                    {"var/log/messages-20261220", "c\n"}});
  kit.SetRoot(tree.Path());
  TLogRotate rotate;
  std::vector<std::string> texts;
  rotate.ReadRotatedLogDataNewestFirst(Conf("rotate=4 compress=1 dateExt=1"),
                                       [&texts](std::string text) {
                                         // The first text makes the size 1 and the answer true;
                                         // the second makes it 2 and the answer false, which ends
                                         // the reading before 20261206 is looked at.
                                         texts.push_back(std::move(text));
                                         return texts.size() < 2;
                                       });
  EXPECT_EQ(texts, (std::vector<std::string>{"c\n", "b\n"}));
  EXPECT_EQ(Arguments(kit, "TOSSpecific::ListDir"), std::vector<std::string>{"/var/log/"});
  // Each name is tested just once, with the suffix that the listing gave. Numbered files differ:
  // there a missing compressed name is tried again without its extension.
  EXPECT_EQ(
      Arguments(kit, "TOSSpecific::FileExists"),
      (std::vector<std::string>{"/var/log/messages-20261220", "/var/log/messages-20261213.gz"}));
  // One process for two texts: the newest file is plain, and the third, compressed one is never
  // reached.
  EXPECT_EQ(Arguments(kit, "TOSSpecific::SpawnProcess"), std::vector<std::string>{"gunzip"});
}

// Breaks one host call at a time and expects the other files to be read all the same, with a
// single Warning that names what failed. When the listing itself fails there is no file to name,
// so the Warning holds the directory and the text is empty.
TEST(LogrotateRotatedData, ADatedFileThatFailsIsNamedAndTheNextOneRead) {
  const std::vector<TRotatedFile> files = {{"var/log/messages-20261206.gz", "a\n", kGzip},
                                           {"var/log/messages-20261213", "b\n"},
                                           {"var/log/messages-20261220.gz", "c\n", kGzip}};
  const struct {
    std::string operation;
    std::string argument;
    std::string text;
    std::string warning;
  } cases[] = {
      {"TOSSpecific::CaptureFile", "messages-20261213", "a\nc\n",
       "Reading rotated log file /var/log/messages-20261213 returned exception injected failure"},
      {"TOSSpecific::FileExists", "messages-20261213", "a\nc\n",
       "Reading rotated log file /var/log/messages-20261213 returned exception injected failure"},
      {"TOSSpecific::SpawnProcess", "gunzip", "a\nb\n",
       "Reading rotated log file /var/log/messages-20261220.gz returned exception injected "
       "failure"},
      {"TOSSpecific::ListDir", "", "",
       "Reading rotated log file /var/log/ returned exception injected failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    hvxkit::THostKit kit;
    hvxkit::TTempTree tree;
    WriteFiles(tree, files);
    kit.SetRoot(tree.Path());
    // Only one matching call fails. For gunzip that is the newest file's, 20261220.gz, because
    // dated files are opened newest first even when the text is returned oldest first; the later
    // gunzip for 20261206.gz works, which leaves "a\nb\n".
    kit.FailCall(c.operation, c.argument, "injected failure", 1);
    TLogRotate rotate;
    // The failed file still counts: the oldest one stays beyond the count.
    EXPECT_EQ(rotate.ReadRotatedLogData(Conf("rotate=3 compress=1 dateExt=1")), c.text);
    EXPECT_EQ(kit.Messages(ILogger::eWarning), std::vector<std::string>{c.warning});
  }
}

// Pins the exact probes for numbered files. Number 2 needs one test because its compressed name
// exists; 3 and 1 need two each, which makes five calls for three numbers and one gunzip.
TEST(LogrotateRotatedData, TriesEveryNumberFromTheHighestDown) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  WriteFiles(tree, {{"var/log/messages.2.gz", "two\n", kGzip}});
  kit.SetRoot(tree.Path());
  TLogRotate rotate;
  EXPECT_EQ(rotate.ReadRotatedLogData(Conf("rotate=3 compress=1")), "two\n");
  // A missing compressed name is looked for once more without its extension.
  EXPECT_EQ(Arguments(kit, "TOSSpecific::FileExists"),
            (std::vector<std::string>{"/var/log/messages.3.gz", "/var/log/messages.3",
                                      "/var/log/messages.2.gz", "/var/log/messages.1.gz",
                                      "/var/log/messages.1"}));
  EXPECT_EQ(Arguments(kit, "TOSSpecific::SpawnProcess"), std::vector<std::string>{"gunzip"});

  // Drops the first read's messages, so that the checks below see those of the rotate=0 read
  // alone.
  kit.ClearLogs();
  EXPECT_EQ(rotate.ReadRotatedLogData(Conf("rotate=0")), "");
  EXPECT_EQ(kit.Messages(ILogger::eDebug),
            (std::vector<std::string>{"Entering TLogRotate::ReadRotatedLogData routine",
                                      "Exiting TLogRotate::ReadRotatedLogData routine"}));
  // The count covers the log at every level: apart from entering and leaving, a read with nothing
  // to do writes nothing.
  EXPECT_EQ(kit.Logs().size(), 2u);
}

// The numbered counterpart of the dated failure test. A failure costs the text of its own number
// only, and the loop goes on with the next lower one.
TEST(LogrotateRotatedData, WritesAFailureAndReadsTheNextNumber) {
  const std::vector<TRotatedFile> plain = {{"var/log/messages.3", "three\n"},
                                           {"var/log/messages.2", "two\n"},
                                           {"var/log/messages.1", "one\n"}};
  const std::vector<TRotatedFile> compressed = {{"var/log/messages.3.log.gz", "three\n", kGzip},
                                                {"var/log/messages.2.log.gz", "two\n", kGzip},
                                                {"var/log/messages.1.log.gz", "one\n", kGzip}};
  // With no messages.1.gz present, the reader falls back to the plain messages.1, so a compressing
  // configuration also reaches CaptureFile. The Warning then names the full plain path, not the
  // base path.
  const std::vector<TRotatedFile> delayed = {{"var/log/messages.2.gz", "two\n", kGzip},
                                             {"var/log/messages.1", "one\n"}};
  const struct {
    std::string name;
    std::vector<TRotatedFile> files;
    std::string conf;
    std::string operation;
    std::string argument;
    std::string text;
    std::string warning;
  } cases[] = {
      {"reading a plain file", plain, "rotate=3", "TOSSpecific::CaptureFile", "messages.2",
       "three\none\n",
       "Reading rotated log file /var/log/messages.2 returned exception injected failure"},
      {"testing a plain file", plain, "rotate=3", "TOSSpecific::FileExists", "messages.2",
       "three\none\n",
       "Reading rotated log file /var/log/messages.2 returned exception injected failure"},
      // A compressed file is named by the base path, without number and compression.
      {"testing a compressed file", compressed,
       "rotate=3 compress=1 logFile=/var/log/messages.log extension=log", "TOSSpecific::FileExists",
       "messages.2.log.gz", "three\none\n",
       "Reading rotated log file /var/log/messages.log returned exception injected failure"},
      {"running the command", compressed,
       "rotate=3 compress=1 logFile=/var/log/messages.log extension=log",
       "TOSSpecific::SpawnProcess", "gunzip", "two\none\n",
       "Reading rotated log file /var/log/messages.log returned exception injected failure"},
      {"reading the uncompressed newest file", delayed, "rotate=2 compress=1",
       "TOSSpecific::CaptureFile", "messages.1", "two\n",
       "Reading rotated log file /var/log/messages.1 returned exception injected failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hvxkit::THostKit kit;
    hvxkit::TTempTree tree;
    WriteFiles(tree, c.files);
    kit.SetRoot(tree.Path());
    // The first gunzip belongs to number 3 here, as this reader starts from the highest number;
    // the case that breaks the command therefore loses "three" and keeps "two\none\n".
    kit.FailCall(c.operation, c.argument, "injected failure", 1);
    TLogRotate rotate;
    EXPECT_EQ(rotate.ReadRotatedLogData(Conf(c.conf)), c.text);
    EXPECT_EQ(kit.Messages(ILogger::eWarning), std::vector<std::string>{c.warning});
  }
}

// A missing decompressor is met anew for each number: the reader does not give up after the first
// failure, and it returns an empty text instead of throwing.
TEST(LogrotateRotatedData, ACommandThatCannotStartIsAFailureOfEachNumber) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  WriteFiles(
      tree, {{"var/log/messages.2.gz", "two\n", kGzip}, {"var/log/messages.1.gz", "one\n", kGzip}});
  kit.SetRoot(tree.Path());
  TLogRotate rotate;
  EXPECT_EQ(rotate.ReadRotatedLogData(Conf("rotate=2 compress=1 uncompressCmd=hvx-no-such-cmd")),
            "");
  // Each number: the host's own warning of the failure, then the collector's.
  const std::vector<std::string> warnings = kit.Messages(ILogger::eWarning);
  // Two numbers with two warnings each make four. This has to be an ASSERT, because the loop below
  // reads the entries in pairs and would run past the end of a shorter list.
  ASSERT_EQ(warnings.size(), 4u);
  for (std::size_t i = 0; i < warnings.size(); i += 2) {
    EXPECT_EQ(warnings[i], "cannot run hvx-no-such-cmd: No such file or directory");
    // rfind with position 0 tests how the message begins. The exception's own wording after that
    // is left open, so the test does not depend on it.
    EXPECT_EQ(
        warnings[i + 1].rfind("Reading rotated log file /var/log/messages returned exception ", 0),
        0u)
        << warnings[i + 1];
  }
}

// File names reach the command as one literal argument each: no shell sees them, and a name
// that begins with "-" is not taken for options.
TEST(LogrotateRotatedData, PassesFileNamesLiterally) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  // The name holds a blank, a semicolon, a command substitution and both kinds of quotes. A shell
  // would split it or run touch; passed as one argument, it is merely an unusual file name.
  const std::string odd = "/var/log/my app;$(touch pwned)'\".log";
  WriteFiles(tree, {{odd + ".1.gz", "odd one\n", kGzip}, {"-dir/app.log.1.gz", "dash\n", kGzip}});
  kit.SetRoot(tree.Path());
  TLogRotate rotate;
  sLogConf conf = Conf("rotate=1 compress=1");
  // Set directly and not through Conf, which splits its words at blanks and would cut this name in
  // two.
  conf.logFile = odd;
  EXPECT_EQ(rotate.ReadRotatedLogData(conf), "odd one\n");

  // A log file named relative to the working directory, like syslog's "-/var/log/x".
  char* saved = getcwd(nullptr, 0);
  // The relative name is looked up from the working directory, so the test must move into the
  // tree. That directory belongs to the whole process, hence the saved path, which getcwd
  // allocates and which is freed below.
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(chdir(tree.Path().c_str()), 0);
  conf.logFile = "-dir/app.log";
  // The result is kept and compared only after the old directory is restored, so a mismatch cannot
  // leave later tests running inside a tree that is about to go away.
  const std::string dash = rotate.ReadRotatedLogData(conf);
  EXPECT_EQ(chdir(saved), 0);
  free(saved);
  EXPECT_EQ(dash, "dash\n");
  EXPECT_TRUE(kit.Messages(ILogger::eWarning).empty());
  EXPECT_EQ(access(tree.Abs("pwned").c_str(), F_OK), -1);
}

// The stop rule for numbered files: the callback's false after the second text means that
// messages.3 is not even tested for existence.
TEST(LogrotateRotatedData, NewestFirstStopsWhenAsked) {
  hvxkit::THostKit kit;
  hvxkit::TTempTree tree;
  WriteFiles(tree, {{"var/log/messages.3", "three\n"},
                    {"var/log/messages.2", "two"},
                    {"var/log/messages.1", "one\n"}});
  kit.SetRoot(tree.Path());
  TLogRotate rotate;
  std::vector<std::string> texts;
  rotate.ReadRotatedLogDataNewestFirst(Conf("rotate=3"), [&texts](std::string text) {
    texts.push_back(std::move(text));
    return texts.size() < 2;
  });
  // "two" was written without a line feed and arrives as "two\n": the feed is added to each text
  // before the callback gets it, not when texts are joined.
  EXPECT_EQ(texts, (std::vector<std::string>{"one\n", "two\n"}));
  EXPECT_EQ(Arguments(kit, "TOSSpecific::FileExists"),
            (std::vector<std::string>{"/var/log/messages.1", "/var/log/messages.2"}));
  // The newest-first form logs under the name of ReadRotatedLogData, and the leaving message is
  // written also when the callback ends the reading early.
  EXPECT_EQ(kit.Messages(ILogger::eDebug),
            (std::vector<std::string>{"Entering TLogRotate::ReadRotatedLogData routine",
                                      "Exiting TLogRotate::ReadRotatedLogData routine"}));
}

}  // namespace
