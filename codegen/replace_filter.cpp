// SPDX-License-Identifier: MIT
#include "codegen/replace_filter.h"

#include "core/utf16_scan.h"

#include <algorithm>
#include <vector>

namespace {

/**
 * Finds are compared in place up to this length (so at most this many passes); longer ones with
 * a prefix table, so that no search costs more than a pass over the text and one over the find.
 */
constexpr qsizetype ShortFind = 24;

/**
 * Calls `take(at)` for each occurrence of `find` (not empty) in `text`, left to right, never
 * overlapping, as QString::replace finds them.
 */
template <class Take> void forEachMatch(QStringView text, QStringView find, const Take& take) {
    const char16_t* t = text.utf16();
    const char16_t* f = find.utf16();
    const qsizetype n = text.size();
    const qsizetype m = find.size();
    if (m > n)
        return;
    if (m <= ShortFind) {
        for (qsizetype at = 0; (at = utf16scan::find(t, n - m + 1, f[0], at)) >= 0;) {
            if (std::equal(f + 1, f + m, t + at + 1)) {
                take(at);
                at += m;
            } else {
                ++at;
            }
        }
        return;
    }
    std::vector<qsizetype> border(std::size_t(m), 0); // longest proper border of each prefix
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && f[i] != f[k])
            k = border[std::size_t(k - 1)];
        if (f[i] == f[k])
            ++k;
        border[std::size_t(i)] = k;
    }
    for (qsizetype i = 0, k = 0; i < n; ++i) {
        while (k > 0 && t[i] != f[k])
            k = border[std::size_t(k - 1)];
        if (t[i] == f[k] && ++k == m) {
            take(i - m + 1);
            k = 0; // matches never overlap
        }
    }
}

qsizetype matchCount(QStringView text, QStringView find) {
    qsizetype count = 0;
    forEachMatch(text, find, [&count](qsizetype) { ++count; });
    return count;
}

/** `text` with its `count` occurrences of `find` (not empty) replaced by `with`, into `out`. */
void replacedInto(QStringView text, QStringView find, QStringView with, qsizetype count,
                  QString& out) {
    out.resize(text.size() + count * (with.size() - find.size()));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = text.utf16();
    qsizetype from = 0;
    forEachMatch(text, find, [&](qsizetype at) {
        dst = std::copy(src + from, src + at, dst);
        dst = std::copy(with.utf16(), with.utf16() + with.size(), dst);
        from = at + find.size();
    });
    std::copy(src + from, src + text.size(), dst);
}

} // namespace

QString replaced(QStringView text, QStringView find, QStringView with) {
    if (find.isEmpty())
        return text.toString();
    QString out;
    replacedInto(text, find, with, matchCount(text, find), out);
    return out;
}

namespace valuefilters {

QStringView replaceText(const ValueStep& step, QStringView value, QString& out) {
    const QString& find = step.args.value(0);
    const qsizetype count = find.isEmpty() ? 0 : matchCount(value, find);
    if (count == 0)
        return value;
    replacedInto(value, find, step.args.value(1), count, out);
    return out;
}

qsizetype replaceUnits(const ValueStep& step, QStringView value) {
    const QString& find = step.args.value(0);
    if (find.isEmpty())
        return value.size();
    return value.size() + matchCount(value, find) * (step.args.value(1).size() - find.size());
}

std::pair<qsizetype, qsizetype> replaceGrowth(const ValueStep& step) {
    return {std::max<qsizetype>(1, step.args.value(1).toUtf8().size()), 0};
}

} // namespace valuefilters
