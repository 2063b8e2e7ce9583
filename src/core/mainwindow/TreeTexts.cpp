#include "core/mainwindow/TreeTexts.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>

QString ExpandTemplate(const QString &text, const TemplateValues &values)
{
    static const QRegularExpression placeholder(
        QStringLiteral("<(DATE|TIME|DONEBYVSS|DONEBYSQL|TABLEWITHOWNER|TABLE|TABLEOWNER)>"));
    const QString withOwner = values.owner.isEmpty() ? values.table : values.owner + QLatin1Char('.') + values.table;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(done, m.capturedStart() - done);
        const QString name = m.captured(1);
        if (name == QLatin1String("DATE"))
            out += values.now.toString(QStringLiteral("dd.MM.yyyy"));
        else if (name == QLatin1String("TIME"))
            out += values.now.toString(QStringLiteral("HH:mm"));
        else if (name == QLatin1String("DONEBYVSS"))
            out += values.vssUser;
        else if (name == QLatin1String("DONEBYSQL"))
            out += values.sqlLogin;
        else if (name == QLatin1String("TABLEWITHOWNER"))
            out += withOwner;
        else if (name == QLatin1String("TABLE"))
            out += values.table;
        else
            out += values.owner;
        done = m.capturedEnd();
    }
    out += QStringView(text).mid(done);
    return out;
}

std::optional<int> ProgressPercent(qint32 current, qint32 total)
{
    if (total <= 0)
        return std::nullopt;
    // Exact in integers: 100 * current / total with halves going to the even neighbour.
    const qint64 scaled = qint64(current) * 100;
    qint64 quotient = scaled / total;
    const qint64 twiceRemainder = 2 * (scaled % total);
    if (twiceRemainder > total || (twiceRemainder == total && quotient % 2 != 0))
        ++quotient;
    return int(quotient);
}

std::optional<QString> ProgressText(ProgressPhase phase, const QString &displayName, qint32 current, qint32 total)
{
    const std::optional<int> percent = ProgressPercent(current, total);
    if (!percent)
        return std::nullopt;
    const QString verb = phase == ProgressPhase::Retrieve ? QStringLiteral("Getting - ") : QStringLiteral("Adding - ");
    return verb + displayName + QStringLiteral(": ") + QString::number(*percent) + QLatin1Char('%');
}

QString BracketedObjectName(const QString &owner, const QString &name)
{
    return owner.isEmpty() ? QStringLiteral("[%1]").arg(name) : QStringLiteral("[%1].[%2]").arg(owner, name);
}

QString ImportanceWord(int importance)
{
    switch (importance) {
    case 1:
        return QStringLiteral("HIGH");
    case 2:
        return QStringLiteral("Normal");
    case 3:
        return QStringLiteral("Low");
    default:
        return QString();
    }
}

QString SupportMailLink(const QString &address, MailKind kind, int importance)
{
    const bool bug = kind == MailKind::BugReport;
    const QString subject =
        (bug ? QStringLiteral("Bug Report - Importance: ") : QStringLiteral("Feature Request - Importance: ")) +
        ImportanceWord(importance);
    const QString body =
        bug ? QStringLiteral("(Please write the bug details here. The more detail the better and a screen shot is "
                             "also always welcome.)")
            : QStringLiteral("(Please write the details, of the feature you would like to request, here)");
    // Every part is percent-encoded, so a space, "&" or "#" in a text cannot end or change the link.
    QUrlQuery query;
    query.setQueryItems({{QStringLiteral("Subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject))},
                         {QStringLiteral("Body"), QString::fromLatin1(QUrl::toPercentEncoding(body))}});
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}
