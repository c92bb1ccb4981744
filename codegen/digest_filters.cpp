// SPDX-License-Identifier: MIT
#include "codegen/digest_filters.h"

#include <QCryptographicHash>

namespace {

/** The digest's (or UUID's) text for the UTF-8 `utf8`, in lower-case hex. */
QByteArray digestOf(StepKind kind, QByteArrayView utf8) {
    switch (kind) {
    case StepKind::Md5:
        return QCryptographicHash::hash(utf8, QCryptographicHash::Md5).toHex();
    case StepKind::Sha1:
        return QCryptographicHash::hash(utf8, QCryptographicHash::Sha1).toHex();
    case StepKind::Sha256:
        return QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex();
    case StepKind::Uuid:
        // fromRawData: the digest reads the value where it is.
        return QUuid::createUuidV5(valuefilters::ValueUuidSpace,
                                   QByteArray::fromRawData(utf8.data(), utf8.size()))
            .toByteArray(QUuid::WithoutBraces);
    // Any kind not named above gets a random UUID: utf8 is not read, so two calls with one value
    // give different texts.
    default:
        return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    }
}

// Has to agree with what digestOf writes for the same kind: hex takes two characters a byte, so
// the 16 bytes of an MD5 make 32 and the 32 bytes of a SHA-256 make 64.
qsizetype digestSize(StepKind kind) {
    switch (kind) {
    case StepKind::Md5:
        return 32;
    case StepKind::Sha1:
        return 40;
    case StepKind::Sha256:
        return 64;
    default:
        return 36; // a UUID's 32 digits and four dashes
    }
}

} // namespace

namespace valuefilters {

// The value is hashed as UTF-8, the same bytes that digestUtf8 hashes. Hex digits and dashes are
// ASCII, so fromLatin1 widens them one for one.
QStringView digestText(const ValueStep& step, QStringView value, QString& out) {
    return madeInto(QString::fromLatin1(digestOf(step.kind, value.toUtf8())), out);
}

qsizetype digestUnits(const ValueStep& step, QStringView) {
    return digestSize(step.kind);
}

std::pair<qsizetype, qsizetype> digestGrowth(const ValueStep& step) {
    return {0, digestSize(step.kind)};
}

// The view points into out, so it holds only until out is changed or destroyed.
std::optional<QByteArrayView> digestUtf8(const ValueStep& step, QByteArrayView value,
                                         QByteArray& out) {
    out = digestOf(step.kind, value);
    return QByteArrayView(out);
}

} // namespace valuefilters
