#pragma once

#include <QString>

class QIODevice;

// The byte-for-byte comparison of a disc copy with the archive it was written from.
namespace modFileVerify {

// How much of the two files is compared: every block, or the first block and the rest
// after the last full block.
enum VerifyMode : int {
    Complete = 0,
    Fast = 1,
};

// The size of the blocks the files are read in.
inline constexpr qint64 BlockSize = 100000;

// Whether the two files hold the same bytes. A complete comparison drives the main
// window's progress bars, keeps the window responsive and stops at its Cancel button
// (the engine's abort flag). A file that cannot be opened gives false, with a message in
// an attended run and nothing logged; otherwise the outcome is logged: "Verification
// Succeeded", "Verification Failed!" (a difference, or a read that failed or fell short)
// or "Verification Cancelled!". A cancelled comparison gives false. A file is opened
// without ever being waited on: a name that leads to no regular file (a named pipe put
// there) is a difference, logged with that name.
bool CompareFiles(const QString &strSource, const QString &strTarget, VerifyMode Mode);
// The same with the first file already opened, or null when it could not be opened
// (strSource then names it in the message): a copy read from a disc through the disc
// engine, which may only be read forwards.
bool CompareFiles(QIODevice *Source, const QString &strSource, const QString &strTarget, VerifyMode Mode);

} // namespace modFileVerify
