/*
 * Finds the syslog setup by trying main files in turn, and stops at the first one with text. Text
 * from /etc/syslog.conf is returned raw, while the other two formats go through a TIncludeWalk
 * holding the reader and base directory of their kDaemons row. The walk turns text into entries,
 * collects the file entries as candidates, and expands each include through IncludedFiles and
 * ReadConfigFile before recursing into it. Empty text is the shared signal for "nothing here", so
 * a missing, empty or unreadable file is passed over alike.
 */
#include "syslogconfig.h"

#include <set>
#include <string_view>
#include <utility>

#include "host/host.h"
#include "readers/config/configentry.h"
#include "readers/config/includepattern.h"
#include "readers/config/rsyslogconf.h"
#include "readers/config/syslogngconf.h"
#include "readers/lexicalpath.h"

using NQORHVX20::THVXException;
using NQORHVX20::TOSSpecific;

namespace {

const char kSyslogConf[] = "/etc/syslog.conf";
const char kRsyslogConf[] = "/etc/rsyslog.conf";
const char kRsyslogDir[] = "/etc";
const char kSyslogNgConf[] = "/etc/syslog-ng/syslog-ng.conf";
const char kSyslogNgDir[] = "/etc/syslog-ng";

// Includes deeper than this are not followed: real configurations nest two or three levels,
// and the limit ends include cycles that the read-once rule does not catch (globs).
const int kMaxIncludeDepth = 8;

using TReader = TConfigEntries (*)(std::string_view text);

void WriteReadFailure(const TLog& log, const std::string& path, const THVXException& error) {
  log.WriteStatus("Reading syslog configuration file " + path + " returned exception " +
                  error.GetMessage());
}

// The text of a configuration file, empty when it does not exist or cannot be read.
std::string ReadConfigFile(const TLog& log, const std::string& path) {
  try {
    // The existence check keeps an absent file out of the log; a THVXException is what gets
    // reported.
    if (TOSSpecific::FileExists(path)) return TOSSpecific::CaptureFile(path);
  } catch (const THVXException& error) {
    WriteReadFailure(log, path, error);
  }
  return std::string();
}

// The files that an include pattern names, in the order they are to be read.
std::vector<std::string> IncludedFiles(const TLog& log, const sIncludePattern& pattern) {
  std::vector<std::string> files;
  std::string directory = pattern.directory;
  try {
    if (directory.empty()) {
      // A single file is returned without checking that it exists, since ReadConfigFile gives
      // empty text for a missing one.
      if (!TOSSpecific::DirExists(pattern.path)) return {pattern.path};
      directory = pattern.path;
    } else if (!TOSSpecific::DirExists(directory)) {
      return files;
    }
    for (const std::string& entry : TOSSpecific::ListDir(directory)) {
      if (!IncludeEntryTaken(entry, pattern.glob)) continue;
      std::string file = directory;
      if (file.back() != '/') file += '/';
      file += entry;
      files.push_back(std::move(file));
    }
  } catch (const THVXException& error) {
    // The directory is still empty here when the check of pattern.path itself threw, so the
    // message falls back to that path.
    WriteReadFailure(log, directory.empty() ? pattern.path : directory, error);
  }
  return files;
}

class TIncludeWalk {
 public:
  TIncludeWalk(const TLog& log, TReader reader, std::string baseDir)
      : m_log(log), m_reader(reader), m_baseDir(std::move(baseDir)) {}

  // Depth-first, so an included file's candidates land between those named before and after the
  // include. The main file is depth 0; a file at depth 8 still yields its file entries, but its
  // includes are skipped.
  void Walk(const std::string& path, const std::string& text, int depth) {
    m_read.insert(LexicallyNormalPath(path));
    for (sConfigEntry& entry : m_reader(text)) {
      if (entry.kind == sConfigEntry::EKind::eFile) {
        m_candidates.push_back(std::move(entry.path));
        continue;
      }
      if (depth >= kMaxIncludeDepth) continue;
      for (const std::string& file :
           IncludedFiles(m_log, SplitIncludePattern(entry.path, m_baseDir))) {
        // Marked before reading, so a file that includes itself is not re-entered and a failing
        // one is not tried again.
        if (!m_read.insert(LexicallyNormalPath(file)).second) continue;
        const std::string included = ReadConfigFile(m_log, file);
        if (!included.empty()) Walk(file, included, depth + 1);
      }
    }
  }

  // Empties the walk's list, so call it once, after Walk has returned.
  std::vector<std::string> TakeCandidates() { return std::move(m_candidates); }

 private:
  const TLog& m_log;
  TReader m_reader;
  std::string m_baseDir;
  std::set<std::string> m_read;
  std::vector<std::string> m_candidates;
};

}  // namespace

sSyslogConfiguration ReadSyslogConfiguration(const TLog& log) {
  using ESource = sSyslogConfiguration::ESource;
  sSyslogConfiguration result;
  try {
    if (TOSSpecific::FileExists(kSyslogConf)) result.text = TOSSpecific::CaptureFile(kSyslogConf);
  } catch (const THVXException&) {
    // Nothing is logged on this path; the source value alone tells the caller of the failure.
    result.source = ESource::eFailed;
    return result;
  }
  if (!result.text.empty()) {
    result.source = ESource::eSyslogConf;
    return result;
  }

  const struct {
    const char* path;
    const char* baseDir;
    TReader reader;
    ESource source;
  } kDaemons[] = {
      {kRsyslogConf, kRsyslogDir, &ReadRsyslogConf, ESource::eRsyslog},
      {kSyslogNgConf, kSyslogNgDir, &ReadSyslogNgConf, ESource::eSyslogNg},
  };
  for (const auto& daemon : kDaemons) {
    const std::string text = ReadConfigFile(log, daemon.path);
    if (text.empty()) continue;
    TIncludeWalk walk(log, daemon.reader, daemon.baseDir);
    walk.Walk(daemon.path, text, 0);
    // Set even when the walk found no candidates: a main file with text ends the search.
    result.source = daemon.source;
    result.candidates = walk.TakeCandidates();
    return result;
  }
  return result;
}
