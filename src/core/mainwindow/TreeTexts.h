#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The texts the database tree and its object commands build: new-object templates, progress
// lines, the delete question and the support mail links. No widgets; the main window shows them.

// What the placeholders of a default object text stand for.
struct TemplateValues
{
    QDateTime now;
    QString vssUser;  // "<DONEBYVSS>"
    QString sqlLogin; // "<DONEBYSQL>"
    QString table;    // "<TABLE>"
    QString owner;    // "<TABLEOWNER>"
};

// Fills the placeholders "<DATE>" (dd.mm.yyyy), "<TIME>" (hh:mm, 24 hours), "<DONEBYVSS>",
// "<DONEBYSQL>", "<TABLEWITHOWNER>" (owner.table, or the table alone without an owner),
// "<TABLE>" and "<TABLEOWNER>", written exactly so (case-sensitive). One pass over the text: a
// value that itself contains a placeholder (a table named "<TABLE>") is put in as it stands.
QString ExpandTemplate(const QString &text, const TemplateValues &values);

// The whole-number percentage of current out of total, halves rounded to the even number
// (1 of 8 is 12, 3 of 8 is 38); nothing when total is 0 or less.
std::optional<int> ProgressPercent(qint32 current, qint32 total);

enum class ProgressPhase {
    Retrieve, // the kind's lists are read from SQL Server and the version store
    Adding,   // the tree nodes are built
};
// "Getting - Stored Procedures: 50%" or "Adding - ...", nothing when total is 0 or less.
std::optional<QString> ProgressText(ProgressPhase phase, const QString &displayName, qint32 current, qint32 total);

// "[dbo].[MyProc]", or "[MyProc]" without an owner: the object as the delete questions name it.
QString BracketedObjectName(const QString &owner, const QString &name);

enum class MailKind {
    BugReport,
    FeatureRequest,
};
// The word for an importance: 1 "HIGH", 2 "Normal", 3 "Low", anything else "".
QString ImportanceWord(int importance);
// The mailto link to the support address with the subject naming the kind and importance and the
// body prompt, every part percent-encoded.
QString SupportMailLink(const QString &address, MailKind kind, int importance);
