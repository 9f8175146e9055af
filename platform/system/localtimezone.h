#pragma once

// The local time zone, read once for the whole run. Without TZ, the C library looks at
// /etc/localtime again on every conversion to local time (a file-system call each time,
// which dominates work on many small items such as the entries of an archive); with TZ
// naming that file it reads it once. A change of the system's zone is then followed on
// the next start.
namespace LocalTimeZone {

// Sets TZ to the system's zone file when it is not set; a TZ already set is kept.
// Called once at start, before any other thread runs.
void readOnce();

} // namespace LocalTimeZone
