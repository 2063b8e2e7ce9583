#include "app/mainwindow/ExtraPanel.h"

#include "app/widgets/ExplorerBarStyle.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardItemModel>

namespace {
enum Role {
    KeyRole = Qt::UserRole + 1,
    CommandRole,
    StyleRole,
    EnabledRole,
    SpecialRole,
    // What the row is painted with across its whole width, the indentation included.
    RowBrushRole,
};

// The command a line sends; a line without one (its role unset) sends none.
CommandId commandOf(const QVariant &role)
{
    return role.isValid() ? role.value<CommandId>() : CommandId::None;
}

// A line's text colour: the bar's colour for lines, its hot colour under the pointer, grey when
// disabled.
QBrush lineForeground(const QStandardItem *line, bool hot, const QPalette &palette)
{
    if (!line->data(EnabledRole).toBool())
        return palette.brush(QPalette::Disabled, QPalette::Text);
    const ExplorerBarColours c = ExplorerBarColoursFor(line->parent()->data(SpecialRole).toBool());
    const bool link = line->data(StyleRole).value<ExtraPanel::LineStyle>() == ExtraPanel::LineStyle::Link;
    return hot && link ? c.itemTextHot : c.itemText;
}
} // namespace

ExtraPanel::ExtraPanel(QWidget *parent) : QTreeView(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setExpandsOnDoubleClick(false);
    setItemsExpandable(true);
    setMouseTracking(true);
    setWordWrap(true);
    InitEBARStyle(this);
    connect(this, &QTreeView::entered, this, &ExtraPanel::setHotLine);
    connect(this, &QTreeView::clicked, this, &ExtraPanel::onClicked);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        if (!m_settingState)
            emit barToggled(i.data(KeyRole).toString(), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (!m_settingState)
            emit barToggled(i.data(KeyRole).toString(), false);
    });
}

QStandardItem *ExtraPanel::bar(const QString &key) const
{
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->item(i)->data(KeyRole).toString() == key)
            return m_model->item(i);
    return nullptr;
}

QStandardItem *ExtraPanel::line(const QString &barKey, const QString &key) const
{
    QStandardItem *b = bar(barKey);
    if (!b)
        return nullptr;
    for (int i = 0; i < b->rowCount(); ++i)
        if (b->child(i)->data(KeyRole).toString() == key)
            return b->child(i);
    return nullptr;
}

void ExtraPanel::clearBars()
{
    m_hotLine = nullptr;
    m_model->clear();
}

void ExtraPanel::addBar(const QString &key, const QString &title, bool special)
{
    auto *item = new QStandardItem(title);
    item->setData(key, KeyRole);
    item->setEditable(false);
    item->setSelectable(false);
    QFont f = font();
    f.setBold(true);
    item->setFont(f);
    const ExplorerBarColours c = ExplorerBarColoursFor(special);
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, c.titleStart);
    gradient.setColorAt(1, c.titleEnd);
    item->setData(QBrush(gradient), RowBrushRole);
    item->setForeground(c.titleText);
    item->setData(special, SpecialRole);
    m_model->appendRow(item);
    setBarExpanded(key, true);
}

bool ExtraPanel::hasBar(const QString &key) const
{
    return bar(key) != nullptr;
}

void ExtraPanel::removeBar(const QString &key)
{
    if (QStandardItem *b = bar(key)) {
        if (m_hotLine && m_hotLine->parent() == b)
            m_hotLine = nullptr;
        m_model->removeRow(b->row());
    }
}

QStringList ExtraPanel::barKeys() const
{
    QStringList keys;
    for (int i = 0; i < m_model->rowCount(); ++i)
        keys << m_model->item(i)->data(KeyRole).toString();
    return keys;
}

void ExtraPanel::setBarExpanded(const QString &key, bool expanded)
{
    if (QStandardItem *b = bar(key)) {
        m_settingState = true;
        setExpanded(b->index(), expanded);
        m_settingState = false;
    }
}

