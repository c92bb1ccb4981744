// SPDX-License-Identifier: MIT
#include "app/template_page.h"

#include "app/field_name_lists.h"
#include "app/message_catalog.h"
#include "codegen/placeholders.h"
#include "codegen/value_steps.h"
#include "core/message_format.h"
#include "core/text_rules.h"
#include "widgets/components.h"
#include "widgets/form.h"

#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>

namespace {
constexpr int MaxMenuNames = 256;
constexpr int TopLevelTag = 1;
const char* const NameProperty = "fieldName";
// The names "*All*" inserts when they are not the window's list (a menu of the header as read).
const char* const AllNamesProperty = "allNames";

// What an "Insert conditional piece" entry writes after the field's sign: «» around the example
// to type over.
struct PieceEntry {
    Message caption;
    char sign; // '?' and '!' open a piece, ':' is its else
    const char* test;
};
const PieceEntry PieceEntries[] = {
    {Message::CaptionPieceFilled, '?', ""},
    {Message::CaptionPieceEmpty, '!', ""},
    {Message::CaptionPieceEqual, '?', "=«x»"},
    {Message::CaptionPieceNotEqual, '?', "!=«x»"},
    {Message::CaptionPieceLess, '?', "<«10»"},
    {Message::CaptionPieceLessOrEqual, '?', "<=«10»"},
    {Message::CaptionPieceGreater, '?', ">«10»"},
    {Message::CaptionPieceGreaterOrEqual, '?', ">=«10»"},
    {Message::CaptionPieceMatches, '?', "~«^x»"},
    {Message::CaptionPieceOneOf, '?', " in(«A,B»)"},
    {Message::CaptionPieceElse, ':', ""},
};

struct ComputedEntry {
    Message caption;
    const char* name; // «» as in PieceEntry::test
};
const ComputedEntry ComputedEntries[] = {
    {Message::CaptionComputedRecord, "#record"},
    {Message::CaptionComputedGroup, "#group"},
    {Message::CaptionComputedNow, "#now"},
    // #now is written in one format: date() reads that and writes the one to type over.
    {Message::CaptionComputedNowFormat, "#now|date(yyyy-MM-dd HH:mm:ss,«dd.MM.yyyy»)"},
};

/** `text` without its «», and where they stood (-1 for none). */
QString unmarked(QString text, qsizetype& from, qsizetype& to) {
    from = text.indexOf(QChar(0xab)); // «
    if (from >= 0)
        text.remove(from, 1);
    to = text.indexOf(QChar(0xbb)); // »
    if (to >= 0)
        text.remove(to, 1);
    return text;
}

/** Menus read "&" as a mnemonic and TAB as the start of a shortcut: show the name as itself. */
QString menuCaption(QString name) {
    return name.replace(QLatin1Char('&'), QLatin1String("&&"))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
}
} // namespace

void TemplatePage::resetFieldNameMenu() {
    const QList<QAction*> entries = PopupMenuFieldNames->actions();
    for (QAction* entry : entries) {
        if (entry->data().toInt() == 0)
            continue;
        PopupMenuFieldNames->removeAction(entry);
        if (QMenu* sub = entry->menu())
            sub->deleteLater();
        else
            entry->deleteLater();
    }
}

void TemplatePage::buildFieldNameMenu(const std::optional<QStringList>& allNames) {
    if (m_lists.fieldNames.size() > MaxMenuNames) {
        m_form.showMessage(
            m_messages.text(Message::MsgTooManyFldNames, {MaxMenuNames, lineBreak()}));
        return;
    }
    addFieldNameEntries(PopupMenuFieldNames, m_lists.fieldNames, allNames);
}

