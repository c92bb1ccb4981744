// SPDX-License-Identifier: MIT
#include "core/file_identity.h"

#include "core/file_name.h"

#include <sys/stat.h>

std::optional<FileIdentity> FileIdentity::of(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    struct stat st {};
    // stat follows links, so a link yields its target's identity. Any failure, not just a missing
    // file, gives none.
    if (::stat(encodeFileName(name).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> FileIdentity::ofDescriptor(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

bool isSameFile(const QString& a, const QString& b) {
    const auto first = FileIdentity::of(a);
    // Two missing names both give an empty optional, and those compare equal, so `first` must hold
    // a value.
    return first && first == FileIdentity::of(b);
}

QString inputReplacedBy(const QString& output, const QStringList& inputs) {
    const auto target = FileIdentity::of(output);
    // Without this return, a missing output would match the first missing input.
    if (!target)
        return {};
    for (const QString& input : inputs)
        if (FileIdentity::of(input) == target)
            return input;
    return {};
}
