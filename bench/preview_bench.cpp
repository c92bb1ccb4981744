// SPDX-License-Identifier: MIT
// The live preview and the placeholder highlighting in the real window (offscreen).
// One preview update with a 20-line template over a 1 GB file, a 3-record file and a
// 100,000-line records editor, against reading the first 4 KiB of the file and putting the
// three-record code into the pane; one typed character in a 2,000-line template, against the
// same character typed into an editor without highlighting. A record whose value is 64 MB shows
// cut; its update is read against the 3-record file's.
// The 1 GB file is generated in a temporary folder (about 1.1 GB of free space).
#include "app/main_window.h"
#include "bench_data.h"
#include "silent_dialogs.h"
#include "window_bench.h"
#include "window_driver.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace window_driver;

namespace {

constexpr qint64 BigBytes = qint64(1) << 30;
constexpr int MemoRecords = 100000;
constexpr int LongTemplateLines = 2000;

/** 20 lines: every field, quoted and not, and some plain text. */
QString twentyLineTemplate() {
    QString t;
    for (int i = 0; i < 4; ++i)
        t += QStringLiteral("-- record @@ID@@ (%1)\n"
                            "INSERT INTO T (ID, NAME, CITY) VALUES ('@@ID@@', '@@NAME@@', "
                            "'@@CITY@@');\n"
                            "UPDATE T SET PRICE = @@PRICE@@ WHERE ID = @@ID@@;\n"
                            "UPDATE T SET NOTE = '@@NOTE@@' WHERE ID = @@ID@@;\n"
                            "\n")
                 .arg(i);
    t.chop(1);
    return t;
}

struct Setup {
    QTemporaryDir dir;
    SilentDialogs dialogs;
    std::unique_ptr<TForm1> form;
    QString bigFile = dir.filePath(QStringLiteral("big.csv"));
    QString smallFile = dir.filePath(QStringLiteral("small.csv"));
    QString hugeValueFile = dir.filePath(QStringLiteral("huge-value.csv"));
    QString memo;
    QString previewCode; // what an update puts into the pane

    Setup() {
        bench::WriteCsv(bigFile, std::numeric_limits<qint64>::max(), BigBytes);
        bench::WriteCsv(smallFile, 3);
        {
            QFile huge(hugeValueFile);
            if (!huge.open(QIODevice::WriteOnly) || huge.write(bench::CsvHeader) < 0 ||
                huge.write("1;" + QByteArray(64 << 20, 'n') + ";Bern;1.5;note\r\n") < 0)
                bench::fail(QStringLiteral("cannot write ") + hugeValueFile);
        }
        if (QFileInfo(bigFile).size() < BigBytes)
            bench::fail(QStringLiteral("the 1 GB file was not written"));
        QByteArray bytes;
        bytes += bench::CsvHeader;
        bench::AppendRecords(bytes, 1, MemoRecords);
        memo = QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));

        form = std::make_unique<TForm1>(
            Environment{dir.filePath(QStringLiteral("Quelbrix")), &dialogs, nullptr, {}});
        form->show();
        comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1);
        setTemplate(form, twentyLineTemplate());
        fileMode(bigFile);
        form->liveUpdate();
        previewCode = richEdit(form, "RichEditPreview")->toPlainText();
        if (previewCode.count(QLatin1String("INSERT")) != 12)
            bench::fail(QStringLiteral("the preview shows no code: ") + previewCode);
    }
    void fileMode(const QString& path) {
        lineEdit(form, "EditFileName")->setText(path);
        radioButton(form, "RadioButtonFile")->setChecked(true);
    }
    void memoMode() {
        radioButton(form, "RadioButtonMemo")->setChecked(true);
        setRecords(form, memo);
    }
};

Setup& setup() {
    static Setup* made = [] {
        auto* made = new Setup;
        bench::releaseAtEnd([made] { delete made; });
        return made;
    }();
    return *made;
}

void update(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        s.form->liveUpdate();
        QCoreApplication::processEvents();
    }
    if (richEdit(s.form, "RichEditPreview")->toPlainText() != s.previewCode)
        state.SkipWithError("the preview differs");
}

void BM_Baseline_Read4KiB(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        QFile f(s.bigFile);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.read(4096));
    }
}

void BM_Baseline_SetPlainText(benchmark::State& state) {
    Setup& s = setup();
    TRichEdit* preview = richEdit(s.form, "RichEditPreview");
    for (auto _ : state) {
        preview->setPlainText(s.previewCode);
        QCoreApplication::processEvents();
    }
}

void BM_Preview_File1GB(benchmark::State& state) {
    setup().fileMode(setup().bigFile);
    update(state);
}

void BM_Preview_File3Records(benchmark::State& state) {
    setup().fileMode(setup().smallFile);
    update(state);
}

void BM_Preview_File64MBValue(benchmark::State& state) {
    Setup& s = setup();
    s.fileMode(s.hugeValueFile);
    for (auto _ : state) {
        s.form->liveUpdate();
        QCoreApplication::processEvents();
    }
    if (!richEdit(s.form, "RichEditPreview")->toPlainText().contains(QChar(0x2026)))
        state.SkipWithError("the preview shows no cut");
}

void BM_Preview_Memo100k(benchmark::State& state) {
    setup().memoMode();
    update(state);
}

/** Types one character into the middle of a 2,000-line text and takes it back. */
void typeInto(benchmark::State& state, QPlainTextEdit* editor) {
    QString text;
    for (int i = 0; i < LongTemplateLines / 5; ++i)
        text += twentyLineTemplate().section(QLatin1Char('\n'), 0, 4) + QLatin1Char('\n');
    editor->setPlainText(text);
    QTextCursor c(editor->document()->findBlockByNumber(LongTemplateLines / 2));
    c.movePosition(QTextCursor::EndOfBlock);
    for (auto _ : state) {
        c.insertText(QStringLiteral("x"));
        c.deletePreviousChar();
    }
}

void BM_Baseline_TypeWithoutHighlighting(benchmark::State& state) {
    typeInto(state, richEdit(setup().form, "RichEditCode"));
}

void BM_TypeInTemplate2000Lines(benchmark::State& state) {
    typeInto(state, richEdit(setup().form, "RichEditCodeTemplate"));
}

BENCHMARK(BM_Baseline_Read4KiB)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Baseline_SetPlainText)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Preview_File1GB)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Preview_File3Records)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Preview_File64MBValue)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Preview_Memo100k)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Baseline_TypeWithoutHighlighting)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_TypeInTemplate2000Lines)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

} // namespace
