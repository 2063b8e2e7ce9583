#include "app/common/KOVRAIconRegistry.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// Icon key -> (freedesktop theme name or "", bundled drawing).
struct Mapping
{
    const char *theme;
    const char *bundled;
};

const QHash<QString, Mapping> &mappings()
{
    static const QHash<QString, Mapping> table = {
        // Object kinds and their collections (drawn by the program: themes have no such icons).
        {"STOREDPROCEDURE", {"", "procedure"}},
        {"VIEW", {"", "view"}},
        {"USERDEFINEDFUNCTION", {"", "function"}},
        {"TRIGGER", {"", "trigger"}},
        {"TABLE", {"", "table"}},
        {"TRIGGER:INSERT", {"", "trigger-insert"}},
        {"TRIGGER:UPDATE", {"", "trigger-update"}},
        {"TRIGGER:DELETE", {"", "trigger-delete"}},
        {"FIELD", {"", "field"}},
        {"FIELDDATA", {"", "fielddata"}},
        {"OWNER", {"", "owner"}},
        {"CHECKEDOUTBY", {"", "checkedoutby"}},
        {"PERMISSION:USER", {"", "user"}},
        {"PERMISSION:ROLE", {"", "role"}},
        {"PERMISSION:NONE", {"", "none"}},
        {"PERMISSION:GRANT", {"", "grant"}},
        {"PERMISSION:DENY", {"", "deny"}},
        {"PERMISSION:OWNER", {"", "owner"}},
        {"PERMISSIONS", {"", "key"}},
        {"DESCRIPTION", {"", "description"}},
        {"DIFFERENCE", {"", "difference"}},
        {"SYNC", {"", "sync"}},
        {"SYNC:NONE", {"", "sync-none"}},
        {"SYNC:SQL", {"", "project"}},
        {"SYNC:VSS", {"", "checkin"}},
        {"SYNC:ADDVSS", {"", "add"}},
        {"SYNC:ADDSQL", {"", "add"}},
        {"SYNC:REMOVEVSS", {"", "remove"}},
        {"SYNC:REMOVESQL", {"", "remove"}},
        {"VSS:GETLATESTVERSION", {"", "getlatest"}},
        {"VSS:CHECKOUT", {"", "checkout"}},
        {"VSS:CHECKIN", {"", "checkin"}},
        {"VSS:UNDOCHECKOUT", {"", "undocheckout"}},
        {"VSS:HISTORY", {"", "history"}},
        {"SQLQUERY", {"", "sqlquery"}},
        {"SQLQUERY:EXECUTE", {"", "execute"}},
        {"SQLQUERY:PARSE", {"", "parse"}},
        {"SQLQUERY:PANEL", {"", "panel"}},
        {"EDIT:TEST", {"", "test"}},
        {"PROJECT", {"", "project"}},
        {"PROJECT:BROWSER", {"", "browser"}},
        {"DOCGEN", {"", "docgen"}},
        {"SCRIPTGEN", {"", "scriptgen"}},
        {"UNDELETE", {"", "undelete"}},
        {"RENAME", {"", "rename"}},
        {"MAIL:BUG", {"", "bug"}},
        {"MAIL:FEATURE", {"", "feature"}},
        {"VIEW:DBT", {"", "dbtree"}},
        {"VIEW:TOOLBAR", {"", "toolbar"}},
        {"VIEW:EXTRAPANEL", {"", "extrapanel"}},
        {"DRAGSUB", {"", "dragsub"}},
        {"WINDOW", {"", "window"}},
        {"WINDOW:TILEHOR", {"", "tilehor"}},
        {"WINDOW:TILEVER", {"", "tilever"}},
        {"WINDOW:CASCADE", {"", "cascade"}},
        {"WINDOW:MAXALL", {"", "maximise"}},
        {"WINDOW:MINALL", {"", "minimise"}},
        {"APP", {"", "app"}},
        // Commands that the desktop theme names.
        {"NEW", {"document-new", "new"}},
        {"EDIT", {"document-edit", "edit"}},
        {"DELETE", {"edit-delete", "delete"}},
        {"REFRESH", {"view-refresh", "refresh"}},
        {"EDIT:UNDO", {"edit-undo", "undo"}},
        {"EDIT:REDO", {"edit-redo", "redo"}},
        {"EDIT:CUT", {"edit-cut", "cut"}},
        {"EDIT:COPY", {"edit-copy", "copy"}},
        {"EDIT:PASTE", {"edit-paste", "paste"}},
        {"EDIT:OPENFILE", {"document-open", "open"}},
        {"EDIT:SAVEFILE", {"document-save", "save"}},
        {"SEARCH:FIND", {"edit-find", "find"}},
        {"SEARCH:REPLACE", {"edit-find-replace", "replace"}},
        {"HELP", {"help-contents", "help"}},
        {"APP:ABOUT", {"help-about", "about"}},
        {"APP:EXIT", {"application-exit", "exit"}},
        {"APP:OPTIONS", {"preferences-system", "options"}},
        {"WINDOW:NEXT", {"go-next", "next"}},
        {"WINDOW:PREVIOUS", {"go-previous", "previous"}},
        {"WEB", {"internet-web-browser", "web"}},
    };
    return table;
}