void TemplatePage::addFieldNameEntries(QMenu* menu, const QStringList& names,
                                       const std::optional<QStringList>& allNames) {
    const Message captions[] = {Message::CaptionInsertFldName,
                                Message::CaptionInsertFldValuePlaceholder,
                                Message::CaptionInsertFldValuePlaceholderAsStr,
                                Message::CaptionInsertFldValuePlaceholderUserdef};
    const QString all = m_messages.text(Message::CaptionInsertAll);
    int tag = 2;
    for (const Message caption : captions) {
        QMenu* sub = menu->addMenu(m_messages.text(caption));
        sub->menuAction()->setData(TopLevelTag);
        const auto addEntry = [this, sub, tag](const QString& text, const QString& name) {
            QAction* entry = sub->addAction(text);
            entry->setData(tag);
            entry->setProperty(NameProperty, name);
            QObject::connect(entry, &QAction::triggered, entry,
                             m_form.guarded([this, entry] { insertFieldMenuClick(entry); }));
            return entry;
        };
        QAction* allEntry = addEntry(all, all);
        if (allNames)
            allEntry->setProperty(AllNamesProperty, *allNames);
        for (const QString& name : names)
            addEntry(menuCaption(name), name);
        ++tag;
    }
    QMenu* pieces = menu->addMenu(m_messages.text(Message::CaptionInsertPiece));
    pieces->menuAction()->setData(TopLevelTag);
    pieces->menuAction()->setObjectName(QStringLiteral("insert-piece"));
    for (const QString& name : names) {
        QMenu* forms = pieces->addMenu(menuCaption(name));
        // Its entries are made when it first opens: a wide header would make thousands at once.
        QObject::connect(forms, &QMenu::aboutToShow, forms, [this, forms, name] {
            if (!forms->isEmpty())
                return;
            for (std::size_t i = 0; i < std::size(PieceEntries); ++i) {
                QAction* entry = forms->addAction(m_messages.text(PieceEntries[i].caption));
                QObject::connect(entry, &QAction::triggered, entry,
                                 m_form.guarded([this, name, i] { insertPiece(name, i); }));
            }
        });
    }
}

QString TemplatePage::pieceField(const QString& name, QChar sign, const QString& test) const {
    if (m_window.noHeader())
        return name; // the names are positions already
    const QStringList header = m_window.liveHeaderFieldNames();
    const qsizetype column = fieldIndexOf(name, header);
    if (column < 0)
        return name; // a menu of another header: the run says what it makes of it
    const FieldLookup fields(header);
    const auto readsAs = [&](const QString& mark, PlaceholderForm::Kind kind) {
        const std::optional<PlaceholderForm> form = readPlaceholder(mark, fields, header.size());
        return form && form->kind == kind && form->column == column;
    };
    using Kind = PlaceholderForm::Kind;
    const Kind kind = sign == u'?' ? Kind::IfFilled : sign == u'!' ? Kind::IfEmpty : Kind::Else;
    if (readsAs(sign + name + test, kind) && readsAs(QLatin1Char('/') + name, Kind::Close))
        return name;
    return QLatin1Char('#') + QString::number(column + 1);
}

void TemplatePage::insertPiece(const QString& name, std::size_t pieceForm) {
    if (!checkPrefixSuffix())
        return;
    const PieceEntry& piece = PieceEntries[pieceForm];
    const QString p = EditPrefixSuffix->text();
    qsizetype from = 0;
    qsizetype to = 0;
    const QString test = unmarked(QString::fromUtf8(piece.test), from, to);
    const QString field = pieceField(name, QLatin1Char(piece.sign), test);
    const QString open = p + QLatin1Char(piece.sign) + field + test + p;
    const qsizetype testStart = p.size() + 1 + field.size();
    // An else goes before the selection, which becomes the text it keeps.
    insertAround(open, piece.sign == ':' ? QString() : p + QLatin1Char('/') + field + p,
                 from < 0 ? -1 : testStart + from, testStart + to);
}

