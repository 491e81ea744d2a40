// Whole systems' rotation layouts through hvxhost: tests/data/logrotate/numbered, shaped like a
// Debian 12 system (weekly numbered generations, delaycompress, the syslog daemon's rules for
// six logs with a postrotate script) with a dated, archived boot log of its own; and
// tests/data/logrotate/dated, dateext in the main file, five syslog logs with shared scripts,
// and a local block whose script holds braces before its rotate count. Each tree's records
// are checked log by log, newest first, against the cap and the rotate counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using hvxkit::kMessageLogClass;
using hvxkit::kRecordClass;
using Strings = std::vector<std::string>;

// "LogName: Message" of each record, and the names of the message logs, in output order.
struct TOutput {
  Strings logs;
  Strings records;
};

TOutput RunOnTree(const std::string& tree, const std::string& cap) {
  const hvxkit::TRunResult run =
      hvxkit::RunHost({"--root", hvxkit::SourceDir() + "/tests/data/logrotate/" + tree, "--format",
                       "json", kMessageLogClass, kRecordClass},
                      {{"HVX_EVENTLOG_MAX", cap}, {"TZ", "UTC"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "") << "every file of the tree reads without a warning";
  TOutput output;
  for (const std::string& line : hvxkit::SplitLines(run.out)) {
    const nlohmann::json object = nlohmann::json::parse(line);
    const nlohmann::json& properties = object.at("properties");
    if (object.at("class") == kMessageLogClass) {
      output.logs.push_back(properties.at("Name"));
    } else {
      output.records.push_back(properties.at("LogName").get<std::string>() + ": " +
                               properties.at("Message").get<std::string>());
    }
  }
  return output;
}

// "log: message" for each message.
Strings Of(const std::string& log, const Strings& messages) {
  Strings records;
  records.reserve(messages.size());
  for (const std::string& message : messages) {
    std::string record = log;
    record += ": ";
    record += message;
    records.push_back(std::move(record));
  }
  return records;
}

TEST(LogrotateDistroTrees, NumberedGenerationsAndADatedArchive) {
  const TOutput output = RunOnTree("numbered", "5");
  // user.log is named but missing; boot.log is a default log that the rules do not name.
  EXPECT_EQ(output.logs, (Strings{"/var/log/syslog", "/var/log/auth.log", "/var/log/cron.log",
                                  "/var/log/kern.log", "/var/log/mail.log", "/var/log/boot.log"}));
  EXPECT_EQ(
      output.records,
      hvxkit::Concat({
          // The cap ends the log inside the first compressed generation.
          Of("/var/log/syslog", {"syslog now 2", "syslog now 1", "syslog week-1 b",
                                 "syslog week-1 a", "syslog week-2 b"}),
          Of("/var/log/auth.log", {"auth now", "auth week-1"}),
          Of("/var/log/cron.log", {"cron now", "cron week-1", "cron week-2"}),
          Of("/var/log/kern.log", {"kern now 2", "kern now 1"}),
          // An empty current file; the fifth generation lies beyond rotate 4.
          Of("/var/log/mail.log", {"mail week-1", "mail week-2", "mail week-3", "mail week-4"}),
          // Dated, in the archive directory, the newest plain; three kept.
          Of("/var/log/boot.log", {"boot now", "boot day 23", "boot day 22", "boot day 21"}),
      }));
}

TEST(LogrotateDistroTrees, DatedGenerationsAsTheMainFileSetsThem) {
  const TOutput output = RunOnTree("dated", "6");
  EXPECT_EQ(output.logs, (Strings{"/var/log/messages", "/var/log/secure", "/var/log/maillog",
                                  "/var/log/cron", "/var/log/boot.log"}));
  EXPECT_EQ(
      output.records,
      hvxkit::Concat({
          Of("/var/log/messages", {"messages now 2", "messages now 1", "messages day 20 b",
                                   "messages day 20 a", "messages day 13 b", "messages day 13 a"}),
          // The fifth dated file lies beyond rotate 4.
          Of("/var/log/secure", {"secure now", "secure 20261220", "secure 20261213",
                                 "secure 20261206", "secure 20261129"}),
          // The rotate count after the script holds: two generations, the newest plain.
          Of("/var/log/maillog", {"maillog now", "maillog 20261220", "maillog 20261213"}),
          Of("/var/log/cron", {"cron now", "cron 20261220"}),
          Of("/var/log/boot.log", {"boot now", "boot 20261224", "boot 20261223"}),
      }));
}

}  // namespace
