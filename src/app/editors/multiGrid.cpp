#include "app/editors/multiGrid.h"

#include "app/editors/tabButton.h"
#include "core/connections/KOVRASQL.h"
#include "core/query/QueryExecution.h"
#include "core/query/QueryText.h"
#include "core/query/ResultTableModel.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

namespace {
constexpr int kTabGap = 3;   // between the tab buttons and the left edge
constexpr int kGridGap = 1;  // between stacked grids
constexpr int kGridLeft = 1; // space left and right of each grid
constexpr int kMinRows = 2;  // rows a stacked grid shows at the least
constexpr int kMaxRows = 8;  // and at the most
constexpr int kMaxColumnWidth = 320;
} // namespace

multiGrid::multiGrid(QWidget *parent)
    : QWidget(parent), m_execution(new QueryExecution(this)), m_txtMessages(new QPlainTextEdit(this)),
      m_picResults(new QScrollArea(this)), m_resultsPanel(new QWidget), m_picButtons(new QWidget(this)),
      m_cmdMessages(new tabButton(m_picButtons)), m_cmdResults(new tabButton(m_picButtons))
{
    setObjectName(QStringLiteral("grdResults"));
    m_txtMessages->setObjectName(QStringLiteral("txtMessages"));
    m_txtMessages->setReadOnly(true);
    m_txtMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txtMessages->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_picResults->setObjectName(QStringLiteral("picResults"));
    m_picResults->setWidget(m_resultsPanel);
    m_picResults->setWidgetResizable(false);
    m_picResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_picResults->hide();
    m_picButtons->setObjectName(QStringLiteral("picButtons"));

    m_cmdMessages->setObjectName(QStringLiteral("cmdMessages"));
    m_cmdMessages->SetCaption(QStringLiteral("Messages"));
    m_cmdMessages->SetButtonStyle(TabButtonStyle::OpenAbove);
    m_cmdMessages->IsPressed();
    m_cmdResults->setObjectName(QStringLiteral("cmdResults"));
    m_cmdResults->SetCaption(QStringLiteral("Results"));
    m_cmdResults->SetButtonStyle(TabButtonStyle::OpenAbove);
    m_cmdResults->NotPressed();
    // When both tabs show, Results stands left of Messages.
    setTabOrder(m_cmdResults, m_cmdMessages);
    connect(m_cmdMessages, &tabButton::Pressed, this, [this] { ShowMessages(true); });
    connect(m_cmdResults, &tabButton::Pressed, this, [this] { ShowMessages(false); });

    connect(m_execution, &QueryExecution::resultStarted, this, &multiGrid::addResult);
    connect(m_execution, &QueryExecution::rowsArrived, this, &multiGrid::addRows);
    connect(m_execution, &QueryExecution::messageAdded, this, &multiGrid::addMessage);
    connect(m_execution, &QueryExecution::finished, this, &multiGrid::finish);
    ResizeContainer();
}

multiGrid::~multiGrid() = default;

bool multiGrid::IsRunning() const
{
    return m_execution->isRunning();
}

void multiGrid::ParseQuery(const QString &strQuery)
{
    if (!m_sql)
        return;
    start(QueryMode::Parse, strQuery, m_sql->ConnectionString());
}

void multiGrid::ExecuteQuery(const QString &strQuery, const QString &connectionString)
{
    QString text = connectionString;
    if (text.isEmpty() && m_sql)
        text = m_sql->ConnectionString();
    if (text.isEmpty())
        return;
    start(QueryMode::Execute, strQuery, text);
}

void multiGrid::Cancel()
{
    m_execution->cancel();
}

void multiGrid::start(QueryMode mode, const QString &text, const QString &connectionString)
{
    m_showingMessages = true;
    ClearResults();
    m_txtMessages->setPlainText(mode == QueryMode::Parse ? QStringLiteral("Parsing query ...")
                                                         : QStringLiteral("Executing query ..."));
    ResizeContainer();
    ShowMessages(true);
    emit runStarted();
    m_execution->start(mode, connectionString, text);
}

void multiGrid::ClearResults()
{
    m_picResults->hide();
    qDeleteAll(m_grids);
    qDeleteAll(m_models);
    m_grids.clear();
    m_models.clear();
    m_messageText.clear();
    m_rows = 0;
    m_txtMessages->clear();
}

void multiGrid::addResult(int result, const QStringList &columns)
{
    Q_UNUSED(result);
    auto *model = new ResultTableModel(columns, this);
    auto *grid = new QTableView(m_resultsPanel);
    grid->setObjectName(QStringLiteral("grd%1").arg(m_grids.size() + 1));
    grid->setModel(model);
    grid->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid->setWordWrap(false);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    // The view is handed the rows a page at a time; the end the user asks for is the last row
    // received: Ctrl+End (in eventFilter) and a drag of the scroll bar reach it.
    grid->installEventFilter(this);
    connect(grid->verticalScrollBar(), &QScrollBar::sliderPressed, model, &ResultTableModel::fetchAll);
    grid->show();
    m_models.append(model);
    m_grids.append(grid);
}

bool multiGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int index = m_grids.indexOf(static_cast<QTableView *>(watched));
        if (index >= 0 && key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier))
            m_models[index]->fetchAll();
    }
    return QWidget::eventFilter(watched, event);
}

