// hvxhost as a program: usage errors, the schema file, plug-in loading, the call sequence it
// drives, the log filter and the output on standard output. Most cases run the stand-in plug-in,
// which reports every call it receives; --info also runs the real one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using Args = std::vector<std::string>;

const std::string kFake = HVX_FAKE_PLUGIN;
// The environment of every run: the record cap unset unless a case sets it.
const std::map<std::string, std::string> kCleanEnv = {{"HVX_EVENTLOG_MAX", ""}};

// A case that passes its own environment replaces kCleanEnv altogether; it has to repeat the
// HVX_EVENTLOG_MAX entry if it wants the record cap unset as well.
hvxkit::TRunResult RunFake(Args arguments, std::map<std::string, std::string> env = kCleanEnv) {
  // The plug-in option goes in front, so that a case's last argument stays last. Appended after
  // {"--format"}, it would be taken for the format's value, and the case would no longer test an
  // option without one.
  arguments.insert(arguments.begin(), {"--plugin", kFake});
  return hvxkit::RunHost(arguments, env);
}

// The line in which the stand-in plug-in names the classes it was asked for; "" when it was
// never asked.
std::string RequestLine(const std::string& err) {
  for (const std::string& line : hvxkit::SplitLines(err)) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test that
    // does not search the rest.
    if (line.rfind("error: fake: namespace ", 0) == 0) return line;
  }
  return "";
}

TEST(HvxhostUsage, ErrorsGiveOneLineAndStatusTwo) {
  // Some cases mark a boundary. "TABLE" fails because format names are case-sensitive, although
  // class names are not. "QORXA_LinuxMessageLo" is one letter short and must not pass as an
  // abbreviation. "/" exists but is a directory, so it counts as a usage error, whereas a readable
  // schema file with bad content gives status 1.
  const std::vector<Args> cases = {
      {"--format", "xml"},
      {"--format"},
      {"--log-level", "loud"},
      {"--bogus"},
      {"--root"},
      {"--root", "/no/such/dir"},
      {"--info", "QORXA_LinuxMessageLog"},
      {"--info", "--format", "json"},
      {"--info", "--root", "/"},
      {"--schema"},
      {"--schema", "/no/such/schema.json"},
      {"--schema", "/"},
      {"--info", "--schema", hvxkit::SchemaPath()},
      {"--format", "TABLE"},
      {"NoSuchClass"},
      {"QORXA_LinuxMessageLog", "QORXA_LinuxMessageLo"},
      {"--read-limit", "0"},
      {"--read-limit", "1.5"},
      {"--read-limit", "-1"},
      {"--read-limit", "12k"},
      {"--spawn-timeout", "0"},
      {"--spawn-timeout", "-2"},
      {"--spawn-timeout", "x"},
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const hvxkit::TRunResult result = RunFake(args);
    // Status 2 is kept for usage errors; failures while running, such as a plug-in that cannot be
    // loaded, give 1.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.rfind("hvxhost: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
  }
}

