#include "MainWindowFixture.h"
#include "WindowCatalogue.h"
#include "support/LayoutChecks.h"
#include "support/QtPrinters.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// A selected row is painted in the desktop palette's highlight colours and its text stands out from
// them, in every list, tree and grid: the row's commonest colour is the palette's highlight, and
// its text contrasts with it as the desktop's own highlighted text does.
namespace {
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// "view: fault" for each view of window whose first row, selected with the focus in the view, is
// not painted as the palette says. Views without rows are left out.
QStringList selectionFaults(QWidget *window, QStringList &checked)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return {window->objectName() + QStringLiteral(": the window never became active")};
    QStringList faults;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || !view->model() || view->model()->rowCount() == 0 || !view->selectionModel())
            continue;
        // A view the user cannot select in (the extra panel's bars, in their own colour scheme)
        // never shows a selection.
        if (view->selectionMode() == QAbstractItemView::NoSelection)
            continue;
        const QString name =
            view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className()) : view->objectName();
        QModelIndex first = view->model()->index(0, 0);
        // The arrow column of the synchronisation grid and similar picture cells are not text.
        for (int c = 0; c < view->model()->columnCount() && first.data().toString().isEmpty(); ++c)
            first = view->model()->index(0, c);
        if (first.data().toString().isEmpty())
            continue;
        view->setFocus(Qt::TabFocusReason);
        view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::qWait(10);
        const QRect cell = view->visualRect(first).adjusted(1, 1, -1, -1);
        if (cell.isEmpty())
            continue;
        const QImage image = view->viewport()->grab(cell).toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y) & 0xffffff];
        QRgb background = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        double best = 1.0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = std::max(best, contrast(it.key(), background));
        const QPalette palette = view->palette();
        const QRgb highlight = palette.color(QPalette::Active, QPalette::Highlight).rgb() & 0xffffff;
        const double wanted =
            contrast(palette.color(QPalette::Active, QPalette::HighlightedText).rgb(), highlight) * 0.6;
        checked << name;
        saveScreenshot(window, QStringLiteral("selection-%1-%2").arg(window->objectName(), name));
        // The style shades its highlight a little.
        const bool nearHighlight = std::abs(qRed(background) - qRed(highlight)) <= 8 &&
                                   std::abs(qGreen(background) - qGreen(highlight)) <= 8 &&
                                   std::abs(qBlue(background) - qBlue(highlight)) <= 8;
        if (!nearHighlight)
            faults << QStringLiteral("%1: row painted %2, not the highlight %3")
                          .arg(name, QColor(background).name(), QColor(highlight).name());
        else if (best < wanted)
            faults << QStringLiteral("%1: text contrast %2 < %3").arg(name).arg(best, 0, 'f', 1).arg(wanted, 0, 'f', 1);
    }
    return faults;
}
} // namespace

TEST_F(WindowCatalogue, SelectedRowsShowThePaletteHighlightReadably)
{
    QStringList checked;
    for (const Window &entry : windows())
        withWindow(entry, [&](QWidget *w) { EXPECT_EQ(selectionFaults(w, checked), QStringList()) << entry.name; });
    // The lists that hold rows in these windows were all looked at.
    for (const char *view :
         {"tvwCaterogies", "grdPermission", "lvwHistory", "grd", "lstModules", "lvwDeletedItems", "grd1", "lvwItems"})
        EXPECT_TRUE(checked.contains(QLatin1String(view)))
            << view << ": " << checked.join(QLatin1Char(' ')).toStdString();
}

TEST(MainWindowSelection, TheTreeShowsThePaletteHighlightReadably)
{
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    mdiMain window{mdiMain::ProjectBrowserHooks{}};
    ASSERT_NO_FATAL_FAILURE(openProjectIn(window, env, *ui));
    QStringList checked;
    EXPECT_EQ(selectionFaults(&window, checked), QStringList());
    EXPECT_TRUE(checked.contains(QStringLiteral("tvwDBT"))) << checked.join(QLatin1Char(' ')).toStdString();
}
