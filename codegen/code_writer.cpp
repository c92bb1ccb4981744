// SPDX-License-Identifier: MIT
#include "codegen/code_writer.h"

#include <QStringEncoder>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

/**
 * Writes pieces of code to the sink on a thread of its own, so that the run's thread goes on
 * reading and handing out records while a file takes the code. One piece waits at most.
 */
class SinkThread {
public:
    explicit SinkThread(CodeSink& sink) : m_sink(sink), m_thread([this] { work(); }) {}
    // Pieces still queued are written before the join returns, because work() checks for an empty
    // queue before it ends. A write error at this point is not rethrown, so callers that need to
    // know call drain() first.
    ~SinkThread() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    SinkThread(const SinkThread&) = delete;
    SinkThread& operator=(const SinkThread&) = delete;

    /** Hands `piece` over and gives back an empty buffer to fill next. Rethrows a write error. */
    QByteArray hand(QByteArray piece) {
        std::unique_lock lock(m_mutex);
        // An error also ends the wait, and it is never cleared, so every later call throws too.
        // Since work() takes a piece out before writing it, one can be in the sink while another
        // waits.
        m_changed.wait(lock, [this] { return m_queue.empty() || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
        m_queue.push_back(std::move(piece));
        QByteArray next;
        if (!m_free.empty()) {
            next = std::move(m_free.back());
            m_free.pop_back();
        }
        lock.unlock();
        m_changed.notify_all();
        return next;
    }
    /** Waits until every piece handed over is written; rethrows a write error. */
    void drain() {
        std::unique_lock lock(m_mutex);
        // An empty queue is not enough: the last piece leaves it before its write begins, and
        // m_writing covers that gap.
        m_changed.wait(lock, [this] { return (m_queue.empty() && !m_writing) || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_stop; });
            // Woken with nothing queued means m_stop is set; with pieces left, a stop first lets
            // them be written.
            if (m_queue.empty())
                return;
            QByteArray piece = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
            // The sink is called without the lock, so the run's thread can queue the next piece
            // during a slow write.
            lock.unlock();
            std::exception_ptr error;
            try {
                m_sink.write(piece);
            } catch (...) {
                error = std::current_exception();
            }
            // Emptied but with its memory kept, so hand() can give the buffer back for refilling.
            piece.resize(0);
            lock.lock();
            m_writing = false;
            if (error && !m_error) {
                m_error = error;
                m_queue.clear(); // nothing after a failed write goes out
            }
            if (m_free.empty())
                m_free.push_back(std::move(piece));
            m_changed.notify_all();
        }
    }

    CodeSink& m_sink;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    std::vector<QByteArray> m_free;
    std::exception_ptr m_error;
    bool m_writing = false;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once everything it uses is there
};

void appendTextCode(QStringView code, bool saved, Utf8CodeOut& out) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes;
    while (!code.isEmpty()) {
        qsizetype size = std::min(code.size(), PieceBytes);
        // A cut between CR and LF would make each look like a lone break, and saving would turn
        // one line end into two. The stateless encoder likewise cannot join a surrogate pair split
        // over two pieces.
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
        // Advances by the units taken from `code`, not by the length of `piece`, which may have
        // grown with added CRs or LFs.
        code = code.sliced(size);
    }
}

CodeWriter::CodeWriter(CodeSink& sink, LineEnds lineEnds, bool atLineStart)
    : m_sink(sink), m_lineEnds(lineEnds), m_atLineStart(atLineStart),
      m_piece(PieceBytes + PieceBytes / 2, Qt::Uninitialized) {}

CodeWriter::~CodeWriter() = default;

void CodeWriter::appendOwned(QByteArray& code) {
    if (!m_thread || m_lineEnds == LineEnds::Lf || code.size() < PieceBytes / 16) {
        append(code);
        return;
    }
    // Read before the move below empties `code`.
    m_lastByte = code.back();
    m_any = true;
    // What is already collected goes first, or this code would overtake it.
    flush();
    code = m_thread->hand(std::move(code));
}

void CodeWriter::writeBehind() {
    if (m_thread)
        return;
    // Written directly while no thread exists; from then on pieces reach the sink through the
    // thread.
    flush();
    m_thread = std::make_unique<SinkThread>(m_sink);
}

void CodeWriter::flush() {
    if (m_size == 0)
        return;
    if (!m_thread) {
        m_sink.write(QByteArrayView(m_piece.constData(), m_size));
        m_size = 0;
        return;
    }
    // The thread writes the whole array, so the unused tail is cut off first.
    m_piece.resize(m_size);
    m_piece = m_thread->hand(std::move(m_piece));
    // The buffer that comes back is empty, so it is brought to full size again.
    if (m_piece.size() < PieceBytes + PieceBytes / 2)
        m_piece.resize(PieceBytes + PieceBytes / 2);
    m_size = 0;
}

void CodeWriter::abandon() noexcept {
    try {
        finish();
    } catch (...) {
    }
    m_thread.reset();
}

void CodeWriter::stopThread() {
    if (!m_thread)
        return;
    // Rethrows a failed write, which the destructor alone would swallow.
    m_thread->drain();
    m_thread.reset();
}
