// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/code_sinks.h"
#include "codegen/record_expander.h"
#include "core/editor_lines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <cstring>
#include <memory>

/** About a megabyte of code is gathered before it goes to the sink. */
inline constexpr qsizetype PieceBytes = qsizetype(1) << 20;

/**
 * Appends `code`, text, in UTF-8 to `out`; with `saved`, its line breaks as the editor saves them
 * (textAsEditorSaves). A megabyte or so at a time, so that a huge record's code is never copied
 * whole; no part ends after a CR (the editor's line breaks are judged on CR runs with what follows
 * them) or within a surrogate pair.
 */
void appendTextCode(QStringView code, bool saved, Utf8CodeOut& out);

class SinkThread;

/**
 * The code on its way to the sink: gathered into pieces of about a megabyte that end after a
 * record, with the line ends the sink wants. Only a record whose code is longer than a piece goes
 * out in parts. In a big run, pieces are written on a thread of their own.
 */
class CodeWriter final : public Utf8CodeOut {
public:
    CodeWriter(CodeSink& sink, LineEnds lineEnds, bool atLineStart);
    ~CodeWriter() override;

    void append(QByteArrayView bytes) override {
        if (bytes.isEmpty())
            return;
        m_lastByte = bytes.back();
        m_any = true;
        if (m_lineEnds == LineEnds::Lf) {
            appendWithLf(bytes);
            return;
        }
        if (bytes.size() >= PieceBytes && !m_thread) {
            // A big piece (part of a huge value) goes out as it is, never copied.
            flush();
            m_sink.write(bytes);
            return;
        }
        appendRaw(bytes);
    }
    /**
     * As append, for code in a buffer of its own (a batch's): written behind the run, the buffer
     * itself goes to the sink's thread, and `code` gets an empty one to fill next.
     */
    void appendOwned(QByteArray& code);
    /**
     * From here on, pieces are written on a thread of their own: a big run goes on reading and
     * expanding while the sink takes its code.
     */
    void writeBehind();
    bool atLineStart() const override { return m_any ? m_lastByte == '\n' : m_atLineStart; }
    /** The code from here on goes to the file `name` (a sink of many files; never behind). */
    void beginUnit(const QString& name, qint64 line) {
        if (m_pendingCr) {
            m_pendingCr = false;
            appendRaw(QByteArrayView("\r", 1));
        }
        flush();
        m_sink.beginUnit(name, line);
    }
    /** After each record: a piece that is big enough goes out. */
    void recordDone() {
        if (m_size >= PieceBytes)
            flush();
    }
    /** Everything gathered goes out. */
    void flush();
    /**
     * The end: everything goes out (a CR held back for LF line ends too) and is written when
     * this returns; rethrows a write error.
     */
    void finish() {
        if (m_pendingCr) {
            m_pendingCr = false;
            appendRaw(QByteArrayView("\r", 1));
        }
        flush();
        stopThread();
    }
    /** After a failure: what is gathered goes out as far as it can; never throws. */
    void abandon() noexcept;

private:
    void stopThread();
    void appendRaw(QByteArrayView bytes) {
        // Grown by hand, and only grown: this runs for every piece of every record.
        if (m_piece.size() < m_size + bytes.size())
            m_piece.resize(2 * (m_size + bytes.size()));
        std::memcpy(m_piece.data() + m_size, bytes.data(), std::size_t(bytes.size()));
        m_size += bytes.size();
        // Pieces end after a record as a rule; a huge record goes out in parts instead.
        if (m_size >= 4 * PieceBytes)
            flush();
    }
    void appendWithLf(QByteArrayView bytes) {
        // Every line break here is CR LF (the editor's rule has been applied): each becomes LF;
        // a CR at the end of one piece waits for the next.
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        if (m_pendingCr) {
            m_pendingCr = false;
            if (*p != '\n')
                appendRaw(QByteArrayView("\r", 1));
        }
        while (p < end) {
            const void* hit = std::memchr(p, '\r', std::size_t(end - p));
            const char* cr = hit ? static_cast<const char*>(hit) : end;
            appendRaw(QByteArrayView(p, cr - p));
            if (!hit)
                break;
            if (cr + 1 == end)
                m_pendingCr = true;
            else if (cr[1] != '\n')
                appendRaw(QByteArrayView("\r", 1));
            p = cr + 1;
        }
    }

    CodeSink& m_sink;
    LineEnds m_lineEnds;
    bool m_atLineStart; // before any code
    bool m_any = false;
    char m_lastByte = 0;
    bool m_pendingCr = false;
    QByteArray m_piece;
    qsizetype m_size = 0;
    std::unique_ptr<SinkThread> m_thread;
};
