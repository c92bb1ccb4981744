// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

#include <QString>
#include <QStringList>
#include <vector>

/**
 * A file-name template: a template like the code's (fields, filters, conditional pieces) that
 * may also number its file with @@#record@@ (the record's number, from 1) and @@#group@@ (its
 * group's), filters and all (@@#record|zfill(5)@@). A header field of that name wins, as always.
 * The numbers are put in after the record's values: each of their placeholders stands in the
 * text for the expander as one mark character, replaced in fill().
 */
class FileNameTemplate {
public:
    /** Throws TemplateError for a number placeholder whose filters are wrong. */
    FileNameTemplate(const QString& text, const QString& prefixSuffix,
                     const QStringList& fieldNames);

    /** The template to expand with the record's values. */
    const QString& expanderText() const { return m_text; }
    /** `expanded` (the expanderText's code of a record) with its numbers put in. */
    QString fill(const QString& expanded, qint64 record, qint64 group) const;

private:
    struct Number {
        bool group;
        ValueChain filters;
    };
    QString m_text;
    std::vector<Number> m_numbers;
};