// The kinds whose icons carry state badges, and their collections.
const QHash<QString, QString> &collectionKinds()
{
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("STOREDPROCEDURES"), QStringLiteral("STOREDPROCEDURE")},
        {QStringLiteral("VIEWS"), QStringLiteral("VIEW")},
        {QStringLiteral("USERDEFINEDFUNCTIONS"), QStringLiteral("USERDEFINEDFUNCTION")},
        {QStringLiteral("TRIGGERS"), QStringLiteral("TRIGGER")},
        {QStringLiteral("TABLES"), QStringLiteral("TABLE")},
    };
    return kinds;
}

const int kSizes[] = {16, 22, 24, 32, 48};

enum class Badge { None, New, NotInSQL, NotInVSS, CheckedIn, CheckedOutByMe, CheckedOutByOther };

Badge badgeFor(const QString &state)
{
    if (state == QLatin1String("NEW"))
        return Badge::New;
    if (state == QLatin1String("SQLBROKEN"))
        return Badge::NotInSQL;
    if (state == QLatin1String("VSSBROKEN"))
        return Badge::NotInVSS;
    if (state == QLatin1String("CHECKEDIN"))
        return Badge::CheckedIn;
    if (state == QLatin1String("CHECKEDOUT"))
        return Badge::CheckedOutByMe;
    if (state == QLatin1String("CHECKEDINOUT"))
        return Badge::CheckedOutByOther;
    return Badge::None;
}

