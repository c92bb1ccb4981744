// SPDX-License-Identifier: MIT
#pragma once

#include <QFileDevice>
#include <QString>

/** Short file error texts, as the user sees them. */
namespace FileErrorText {
inline constexpr const char* NotFound = "File not found";
inline constexpr const char* InvalidName = "Invalid filename";
inline constexpr const char* TooManyOpen = "Too many open files";
inline constexpr const char* AccessDenied = "File access denied";
inline constexpr const char* ReadBeyondEnd = "Read beyond end of file";
inline constexpr const char* DiskFull = "Disk full";
} // namespace FileErrorText

/**
 * The short message for a failed file operation on `path` with the system error `err`.
 * A missing file reads "File not found" only when its folder exists; a missing folder or an
 * empty name is "Invalid filename".
 */
QString fileErrorMessage(int err, const QString& path);

/**
 * What happened, said in full, for the command line: a failed file operation on `path` with the
 * system error `err`. "It is a folder", "The folder "nodir" does not exist" (the nearest folder
 * on the way that is missing, or "x is not a folder"), "The reader of the pipe has gone",
 * "Disk full"..., else the system's own text. The window keeps its short fileErrorMessage.
 */
QString fileErrorExplanation(int err, const QString& path);

/**
 * The short message for a failed call on a Qt file: from `err`, the errno that the failing call
 * left (read right after it, before any other call), or when it left none, from `error`.
 */
QString fileDeviceErrorMessage(QFileDevice::FileError error, int err, const QString& path);

/** Throws FileError with fileErrorMessage(err, path). */
[[noreturn]] void throwFileError(int err, const QString& path);