void multiGrid::widenColumns(int result, const QList<QVariantList> &rows)
{
    // The widest text of each column in these rows; a column only ever widens, up to the cap.
    QTableView *grid = m_grids[result];
    const QFontMetrics metrics(grid->font());
    const int margin = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 8;
    const int columns = m_models[result]->columnCount();
    for (int c = 0; c < columns; ++c) {
        if (grid->columnWidth(c) >= kMaxColumnWidth)
            continue;
        QString widest;
        for (const QVariantList &row : rows) {
            if (c >= row.size())
                continue;
            const QString text = ResultTableModel::displayText(row.at(c));
            if (text.size() > widest.size())
                widest = text;
        }
        const int needed = qMin(metrics.horizontalAdvance(widest) + margin, kMaxColumnWidth);
        if (needed > grid->columnWidth(c))
            grid->setColumnWidth(c, needed);
    }
}

void multiGrid::addRows(int result, const QList<QVariantList> &rows)
{
    if (result < 0 || result >= m_models.size())
        return;
    ResultTableModel *model = m_models[result];
    const bool first = model->receivedRows() == 0;
    model->appendRows(rows);
    if (first) {
        // Widths from the first page and its header; later rows only widen a column.
        QTableView *grid = m_grids[result];
        grid->resizeColumnsToContents();
        for (int c = 0; c < model->columnCount(); ++c)
            grid->setColumnWidth(c, qMin(grid->columnWidth(c), kMaxColumnWidth));
    }
    widenColumns(result, rows);
    m_rows += rows.size();
    if (model->receivedRows() - rows.size() <= kMaxRows)
        ResizeContainer();
    emit rowsReceived(m_rows);
}

void multiGrid::addMessage(const QString &text)
{
    m_messageText += QLatin1Char('\n') + text + QLatin1Char('\n');
}

void multiGrid::finish(const QueryOutcome &outcome)
{
    if (outcome.cancelled)
        addMessage(QStringLiteral("Query cancelled by the user."));
    if (m_messageText.isEmpty())
        m_messageText = CompletedSuccessfullyMessage();
    m_txtMessages->setPlainText(m_messageText);
    ResizeContainer();
    ShowMessages(m_grids.isEmpty() || outcome.failed || outcome.cancelled);
    emit runFinished(outcome);
}

void multiGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ResizeContainer();
}

void multiGrid::ResizeContainer()
{
    const int stripHeight = m_cmdMessages->sizeHint().height();
    // The host may make the control lower than its tab strip: the panes then get no height.
    const int h = qMax(0, height() - stripHeight - 1);
    const int w = width();
    m_txtMessages->setGeometry(0, 0, w, h);
    m_picResults->setGeometry(0, 0, w, h);
    m_picButtons->setGeometry(0, h + 1, w, stripHeight);

    const QSize tab = m_cmdMessages->sizeHint();
    if (m_grids.isEmpty()) {
        m_picResults->hide();
        m_cmdResults->hide();
        m_cmdMessages->setGeometry(kTabGap, 0, tab.width(), tab.height());
        m_scrollNeeded = false;
        return;
    }
    m_cmdResults->setGeometry(kTabGap, 0, tab.width(), tab.height());
    m_cmdResults->show();
    m_cmdMessages->setGeometry(kTabGap + tab.width() + kTabGap, 0, tab.width(), tab.height());

    const int frame = 2 * m_picResults->frameWidth();
    const int areaHeight = qMax(0, h - frame);
    int areaWidth = qMax(0, w - frame);
    QList<int> heights;
    int total = 0;
    if (m_grids.size() == 1) {
        heights.append(areaHeight);
        total = areaHeight;
    } else {
        for (int i = 0; i < m_grids.size(); ++i) {
            QTableView *grid = m_grids[i];
            const int rows = int(qBound(qsizetype(kMinRows), m_models[i]->receivedRows(), qsizetype(kMaxRows)));
            const int gridHeight = rows * grid->verticalHeader()->defaultSectionSize() +
                                   grid->horizontalHeader()->sizeHint().height() + 2 * grid->frameWidth();
            heights.append(gridHeight);
            total += gridHeight + kGridGap;
        }
        total -= kGridGap;
    }
    m_scrollNeeded = total > areaHeight;
    if (m_scrollNeeded) {
        areaWidth -= m_picResults->verticalScrollBar()->sizeHint().width();
    } else if (m_grids.size() > 1) {
        heights.last() += areaHeight - total;
        total = areaHeight;
    }
    int y = 0;
    for (int i = 0; i < m_grids.size(); ++i) {
        m_grids[i]->setGeometry(kGridLeft, y, qMax(0, areaWidth - 2 * kGridLeft), heights[i]);
        y += heights[i] + kGridGap;
    }
    m_resultsPanel->resize(areaWidth, qMax(total, areaHeight));
    m_picResults->setVerticalScrollBarPolicy(m_scrollNeeded ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_picResults->setVisible(!m_showingMessages);
}

void multiGrid::ShowMessages(bool bMessages)
{
    m_showingMessages = bMessages;
    if (bMessages) {
        m_picResults->hide();
        m_cmdResults->NotPressed();
        m_txtMessages->show();
        m_cmdMessages->IsPressed();
    } else {
        m_picResults->show();
        m_cmdResults->IsPressed();
        m_txtMessages->hide();
        m_cmdMessages->NotPressed();
    }
}
