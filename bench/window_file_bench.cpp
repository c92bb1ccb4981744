// SPDX-License-Identifier: MIT
// "Generate to file..." in the real window (offscreen) over a 1 GB CSV file: the window's peak
// memory over its memory at rest, and the time against copying the input file to the same disk.
// Needs about 4 GB of free space in the temporary folder.
#include "app/main_window.h"
#include "silent_dialogs.h"
#include "window_driver.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace window_driver;

namespace {

// Measures a run from file to file by its time and by how far the process's memory rises above its
// resting level, next to a plain copy of the same input. The input is written once, when files()
// is first called, and both benchmarks read it. The generating one builds its own window, lets it
// settle, notes the memory in use, restarts the peak and only then enters the timed loop.
constexpr qint64 InputBytes = qint64(1) << 30;

/** A field of /proc/self/status in kB ("VmRSS", "VmHWM"). */
qint64 statusKb(const char* field) {
    // From a line such as "VmRSS:   20480 kB" the key is cut off, the rest trimmed and split at
    // the space, which leaves 20480. A file that does not open and a field that is not found both
    // give -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

/** Starts the peak (VmHWM) again from the memory in use now. */
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Without this write the peak would still include whatever the process used earlier, such as
    // while building the window.
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Files {
    // Declared first because the initializers of the two paths below use it.
    QTemporaryDir dir;
    QString input = dir.filePath(QStringLiteral("input.csv"));
    QString output = dir.filePath(QStringLiteral("output.sql"));

    Files() {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
        file.write("ID;NAME;CITY;PRICE;NOTE\r\n");
        const char* names[] = {"Ann", "Bob", "O'Brien", "Zo\xC3\xAB", "NULL"};
        QByteArray chunk;
        // The size grows only when a chunk is written, so the file passes 1 GiB by no more than
        // about one chunk and ends after a whole record.
        for (qint64 i = 0; file.size() < InputBytes; ++i) {
            chunk += QByteArray::number(i) + ';' + names[i % 5] + ';' +
                     (i % 3 ? "Bern" : "L'Aquila") + ';' + QByteArray::number(i % 1000) +
                     ".50;note " + QByteArray::number(i % 7) + "\r\n";
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }
};

Files& files() {
    static Files f;
    return f;
}

void BM_GenerateToFile(benchmark::State& state) {
    Files& f = files();
    // The folder and the dialogs stand before the form, which holds a pointer to the dialogs, so
    // they outlive it.
    QTemporaryDir programDir;
    SilentDialogs dialogs;
    // Answers the save dialog at once, so each click runs through without waiting for a user.
    dialogs.saveAnswer = f.output;
    TForm1 form(
        Environment{programDir.filePath(QStringLiteral("Quelbrix")), &dialogs, nullptr, {}});
    form.show();
    comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1);
    form.selectCsvFile(f.input);
    setTemplate(
        form,
        QStringLiteral("INSERT INTO T (ID, NAME, CITY, PRICE, NOTE) VALUES ('@@ID@@', '@@NAME@@', "
                       "'@@CITY@@', '@@PRICE@@', '@@NOTE@@');"));
    QCoreApplication::processEvents();
    const qint64 restKb = statusKb("VmRSS");
    TButton* generateToFile = button(form, "BitBtnGenerateToFile");
    resetPeak();
    for (auto _ : state) {
        generateToFile->click();
        QCoreApplication::processEvents();
    }
    const qint64 peakKb = statusKb("VmHWM");
    state.counters["rest_MB"] = double(restKb) / 1024;
    state.counters["peak_over_rest_MB"] = double(peakKb - restKb) / 1024;
    state.counters["output_GB"] = double(QFile(f.output).size()) / (1 << 30);
    state.SetBytesProcessed(state.iterations() * InputBytes);
}

void BM_CopyInputBaseline(benchmark::State& state) {
    Files& f = files();
    const QString copy = f.dir.filePath(QStringLiteral("copy.csv"));
    for (auto _ : state) {
        // QFile::copy does not overwrite: with the copy still there, the second pass would copy
        // nothing.
        QFile::remove(copy);
        QFile::copy(f.input, copy);
    }
    QFile::remove(copy);
    state.SetBytesProcessed(state.iterations() * InputBytes);
}

// A fixed count keeps the library from calling the function again and again to find one.
BENCHMARK(BM_CopyInputBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_GenerateToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
