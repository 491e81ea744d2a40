// hvxhost as a program: usage errors, plug-in loading, the call sequence it drives, the log
// filter and the output on standard output. Most cases run the stand-in plug-in, which
// reports every call it receives; --info also runs the real one.
#include <gtest/gtest.h>

#include <algorithm>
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

hvxkit::TRunResult RunFake(Args arguments, std::map<std::string, std::string> env = kCleanEnv) {
  arguments.insert(arguments.begin(), {"--plugin", kFake});
  return hvxkit::RunHost(arguments, env);
}

TEST(HvxhostUsage, ErrorsGiveOneLineAndStatusTwo) {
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
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const hvxkit::TRunResult result = RunFake(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.rfind("hvxhost: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
  }
}

TEST(HvxhostUsage, HelpNamesEveryOptionTheEnvironmentAndTheExitStatuses) {
  const hvxkit::TRunResult result = hvxkit::RunHost({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = hvxkit::SplitLines(result.out);
  for (const std::string option : {"--root DIR", "--plugin FILE", "--format FORMAT",
                                   "--log-level LEVEL", "--info", "-h,--help"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [&](const std::string& line) { return line.rfind("  " + option + " ", 0) == 0; }),
              1);
  }
  for (const std::string text :
       {"HVX_EVENTLOG_MAX", "default 1024", "Exit status", "  0  ", "  1  ", "  2  ", "Examples"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
}

TEST(HvxhostLoading, APluginThatCannotBeLoadedOrDidNotRegisterGivesStatusOne) {
  hvxkit::TTempTree tree;
  tree.Write("not-a-library.so", "text\n");
  struct TCase {
    std::string plugin;
    std::map<std::string, std::string> env;
    std::string errorStart;
  };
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
  const TCase cases[] = {
      {"error",
       {"error: fake: severity 0", "100: fake: severity 100", "error: fake: info handle unset",
        request, "error: fake: HVX_EVENTLOG_MAX=(unset)"}},
      {"",  // the default: warning
       {"error: fake: severity 0", "warning: fake: severity 1", "100: fake: severity 100",
        "error: fake: info handle unset", request, "error: fake: HVX_EVENTLOG_MAX=(unset)"}},
      {"status",
       {"error: fake: severity 0", "warning: fake: severity 1", "status: fake: severity 2",
        "100: fake: severity 100", "error: fake: info handle unset", request,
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
    const hvxkit::TRunResult result =
        RunFake(c.level.empty() ? Args{} : Args{"--log-level", c.level});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(hvxkit::SplitLines(result.err), c.lines);
  }
}

TEST(HvxhostRequest, ClassesAndEnvironmentReachThePluginAsGiven) {
  const hvxkit::TRunResult result =
      RunFake({"--log-level", "error", "QORXA_RecordInEventLog", "NoSuchClass",
               "QORXA_LinuxEventLogRecord", "NoSuchClass"},
              {{"HVX_EVENTLOG_MAX", "77"}});
  EXPECT_EQ(result.exitCode, 0);
  const std::vector<std::string> lines = hvxkit::SplitLines(result.err);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "error: fake: namespace root/cimv2, classes QORXA_RecordInEventLog "
                      "NoSuchClass QORXA_LinuxEventLogRecord NoSuchClass"),
            lines.end())
      << result.err;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "error: fake: HVX_EVENTLOG_MAX=77"), lines.end());
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '{'), 2) << result.out;
}

TEST(HvxhostRequest, PrintsCommittedInstancesAsMof) {
  const hvxkit::TRunResult result = RunFake({});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out,
            "instance of QORXA_LinuxMessageLog\n"
            "{\n"
            "    CreationClassName = \"QORXA_LinuxMessageLog\";\n"
            "    Name = \"/var/log/a \"quoted\" \\ \xff\xfe bytes\";\n"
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
  ASSERT_EQ(lines.size(), 3u) << result.out;
  std::vector<std::string> classes, records;
  for (const std::string& line : lines) {
    const nlohmann::json object = nlohmann::json::parse(line);  // throws on invalid JSON
    classes.push_back(object.at("class"));
    if (object.at("properties").contains("RecordID")) {
      records.push_back(object.at("properties").at("RecordID"));
    }
  }
  EXPECT_EQ(classes, (std::vector<std::string>{"QORXA_LinuxMessageLog", "QORXA_LinuxEventLogRecord",
                                               "QORXA_LinuxEventLogRecord"}));
  EXPECT_EQ(records, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(nlohmann::json::parse(lines[0]).at("properties").at("Name"),
            "/var/log/a \"quoted\" \\ \xef\xbf\xbd\xef\xbf\xbd bytes");
}

TEST(HvxhostRequest, APluginFailureIsReportedAndTheCommittedOutputKept) {
  std::map<std::string, std::string> env = kCleanEnv;
  env["HVX_FAKE_THROW"] = "1";
  const hvxkit::TRunResult result = RunFake({"--log-level", "debug", "--format", "json"}, env);
  EXPECT_EQ(result.exitCode, 1);
  const std::vector<std::string> lines = hvxkit::SplitLines(result.err);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "error: the plug-in failed in GetData: fake failure");
  EXPECT_EQ(lines[lines.size() - 2], "debug: fake: DeInit");
  EXPECT_EQ(lines[lines.size() - 1], "debug: fake: PrepareForUnload");
  EXPECT_EQ(hvxkit::SplitLines(result.out).size(), 3u);
}

}  // namespace
