// The one spelling of a path, found from its text alone: no file is looked at, so links and
// ".." are not resolved. Two spellings of the same text path ("/var/log//messages",
// "/var/log/./messages/") compare equal once both are in this form.
#pragma once

#include <string>
#include <string_view>

// The path with every run of "/" made one, its "." segments removed and no trailing "/";
// ".." segments stay, since what they stand for depends on links that only the file system
// knows. "/" and an absolute path of "/" and "." only give "/"; a relative path that has
// nothing left gives "."; the empty text stays empty. Every other byte is kept as it is.
std::string LexicallyNormalPath(std::string_view path);
