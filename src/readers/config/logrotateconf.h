// The logrotate configuration language, as far as the collector reads it: the blocks of a
// text, the directives that stand outside them, the include line of the main file, and
// whether a block's header names a log file. Free of the host.
//
// Every scanner here is written by hand rather than with regular expressions: a backtracking
// matcher needs time quadratic in the text on some inputs (a "{" line without a following "}",
// long runs of header lines) and then gives up with an exception. Each finds exactly what the
// expression named in its comment finds on ordinary text (line feeds as the only line ends,
// blanks and tabs as the only blanks) that holds no script section, and runs in time linear
// in its input.
//
// A script section runs from a line whose only word is prerotate, postrotate, firstaction,
// lastaction or preremove up to the next line whose only word is endscript (or to the end of
// the text): it is shell text, not configuration, so its braces neither open nor close a block
// and its lines are no directives. Words are separated by blanks and tabs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The rotation parameters of one log file.
struct sLogConf {
  std::string logFile;                   // as spelled in the log file list
  bool compress = false;                 // rotated files are compressed
  std::string oldDir;                    // directory of the rotated files; empty: beside the log
  std::string uncompressCmd = "gunzip";  // writes a compressed file's text to standard output
  std::string compressExt = "gz";        // extension of compressed rotated files, without dot
  std::string extension;                 // the log name's ending kept after the number, no dot
  uint32_t rotate = 0;                   // number of rotated files kept
  bool uncompressCmdSet = false;         // uncompresscmd was given, globally or in the block
  bool compressExtSet = false;           // compressext was given, globally or in the block
  bool dateExt = false;                  // rotated files are named by date, not by number
  std::string dateFormat;                // the date suffix's format; empty: the default
  bool hourly = false;                   // rotated hourly: the default format has the hour
};

// One block of a logrotate configuration text, as offsets into that text.
struct sLogrotateBlock {
  std::size_t begin = 0;        // the line start where the block begins
  std::size_t headerBegin = 0;  // header: from after the blanks and tabs that begin that line
  std::size_t headerEnd = 0;    //   to the "{" (may span several lines)
  std::size_t bodyBegin = 0;    // body: after the "{"
  std::size_t bodyEnd = 0;      //   to the first "}" after it
  std::size_t end = 0;          // just after that "}", where the next search starts
};

// The block search: the first block that begins at or after `from`; "^" holds at `from` only
// when it is 0 or follows a line feed. A block is what
// ^[[:blank:]]*([^{|^#]+)[{]([^}]+)[}] matches there (header: group 1, body: group 2);
// repeated from the previous block's end, it finds every block of the text in time linear in
// the text, whatever the text holds. Script sections are recognised at the line starts from
// there on: one ends any header begun before it, and the body's "}" is the first one outside
// them, so a body may hold script sections with braces of their own.
bool FindLogrotateBlock(std::string_view text, std::size_t from, sLogrotateBlock* block);

// The path of the first include line of the text, outside script sections: blanks and tabs,
// the word "include", at least one blank or tab, then the path, which runs to the end of the
// line less any trailing blanks, tabs and carriage returns, and is not empty
// (^[[:blank:]]*include[[:blank:]]+([^\n]*[^[:blank:]\r\n])[[:blank:]\r]*(\n|\z)). The last
// line counts without a line feed. A line with nothing after the word is no include line.
bool FindLogrotateInclude(std::string_view text, std::string* path);

// True when one of the header's words (split at blanks, tabs and line feeds, surrounding
// double quotes removed) is the path itself or a glob pattern matching it ("*" and "?" do not
// cross "/").
bool LogrotateHeaderNames(std::string_view header, const std::string& path);

// Which of a list of log files a block's header names, as LogrotateHeaderNames decides for
// each, found without testing every file against every word: a word without glob characters
// can only name the file spelled the same, which is looked up; only glob words are matched
// against the files. Time about linear in the header's words plus, per glob word, the files.
class TLogrotateFileMatcher {
 public:
  explicit TLogrotateFileMatcher(const std::vector<std::string>& files);
  // The positions in the list of the files that the header names, ascending, each once.
  std::vector<std::size_t> FilesNamedBy(std::string_view header) const;

 private:
  const std::vector<std::string>& m_files;
  std::unordered_map<std::string_view, std::vector<std::size_t>> m_positions;
};

// One directive line: a keyword and its value (empty when it has none); views into the text.
struct sLogrotateDirective {
  std::string_view keyword;
  std::string_view value;
};

// The directives of the text that stand outside blocks and script sections, in order. The
// text's lines (the non-empty pieces between line feeds, the last one without a line feed
// included) are read one by one: comment lines are skipped, and so are script sections; a
// line that opens a block (its only "{" ends it, or it begins with "{"), and a
// directive-shaped line right before a line that begins with "{" (the block's name in
// logrotate's "name" then "{" layout), skip everything up to the next line outside script
// sections that holds only "}" between blanks and tabs. A directive line is blanks and tabs,
// a keyword of word characters, optionally blanks or tabs and one value of non-blank
// characters, then only blanks and tabs; any other line is passed over.
std::vector<sLogrotateDirective> ReadLogrotateDirectives(std::string_view text);

// Applies one directive to the record: compress, nocompress, olddir, uncompresscmd,
// compressext and extension (both without a leading dot), rotate, dateext, nodateext,
// dateformat, and the rotation periods (hourly sets `hourly`, daily, weekly, monthly and
// yearly clear it). compresscmd naming gzip, pigz, bzip2, xz or zstd (by its file name) sets
// the compression extension (gz, gz, bz2, xz, zst) unless compressext was given, and the
// uncompress command (gunzip, gunzip, bunzip2, unxz, unzstd) unless uncompresscmd was; any
// other compresscmd changes nothing. Others change nothing. False only for a rotate value
// that is no decimal number up to 4294967295, which leaves the record unchanged.
bool ApplyLogrotateDirective(const sLogrotateDirective& directive, sLogConf* conf);
