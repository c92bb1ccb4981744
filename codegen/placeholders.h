// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <unordered_map>

/** What nextPlaceholder found. Positions are 1-based. */
struct PlaceholderMatch {
    /** > 0: position of the name's first character; 0: no opening mark; -1: mark not closed. */
    qsizetype valueStart = -1;
    QString name;
    /** Position of the closing mark's first character (0 unless a placeholder was found). */
    qsizetype nextFrom = 0;
    /** Position of the opening mark's first character, also when it is not closed (else 0). */
    qsizetype markStart = 0;
};

/** Finds the next placeholder of `text` at or after the 1-based position `start`. */
PlaceholderMatch nextPlaceholder(const QString& text, qsizetype start, const QString& prefixSuffix);

/**
 * Index of the first entry of `list` equal to `name` when only a to z are folded to A to Z;
 * -1 when there is none.
 */
qsizetype fieldIndexOf(const QString& name, const QStringList& list);

/** fieldIndexOf over one list for many names: the names are looked up, not scanned. */
class FieldLookup {
public:
    explicit FieldLookup(const QStringList& list);
    qsizetype indexOf(QStringView name) const;

private:
    struct FoldedHash {
        std::size_t operator()(QStringView text) const noexcept;
    };
    struct FoldedEqual {
        bool operator()(QStringView a, QStringView b) const noexcept;
    };
    QStringList m_names; // holds the texts the keys view
    std::unordered_map<QStringView, qsizetype, FoldedHash, FoldedEqual> m_first;
};

/** A template fault found by analyzeTemplate; the window turns it into its message. */
class TemplateError : public std::exception {
public:
    enum class Kind {
        NotTerminated, ///< an opening mark without a closing one; see context
        NotAvailable,  ///< a placeholder name that the header does not have; see name
    };
    TemplateError(Kind kind, QString prefixSuffix, QString context, QString name)
        : kind(kind), prefixSuffix(std::move(prefixSuffix)), context(std::move(context)),
          name(std::move(name)) {}
    const char* what() const noexcept override { return "template error"; }

    Kind kind;
    QString prefixSuffix;
    /** Up to 255 characters of the template from the scan start of the failing pass. */
    QString context;
    QString name;
};

/**
 * Collects the non-empty placeholder names of `text` into `templateFields` (emptied first), in
 * order of appearance, duplicates kept. Throws TemplateError at the first fault; the names
 * accepted before it stay in `templateFields`.
 */
void analyzeTemplate(const QString& text, const QString& prefixSuffix,
                     const QStringList& fieldNames, QStringList& templateFields);

/** The template text of an editor's lines: joined by CR LF, one trailing CR LF removed. */
QString templateText(const QStringList& editorLines);