TEST(HvxhostUsage, AnUnknownClassIsNamedAndThePluginNeverLoaded) {
  const hvxkit::TRunResult result =
      RunFake({"--log-level", "debug", "QORXA_LinuxMessageLog", "QORXA_NoSuchClass"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "hvxhost: CLASS: unknown class QORXA_NoSuchClass, which the schema file does not "
            "list (see hvxhost --help)\n");
}

TEST(HvxhostUsage, VersionPrintsTheProjectVersion) {
  // With --version a further valid option is accepted and has no effect, unlike --info, which
  // rejects --format as a usage error.
  for (const Args& args : {Args{"--version"}, Args{"--version", "--format", "json"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const hvxkit::TRunResult result = hvxkit::RunHost(args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "hvxhost " HVX_PROJECT_VERSION "\n");
    EXPECT_EQ(result.err, "");
  }
}

TEST(HvxhostUsage, HelpNamesEveryOptionTheEnvironmentAndTheExitStatuses) {
  const hvxkit::TRunResult result = hvxkit::RunHost({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = hvxkit::SplitLines(result.out);
  for (const std::string option :
       {"--root DIR", "--plugin FILE", "--schema FILE", "--format FORMAT", "--log-level LEVEL",
        "--info", "--version", "-h,--help"}) {
    SCOPED_TRACE(option);
    // An option counts only where its own entry begins, indented by two blanks and followed by
    // another. Mentions in running text and longer names that begin alike are not counted, and a
    // second entry for the same option fails the test.
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [&](const std::string& line) { return line.rfind("  " + option + " ", 0) == 0; }),
              1);
  }
  for (const std::string text : {"HVX_EVENTLOG_MAX", "default 1024", "Exit status", "  0  ",
                                 "  1  ", "  2  ", "Examples", "mof|json|table", "Files"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
}

TEST(HvxhostSchema, TheSchemaGivesTheDefaultRequestAndTheKeysOfThePaths) {
  hvxkit::TTempTree tree;
  tree.Write("schema.json", R"({"classes":[
      {"name":"QORXA_LinuxEventLogRecord","keys":["RecordID"]},
      {"name":"Other","keys":[]},
      {"name":"QORXA_LinuxMessageLog","keys":["CreationClassName"]}]})");
  const hvxkit::TRunResult result =
      RunFake({"--schema", tree.Abs("schema.json"), "--format", "json", "--log-level", "error"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(RequestLine(result.err),
            "error: fake: namespace root/cimv2, classes QORXA_LinuxEventLogRecord Other "
            "QORXA_LinuxMessageLog");
  std::vector<std::string> paths;
  for (const std::string& line : hvxkit::SplitLines(result.out)) {
    paths.push_back(nlohmann::json::parse(line).at("path"));
  }
  // Only the key properties go into a path: TimeWritten is set on both records but is no key here,
  // so RecordID alone tells them apart.
  EXPECT_EQ(paths,
            (std::vector<std::string>{
                R"(root/cimv2:QORXA_LinuxEventLogRecord.RecordID="1")",
                R"(root/cimv2:QORXA_LinuxEventLogRecord.RecordID="2")",
                R"(root/cimv2:QORXA_LinuxMessageLog.CreationClassName="QORXA_LinuxMessageLog")",
            }));
}

// Each file can be read but not used, which is a runtime error with status 1 and the "error: "
// prefix, not a usage error with status 2 and the "hvxhost: " prefix.
TEST(HvxhostSchema, AnInvalidSchemaEndsTheRunWithStatusOneBeforeThePluginRuns) {
  hvxkit::TTempTree tree;
  struct TCase {
    const char* input;
    const char* content;
    const char* fault;
  };
  const TCase cases[] = {
      {"not JSON", "classes: QORXA_LinuxMessageLog\n", ": invalid JSON: "},
      {"an empty file", "", ": invalid JSON: "},
      {"no classes array", R"({"classes":null})", R"(: no "classes" array)"},
      {"a reference to an unlisted class",
       R"({"classes":[{"name":"A","keys":["P"],"references":[{"property":"P","class":"B"}]}]})",
       ": classes[0]: reference P names class B, which the schema does not list"},
  };
  const std::string schema = tree.Abs("schema.json");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    tree.Write("schema.json", c.content);
    const hvxkit::TRunResult result = RunFake({"--schema", schema, "--log-level", "debug"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // At debug a plug-in that ran would have reported its calls.
    const std::vector<std::string> lines = hvxkit::SplitLines(result.err);
    // This has to be an assertion that ends the test, because the checks below index the first
    // line.
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_EQ(lines[0].rfind("error: schema file " + schema + ": ", 0), 0u) << lines[0];
    // Only a part of the message is compared: after "invalid JSON: " comes detail that the test
    // does not pin down.
    EXPECT_NE(lines[0].find(c.fault), std::string::npos) << lines[0];
  }
}

TEST(HvxhostSchema, TheDefaultSchemaLiesInTheLibraryDirectoryBesideHvxhost) {
  // A copy of hvxhost in a tree of its own, with the host libraries but no schema file yet.
  hvxkit::TTempTree tree;
  const std::filesystem::path libraries = std::filesystem::path(hvxkit::SchemaPath()).parent_path();
  tree.MakeDir("bin");
  std::filesystem::copy_file(hvxkit::HostBinary(), tree.Abs("bin/hvxhost"));
  tree.Chmod("bin/hvxhost", 0755);
  for (const std::string library : {"libhvxcore.so", "libplugin.nsp.so"}) {
    tree.Symlink((libraries / library).string(), "lib/" + library);
  }
  const std::string host = tree.Abs("bin/hvxhost");

  // The path in the message keeps its "bin/../lib" form, which shows that the default is formed
  // from the directory of the running executable and printed without being normalised.
  hvxkit::TRunResult result = hvxkit::Run(host, {"--plugin", kFake}, kCleanEnv);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "error: cannot read schema file " +
                            tree.Abs("bin/../lib/eventlog.schema.json") +
                            ": No such file or directory\n");
  EXPECT_EQ(result.out, "");
  result = hvxkit::Run(host, {"--info", "--plugin", kFake}, kCleanEnv);
  EXPECT_EQ(result.exitCode, 0) << "--info needs no schema: " << result.err;

  // The link is put exactly where the message above said the file was sought. The default request
  // then succeeds, with the classes in the order of the real schema file.
  tree.Symlink(hvxkit::SchemaPath(), "lib/eventlog.schema.json");
  result = hvxkit::Run(host, {"--plugin", kFake, "--log-level", "error"}, kCleanEnv);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(RequestLine(result.err),
            "error: fake: namespace root/cimv2, classes QORXA_LinuxMessageLog "
            "QORXA_LinuxEventLogRecord QORXA_RecordInEventLog");
}

// Installed, hvxhost finds its default plug-in in the private library directory and its schema
// file in the data directory, both compiled in relative to itself; they win over ../lib as soon
// as they exist.
TEST(HvxhostSchema, AnInstalledHvxhostTakesThePluginAndSchemaOfTheInstalledLayout) {
  const std::string pluginDir = HVX_PLUGIN_DIR_FROM_BIN, schemaDir = HVX_SCHEMA_DIR_FROM_BIN;
  // Both prefixes are asserted because the code below cuts off three characters, the "../", to get
  // paths relative to the tree. With another prefix it would set up directories that hvxhost does
  // not look in.
  ASSERT_EQ(pluginDir.rfind("../lib/", 0), 0u) << pluginDir;
  ASSERT_EQ(schemaDir.rfind("../share/", 0), 0u) << schemaDir;
  // A copy of hvxhost beside both layouts: the build tree's lib/ (which its run-time search
  // path needs) with the real plug-in and schema file, and the installed directories.
  hvxkit::TTempTree tree;
  const std::filesystem::path libraries = std::filesystem::path(hvxkit::SchemaPath()).parent_path();
  tree.MakeDir("bin");
  std::filesystem::copy_file(hvxkit::HostBinary(), tree.Abs("bin/hvxhost"));
  tree.Chmod("bin/hvxhost", 0755);
  for (const std::string file :
       {"libhvxcore.so", "libplugin.nsp.so", "libeventlog.pi.so", "eventlog.schema.json"}) {
    tree.Symlink((libraries / file).string(), "lib/" + file);
  }
  // The installed directories relative to the tree, without the leading "../" from bin/.
  const std::string installedLibraries = pluginDir.substr(3), installedData = schemaDir.substr(3);
  tree.Symlink(kFake, installedLibraries + "/libeventlog.pi.so");  // the stand-in, installed
  // The data directory is created without a schema file on purpose. The directory's existence
  // alone decides the choice, so the next plain run must fail on the installed path instead of
  // falling back to the usable schema file in lib/.
  tree.MakeDir(installedData);
  const std::string host = tree.Abs("bin/hvxhost");

  hvxkit::TRunResult result = hvxkit::Run(host, {"--info"}, kCleanEnv);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "name: Fake Collector\nversion: 2.5\ninterface version: 1.0\ntype: 7\n");

  result = hvxkit::Run(host, {}, kCleanEnv);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "error: cannot read schema file " +
                            tree.Abs("bin/" + schemaDir + "/eventlog.schema.json") +
                            ": No such file or directory\n");

  // No other schema file in the tree lists a class named "Installed", so its appearance in the
  // request line proves that this file was read.
  tree.Write(installedData + "/eventlog.schema.json",
             R"({"classes":[{"name":"Installed","keys":[]}]})");
  result = hvxkit::Run(host, {"--log-level", "error"}, kCleanEnv);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(RequestLine(result.err), "error: fake: namespace root/cimv2, classes Installed");
}

TEST(HvxhostLoading, APluginThatCannotBeLoadedOrDidNotRegisterGivesStatusOne) {
  hvxkit::TTempTree tree;
  tree.Write("not-a-library.so", "text\n");
  struct TCase {
    std::string plugin;
    std::map<std::string, std::string> env;
    std::string errorStart;
  };
  // The cases fail at successive stages: the file does not exist, it exists but is no library, and
  // it loads but registers nothing. For the first two only the start is compared, since the
  // system's own reason follows; the third text is complete, including its line feed.
  const TCase cases[] = {
      {"/no/such/plugin.so", {}, "error: cannot load plug-in /no/such/plugin.so: "},
      {tree.Abs("not-a-library.so"),
       {},
       "error: cannot load plug-in " + tree.Abs("not-a-library.so") + ": "},
      {kFake, {{"HVX_FAKE_NO_REGISTER", "1"}}, "error: plug-in " + kFake + " did not register\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.plugin);
    const hvxkit::TRunResult result = hvxkit::RunHost({"--plugin", c.plugin}, c.env);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind(c.errorStart, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST(HvxhostLoading, InfoPrintsTheIdentity) {
  hvxkit::TRunResult fake = RunFake({"--info"});
  EXPECT_EQ(fake.exitCode, 0);
  EXPECT_EQ(fake.out, "name: Fake Collector\nversion: 2.5\ninterface version: 1.0\ntype: 7\n");
  EXPECT_EQ(fake.err, "");

  // The real plug-in, found beside the executable.
  hvxkit::TRunResult real = hvxkit::RunHost({"--info"});
  EXPECT_EQ(real.exitCode, 0) << real.err;
  EXPECT_EQ(real.out, "name: Eventlog Collector\nversion: 1.0\ninterface version: 1.0\ntype: 0\n");
}

TEST(HvxhostRequest, LogLevelFiltersMessagesAndGatesTheInfoHandle) {
  const std::string request =
      "error: fake: namespace root/cimv2, classes QORXA_LinuxMessageLog "
      "QORXA_LinuxEventLogRecord QORXA_RecordInEventLog";
  struct TCase {
    std::string level;
    std::vector<std::string> lines;
  };
  // The info handle is given from status upwards and withheld at error and warning. Init, DeInit
  // and PrepareForUnload are logged as debug messages, so they frame the list only at debug and
  // verbose. Severity 100 passes every level and is printed with its number in place of a name.
  const TCase cases[] = {
      {"error",
       {"error: fake: severity 0", "100: fake: severity 100", "error: fake: info handle unset",
        request, "error: fake: HVX_EVENTLOG_MAX=(unset)"}},
      {"",  // the default: warning
       {"error: fake: severity 0", "warning: fake: severity 1", "100: fake: severity 100",
        "error: fake: info handle unset", request, "error: fake: HVX_EVENTLOG_MAX=(unset)"}},
      {"status",
       {"error: fake: severity 0", "warning: fake: severity 1", "status: fake: severity 2",
        "100: fake: severity 100", "error: fake: info handle set", request,
        "error: fake: HVX_EVENTLOG_MAX=(unset)"}},
      {"debug",
       {"debug: fake: Init", "error: fake: severity 0", "warning: fake: severity 1",
        "status: fake: severity 2", "debug: fake: severity 3", "100: fake: severity 100",
        "error: fake: info handle set", request, "error: fake: HVX_EVENTLOG_MAX=(unset)",
        "debug: fake: DeInit", "debug: fake: PrepareForUnload"}},
      {"verbose",
       {"debug: fake: Init", "error: fake: severity 0", "warning: fake: severity 1",
        "status: fake: severity 2", "debug: fake: severity 3", "verbose: fake: severity 4",
        "100: fake: severity 100", "error: fake: info handle set", request,
        "error: fake: HVX_EVENTLOG_MAX=(unset)", "debug: fake: DeInit",
        "debug: fake: PrepareForUnload"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.level);
    // An empty level stands for leaving the option out, which is how the default gets tested; an
    // empty value is not passed to hvxhost.
    const hvxkit::TRunResult result =
        RunFake(c.level.empty() ? Args{} : Args{"--log-level", c.level});
    EXPECT_EQ(result.exitCode, 0);
    // The whole of standard error is compared in order, so an extra line fails the test just as a
    // lost one does, and the sequence of the calls is checked too.
    EXPECT_EQ(hvxkit::SplitLines(result.err), c.lines);
  }
}

TEST(HvxhostRequest, ClassesAreRequestedInTheSchemasSpellingReferencedOnesFirst) {
  struct TCase {
    Args classes;
    std::string requested;  // as the stand-in plug-in reports them
    std::vector<std::string> printed;
  };
  const std::string log = "QORXA_LinuxMessageLog", record = "QORXA_LinuxEventLogRecord";
  // Requested and printed differ. In the fourth case the record class is named first and stays
  // first; the association then pulls in the message log, which must precede it. The log was not
  // named on the command line, so its instance is not printed. In the last case the log is named
  // twice in different spellings, yet is requested and printed once.
  const TCase cases[] = {
      {{},
       "QORXA_LinuxMessageLog QORXA_LinuxEventLogRecord QORXA_RecordInEventLog",
       {log, record, record}},
      {{"qorxa_linuxeventlogrecord"}, "QORXA_LinuxEventLogRecord", {record, record}},
      // The association's references point to both other classes, which come first, in the
      // schema's order; the stand-in commits no association, so nothing is printed.
      {{"QORXA_RecordInEventLog"},
       "QORXA_LinuxMessageLog QORXA_LinuxEventLogRecord QORXA_RecordInEventLog",
       {}},
      {{"QORXA_LINUXEVENTLOGRECORD", "qorxa_recordineventlog"},
       "QORXA_LinuxEventLogRecord QORXA_LinuxMessageLog QORXA_RecordInEventLog",
       {record, record}},
      {{"QORXA_RecordInEventLog", "QORXA_LinuxMessageLog", "qorxa_linuxmessagelog"},
       "QORXA_LinuxMessageLog QORXA_LinuxEventLogRecord QORXA_RecordInEventLog",
       {log}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.classes));
    Args args = {"--log-level", "error", "--format", "json"};
    args.insert(args.end(), c.classes.begin(), c.classes.end());
    const hvxkit::TRunResult result = RunFake(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(RequestLine(result.err), "error: fake: namespace root/cimv2, classes " + c.requested);
    std::vector<std::string> printed;
    for (const std::string& line : hvxkit::SplitLines(result.out)) {
      printed.push_back(nlohmann::json::parse(line).at("class"));
    }
    EXPECT_EQ(printed, c.printed);
  }
}

// The real plug-in on the demo tree: asked for the association alone, hvxhost requests the two
// classes it refers to first, so that the associations are those of the whole request, and
// prints nothing else.
TEST(HvxhostRequest, TheAssociationAlonePrintsTheAssociationsOfTheWholeRequest) {
  const std::string demo = hvxkit::SourceDir() + "/examples/sysroot";
  const hvxkit::TRunResult all = hvxkit::RunHost({"--root", demo, "--format", "json"}, kCleanEnv);
  // The class name is deliberately written in mixed case; it must be matched without regard to
  // case here as well.
  const hvxkit::TRunResult alone =
      hvxkit::RunHost({"--root", demo, "--format", "json", "qorxa_RecordInEventLog"}, kCleanEnv);
  ASSERT_EQ(all.exitCode, 0) << all.err;
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  std::vector<std::string> associations;
  for (const std::string& line : hvxkit::SplitLines(all.out)) {
    if (nlohmann::json::parse(line).at("class") == "QORXA_RecordInEventLog") {
      associations.push_back(line);
    }
  }
  // Without this check two empty lists would compare equal, and the test would pass although no
  // association was produced.
  EXPECT_FALSE(associations.empty());
  EXPECT_EQ(hvxkit::SplitLines(alone.out), associations);
}

TEST(HvxhostRequest, TheEnvironmentReachesThePlugin) {
  const hvxkit::TRunResult result =
      RunFake({"--log-level", "error", "QORXA_LinuxMessageLog"}, {{"HVX_EVENTLOG_MAX", "77"}});
  EXPECT_EQ(result.exitCode, 0);
  const std::vector<std::string> lines = hvxkit::SplitLines(result.err);
  // Other error lines surround this one, so it is searched for as a whole line; "77" inside a
  // longer value would not match.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "error: fake: HVX_EVENTLOG_MAX=77"), lines.end())
      << result.err;
}

TEST(HvxhostRequest, PrintsCommittedInstancesAsMof) {
  // MOF escapes the quotes and the backslash but passes the two invalid UTF-8 bytes through
  // unchanged. The null caption is printed as NULL without quotes, and a blank line ends each
  // instance, the last one included.
  const hvxkit::TRunResult result = RunFake({});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out,
            "instance of QORXA_LinuxMessageLog\n"
            "{\n"
            "    CreationClassName = \"QORXA_LinuxMessageLog\";\n"
            "    Name = \"/var/log/a \\\"quoted\\\" \\\\ \xff\xfe bytes\";\n"
            "    Caption = NULL;\n"
            "};\n"
            "\n"
            "instance of QORXA_LinuxEventLogRecord\n"
            "{\n"
            "    RecordID = \"1\";\n"
            "    TimeWritten = \"20240105140327.000000-300\";\n"
            "};\n"
            "\n"
            "instance of QORXA_LinuxEventLogRecord\n"
            "{\n"
            "    RecordID = \"2\";\n"
            "    TimeWritten = \"20240105140327.000000-300\";\n"
            "};\n"
            "\n");
}

TEST(HvxhostRequest, PrintsCommittedInstancesAsJsonLines) {
  const hvxkit::TRunResult result = RunFake({"--format", "json"});
  EXPECT_EQ(result.exitCode, 0);
  const std::vector<std::string> lines = hvxkit::SplitLines(result.out);
  // Asserted before the loop because lines[0] is read at the end of the test.
  ASSERT_EQ(lines.size(), 3u) << result.out;
  std::vector<std::string> classes, records;
  for (const std::string& line : lines) {
    const nlohmann::json object = nlohmann::json::parse(line);  // throws on invalid JSON
    classes.push_back(object.at("class"));
    // The message log has no RecordID, and at() would throw for it, so the property is looked for
    // first.
    if (object.at("properties").contains("RecordID")) {
      records.push_back(object.at("properties").at("RecordID"));
    }
  }
  EXPECT_EQ(classes, (std::vector<std::string>{"QORXA_LinuxMessageLog", "QORXA_LinuxEventLogRecord",
                                               "QORXA_LinuxEventLogRecord"}));
  EXPECT_EQ(records, (std::vector<std::string>{"1", "2"}));
  // JSON text has to be valid UTF-8, so each of the bytes ff and fe is replaced by U+FFFD, which
  // is ef bf bd in UTF-8. Two bad bytes give two replacement characters, not one for the pair.
  EXPECT_EQ(nlohmann::json::parse(lines[0]).at("properties").at("Name"),
            "/var/log/a \"quoted\" \\ \xef\xbf\xbd\xef\xbf\xbd bytes");
}

// The stand-in's instances as tables: the header names every property of the class, rows in
// commit order.
const std::string kFakeTables =
    "QORXA_LinuxMessageLog\n"
    "CreationClassName      Name                            Caption\n"
    "QORXA_LinuxMessageLog  /var/log/a \"quoted\" \\ \xff\xfe bytes  NULL\n"
    "\n"
    "QORXA_LinuxEventLogRecord\n"
    "RecordID  TimeWritten\n"
    "1         20240105140327.000000-300\n"
    "2         20240105140327.000000-300\n"
    "\n";

// Runs hvxhost with the stand-in plug-in on a terminal `columns` wide; returns what the
// terminal shows (standard error aside), line feeds without the terminal's carriage returns.
std::string RunOnTerminal(Args arguments, unsigned short columns) {
  arguments.insert(arguments.begin(), {hvxkit::HostBinary(), "--plugin", kFake});
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, so the vector must be complete before this loop
  // and must not change until execv has used the pointers.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  struct winsize size {};
  size.ws_col = columns;
  size.ws_row = 24;
  int terminal = -1;
  // The child gets the new terminal as its standard input, output and error, already set to the
  // given size, so hvxhost finds the right width from its first look.
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return "";
  }
  // The child sends standard error to /dev/null to keep log messages out of the text shown. If
  // execv returns, it has failed; _exit then ends the child at once, so that it cannot go on
  // running the tests as a second process. Status 127 fails the check in the parent.
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string shown;
  char buffer[4096];
  // Everything is read before waitpid is called. A terminal buffers only a limited amount, so a
  // child with more to write would block while the parent waited for it to exit.
  for (;;) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      shown.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has gone and closed its side
    }
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The terminal turns each line feed into a carriage return and a line feed; removing the former
  // makes the text comparable with output read through a pipe.
  shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
  return shown;
}

TEST(HvxhostRequest, PrintsTablesWholeWhenTheOutputIsNoTerminal) {
  // COLUMNS asks for a width far below the 62 columns of the widest row. It must have no effect
  // here: output that goes to a pipe is never cut.
  const hvxkit::TRunResult result = RunFake({"--format", "table", "--log-level", "error"},
                                            {{"HVX_EVENTLOG_MAX", ""}, {"COLUMNS", "20"}});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, kFakeTables);
}

TEST(HvxhostRequest, CutsTablesToTheWidthOfTheTerminal) {
  struct TCase {
    unsigned short columns;
    std::string shown;
  };
  // The widest row takes 21 + 2 + 30 + 2 + 7 = 62 columns, each invalid byte counting as one. At
  // 40, the gaps and the caption leave 29 for the two wide columns, hence 14 each and one column
  // unused. A cut cell keeps 11 characters and ends in "...", and headers are cut like values. The
  // records' table needs only 8 + 2 + 25 = 35.
  const TCase cases[] = {
      {200, kFakeTables},
      {62, kFakeTables},  // exactly the widest row
      // The two widest columns of the message logs narrowed to 14 columns; the records' table
      // fits as it is.
      {40,
       "QORXA_LinuxMessageLog\n"
       "CreationCla...  Name            Caption\n"
       "QORXA_Linux...  /var/log/a ...  NULL\n"
       "\n"
       "QORXA_LinuxEventLogRecord\n"
       "RecordID  TimeWritten\n"
       "1         20240105140327.000000-300\n"
       "2         20240105140327.000000-300\n"
       "\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(RunOnTerminal({"--format", "table"}, c.columns), c.shown);
  }
}

TEST(HvxhostRequest, APluginFailureIsReportedAndTheCommittedOutputKept) {
  // The clean environment is copied and extended, since a map handed to RunFake replaces the
  // default one.
  std::map<std::string, std::string> env = kCleanEnv;
  env["HVX_FAKE_THROW"] = "1";
  const hvxkit::TRunResult result = RunFake({"--log-level", "debug", "--format", "json"}, env);
  EXPECT_EQ(result.exitCode, 1);
  const std::vector<std::string> lines = hvxkit::SplitLines(result.err);
  // The indexes below count back from the end, and with fewer than three lines the unsigned
  // subtraction would wrap round.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "error: the plug-in failed in GetData: fake failure");
  // DeInit and PrepareForUnload must still follow the failure in this order, so an exception in
  // GetData does not cut the shutdown short.
  EXPECT_EQ(lines[lines.size() - 2], "debug: fake: DeInit");
  EXPECT_EQ(lines[lines.size() - 1], "debug: fake: PrepareForUnload");
  EXPECT_EQ(hvxkit::SplitLines(result.out).size(), 3u);
}

}  // namespace
