// SPDX-License-Identifier: MIT
#include "app/quelbrix_mw.h"

#include "codegen/expansion.h"
#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "core/app_error.h"
#include "core/message_format.h"
#include "core/text_file.h"
#include "csv/csv_split.h"
#include "widgets/editor_text.h"

#include <QTextCursor>
#include <optional>

namespace {
/** Editor text for output that uses CR LF between lines. */
QString forEditor(QString text) {
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
} // namespace

ExpansionOptions TForm1::expansionOptions() const {
    ExpansionOptions options;
    options.doubleQuotes = CheckBoxQuotes->isChecked();
    options.rows = {
        ReplaceRow{CheckBoxReplace1->isChecked(), EditFind1->text(), EditReplace1->text()},
        ReplaceRow{CheckBoxReplace2->isChecked(), EditFind2->text(), EditReplace2->text()},
        ReplaceRow{CheckBoxReplace3->isChecked(), EditFind3->text(), EditReplace3->text()}};
    options.emptyLineAfter = CheckBoxCRLF->isChecked();
    return options;
}

void TForm1::ButtonGenerateCodeClick() {
    TemplateFields.clear();
    const QChar separator = selectedSeparator();
    const QString prefixSuffix = EditPrefixSuffix->text();
    if (prefixSuffix.isEmpty()) {
        showMessage(messageText(LabelErrNoPrefixSuffix));
        PageControl1->setCurrentWidget(TabSheetTemplate);
        EditPrefixSuffix->setFocus();
        return;
    }
    const QString templateText = TemplateText(editorLines(RichEditCodeTemplate));

    // The input file is closed when the run ends, also by an error.
    std::optional<TextFileReader> file;
    QStringList memoLines;
    QString header;
    if (RadioButtonFile->isChecked()) {
        file.emplace(EditFileName->text());
        header = file->readLine();
    } else {
        memoLines = editorLines(RichEditRecords);
        // An empty last line after a final line break is no record.
        if (memoLines.size() > 1 && memoLines.back().isEmpty())
            memoLines.removeLast();
        header = memoLines.value(0);
    }
    SplitCsvLine(header, FieldNames, separator);
    try {
        AnalyzeTemplate(templateText, prefixSuffix, FieldNames, TemplateFields);
    } catch (const TemplateError& error) {
        throw AppError(TemplateErrorMessage(error, LabelErrFldNameNotTerm->text(),
                                            LabelErrFldNameNotAvail->text()));
    }

    // The output is built as text and handed to the editor once: the editor is the slow part.
    // Only emptiness and the last character of the old text matter to AppendOutputLine, so the
    // new text starts from that character, which is dropped again before it is added.
    const bool clear = CheckBoxCodeClear->isChecked();
    QString output;
    if (!clear) {
        if (const QStringList old = editorLines(RichEditCode); old.size() > 1 || !old[0].isEmpty())
            output =
                old.size() > 1 && old.back().isEmpty() ? QStringLiteral("\n") : QStringLiteral(".");
    }
    const qsizetype seed = output.size();
    // Emptying the editor first would cost as much as filling it: with "delete previously
    // created code" the new text simply replaces the old, also after a failure.
    const auto flush = [&] {
        if (clear) {
            RichEditCode->setPlainText(forEditor(std::move(output)));
            return;
        }
        QTextCursor end(RichEditCode->document());
        end.movePosition(QTextCursor::End);
        end.insertText(forEditor(output.mid(seed)));
    };

    RecordExpander expander(separator, prefixSuffix, templateText, FieldNames, TemplateFields,
                            expansionOptions());
    // Room for the whole output up front: growing a large text step by step copies it over and
    // over.
    output.reserve(output.size() + (memoLines.size() + 4) * (templateText.size() + 32));
    bool anyRecord = false;
    try {
        if (CheckBoxTemplateComment->isChecked())
            AppendTemplateComment(output, templateText);
        if (file) {
            while (!file->atEnd()) {
                expander.ExpandRecord(file->readLine(), output);
                anyRecord = true;
            }
        } else {
            for (qsizetype i = 1; i < memoLines.size(); ++i) {
                expander.ExpandRecord(memoLines.at(i), output);
                anyRecord = true;
            }
        }
        if (!clear)
            AppendOutputLine(output, QString());
    } catch (...) {
        // Everything appended before the failure stays in the output.
        flush();
        if (anyRecord)
            RecordValues = expander.lastRecordValues();
        throw;
    }
    flush();
    if (anyRecord)
        RecordValues = expander.lastRecordValues();
}
