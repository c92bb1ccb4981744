// SPDX-License-Identifier: MIT
// Template analysis and record expansion against the literal model.
//
// Input, one item per line (LF): the options ("t", ";" or "," for the separator, then "q" to
// double quotes, "e" for an empty line after each record, "n" for empty values as NULL, "h", "j"
// or "c" to escape values for HTML, JSON or C), the prefix/suffix, the header, the
// template (a vertical tab stands for a line break), three find-and-replace rows ("find<TAB>
// replace"; an empty line is an unused row), then the records.
#include "codegen/expansion.h"
#include "codegen/expansion_model.h"
#include "codegen/field_loops.h"
#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "codegen/record_expander.h"
#include "core/app_error.h"
#include "fuzz_input.h"

#include <algorithm>

namespace {

// The model gives up past this size; the engine is then not asked either.
constexpr qsizetype MaxBlockChars = 1 << 20;

QChar separatorOf(const QString& options) {
    if (options.startsWith(QLatin1Char(';')))
        return QLatin1Char(';');
    if (options.startsWith(QLatin1Char(',')))
        return QLatin1Char(',');
    return QLatin1Char('\t');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8 * 1024)
        return 0;
    const QStringList items = fuzzText(data, size).split(QLatin1Char('\n'));
    if (items.size() < 7)
        return 0;
    model::Job job;
    const QString& options = items[0];
    job.sep = separatorOf(options);
    job.options.doubleQuotes = options.contains(QLatin1Char('q'));
    job.options.emptyLineAfter = options.contains(QLatin1Char('e'));
    job.options.emptyAsNull = options.contains(QLatin1Char('n'));
    if (options.contains(QLatin1Char('h')))
        job.options.escape = ValueEscape::Html;
    else if (options.contains(QLatin1Char('j')))
        job.options.escape = ValueEscape::Json;
    else if (options.contains(QLatin1Char('c')))
        job.options.escape = ValueEscape::C;
    job.prefixSuffix = items[1];
    splitCsvLine(items[2], job.fieldNames, job.sep);
    job.templateText = items[3];
    job.templateText.replace(QLatin1Char('\v'), QLatin1String("\r\n"));
    for (int i = 0; i < 3; ++i) {
        const QString& row = items[4 + i];
        const qsizetype tab = row.indexOf(QLatin1Char('\t'));
        job.options.rows[i] =
            ReplaceRow{!row.isEmpty(), row.left(tab), tab < 0 ? QString() : row.mid(tab + 1)};
    }
    if (job.prefixSuffix.isEmpty())
        return 0; // the run refuses it before analysing anything

    try {
        analyzeTemplate(job.templateText, job.prefixSuffix, job.fieldNames, job.templateFields);
    } catch (const TemplateError& error) {
        // The message is built from any fault without throwing.
        FUZZ_CHECK(!templateErrorMessage(error).isEmpty());
        FUZZ_CHECK(error.context.size() <= 255);
        return 0;
    }

    RecordExpander expander(job.sep, job.prefixSuffix, job.templateText, job.fieldNames,
                            job.templateFields, job.options);
    QString got;
    QString want;
    const bool pieces =
        std::any_of(job.templateFields.begin(), job.templateFields.end(), [&](const QString& name) {
            return model::pieceColumn(name, job.fieldNames) >= 0;
        });
    for (qsizetype i = 7; i < items.size(); ++i) {
        const QString& line = items[i];
        // The template as the record's conditional pieces make it; none left: no code at all.
        model::Job variant = job;
        if (pieces) {
            QStringList values;
            splitCsvLine(line, values, job.sep);
            const std::optional<QString> resolved =
                model::ResolvePieces(job, values, variant.templateFields);
            if (!resolved) {
                const qsizetype before = got.size();
                expander.expandRecord(line, got);
                FUZZ_CHECK(got.size() == before);
                continue;
            }
            variant.templateText = *resolved;
        }
        const std::optional<QString> block = model::ExpandBlockWithin(variant, line, MaxBlockChars);
        if (!block)
            break;
        model::appendOutputLine(want, *block);
        if (job.options.emptyLineAfter)
            model::appendOutputLine(want, QString());
        try {
            expander.expandRecord(line, got);
        } catch (const AppError&) {
            // The engine may stop a record that grows far past its template and values.
            FUZZ_CHECK(block->size() > job.templateText.size() + line.size());
            break;
        }
        FUZZ_CHECK(got == want);
    }
    return 0;
}
