// Which syslog configuration the system has, and the files that its rules name: the classic
// /etc/syslog.conf when it has text, else /etc/rsyslog.conf, else
// /etc/syslog-ng/syslog-ng.conf, the last two with their includes followed. Reads through the
// host's file access; the configuration languages are read by the readers under
// readers/config/.
#pragma once

#include <string>
#include <vector>

#include "tlog.h"

struct sSyslogConfiguration {
  enum class ESource {
    eNone,        // no configuration gave text
    eFailed,      // /etc/syslog.conf could not be read
    eSyslogConf,  // /etc/syslog.conf: `text` is its text
    eRsyslog,     // /etc/rsyslog.conf and its includes: `candidates` are the files named
    eSyslogNg,    // /etc/syslog-ng/syslog-ng.conf and its includes: likewise
  };
  ESource source = ESource::eNone;
  std::string text;
  std::vector<std::string> candidates;
};

// Reads the first configuration that gives text. A host failure while /etc/syslog.conf is read
// gives eFailed and nothing else is read, as when that file was the only configuration read;
// a failure on another file is written at Status through `log`, and that file counts as
// without text. Includes are followed where they stand, relative patterns taken from the main
// file's directory: a file, every entry of a directory, or the entries of one directory that
// match a glob in the pattern's last component, in byte order, dot files skipped; each file
// is read once, and includes nest at most 8 deep.
sSyslogConfiguration ReadSyslogConfiguration(const TLog& log);
