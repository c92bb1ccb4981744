// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "core/message_format.h"
#include "core/text_rules.h"

#include <QTextCursor>

namespace {
// Fills menus with field names and puts the chosen name, bare or as a placeholder, into the
// template editor. One builder makes the submenus both for the lasting menu of extracted names and
// for a context menu that reads the header live. Each entry carries a tag for its kind of text and
// the name itself as a property, and the click handler works from these alone. A reset has to come
// before a rebuild, since building only adds.
constexpr int MaxMenuNames = 256;
constexpr int TopLevelTag = 1;
const char* const NameProperty = "fieldName";
// The names "*All*" inserts when they are not the window's list (a menu of the header as read).
const char* const AllNamesProperty = "allNames";

/** Menus read "&" as a mnemonic and TAB as the start of a shortcut: show the name as itself. */
QString menuCaption(QString name) {
    return name.replace(QLatin1Char('&'), QLatin1String("&&"))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
}
} // namespace

void TForm1::resetFieldNameMenu() {
    const QList<QAction*> entries = PopupMenuFieldNames->actions();
    for (QAction* entry : entries) {
        // An action without data reads as 0 and stays; the submenus added here carry TopLevelTag
        // and go.
        if (entry->data().toInt() == 0)
            continue;
        PopupMenuFieldNames->removeAction(entry);
        // A submenu owns its menu action, so deleting the submenu takes the entry with it.
        if (QMenu* sub = entry->menu())
            sub->deleteLater();
        else
            entry->deleteLater();
    }
}

void TForm1::buildFieldNameMenu() {
    // 256 names still get a menu; 257 bring the message and add nothing.
    if (FieldNames.size() > MaxMenuNames) {
        showMessage(messageText(LabelMsgTooManyFldNames, {MaxMenuNames, lineBreak()}));
        return;
    }
    addFieldNameEntries(PopupMenuFieldNames, FieldNames, std::nullopt);
}

void TForm1::addFieldNameEntries(QMenu* menu, const QStringList& names,
                                 const std::optional<QStringList>& allNames) {
    const TLabel* captions[] = {LabelCaptionInsertFldName, LabelCaptionInsertFldValuePlaceholder,
                                LabelCaptionInsertFldValuePlaceholderAsStr,
                                LabelCaptionInsertFldValuePlaceholderUserdef};
    const QString all = LabelCaptionInsertAll->text();
    // Tags run from 2 to 5 in the order of the captions, and insertFieldMenuClick switches on
    // them: reordering the captions alone would make entries insert the wrong kind of text.
    int tag = 2;
    for (const TLabel* caption : captions) {
        QMenu* sub = menu->addMenu(caption->text());
        sub->menuAction()->setData(TopLevelTag);
        const auto addEntry = [this, sub, tag](const QString& text, const QString& name) {
            QAction* entry = sub->addAction(text);
            entry->setData(tag);
            entry->setProperty(NameProperty, name);
            connect(entry, &QAction::triggered, this,
                    guarded([this, entry] { insertFieldMenuClick(entry); }));
            return entry;
        };
        // This entry has to be added first, because the click handler knows it by its position 0
        // in the submenu.
        QAction* allEntry = addEntry(all, all);
        // Without a list of its own the property stays unset, and the click reads FieldNames
        // instead.
        if (allNames)
            allEntry->setProperty(AllNamesProperty, *allNames);
        for (const QString& name : names)
            addEntry(menuCaption(name), name);
        ++tag;
    }
}

void TForm1::insertFieldMenuClick(const QAction* entry) {
    const int tag = entry->data().toInt();
    const QString p = EditPrefixSuffix->text();
    QString before;
    QString after;
    // Tag 2 inserts the bare name, so only the placeholder kinds need a prefix/suffix.
    if (tag >= 3) {
        if (p.isEmpty()) {
            showMessage(messageText(LabelErrNoPrefixSuffix));
            PageControl1->setCurrentWidget(TabSheetTemplate);
            EditPrefixSuffix->setFocus();
            return;
        }
        before = after = p;
    }
    switch (tag) {
    case 2:
    case 3:
        break;
    case 4:
        // With the quote ' and the prefix/suffix %, the name City becomes '%City%'.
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
    // Going by position rather than by caption keeps a field that is named like the "all" entry an
    // ordinary field.
    const qsizetype position = sub ? sub->actions().indexOf(entry) : -1;
    QString text;
    if (position != 0) {
        text = before + entry->property(NameProperty).toString() + after;
    } else {
        // "*All*" takes the names as they are now: a run refills them in header order.
        const QVariant own = entry->property(AllNamesProperty);
        const QStringList names = own.isValid() ? own.toStringList() : FieldNames;
        // The separator goes between names only: A and B with % and a comma give %A%,%B%.
        for (qsizetype i = 0; i < names.size(); ++i) {
            text += before + names.at(i) + after;
            if (i + 1 < names.size())
                text += EditSepAllFields->text();
        }
    }
    insertAtCaret(RichEditCodeTemplate, text);
}

void TForm1::insertAtCaret(TRichEdit* editor, const QString& text) {
    QTextCursor cursor = editor->textCursor();
    cursor.insertText(text); // replaces the selection; the caret ends behind the text
    // textCursor() hands out a copy, so the editor's caret moves only when it is set back.
    editor->setTextCursor(cursor);
}

void TForm1::showTemplateContextMenu(const QPoint& pos) {
    const QPoint global = RichEditCodeTemplate->viewport()->mapToGlobal(pos);
    QMenu* menu = RichEditCodeTemplate->createStandardContextMenu(global);
    // popup() returns at once, so the menu has to outlive this call and delete itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QList<QAction*> names = PopupMenuFieldNames->actions();
    QStringList header = liveHeaderFieldNames();
    const bool known =
        header.size() > 1 || (header.size() == 1 && !trimmedControls(header.first()).isEmpty());
    // The extracted names stand while their header does; records with another header, or none
    // extracted yet, offer the names of the header as the highlighting reads it.
    if (names.isEmpty() || (known && header != m_extractedHeader)) {
        names.clear();
        // Past the limit the list stays empty, and the standard menu appears without field names.
        if (known && header.size() <= MaxMenuNames) {
            // Sorting waits until after the comparison above, which depends on the header's order.
            if (CheckBoxSortFieldNames->isChecked())
                sortFieldNames(header);
            // As a child of the context menu, this menu and its submenus are deleted along with
            // it.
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
        QAction* firstEditAction = menu->actions().value(0);
        menu->insertActions(firstEditAction, names);
        menu->insertSeparator(firstEditAction);
    }
    menu->popup(global);
}
