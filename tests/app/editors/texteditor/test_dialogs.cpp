#include "EditorWindowFixture.h"
#include "app/editors/frmComment.h"
#include "app/editors/frmEditObjectTextSavePrompt.h"
#include "app/editors/frmItemDescription.h"

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

TEST(frmComment, CancelGivesNothingAndAnEmptyCommentIsAccepted)
{
    ScopedScriptedUI ui;
    QString comment = QStringLiteral("old");
    ModalAnswer cancel(QStringLiteral("frmComment"), [](QWidget *d) {
        QTest::keyClicks(d->findChild<QPlainTextEdit *>(QStringLiteral("txtComment")), QStringLiteral("typed"));
        clickButton(d, "cmdCancel");
    });
    EXPECT_FALSE(frmComment::GetComment(comment));
    EXPECT_EQ(comment, QString());

    ModalAnswer empty(QStringLiteral("frmComment"), [](QWidget *d) {
        auto *txt = d->findChild<QPlainTextEdit *>(QStringLiteral("txtComment"));
        EXPECT_EQ(txt->toPlainText(), QString()) << "every question starts empty";
        QTest::keyClicks(txt, QStringLiteral("two"));
        QTest::keyClick(txt, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(txt, QStringLiteral("lines"));
        QTest::keyClick(txt, Qt::Key_Return); // Enter confirms
    });
    EXPECT_TRUE(frmComment::GetComment(comment));
    EXPECT_EQ(comment, QStringLiteral("two\nlines"));
}

TEST(frmItemDescription, BlankDescriptionsNeedConfirmationAndAreKeptAsTyped)
{
    ScopedScriptedUI ui;
    QString result = QStringLiteral("old");
    ui->answerMsgBox(Msg::No);
    ui->answerMsgBox(Msg::Yes);
    ModalAnswer answer(QStringLiteral("frmItemDescription"), [&](QWidget *d) {
        auto *txt = d->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        EXPECT_EQ(txt->toPlainText(), QStringLiteral("current"));
        txt->setFocus();
        QTest::keyClick(txt, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible()) << "Esc belongs to the text while it has the focus";
        txt->setPlainText(QStringLiteral("   "));
        clickButton(d, "cmdOK");
        EXPECT_TRUE(d->isVisible()) << "No keeps the dialog open";
        clickButton(d, "cmdOK");
    });
    EXPECT_TRUE(frmItemDescription::GetDescription(QStringLiteral("current"), result));
    EXPECT_EQ(result, QStringLiteral("   "));
    ASSERT_EQ(ui->messages().size(), 2);
    EXPECT_EQ(ui->lastMessage().title, QStringLiteral("Save Blank Description"));

    ModalAnswer cancel(QStringLiteral("frmItemDescription"), [&](QWidget *d) {
        EXPECT_EQ(d->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"))->toPlainText(),
                  QStringLiteral("given"));
        clickButton(d, "cmdCancel");
    });
    EXPECT_FALSE(frmItemDescription::GetDescription(QStringLiteral("given"), result));
    EXPECT_EQ(result, QString());
}

class SavePrompt : public EditorWindowFixture
{
};

TEST_F(SavePrompt, OffersTheActionsOfTheObjectAndRefusesAnEmptyChoice)
{
    m_db->SetSaveChangesNewDefault(4); // not valid for a new object: nothing is selected
    QStringList offered;
    ModalAnswer answer(QStringLiteral("frmEditObjectTextSavePrompt"), [&](QWidget *d) {
        for (auto *opt : d->findChildren<QRadioButton *>()) {
            offered << opt->property("tag").toString() + QLatin1Char('=') + opt->text();
            EXPECT_FALSE(opt->isChecked());
        }
        clickButton(d, "cmdOK");
        EXPECT_TRUE(d->isVisible());
        clickButton(d, "opt3");
        clickButton(d, "cmdOK");
    });
    EXPECT_EQ(frmEditObjectTextSavePrompt::ChangesMade(*m_db, true), CloseAction::DiscardChanges);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("1=&Check In"), QStringLiteral("2=&Save Text"),
                                    QStringLiteral("3=&Discard Changes")}));
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Nothing has been selected!"));

    m_db->SetSaveChangesEditDefault(5);
    ModalAnswer preset(QStringLiteral("frmEditObjectTextSavePrompt"), [&](QWidget *d) {
        EXPECT_TRUE(d->findChild<QRadioButton *>(QStringLiteral("opt5"))->isChecked());
        EXPECT_EQ(d->findChildren<QRadioButton *>().size(), 4);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(frmEditObjectTextSavePrompt::ChangesMade(*m_db, false), CloseAction::Cancel);
    EXPECT_TRUE(preset.answered);
}