void TemplatePage::insertAround(const QString& before, const QString& after, qsizetype from,
                                qsizetype to) {
    QTextCursor cursor = RichEditCodeTemplate->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd() + int(before.size());
    // Two insertions, one undo step; the selection's own text is never taken out and put back.
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.insertText(before);
    cursor.setPosition(end);
    cursor.insertText(after);
    cursor.endEditBlock();
    if (from >= 0) {
        cursor.setPosition(start + int(from));
        cursor.setPosition(start + int(to), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(start + int(before.size()));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    }
    RichEditCodeTemplate->setTextCursor(cursor);
}

void TemplatePage::insertFieldMenuClick(const QAction* entry) {
    const int tag = entry->data().toInt();
    const QString p = EditPrefixSuffix->text();
    QString before;
    QString after;
    if (tag >= 3) {
        if (!checkPrefixSuffix())
            return;
        before = after = p;
    }
    switch (tag) {
    case 2:
    case 3:
        break;
    case 4:
        before = EditQuote->text() + p;
        after = p + EditQuote->text();
        break;
    case 5:
        before = EditPrefixUserDef->text() + p;
        after = p + EditSuffixUserDef->text();
        break;
    default:
        return;
    }
    const auto* sub = qobject_cast<const QMenu*>(entry->parent());
    const qsizetype position = sub ? sub->actions().indexOf(entry) : -1;
    QString text;
    if (position != 0) {
        text = before + entry->property(NameProperty).toString() + after;
    } else {
        // "*All*" takes the names as they are now: a run refills them in header order.
        const QVariant own = entry->property(AllNamesProperty);
        const QStringList names = own.isValid() ? own.toStringList() : m_lists.fieldNames;
        for (qsizetype i = 0; i < names.size(); ++i) {
            text += before + names.at(i) + after;
            if (i + 1 < names.size())
                text += EditSepAllFields->text();
        }
    }
    QTextCursor cursor = RichEditCodeTemplate->textCursor();
    cursor.insertText(text); // replaces the selection; the caret ends behind the text
    RichEditCodeTemplate->setTextCursor(cursor);
}

bool TemplatePage::caretInPlaceholder() const {
    const QString marks = EditPrefixSuffix->text();
    const QTextCursor caret = RichEditCodeTemplate->textCursor();
    const QTextBlock block = RichEditCodeTemplate->document()->findBlock(caret.selectionStart());
    // A placeholder never spans lines: neither may what the filter replaces.
    if (marks.isEmpty() || !block.contains(caret.selectionEnd()))
        return false;
    // The columns of the selection's ends, or the caret's (0-based: before that character).
    const QString line = block.text();
    const qsizetype from = caret.selectionStart() - block.position();
    const qsizetype to = caret.selectionEnd() - block.position();
    for (qsizetype scan = 1;;) {
        const PlaceholderMatch m = nextPlaceholder(line, scan, marks);
        if (m.valueStart == 0)
            return false;
        const qsizetype nameStart = m.markStart - 1 + marks.size();
        if (from < nameStart)
            return false;
        // An opening mark not closed yet is a placeholder being written: the rest is its name.
        const qsizetype nameEnd = m.valueStart < 0 ? line.size() : m.nextFrom - 1;
        if (to <= nameEnd) {
            if (nameEnd == nameStart)
                return true;
            const QChar sign = line[nameStart];
            // A piece's opening takes filters between its field and its operator; its else, its
            // closing and a loop's marks take none.
            if (sign == u'?' || sign == u'!') {
                const QStringView test =
                    QStringView(line).sliced(nameStart + 1, nameEnd - nameStart - 1);
                return from > nameStart && to <= nameStart + 1 + conditionOperatorAt(test);
            }
            return sign != u'/' && sign != u':' && sign != u'*';
        }
        if (m.valueStart < 0)
            return false;
        scan = m.nextFrom + marks.size();
    }
}

QMenu* TemplatePage::insertFilterMenu(QWidget* parent) {
    auto* sub = new QMenu(m_messages.text(Message::CaptionInsertFilter), parent);
    sub->menuAction()->setObjectName(QStringLiteral("insert-filter"));
    // Outside a placeholder a filter means nothing: the entries show, greyed, what there is.
    const bool inPlaceholder = caretInPlaceholder();
    const std::span<const FilterRow> filters = filterRows();
    for (std::size_t i = 0; i < filters.size(); ++i) {
        QAction* entry = sub->addAction(m_messages.filterCaption(i));
        entry->setEnabled(inPlaceholder);
        // What the entry inserts: an example argument to type over, or the caret where it goes.
        const QString text = QLatin1Char('|') + QString::fromUtf8(filters[i].name) +
                             QString::fromUtf8(filters[i].menuArgs);
        QObject::connect(entry, &QAction::triggered, entry,
                         m_form.guarded([this, text] { insertFilter(text); }));
    }
    return sub;
}

QAction* TemplatePage::insertLoopAction(QWidget* parent) {
    auto* entry = new QAction(m_messages.text(Message::CaptionInsertLoop), parent);
    entry->setObjectName(QStringLiteral("insert-loop"));
    QObject::connect(entry, &QAction::triggered, entry, m_form.guarded([this] {
        if (!checkPrefixSuffix())
            return;
        const QString p = EditPrefixSuffix->text();
        const QString body = p + QStringLiteral(".name") + p + QStringLiteral(" = ") + p +
                             QStringLiteral(".value") + p;
        const QString open = p + QStringLiteral("*|sep(, )") + p;
        QTextCursor cursor = RichEditCodeTemplate->textCursor();
        cursor.insertText(open + body + p + QStringLiteral("/*") + p);
        // The repeated text is the part to make one's own.
        const int start = cursor.position() - int(body.size() + p.size() * 2 + 2);
        cursor.setPosition(start);
        cursor.setPosition(start + int(body.size()), QTextCursor::KeepAnchor);
        RichEditCodeTemplate->setTextCursor(cursor);
    }));
    return entry;
}

QMenu* TemplatePage::insertComputedMenu(QWidget* parent) {
    auto* sub = new QMenu(m_messages.text(Message::CaptionInsertComputed), parent);
    sub->menuAction()->setObjectName(QStringLiteral("insert-computed"));
    for (const ComputedEntry& computed : ComputedEntries) {
        QAction* entry = sub->addAction(m_messages.text(computed.caption));
        qsizetype from = 0;
        qsizetype to = 0;
        const QString name = unmarked(QString::fromUtf8(computed.name), from, to);
        QObject::connect(entry, &QAction::triggered, entry, m_form.guarded([this, name, from, to] {
            if (!checkPrefixSuffix())
                return;
            const QString p = EditPrefixSuffix->text();
            const qsizetype at = p.size();
            insertSelecting(p + name + p, from < 0 ? -1 : at + from, at + to);
        }));
    }
    return sub;
}

void TemplatePage::insertFilter(const QString& spec) {
    qsizetype from = 0;
    qsizetype to = 0;
    const QString text = unmarked(spec, from, to);
    insertSelecting(text, from, to);
}

void TemplatePage::insertSelecting(const QString& text, qsizetype from, qsizetype to) {
    QTextCursor cursor = RichEditCodeTemplate->textCursor();
    cursor.insertText(text);
    if (from >= 0) {
        const int start = cursor.position() - int(text.size());
        cursor.setPosition(start + int(from));
        cursor.setPosition(start + int(to), QTextCursor::KeepAnchor);
    }
    RichEditCodeTemplate->setTextCursor(cursor);
}

void TemplatePage::showContextMenu(const QPoint& pos) {
    const QPoint global = RichEditCodeTemplate->viewport()->mapToGlobal(pos);
    QMenu* menu = RichEditCodeTemplate->createStandardContextMenu(global);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QList<QAction*> names = PopupMenuFieldNames->actions();
    const bool noHeader = m_window.noHeader();
    QStringList header = noHeader ? m_window.liveFirstRecord() : m_window.liveHeaderFieldNames();
    const bool known =
        header.size() > 1 || (header.size() == 1 && !trimmedControls(header.first()).isEmpty());
    // Without a header the first record's fields go by position.
    if (noHeader)
        header = positionNames(header.size());
    // The extracted names stand while their header does; records with another header, or none
    // extracted yet, offer the names of the header as the highlighting reads it.
    if (names.isEmpty() || (known && header != m_extractedHeader)) {
        names.clear();
        if (known && header.size() <= MaxMenuNames) {
            // Positions stay in their order: sorted, #10 would come before #2.
            if (!noHeader && m_window.sortsFieldNames())
                sortFieldNames(header);
            auto* live = new QMenu(menu);
            addFieldNameEntries(live, header, header);
            names = live->actions();
        }
    }
    if (!names.isEmpty()) {
        // The field names come first; the everyday editing actions stay below them.
        static const QStringList kept{QStringLiteral("edit-undo"), QStringLiteral("edit-cut"),
                                      QStringLiteral("edit-copy"), QStringLiteral("edit-paste"),
                                      QStringLiteral("select-all")};
        const QList<QAction*> standard = menu->actions();
        for (QAction* action : standard)
            if (!kept.contains(action->objectName()))
                menu->removeAction(action);
    }
    // The filters follow the names, whether there are names or not.
    names.append(insertFilterMenu(menu)->menuAction());
    names.append(insertComputedMenu(menu)->menuAction());
    names.append(insertLoopAction(menu));
    QAction* firstEditAction = menu->actions().value(0);
    menu->insertActions(firstEditAction, names);
    menu->insertSeparator(firstEditAction);
    menu->popup(global);
}
