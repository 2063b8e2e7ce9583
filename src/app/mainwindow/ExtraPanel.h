#pragma once

#include "core/mainwindow/KOVRACommandId.h"

#include <QIcon>
#include <QTreeView>

class QStandardItem;
class QStandardItemModel;

// The extra information panel under the database tree: a column of titled bars, each with lines;
// a link line runs a command when clicked, a text line only shows its text. Bars and lines are
// addressed by key (a line's key is unique within its bar). The user opens and closes a bar by
// clicking its title. The panel wears the explorer-bar colour scheme: a special bar in blue, the
// others in grey, on a blue-grey ground.
class ExtraPanel : public QTreeView
{
    Q_OBJECT
public:
    enum class LineStyle {
        Link,
        Text,
    };

    explicit ExtraPanel(QWidget *parent = nullptr);

    void clearBars();
    // Adds a bar at the end, opened; a special bar is drawn highlighted.
    void addBar(const QString &key, const QString &title, bool special);
    bool hasBar(const QString &key) const;
    void removeBar(const QString &key);
    QStringList barKeys() const;
    void setBarExpanded(const QString &key, bool expanded);
    bool barExpanded(const QString &key) const;

    // The line with key in the bar, added first when missing: at the end (index -1) or before the
    // line at index (0-based). An existing line keeps its text, icon, style and place; a command
    // other than None is stored on it either way.
    void addLine(const QString &bar, const QString &key, const QString &text, CommandId command, const QIcon &icon, int index,
                 LineStyle style);
    bool hasLine(const QString &bar, const QString &key) const;
    void removeLine(const QString &bar, const QString &key);
    QStringList lineKeys(const QString &bar) const;
    QString lineText(const QString &bar, const QString &key) const;
    CommandId lineCommand(const QString &bar, const QString &key) const;
    int linePosition(const QString &bar, const QString &key) const;
    // A disabled link line is shown greyed and runs nothing.
    void setLineEnabled(const QString &bar, const QString &key, bool enabled);

signals:
    // A line was clicked (text lines too, with CommandId::None).
    void lineClicked(const QString &key, CommandId command);
    // The user opened or closed a bar.
    void barToggled(const QString &key, bool expanded);

protected:
    void leaveEvent(QEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QStandardItem *bar(const QString &key) const;
    // The link line under the pointer takes the bar's hot colour.
    void setHotLine(const QModelIndex &index);
    QStandardItem *line(const QString &bar, const QString &key) const;
    void onClicked(const QModelIndex &index);

    QStandardItemModel *m_model;
    bool m_settingState = false;
    QStandardItem *m_hotLine = nullptr;
};
