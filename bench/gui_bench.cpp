// SPDX-License-Identifier: MIT
// "Generate code!" clicked in the real window (offscreen) over 100,000 records in the memo,
// against the bare cost of putting the same output into the output editor.
#include "app/main_window.h"
#include "silent_dialogs.h"
#include "window_bench.h"
#include "window_driver.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace window_driver;

namespace {

// Sets the cost of one click on the generate button against that of handing the same text to the
// output editor. Both benchmarks use the one window that window() builds on first call; its
// constructor fills the memo and the template, clicks once and keeps the resulting text for the
// baseline.
constexpr int Records = 100000;

// The form is built with a pointer to dialogs and a path inside dir, so it is declared after both
// and destroyed before them.
struct Window {
    QTemporaryDir dir;
    SilentDialogs dialogs;
    std::unique_ptr<TForm1> form;
    QString output; // what one click leaves in the output editor

    Window() {
        form = std::make_unique<TForm1>(
            Environment{dir.filePath(QStringLiteral("Quelbrix")), &dialogs, nullptr, {}});
        form->show();
        comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1);
        QString memo = QStringLiteral("ID;NAME;CITY;PRICE;NOTE\n");
        const char* names[] = {"Ann", "Bob", "O'Brien", "Zoë", "NULL"};
        // Record 7 becomes "7;O'Brien;Bern;7.07;note 0": quotes, a non-ASCII name and the word
        // NULL recur throughout the memo.
        for (int i = 0; i < Records; ++i)
            memo += QStringLiteral("%1;%2;%3;%4.%5;note %6\n")
                        .arg(i)
                        .arg(QString::fromUtf8(names[i % 5]))
                        .arg(i % 3 ? QStringLiteral("Bern") : QStringLiteral("L'Aquila"))
                        .arg(i % 1000)
                        .arg(i % 100, 2, 10, QLatin1Char('0'))
                        .arg(i % 7);
        setRecords(form, memo);
        setTemplate(form,
                    QStringLiteral(
                        "INSERT INTO T (ID, NAME, CITY, PRICE, NOTE) VALUES ('@@ID@@', '@@NAME@@', "
                        "'@@CITY@@', '@@PRICE@@', '@@NOTE@@');"));
        // This click lies outside the timed loops and yields the text that the baseline sets.
        clickGenerate(form);
        output = window_driver::output(form);
        if (richEdit(form, "RichEditCode")->blockCount() < Records)
            std::fprintf(stderr, "the run did not produce its records\n");
    }
};

Window& window() {
    static Window* made = [] {
        auto* made = new Window;
        bench::releaseAtEnd([made] { delete made; });
        return made;
    }();
    return *made;
}

void BM_GenerateClick(benchmark::State& state) {
    Window& w = window();
    TButton* generate = button(w.form, "ButtonGenerateCode");
    for (auto _ : state) {
        generate->click();
        // Inside the timed loop, so that events the click has queued count towards its time.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_SetPlainTextBaseline(benchmark::State& state) {
    Window& w = window();
    TRichEdit* code = richEdit(w.form, "RichEditCode");
    for (auto _ : state) {
        // Counted in records like the click, so the two rates compare directly.
        code->setPlainText(w.output);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

BENCHMARK(BM_SetPlainTextBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GenerateClick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
