// SPDX-License-Identifier: MIT
#include "app/fake_dialogs.h"
#include "app/message_catalog.h"
#include "codegen/messages.h"
#include "widgets/components.h"

#include <gtest/gtest.h>

namespace {

// Builds a bare form with one page control and a message catalog on it, without the main window.
// The catalog puts its texts into labels on a page of its own and reads them back on request, so
// the tests change a label and then ask the catalog again.
struct CatalogFixture {
    FakeDialogs dialogs;
    // The order of the members matters: the form is given a pointer to dialogs, and pages and
    // catalog are built from the form.
    TForm form{Environment{QStringLiteral("/tmp/Quelbrix"), &dialogs, nullptr, {}}};
    TPageControl* pages = form.make<TPageControl>("PageControl1", &form);
    MessageCatalog catalog{form, pages};

    // Gives null when no component has the name, and also when the one that has it is not a
    // TLabel.
    TLabel* labelNamed(const char* name) const {
        for (QObject* component : form.components())
            if (component->objectName() == QLatin1String(name))
                return qobject_cast<TLabel*>(component);
        return nullptr;
    }
};

} // namespace

TEST(MessageCatalogTest, TextsAreTheLabelsCaptionsAsTheyReadNow) {
    CatalogFixture f;
    EXPECT_EQ(f.catalog.text(Message::MsgCancelled, {qlonglong(7)}),
              QStringLiteral("Cancelled after 7 records."));
    EXPECT_EQ(f.catalog.runMessages().notTerminated,
              QString::fromUtf8(MessageText::FieldNameNotTerminated));

    // A caption file's translation is what the window says from then on.
    f.labelNamed("LabelMsgCancelled")
        ->setText(QStringLiteral("Abgebrochen nach %d Datens\u00e4tzen."));
    f.labelNamed("LabelErrFldNameNotTerm")->setText(QStringLiteral("Feldname nicht beendet"));
    f.labelNamed("LabelErrFileNameDot")->setText(QStringLiteral("Punkt"));
    // The pattern comes from the label at the time of the call: its %d takes the 7.
    EXPECT_EQ(f.catalog.text(Message::MsgCancelled, {qlonglong(7)}),
              QStringLiteral("Abgebrochen nach 7 Datens\u00e4tzen."));
    EXPECT_EQ(f.catalog.runMessages().notTerminated, QStringLiteral("Feldname nicht beendet"));
    EXPECT_EQ(f.catalog.fileNameMessages().dot, QStringLiteral("Punkt"));

    // Without arguments a text is no pattern: a "%" in it stays.
    f.labelNamed("LabelCaptionYes")->setText(QStringLiteral("100% &ja"));
    EXPECT_EQ(f.catalog.text(Message::CaptionYes), QStringLiteral("100% &ja"));
}

TEST(MessageCatalogTest, ItsLabelsAreHiddenOnTheirOwnPage) {
    CatalogFixture f;
    EXPECT_EQ(f.pages->count(), 1);
    EXPECT_FALSE(f.pages->isTabVisible(0));
    EXPECT_EQ(f.catalog.textNamed(QStringLiteral("LabelFilterSheets")),
              QStringLiteral("Spreadsheets (*.xlsx *.xlsm *.ods)"));
    // An unknown name gives no value, which callers can tell from an empty text.
    EXPECT_EQ(f.catalog.textNamed(QStringLiteral("LabelNoSuchFilter")), std::nullopt);
    EXPECT_EQ(f.labelNamed("LabelFilterSheets")->parent(), f.catalog.page());
}
