// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <functional>

class QPlainTextEdit;
class QTextDocument;

/**
 * Puts a long text into a plain-text editor a slice at a time, the event loop going between
 * the slices, so that the window repaints and a cancel is answered at once whatever the size.
 * A cancelled fill leaves the editor as it was: a replacing fill builds a document of its own
 * that takes the old one's place only when it is whole; an appending one takes back what it put
 * in.
 */
class EditorFill {
public:
    /** `text` has LF line breaks; `replace`: it takes the place of the editor's text. */
    EditorFill(QPlainTextEdit* editor, QString text, bool replace);
    ~EditorFill();
    /**
     * Fills the editor and returns once it is full (true) or cancelled (false); `progress` gets
     * the characters put in so far and in all after each slice.
     */
    bool run(const std::function<void(qsizetype done, qsizetype total)>& progress);
    void cancel() { m_cancelled = true; }

private:
    QPlainTextEdit* m_editor;
    QString m_text;
    bool m_replace;
    bool m_cancelled = false;
    QTextDocument* m_document = nullptr; // the new one, while a replacing fill goes
};
