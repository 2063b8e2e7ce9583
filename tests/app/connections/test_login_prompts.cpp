#include "app/connections/frmSQLPassword.h"
#include "app/connections/frmVSSPassword.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
template <typename W>
QLineEdit *field(W &w, const char *name)
{
    return w.template findChild<QLineEdit *>(QString::fromLatin1(name));
}
template <typename W>
void click(W &w, const char *name)
{
    w.template findChild<QPushButton *>(QString::fromLatin1(name))->click();
}
} // namespace

TEST(frmSQLPassword, EmptyUserKeepsOpenEmptyPasswordAccepted)
{
    ScopedScriptedUI ui;
    frmSQLPassword w;
    QString user = QStringLiteral("old");
    QString pwd = QStringLiteral("oldpwd");
    QTimer::singleShot(0, &w, [&] {
        EXPECT_EQ(field(w, "txtServer")->text(), QStringLiteral("(localdb)"));
        EXPECT_EQ(field(w, "txtDatabase")->text(), QStringLiteral("Sales"));
        EXPECT_EQ(field(w, "txtPwd")->text(), QString()); // the password is never shown back
        EXPECT_TRUE(field(w, "txtServer")->isReadOnly());
        EXPECT_EQ(w.focusWidget(), field(w, "txtPwd"));
        field(w, "txtServer")->setText(QStringLiteral("typed into a locked field"));
        field(w, "txtUserName")->clear();
        click(w, "cmdOK");
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui->lastMessage().text, QStringLiteral("User Name is missing"));
        EXPECT_EQ(ui->lastMessage().title, QStringLiteral("Invalid Data"));
        EXPECT_EQ(w.focusWidget(), field(w, "txtUserName"));
        QTest::keyClicks(field(w, "txtUserName"), QStringLiteral("sa_user"));
        click(w, "cmdOK");
    });
    ASSERT_TRUE(w.GetUserNameAndPassword(QStringLiteral("(localdb)"), QStringLiteral("Sales"), user, pwd));
    EXPECT_EQ(user, QStringLiteral("sa_user"));
    EXPECT_EQ(pwd, QString());
}

TEST(frmSQLPassword, CancelLeavesTextsAndLongNameShownWhole)
{
    ScopedScriptedUI ui;
    frmSQLPassword w;
    const QString longName(35, QLatin1Char('u'));
    QString user = longName;
    QString pwd = QStringLiteral("keep");
    QTimer::singleShot(0, &w, [&] {
        EXPECT_EQ(field(w, "txtUserName")->text(), longName);
        QTest::keyClicks(field(w, "txtPwd"), QStringLiteral("secret"));
        click(w, "cmdCancel");
    });
    EXPECT_FALSE(w.GetUserNameAndPassword(QStringLiteral("srv"), QStringLiteral("db"), user, pwd));
    EXPECT_EQ(user, longName);
    EXPECT_EQ(pwd, QStringLiteral("keep"));
}

TEST(frmSQLPassword, TypingIsLimitedAndF1OpensTopic11)
{
    ScopedScriptedUI ui;
    frmSQLPassword w;
    QString user, pwd;
    QTimer::singleShot(0, &w, [&] {
        field(w, "txtUserName")->clear();
        QTest::keyClicks(field(w, "txtUserName"), QString(40, QLatin1Char('a')));
        EXPECT_EQ(field(w, "txtUserName")->text().size(), 30);
        QTest::keyClick(&w, Qt::Key_F1);
        EXPECT_EQ(ui->helpTopics, QList<int>{11});
        click(w, "cmdOK");
    });
    EXPECT_TRUE(w.GetUserNameAndPassword(QStringLiteral("s"), QStringLiteral("d"), user, pwd));
    EXPECT_EQ(user.size(), 30);
}

TEST(frmVSSPassword, ReturnsTypedValues)
{
    ScopedScriptedUI ui;
    frmVSSPassword w;
    QString user = QStringLiteral("anna");
    QString pwd;
    QTimer::singleShot(0, &w, [&] {
        EXPECT_EQ(field(w, "txtIniFile")->text(), QStringLiteral("/stores/main/srcsafe.ini"));
        EXPECT_EQ(field(w, "txtUserName")->text(), QStringLiteral("anna"));
        QTest::keyClicks(field(w, "txtPwd"), QStringLiteral(" pass word "));
        click(w, "cmdOK");
    });
    ASSERT_TRUE(w.GetUserNameAndPassword(QStringLiteral("/stores/main/srcsafe.ini"), user, pwd));
    EXPECT_EQ(user, QStringLiteral("anna"));
    EXPECT_EQ(pwd, QStringLiteral(" pass word ")); // never trimmed
}
