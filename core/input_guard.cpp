// SPDX-License-Identifier: MIT
#include "core/input_guard.h"

#include "core/app_error.h"
#include "core/file_identity.h"
#include "core/file_name.h"

#include <sys/stat.h>

namespace {

// A descriptor of 0 or more is asked with fstat and the name is then ignored; a failed call, as
// for a name that is not there yet, gives false.
bool isRegularFile(const QString& name, int descriptor) {
    struct stat st {};
    const int status =
        descriptor >= 0 ? ::fstat(descriptor, &st) : ::stat(encodeFileName(name).constData(), &st);
    return status == 0 && S_ISREG(st.st_mode);
}

// Chooses between descriptor and name by the same rule as isRegularFile, so both look at the same
// output.
std::optional<FileIdentity> identityOf(const QString& name, int descriptor) {
    return descriptor >= 0 ? FileIdentity::ofDescriptor(descriptor) : FileIdentity::of(name);
}

} // namespace

void refuseOutputOverInput(const QString& output, const std::vector<RunInput>& inputs,
                           int outputDescriptor) {
    // A device or a FIFO (/dev/null, /dev/stdout on a terminal) is written, not replaced.
    if (!isRegularFile(output, outputDescriptor))
        return;
    const std::optional<FileIdentity> target = identityOf(output, outputDescriptor);
    if (!target)
        return;
    for (const RunInput& input : inputs) {
        // The target holds a value here, so an input without an identity compares unequal and is
        // passed over.
        if (input.name.isEmpty() || identityOf(input.name, input.descriptor) != target)
            continue;
        // With role "records" and descriptor 0, the message reads "the records (standard input)".
        const QString name = input.descriptor >= 0 ? u'(' + input.name + u')' : input.name;
        throw AppError(QStringLiteral("%1 is the same file as the %2 %3: nothing is written, an "
                                      "output never replaces an input")
                           .arg(output, input.role, name));
    }
}
