// SPDX-License-Identifier: MIT
#include "codegen/code_writer.h"

#include <QStringEncoder>

#include <algorithm>

void appendTextCode(QStringView code, bool saved, Utf8CodeOut& out) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes;
    while (!code.isEmpty()) {
        qsizetype size = std::min(code.size(), PieceBytes);
        while (size < code.size() &&
               (code[size - 1] == QLatin1Char('\r') || code[size - 1].isHighSurrogate()))
            ++size;
        QStringView piece = code.first(size);
        QString asSaved;
        if (saved && !hasOnlyCrLfBreaks(piece)) {
            asSaved = textAsEditorSaves(piece);
            piece = asSaved;
        }
        bytes.resize(encoder.requiredSpace(piece.size()));
        const char* end = encoder.appendToBuffer(bytes.data(), piece);
        out.append(QByteArrayView(bytes.constData(), end - bytes.constData()));
        code = code.sliced(size);
    }
}
