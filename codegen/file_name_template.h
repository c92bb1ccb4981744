// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"
#include "core/folder_output.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

/**
 * A file-name template: a template like the code's (fields, filters, conditional pieces) that
 * may also number its file with @@#record@@ (the record's number, from 1) and @@#group@@ (its
 * group's), filters and all (@@#record|zfill(5)@@). A header field of that name wins, as always.
 *
 * The text the expander gets carries marks (noncharacters) that fill() reads: each number's
 * place, the bounds of each value, and a dot that the template itself writes at the start of a
 * part (".hidden/@@X@@"). So that no value can pass for a mark or for a placeholder, the record
 * goes to the expander through escapeRecord(), which fill() undoes.
 */
class FileNameTemplate {
public:
    /** Throws TemplateError for a number placeholder whose filters are wrong. */
    FileNameTemplate(const QString& text, const QString& prefixSuffix,
                     const QStringList& fieldNames, QChar separator);

    /** The template to expand with the record's values. */
    const QString& expanderText() const { return m_text; }
    /**
     * The UTF-8 record (or value) `utf8` with every character fill() would take for a mark, and
     * every beginning of a placeholder, escaped into `escaped`; false, with `escaped` untouched,
     * when it holds none, so that it goes to the expander as it is.
     */
    bool escapeRecord(QByteArrayView utf8, QByteArray& escaped) const;
    /**
     * `expanded` (the expanderText's code of an escaped record) with its numbers put in and its
     * escapes undone. `fault` becomes DotFromValue when a part of the name begins with a dot
     * that the template did not write there: one after empty values, or a value of dots.
     */
    QString fill(const QString& expanded, qint64 record, qint64 group, NameFault& fault) const;

private:
    struct Number {
        bool group;
        ValueChain filters;
    };
    /** Builds m_text (marked: with the marks of values and dots); false for a fault after. */
    bool build(const QString& text, const QString& prefixSuffix, const QStringList& fieldNames,
               bool marked);
    QString m_text;
    std::vector<Number> m_numbers;
    QByteArray m_prefix;        // the placeholders' mark in UTF-8, when values need it escaped
    qsizetype m_prefixLead = 0; // the bytes of its first character
};