// A small mark in the lower right quarter (the upper left for New), drawn over the kind's icon.
void drawBadge(QPainter &p, int size, Badge badge)
{
    const qreal s = size / 16.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s, s);
    const QRectF corner(8.5, 8.5, 7, 7);
    auto disc = [&](const QColor &fill) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(fill);
        p.drawEllipse(corner);
    };
    QPen mark(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (badge) {
    case Badge::New: {
        QPainterPath star;
        star.moveTo(3.5, 0.3);
        star.lineTo(4.5, 2.6);
        star.lineTo(7, 2.8);
        star.lineTo(5, 4.4);
        star.lineTo(5.7, 6.9);
        star.lineTo(3.5, 5.5);
        star.lineTo(1.3, 6.9);
        star.lineTo(2, 4.4);
        star.lineTo(0, 2.8);
        star.lineTo(2.5, 2.6);
        star.closeSubpath();
        p.setPen(QPen(QColor(0xb8, 0x8a, 0x00), 0.8));
        p.setBrush(QColor(0xff, 0xd2, 0x1f));
        p.drawPath(star);
        break;
    }
    case Badge::NotInSQL:
        disc(QColor(0xc9, 0x30, 0x2c));
        p.setPen(mark);
        p.drawLine(QPointF(10.4, 10.4), QPointF(13.6, 13.6));
        p.drawLine(QPointF(13.6, 10.4), QPointF(10.4, 13.6));
        break;
    case Badge::NotInVSS:
        disc(QColor(0xe0, 0x8a, 0x00));
        p.setPen(mark);
        p.drawLine(QPointF(10.3, 12), QPointF(13.7, 12));
        break;
    case Badge::CheckedIn:
        disc(QColor(0x2f, 0x7d, 0x32));
        p.setPen(mark);
        p.drawPolyline(QPolygonF({QPointF(10.2, 12.1), QPointF(11.6, 13.4), QPointF(13.8, 10.7)}));
        break;
    case Badge::CheckedOutByMe:
        disc(QColor(0xc9, 0x30, 0x2c));
        p.setPen(mark);
        p.drawPolyline(QPolygonF({QPointF(10.2, 12.1), QPointF(11.6, 13.4), QPointF(13.8, 10.7)}));
        break;
    case Badge::CheckedOutByOther: {
        p.setPen(QPen(Qt::white, 0.8));
        p.setBrush(QColor(0x5a, 0x64, 0x70));
        p.drawRoundedRect(QRectF(9, 11.5, 6.5, 4.3), 0.8, 0.8);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0x5a, 0x64, 0x70), 1.3));
        p.drawArc(QRectF(10.3, 8.8, 3.9, 5), 0, 180 * 16);
        break;
    }
    case Badge::None:
        break;
    }
    p.restore();
}

QIcon compose(const QIcon &base, const std::function<void(QPainter &, int)> &over)
{
    QIcon result;
    for (int size : kSizes) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        base.paint(&p, QRect(0, 0, size, size));
        over(p, size);
        p.end();
        result.addPixmap(pm);
    }
    return result;
}

} // namespace

KOVRAIconRegistry::KOVRAIconRegistry(Source source) : m_source(source)
{}

QIcon KOVRAIconRegistry::bundled(const QString &name) const
{
    QSvgRenderer renderer(QStringLiteral(":/kovra/icons/%1.svg").arg(name));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (int size : kSizes) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

bool KOVRAIconRegistry::IsKnown(const QString &key) const
{
    const QString k = key.toUpper();
    if (mappings().contains(k) || collectionKinds().contains(k))
        return true;
    const int colon = k.indexOf(QLatin1Char(':'));
    return colon > 0 && mappings().contains(k.left(colon)) && badgeFor(k.mid(colon + 1)) != Badge::None;
}

QIcon KOVRAIconRegistry::build(const QString &k) const
{
    if (const auto it = mappings().constFind(k); it != mappings().constEnd()) {
        if (m_source == Source::Theme && *it->theme) {
            const QIcon themed = QIcon::fromTheme(QLatin1String(it->theme));
            // A theme entry that cannot draw (a format without its image plug-in) counts as none.
            if (!themed.isNull() && !themed.pixmap(16).isNull())
                return themed;
        }
        return bundled(QLatin1String(it->bundled));
    }
    if (const auto it = collectionKinds().constFind(k); it != collectionKinds().constEnd()) {
        const QIcon kind = Icon(*it);
        return compose(bundled(QStringLiteral("folder")), [&kind](QPainter &p, int size) {
            const int inner = size * 5 / 8;
            kind.paint(&p, QRect(size - inner, size - inner, inner, inner));
        });
    }
    const int colon = k.indexOf(QLatin1Char(':'));
    if (colon > 0 && mappings().contains(k.left(colon))) {
        const Badge badge = badgeFor(k.mid(colon + 1));
        if (badge != Badge::None) {
            const QIcon kind = Icon(k.left(colon));
            return compose(kind, [badge](QPainter &p, int size) { drawBadge(p, size, badge); });
        }
    }
    return bundled(QStringLiteral("app"));
}

QIcon KOVRAIconRegistry::Icon(const QString &key) const
{
    const QString k = key.toUpper();
    if (const auto it = m_cache.constFind(k); it != m_cache.constEnd())
        return *it;
    const QIcon icon = build(k);
    m_cache.insert(k, icon);
    return icon;
}
