#pragma once

// The one way an archive, a piece of one, or another file the user chose or the program
// found in a folder is opened to be read by its path: without ever waiting for it (a
// named pipe put there would hold the program until someone writes into it), and only
// when it is a regular file. Plain C++, for the self-extractor too.
namespace RegularFile {

// A descriptor of the regular file at `path` opened for reading (blocking reads, closed
// on exec), or -1: errno then says why, EINVAL when it is no regular file.
int openForReading(const char *path);

} // namespace RegularFile
