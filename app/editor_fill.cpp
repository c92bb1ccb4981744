// SPDX-License-Identifier: MIT
#include "app/editor_fill.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {
// A slice is small enough to go in well within a frame; slices follow each other until the
// time for one pass of the event loop is up.
constexpr qsizetype SliceChars = qsizetype(1) << 18;
constexpr int PassMs = 40;
} // namespace

EditorFill::EditorFill(QPlainTextEdit* editor, QString text, bool replace)
    : m_editor(editor), m_text(std::move(text)), m_replace(replace) {}

EditorFill::~EditorFill() {
    delete m_document;
}

bool EditorFill::run(const std::function<void(qsizetype, qsizetype)>& progress) {
    // The code of an ordinary run goes in at once, as it always did.
    if (m_text.size() <= SliceChars) {
        if (m_replace) {
            m_editor->setPlainText(m_text);
        } else {
            QTextCursor end(m_editor->document());
            end.movePosition(QTextCursor::End);
            end.insertText(m_text);
        }
        return true;
    }
    QTextDocument* target = m_editor->document();
    if (m_replace) {
        m_document = new QTextDocument;
        m_document->setDocumentLayout(new QPlainTextDocumentLayout(m_document));
        m_document->setDefaultFont(target->defaultFont());
        m_document->setDefaultTextOption(target->defaultTextOption());
        m_document->setDocumentMargin(target->documentMargin());
        // The new code comes in as one text, not as an undo step per slice.
        m_document->setUndoRedoEnabled(false);
        target = m_document;
    }
    QTextCursor cursor(target);
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    // One edit, as one insertion was; the document lays its lines out once, at the end, not
    // after every slice.
    cursor.beginEditBlock();
    qsizetype done = 0;
    const qsizetype total = m_text.size();

    QEventLoop loop;
    const auto fillAPass = [&] {
        QElapsedTimer clock;
        clock.start();
        while (done < total && !m_cancelled && !clock.hasExpired(PassMs)) {
            qsizetype end = std::min(total, done + SliceChars);
            // A slice ends after a line break where there is one, so that no line is laid out
            // twice.
            if (end < total) {
                const qsizetype lineEnd =
                    QStringView(m_text).sliced(done, end - done).lastIndexOf(u'\n');
                if (lineEnd >= 0)
                    end = done + lineEnd + 1;
            }
            cursor.insertText(QStringView(m_text).sliced(done, end - done).toString());
            done = end;
        }
        progress(done, total);
    };
    fillAPass();
    if (done < total && !m_cancelled) {
        QTimer pass;
        pass.setInterval(0);
        QObject::connect(&pass, &QTimer::timeout, &loop, [&] {
            fillAPass();
            if (done >= total || m_cancelled)
                loop.quit();
        });
        pass.start();
        loop.exec();
        // The program quitting ends every event loop: what is half put in is no fill.
        if (done < total)
            m_cancelled = true;
    }

    if (m_cancelled && !m_replace) {
        cursor.setPosition(start);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    if (m_cancelled)
        return false;
    if (m_replace) {
        // The old document goes with the editor's own; the new one becomes the editor's.
        m_document->setUndoRedoEnabled(true);
        m_document->setParent(m_editor);
        // The editor deletes a document of its own; one an earlier fill gave it is deleted here.
        QTextDocument* old = m_editor->document();
        const bool earlierFill = old->parent() == m_editor;
        m_editor->setDocument(std::exchange(m_document, nullptr));
        if (earlierFill)
            delete old;
        m_editor->moveCursor(QTextCursor::Start);
    }
    return true;
}