bool ExtraPanel::barExpanded(const QString &key) const
{
    const QStandardItem *b = bar(key);
    return b && isExpanded(b->index());
}

void ExtraPanel::addLine(const QString &barKey, const QString &key, const QString &text, CommandId command,
                         const QIcon &icon,
                         int index, LineStyle style)
{
    QStandardItem *b = bar(barKey);
    if (!b)
        return;
    QStandardItem *item = line(barKey, key);
    if (!item) {
        item = new QStandardItem(icon, text);
        item->setData(key, KeyRole);
        item->setData(QVariant::fromValue(style), StyleRole);
        item->setData(true, EnabledRole);
        item->setEditable(false);
        item->setToolTip(text);
        if (style == LineStyle::Link) {
            QFont f = font();
            f.setUnderline(true);
            item->setFont(f);
        }
        item->setData(QBrush(ExplorerBarColoursFor(b->data(SpecialRole).toBool()).body), RowBrushRole);
        if (index < 0 || index >= b->rowCount())
            b->appendRow(item);
        else
            b->insertRow(index, item);
    }
    if (command != CommandId::None)
        item->setData(QVariant::fromValue(command), CommandRole);
    item->setForeground(lineForeground(item, false, palette()));
}

bool ExtraPanel::hasLine(const QString &barKey, const QString &key) const
{
    return line(barKey, key) != nullptr;
}

void ExtraPanel::removeLine(const QString &barKey, const QString &key)
{
    if (QStandardItem *l = line(barKey, key)) {
        if (l == m_hotLine)
            m_hotLine = nullptr;
        l->parent()->removeRow(l->row());
    }
}

QStringList ExtraPanel::lineKeys(const QString &barKey) const
{
    QStringList keys;
    if (const QStandardItem *b = bar(barKey))
        for (int i = 0; i < b->rowCount(); ++i)
            keys << b->child(i)->data(KeyRole).toString();
    return keys;
}

QString ExtraPanel::lineText(const QString &barKey, const QString &key) const
{
    const QStandardItem *l = line(barKey, key);
    return l ? l->text() : QString();
}

CommandId ExtraPanel::lineCommand(const QString &barKey, const QString &key) const
{
    const QStandardItem *l = line(barKey, key);
    return l ? commandOf(l->data(CommandRole)) : CommandId::None;
}

int ExtraPanel::linePosition(const QString &barKey, const QString &key) const
{
    const QStandardItem *l = line(barKey, key);
    return l ? l->row() : -1;
}

void ExtraPanel::setLineEnabled(const QString &barKey, const QString &key, bool enabled)
{
    QStandardItem *l = line(barKey, key);
    if (!l)
        return;
    l->setData(enabled, EnabledRole);
    l->setForeground(lineForeground(l, l == m_hotLine, palette()));
}

void ExtraPanel::setHotLine(const QModelIndex &index)
{
    QStandardItem *hot = index.parent().isValid() ? m_model->itemFromIndex(index) : nullptr;
    if (hot == m_hotLine)
        return;
    if (m_hotLine)
        m_hotLine->setForeground(lineForeground(m_hotLine, false, palette()));
    m_hotLine = hot;
    if (m_hotLine)
        m_hotLine->setForeground(lineForeground(m_hotLine, true, palette()));
}

void ExtraPanel::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant brush = index.data(RowBrushRole);
    if (brush.isValid())
        painter->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()),
                          brush.value<QBrush>());
    QTreeView::drawRow(painter, option, index);
}

void ExtraPanel::leaveEvent(QEvent *event)
{
    setHotLine(QModelIndex());
    QTreeView::leaveEvent(event);
}

void ExtraPanel::onClicked(const QModelIndex &index)
{
    if (!index.parent().isValid()) {
        // A click on a bar's title opens or closes it.
        setExpanded(index, !isExpanded(index));
        return;
    }
    const bool enabled = index.data(EnabledRole).toBool();
    emit lineClicked(index.data(KeyRole).toString(), enabled ? commandOf(index.data(CommandRole)) : CommandId::None);
}
