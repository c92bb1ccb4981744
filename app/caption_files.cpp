// SPDX-License-Identifier: MIT
#include "app/caption_files.h"

#include "core/caption_line.h"
#include "core/file_output.h"
#include "core/text_file.h"
#include "widgets/components.h"
#include "widgets/form.h"

#include <QFileInfo>

namespace {

// Writes the captions of the windows that TForm::forms() lists to a text file, and reads them
// back. Saving gives each named window a block: a begin line, the window's own entry, one entry
// for each component with a caption to store, and an end line. Loading goes line by line and keeps
// one piece of state, the current window, chosen by the line after a begin marker; the entries
// that follow are matched to its components by name.
const QString BeginForm = QStringLiteral("[BEGIN FORM]");
const QString EndForm = QStringLiteral("[END FORM]");

/** Labels, check boxes, radio buttons, push buttons and pages carry captions in the file. */
bool isCaptioned(const QObject* c) {
    if (!hasCaption(c))
        return false;
    return c->inherits("QLabel") || c->inherits("QCheckBox") || c->inherits("QRadioButton") ||
           c->inherits("QPushButton") || c->inherits("TTabSheet") || c->inherits("TMenuItem");
}

// The class name written here is what applyEntry() later looks up in its lists, so renaming a
// widget class stops its older lines from being applied.
QString entryLine(const QObject* object, const QString& caption) {
    return object->objectName() + QLatin1Char('\t') +
           QLatin1String(object->metaObject()->className()) + QLatin1Char('\t') + caption;
}

TForm* formNamed(const QString& name) {
    for (TForm* form : TForm::forms())
        if (sameComponentName(form->objectName(), name))
            return form;
    return nullptr;
}

QObject* componentNamed(const TForm* form, const QString& name) {
    for (QObject* component : form->components())
        if (sameComponentName(component->objectName(), name))
            return component;
    return nullptr;
}

/** Applies one entry line; the class name in the line, not the component's kind, decides. */
void applyEntry(QObject* component, const CaptionLine& entry) {
    // An entry whose class is in neither list leaves its component as it is.
    static const QStringList captionOnly{
        QStringLiteral("TLabel"),    QStringLiteral("TCheckBox"), QStringLiteral("TRadioButton"),
        QStringLiteral("TTabSheet"), QStringLiteral("TForm1"),    QStringLiteral("TMenuItem")};
    static const QStringList buttons{QStringLiteral("TButton"), QStringLiteral("TBitBtn")};
    if (!hasCaption(component))
        return;
    if (captionOnly.contains(entry.className)) {
        setCaptionOf(component, entry.caption);
    } else if (buttons.contains(entry.className)) {
        setCaptionOf(component, entry.caption);
        // A button's caption also decides whether it shows: an empty one or one such as "#Save"
        // hides it, while "Save" makes it visible again.
        if (auto* widget = qobject_cast<QWidget*>(component))
            widget->setVisible(!entry.caption.isEmpty() &&
                               !entry.caption.startsWith(QLatin1Char('#')));
    }
}

} // namespace

void saveCaptionFile(const QString& fileName) {
    QStringList lines;
    for (const TForm* form : TForm::forms()) {
        // Without a name the block could not be matched to a window on loading.
        if (form->objectName().isEmpty())
            continue;
        lines << BeginForm << entryLine(form, form->caption());
        for (const QObject* component : form->components()) {
            if (!isCaptioned(component))
                continue;
            const QString caption = captionOf(component);
            if (!caption.isEmpty())
                lines << entryLine(component, caption);
        }
        lines << EndForm;
    }
    // Whole or not at all: a failed save never leaves a cut file behind.
    saveWholeFile(fileName, textFileBytes(lines));
}

void loadCaptionFile(const QString& fileName) {
    TextFileReader file(fileName);
    TForm* current = nullptr;
    while (!file.atEnd()) {
        const QString line = file.readLine();
        if (line == BeginForm) {
            const CaptionLine formLine = splitCaptionLine(file.readLine());
            if (!formLine.ok)
                continue;
            // A name that no window has makes this null, and the entries up to the next block are
            // then passed over.
            current = formNamed(formLine.name);
            // A translated title is a caption like any other.
            if (current && !formLine.caption.isEmpty())
                current->setCaption(formLine.caption);
        } else if (line != EndForm && current) {
            const CaptionLine entry = splitCaptionLine(line);
            if (!entry.ok)
                continue;
            if (QObject* component = componentNamed(current, entry.name))
                applyEntry(component, entry);
        }
    }
}
